/*
 * Keeps the guard's hit record in three relaxed atomics. zmGuardRecord writes the file, the line
 * and the count one after another, and the readers load them separately, so under concurrent hits
 * a site may pair one hit's file with another's line.
 */
#include "Shared/ZMLib/DSP/ZMGuard.h"

#include <atomic>

namespace {

constinit std::atomic<unsigned long> s_Hits{0};
constinit std::atomic<const char*> s_LastFile{nullptr};
constinit std::atomic<int> s_LastLine{0};

}  // namespace

unsigned long zmGuardHits() {
    return s_Hits.load(std::memory_order_relaxed);
}

ZMGuardSite zmGuardLastSite() {
    return {s_LastFile.load(std::memory_order_relaxed), s_LastLine.load(std::memory_order_relaxed)};
}

void zmGuardReset() {
    s_LastFile.store(nullptr, std::memory_order_relaxed);
    s_LastLine.store(0, std::memory_order_relaxed);
    s_Hits.store(0, std::memory_order_relaxed);
}

void zmGuardRecord(const char* file, int line) {
    s_LastFile.store(file, std::memory_order_relaxed);
    s_LastLine.store(line, std::memory_order_relaxed);
    s_Hits.fetch_add(1, std::memory_order_relaxed);
}
