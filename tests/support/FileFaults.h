#pragma once
// Installs a fault plan for the atomic file writer while alive: the n-th
// write of every writer, its close or its rename fail.
#include "Platform/OS/OSAtomicFileWriter.h"

namespace testsupport {

class ScopedFileFaults {
public:
    explicit ScopedFileFaults(const OSFileFaultPlan& plan)
        : plan_(plan),
          previous_(OSAtomicFileWriter::installFaultPlan(&plan_)) {}
    ~ScopedFileFaults() { OSAtomicFileWriter::installFaultPlan(previous_); }
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

    static OSFileFaultPlan failWrite(unsigned n) {
        OSFileFaultPlan p;
        p.failWriteNumber = n;
        return p;
    }
    static OSFileFaultPlan failClose() {
        OSFileFaultPlan p;
        p.failClose = true;
        return p;
    }
    static OSFileFaultPlan failRename() {
        OSFileFaultPlan p;
        p.failRename = true;
        return p;
    }
    static OSFileFaultPlan failCreate() {
        OSFileFaultPlan p;
        p.failCreate = true;
        return p;
    }

private:
    OSFileFaultPlan plan_;
    const OSFileFaultPlan* previous_;
};

}  // namespace testsupport
