#pragma once
// Stand-ins for desktop programs (zenity, kdialog, xdg-open): small /bin/sh
// scripts a test writes into a fresh folder that it puts first on PATH (or
// makes the whole PATH) until the end of its scope. A script can record its
// arguments, one file per call, so the test reads back exactly the vector
// the program was given.
//
//   testsupport::FakePrograms fakes;
//   fakes.write("zenity", fakes.recordArguments() + "printf '%s\\n' " + FakePrograms::quoted(path) + "\n");
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace testsupport {

class FakePrograms {
public:
    enum class Path {
        first,  // the folder, then the PATH the test was started with
        only,   // the folder alone: no real program of the same name is found
    };
    explicit FakePrograms(Path path = Path::first);
    ~FakePrograms();
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    // Writes the executable script name: "#!/bin/sh" and body.
    void write(const std::string& name, const std::string& body) const;
    // Removes the script name.
    void remove(const std::string& name) const;
    // A path for the test's own files, outside the folder on PATH.
    std::string file(const std::string& name) const { return dir_.file(name); }

    // A script line that records the script's arguments into a file of its
    // own in the calls folder.
    std::string recordArguments() const;
    // The argument vectors recorded so far (the order of the calls is not kept).
    std::vector<std::vector<std::string>> calls() const;
    // Forgets the recorded calls.
    void clearCalls() const;

    // text as one single-quoted word of the shell.
    static std::string quoted(const std::string& text);

    // True when this process has no child left, running or ended: every
    // program a test made it start was collected.
    static bool noChildLeft();

private:
    TempDir dir_;
    std::string oldPath_;
    bool hadPath_ = false;
};

}  // namespace testsupport
