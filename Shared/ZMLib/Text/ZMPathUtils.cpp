/*
 * Splits, trims and extends file paths, as std::string copies or by rewriting C strings in place.
 * The in-place cuts share lastSeparatorFromOne, and catextensionifnotthere asks compareextension
 * whether the extension is already there.
 */
#include "Shared/ZMLib/Text/ZMPathUtils.h"

#include <cstring>

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Index of the last separator at index 1 or more; -1 without one.
long lastSeparatorFromOne(const char* path) {
    // The loop stops at index 1, so a separator at index 0 (a root "/") is never found: for "/a"
    // this gives -1.
    for (long i = static_cast<long>(std::strlen(path)) - 1; i >= 1; --i) {
        if (isSeparator(path[i]))
            return i;
    }
    return -1;
}

}  // namespace

std::string getFolderName(const std::string& path) {
    const std::string::size_type last = path.find_last_of("/\\");
    if (last == std::string::npos || last == 0)
        return path;
    // For "/a/b/c", last is 4 and before is 2, giving "b"; a path with one separator, such as
    // "a/b", is returned whole.
    const std::string::size_type before = path.find_last_of("/\\", last - 1);
    if (before == std::string::npos)
        return path;
    return path.substr(before + 1, last - before - 1);
}

std::string getFileExtension(const std::string& path) {
    const std::string::size_type dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

void getfilename(char* path) {
    if (!path)
        return;
    const char* start = path;
    for (const char* p = path; *p; ++p) {
        if (isSeparator(*p))
            start = p + 1;
    }
    std::size_t n = std::strlen(start);
    if (n > 0) {
        // The search starts after the first character so a leading dot stays part of the name:
        // ".a.b" becomes ".a".
        const char* dot = std::strchr(start + 1, '.');
        if (dot)
            n = static_cast<std::size_t>(dot - start);
    }
    if (n > kZMFileNameMaxChars)
        n = kZMFileNameMaxChars;
    // memmove because source and destination lie in the same buffer and may overlap.
    std::memmove(path, start, n);
    path[n] = '\0';
}

void getextension(char* path) {
    if (!path)
        return;
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return;
    std::size_t n = std::strlen(dot);
    if (n > kZMExtensionMaxChars)
        n = kZMExtensionMaxChars;
    std::memmove(path, dot, n);
    path[n] = '\0';
}

void getpathfromfilepath(char* path) {
    if (!path)
        return;
    const long i = lastSeparatorFromOne(path);
    // For "x/a" the path becomes "x/"; for "/a" it becomes empty.
    path[i + 1] = '\0';  // i = -1 empties the path
}

int oneDirUp(char* path) {
    if (!path)
        return 0;
    const long i = lastSeparatorFromOne(path);
    if (i < 1)
        return 0;
    path[i] = '\0';
    return static_cast<int>(i);
}

bool catseperatorifnotthere(char* path, unsigned long pathSize) {
    if (!path)
        return false;
    const std::size_t n = strnlen(path, pathSize);
    // n >= pathSize means no terminator lies within the buffer, so nothing is appended.
    if (n == 0 || n >= pathSize || path[n - 1] == '/')
        return false;
    if (n + 2 > pathSize)
        return false;
    path[n] = '/';
    path[n + 1] = '\0';
    return true;
}

bool killseperatorifhere(char* path) {
    if (!path)
        return false;
    const std::size_t n = std::strlen(path);
    if (n == 0 || path[n - 1] != '/')
        return false;
    path[n - 1] = '\0';
    return true;
}

bool catextensionifnotthere(char* path, const char* ext, unsigned long pathSize) {
    if (!path || !ext)
        return false;
    const std::size_t n = strnlen(path, pathSize);
    if (n >= pathSize || compareextension(path, ext))
        return false;
    const std::size_t e = std::strlen(ext);
    // Room is needed for the dot, ext and the terminator: path "a" with ext "txt" needs 1 + 1 + 3
    // + 1 = 6 bytes.
    if (n + 1 + e + 1 > pathSize)
        return false;
    path[n] = '.';
    std::memcpy(path + n + 1, ext, e + 1);
    return true;
}

bool compareextension(const char* name, const char* ext) {
    if (!ext || !*ext)
        return true;
    if (!name)
        return false;
    const std::size_t n = std::strlen(name);
    const std::size_t e = std::strlen(ext);
    if (n < e)
        return false;
    // Compares the last e - 1 characters of name with ext after its first: name "a.zmS" with ext
    // ".zmS" compares "zmS" with "zmS".
    return std::memcmp(name + n - (e - 1), ext + 1, e - 1) == 0;
}

bool hasExtension(const char* name, const char* ext) {
    if (!name)
        return false;
    long j = ext ? static_cast<long>(std::strlen(ext)) - 1 : -1;
    for (long i = static_cast<long>(std::strlen(name)) - 1; i >= 0; --i) {
        const char c = name[i];
        if (c == '/')
            return false;
        if (j >= 1) {
            if (c != ext[j])
                return false;
            --j;
        }
        // For "x/ab.zmS" with ".zmS", S, m and z match ext's last three characters and the dot at
        // index 4 returns true.
        if (c == '.' && i >= 2)
            return true;
    }
    return false;
}
