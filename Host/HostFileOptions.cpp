/*
 * Checks whether command-line file options collide. Files that exist are compared by device and
 * inode, and paths that do not exist by their resolved absolute form. hostFileOptionClash tests
 * each written file against the running executable and against every other named file.
 */
#include "Host/HostFileOptions.h"

#include "Platform/OS/OSAtomicFileWriter.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The absolute path path leads to, its links, "." and ".." resolved as far
// as the path exists; empty when it cannot be formed.
std::filesystem::path normalised(const std::string& path) {
    std::error_code ec;
    // If the path cannot be made absolute or canonical, the result is empty, and hostSameFile
    // never counts an empty result as a match.
    const std::filesystem::path absolute = std::filesystem::absolute(OSAtomicFileWriter::resolveTarget(path), ec);
    if (ec)
        return {};
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? std::filesystem::path() : resolved;
}

}  // namespace

bool hostSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    struct stat first {
    }, second{};
    const bool firstExists = ::stat(a.c_str(), &first) == 0, secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // A path that exists never matches one that does not.
    if (firstExists != secondExists)
        return false;
    const std::filesystem::path x = normalised(a), y = normalised(b);
    return !x.empty() && x == y;
}

bool hostIsThisProgram(const std::string& path) {
    struct stat program {
    }, file{};
    return !path.empty() && ::stat("/proc/self/exe", &program) == 0 && ::stat(path.c_str(), &file) == 0
           && program.st_dev == file.st_dev && program.st_ino == file.st_ino;
}

std::string hostFileOptionClash(const std::vector<HostFileOption>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const HostFileOption& written = files[i];
        if (!written.written || written.path.empty())
            continue;
        if (hostIsThisProgram(written.path))
            return std::string(written.option) + " '" + written.path + "' is this program; choose another file";
        for (std::size_t j = 0; j < files.size(); ++j) {
            const HostFileOption& other = files[j];
            // Two written files are compared once.
            if (j == i || other.path.empty() || (other.written && j < i))
                continue;
            // A file may match another when its mayReplace names that other option exactly, as
            // when a state is saved over the state it loaded.
            if (written.mayReplace && std::strcmp(written.mayReplace, other.option) == 0)
                continue;
            if (hostSameFile(written.path, other.path))
                return std::string(written.option) + " '" + written.path + "' is the same file as " + other.option
                       + " '" + other.path + "'; choose another " + written.option;
        }
    }
    return {};
}
