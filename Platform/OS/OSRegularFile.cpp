/*
 * Opens without blocking, checks with fstat that the result is a regular file, then clears
 * O_NONBLOCK so later reads wait as usual; the stream form wraps that descriptor.
 */
#include "Platform/OS/OSRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OSOpenRegularFile(const char* path) {
    if (path == nullptr || *path == '\0')
        return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    // One branch closes the descriptor whether fstat, the type test or either fcntl call fails.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE* OSOpenRegularFileStream(const char* path) {
    const int fd = OSOpenRegularFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr)
        ::close(fd);
    return file;
}
