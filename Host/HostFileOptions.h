#pragma once
// The files a command line names, checked before any work so that no run
// writes over a file it reads or writes under another option, nor over the
// program itself.
#include <string>
#include <vector>

// [any] True when a and b lead to one file: the same device and inode where
// both exist, else the same absolute path once links, "." and ".." are
// resolved (a path that exists and one that does not are different files).
bool hostSameFile(const std::string& a, const std::string& b);

// [any] True when path leads to the running program's own executable.
bool hostIsThisProgram(const std::string& path);

// One file option of a command line.
struct HostFileOption {
    const char* option;  // "--out", or an operand's name such as "OUT"
    std::string path;    // empty: not given
    bool written = false;
    // The option whose file this one may replace (a state saved over the
    // state it loaded); null: none.
    const char* mayReplace = nullptr;
};

// [any] The one-line usage error for the first written file that is this
// program or the same file as another option's (naming both options);
// empty when there is none.
std::string hostFileOptionClash(const std::vector<HostFileOption>& files);
