/*
 * Implements the writer. open follows the target's links, then either creates an exclusively named
 * temporary file beside the target or opens a device, FIFO or socket directly, collecting bytes in
 * a memory file when the target cannot seek. write gathers small writes in a 64 KiB buffer and
 * passes large ones straight to the file. seek flushes first, so bufferStart_ and position_ stay
 * equal to the file offset. commit flushes, syncs, sends any collected bytes, closes and renames;
 * discard closes and unlinks. Every failure goes through fail, which keeps the first errno of each
 * open and copies it into a thread-local value for lastThreadError.
 */
#include "Platform/OS/OSAtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Shared by all writers and loaded with acquire at each open, write and commit, so a plan
// installed between calls applies to the next call.
std::atomic<const OSFileFaultPlan*> g_faultPlan{nullptr};
// Together with the process id in the name, this keeps temporary names distinct between writers in
// this process, even for the same target.
std::atomic<unsigned> g_tempCounter{0};

thread_local int t_lastError = 0;

constexpr std::size_t kBufferBytes = 64 * 1024;
// Bounds the hops so that a loop of links ends; the path reached after 40 hops is returned as it
// stands.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const std::size_t sep = path.find_last_of('/');
    if (sep == std::string::npos)
        return ".";
    // For example, "/a" gives "/", "a/b" gives "a" and "b" gives ".".
    return sep == 0 ? "/" : path.substr(0, sep);
}

// Opens a socket's path as a stream connection; -1 with errno set.
int connectSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, so the connect error is saved and restored for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

const OSFileFaultPlan* OSAtomicFileWriter::installFaultPlan(const OSFileFaultPlan* plan) {
    return g_faultPlan.exchange(plan, std::memory_order_acq_rel);
}

OSAtomicFileWriter::~OSAtomicFileWriter() {
    discard();
}

int OSAtomicFileWriter::lastThreadError() {
    return t_lastError;
}

// Only the first error of an open is kept, so later failures during cleanup do not hide the cause;
// 0 becomes EIO so that a failure always reports a nonzero value.
void OSAtomicFileWriter::fail(int error) {
    failed_ = true;
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    t_lastError = error_;
}

std::string OSAtomicFileWriter::resolveTarget(const std::string& targetPath) {
    std::string path = targetPath;
    for (int hop = 0; hop < kMaxLinks && !path.empty(); ++hop) {
        struct stat st;
        // Stops at the first component that is missing or not a link; a failed or empty readlink
        // also ends the walk.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        link[n] = '\0';
        if (link[0] == '/')
            path = link;
        else
            path = folderOf(path) + "/" + link;
    }
    return path;
}

int OSAtomicFileWriter::checkTarget(const std::string& targetPath) {
    if (targetPath.empty())
        return ENOENT;
    const std::string path = resolveTarget(targetPath);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        // A socket is accepted without an access check; any other non-regular file needs write
        // permission, and access's errno is reported.
        if (!S_ISREG(st.st_mode))
            return (S_ISSOCK(st.st_mode) || ::access(path.c_str(), W_OK) == 0) ? 0 : errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    // A new or replaced file is made in the folder.
    const std::string folder = folderOf(path);
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // Write and search permission on the folder are both needed to create the temporary file and
    // to rename it.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool OSAtomicFileWriter::openDirect(unsigned mode) {
    int fd = -1;
    if (S_ISSOCK(mode)) {
        fd = connectSocket(resolved_);
    } else {
        do
            fd = ::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        fail(errno);
        return false;
    }
    direct_ = true;
    // A device that can seek is written in place; only targets that cannot seek go through a
    // memory file.
    if (::lseek(fd, 0, SEEK_CUR) >= 0) {
        fd_ = fd;
        return true;
    }
    // It cannot go back: gather the bytes first.
    const int spool = ::memfd_create("stepcairn-spool", MFD_CLOEXEC);
    if (spool < 0) {
        fail(errno);
        ::close(fd);
        return false;
    }
    fd_ = spool;
    stream_ = fd;
    return true;
}

bool OSAtomicFileWriter::sendSpool() {
    // The memory file's offset sits at its end after the writes, so it is rewound before being
    // read back.
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    std::vector<unsigned char> chunk(kBufferBytes);
    for (;;) {
        const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fail(errno);
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(stream_, chunk.data(), static_cast<std::size_t>(got))) {
            fail(errno);
            return false;
        }
    }
}

void OSAtomicFileWriter::closeStream() {
    if (stream_ >= 0)
        ::close(stream_);
    stream_ = -1;
}

bool OSAtomicFileWriter::open(const std::string& targetPath) {
    // Must come before the fields are reset, because discard uses fd_ and temp_ to close and
    // remove any unfinished temporary file.
    discard();
    failed_ = false;
    direct_ = false;
    error_ = 0;
    writeCalls_ = 0;
    position_ = size_ = bufferStart_ = 0;
    buffer_.clear();
    target_ = targetPath;
    resolved_ = resolveTarget(targetPath);
    temp_.clear();
    if (targetPath.empty()) {
        fail(ENOENT);
        return false;
    }

    const OSFileFaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
    if (plan && plan->failCreate) {
        fail(EIO);
        return false;
    }

    struct stat st;
    const bool exists = ::stat(resolved_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        if (!openDirect(st.st_mode))
            return false;
        buffer_.reserve(kBufferBytes);
        return true;
    }

    // Same folder as the target, so that the rename stays on one file system.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = resolved_ + ".tmp-" + std::to_string(::getpid()) + "-"
                                + std::to_string(g_tempCounter.fetch_add(1, std::memory_order_relaxed));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST && errno != EINTR) {
            fail(errno);
            return false;
        }
    }
    if (fd_ < 0) {
        fail(EEXIST);
        return false;
    }

    // A replaced file keeps its permission bits and, where allowed, its owner.
    if (exists) {
        (void)::fchmod(fd_, st.st_mode & 07777);
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Only the owner's own files or root's may change hands; the
            // file stays the writer's.
        }
    }
    buffer_.reserve(kBufferBytes);
    return true;
}

bool OSAtomicFileWriter::flushBuffer() {
    if (buffer_.empty())
        return true;
    if (!writeAll(fd_, buffer_.data(), buffer_.size())) {
        fail(errno);
        return false;
    }
    bufferStart_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool OSAtomicFileWriter::write(const void* data, std::size_t bytes) {
    if (fd_ < 0 || failed_)
        return false;
    ++writeCalls_;
    const OSFileFaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
    if (plan && plan->failWriteNumber != 0 && plan->failWriteNumber == writeCalls_) {
        fail(EIO);
        return false;
    }
    if (bytes == 0)
        return true;
    if (data == nullptr) {
        fail(EFAULT);
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    // For example, with 60000 bytes buffered, an 8000-byte write first flushes the buffer, then is
    // buffered itself; flushing before a large direct write keeps the bytes in order.
    if (buffer_.size() + bytes > kBufferBytes) {
        if (!flushBuffer())
            return false;
    }
    if (bytes >= kBufferBytes) {
        if (!writeAll(fd_, p, bytes)) {
            fail(errno);
            return false;
        }
        bufferStart_ += bytes;
    } else {
        buffer_.insert(buffer_.end(), p, p + bytes);
    }
    position_ += bytes;
    if (position_ > size_)
        size_ = position_;
    return true;
}

bool OSAtomicFileWriter::seek(std::uint64_t position) {
    if (fd_ < 0 || failed_)
        return false;
    if (!flushBuffer())
        return false;
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    // A seek past the end does not change size_; only a later write there raises it.
    position_ = bufferStart_ = position;
    return true;
}

bool OSAtomicFileWriter::commit() {
    if (fd_ < 0)
        return false;
    const OSFileFaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
    // A writer that has already failed skips the flush, but still closes and cleans up below.
    bool ok = !failed_ && flushBuffer();
    // A device or FIFO has nothing to sync; its close says whether it took the bytes.
    if (ok && !direct_ && ::fsync(fd_) != 0) {
        fail(errno);
        ok = false;
    }
    if (ok && stream_ >= 0)
        ok = sendSpool();
    // The close is always done, even after a failure; its errno is saved at once, before the next
    // close can change it.
    int closed = ::close(fd_);
    int closeError = errno;
    fd_ = -1;
    if (stream_ >= 0) {
        // An error from closing the stream is reported only when closing the memory file
        // succeeded.
        if (::close(stream_) != 0 && closed == 0) {
            closed = -1;
            closeError = errno;
        }
        stream_ = -1;
    }
    if (ok && (closed != 0 || (plan && plan->failClose))) {
        fail(closed != 0 ? closeError : EIO);
        ok = false;
    }
    if (!direct_) {
        if (ok && plan && plan->failRename) {
            fail(EIO);
            ok = false;
        } else if (ok && ::rename(temp_.c_str(), resolved_.c_str()) != 0) {
            fail(errno);
            ok = false;
        }
        // On any failure the temporary file is removed, so the target stays as it was.
        if (!ok)
            ::unlink(temp_.c_str());
    }
    if (!ok)
        failed_ = true;
    temp_.clear();
    buffer_.clear();
    return ok;
}

void OSAtomicFileWriter::discard() {
    // Returns at once when nothing is open, so the destructor after a commit does nothing; for a
    // direct target temp_ is empty and nothing is unlinked, and a memory file's bytes are dropped
    // unsent.
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    closeStream();
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}
