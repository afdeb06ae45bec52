/*
 * Puts a fresh folder's bin directory on PATH for the object's lifetime and restores the previous
 * PATH when it ends. Tests write /bin/sh scripts there, and a script that starts with
 * recordArguments drops one NUL-separated argument file per call into the calls folder, which
 * calls() reads back.
 */
#include "tests/support/FakePrograms.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace testsupport {

namespace fs = std::filesystem;

FakePrograms::FakePrograms(Path path) {
    fs::create_directories(dir_.file("bin"));
    fs::create_directories(dir_.file("calls"));
    const char* old = std::getenv("PATH");
    hadPath_ = old != nullptr;
    oldPath_ = old ? old : "";
    std::string value = dir_.file("bin");
    // With Path::first and an unset or empty PATH, the value is the folder alone, the same as
    // Path::only.
    if (path == Path::first && !oldPath_.empty())
        value += ":" + oldPath_;
    ::setenv("PATH", value.c_str(), 1);
}

FakePrograms::~FakePrograms() {
    // An unset PATH is unset again rather than set to an empty string.
    if (hadPath_)
        ::setenv("PATH", oldPath_.c_str(), 1);
    else
        ::unsetenv("PATH");
}

void FakePrograms::write(const std::string& name, const std::string& body) const {
    const std::string path = dir_.file("bin/" + name);
    {
        // The inner scope closes the stream before chmod, so the script is complete before it can
        // be run.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "#!/bin/sh\n" << body;
    }
    ::chmod(path.c_str(), 0700);
}

void FakePrograms::remove(const std::string& name) const {
    std::error_code ignored;
    fs::remove(dir_.file("bin/" + name), ignored);
}

// Each call writes into a file named after its shell's process id, so calls running at the same
// time do not overwrite each other.
std::string FakePrograms::recordArguments() const {
    // printf is the shell's own: the line works with the folder alone on PATH.
    return "printf '%s\\0' \"$@\" > " + quoted(dir_.file("calls")) + "/$$\n";
}

std::vector<std::vector<std::string>> FakePrograms::calls() const {
    std::vector<std::vector<std::string>> all;
    for (const auto& entry : fs::directory_iterator(dir_.file("calls"))) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::string> args;
        std::string arg;
        // Every argument ends in NUL, so no empty element trails: "a\0b\0" gives {"a", "b"}, and a
        // call without arguments gives {""}.
        while (std::getline(in, arg, '\0'))
            args.push_back(arg);
        all.push_back(args);
    }
    return all;
}

void FakePrograms::clearCalls() const {
    for (const auto& entry : fs::directory_iterator(dir_.file("calls")))
        fs::remove(entry.path());
}

bool FakePrograms::noChildLeft() {
    errno = 0;
    // Only ECHILD means there are no children at all; a running child gives 0, and an ended child
    // that was not collected gives its pid.
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

std::string FakePrograms::quoted(const std::string& text) {
    std::string word = "'";
    for (char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

}  // namespace testsupport
