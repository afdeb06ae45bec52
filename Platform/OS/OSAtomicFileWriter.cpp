#include "Platform/OS/OSAtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<const OSFileFaultPlan*> g_faultPlan{nullptr};
std::atomic<unsigned> g_tempCounter{0};

constexpr std::size_t kBufferBytes = 64 * 1024;

bool writeAll(int fd, const unsigned char* p, std::size_t n)
{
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

} // namespace

const OSFileFaultPlan* OSAtomicFileWriter::installFaultPlan(const OSFileFaultPlan* plan)
{
    return g_faultPlan.exchange(plan, std::memory_order_acq_rel);
}

OSAtomicFileWriter::~OSAtomicFileWriter()
{
    discard();
}

bool OSAtomicFileWriter::open(const std::string& targetPath)
{
    discard();
    failed_ = false;
    writeCalls_ = 0;
    position_ = size_ = bufferStart_ = 0;
    buffer_.clear();
    target_ = targetPath;
    temp_.clear();
    if (targetPath.empty())
        return false;

    const OSFileFaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
    if (plan && plan->failCreate)
        return false;

    // Same folder as the target, so that the rename stays on one file system.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = targetPath + ".tmp" + std::to_string(::getpid()) + "-" +
                                std::to_string(g_tempCounter.fetch_add(1, std::memory_order_relaxed));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST && errno != EINTR)
            return false;
    }
    if (fd_ < 0)
        return false;

    // A replaced file keeps its permission bits.
    struct stat st;
    if (::stat(targetPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd_, st.st_mode & 07777);
    buffer_.reserve(kBufferBytes);
    return true;
}

bool OSAtomicFileWriter::flushBuffer()
{
    if (buffer_.empty())
        return true;
    if (!writeAll(fd_, buffer_.data(), buffer_.size())) {
        failed_ = true;
        return false;
    }
    bufferStart_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool OSAtomicFileWriter::write(const void* data, std::size_t bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    ++writeCalls_;
    const OSFileFaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
    if (plan && plan->failWriteNumber != 0 && plan->failWriteNumber == writeCalls_) {
        failed_ = true;
        return false;
    }
    if (bytes == 0)
        return true;
    if (data == nullptr) {
        failed_ = true;
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    if (buffer_.size() + bytes > kBufferBytes) {
        if (!flushBuffer())
            return false;
    }
    if (bytes >= kBufferBytes) {
        if (!writeAll(fd_, p, bytes)) {
            failed_ = true;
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

bool OSAtomicFileWriter::seek(std::uint64_t position)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!flushBuffer())
        return false;
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        failed_ = true;
        return false;
    }
    position_ = bufferStart_ = position;
    return true;
}

bool OSAtomicFileWriter::commit()
{
    if (fd_ < 0)
        return false;
    const OSFileFaultPlan* plan = g_faultPlan.load(std::memory_order_acquire);
    bool ok = !failed_ && flushBuffer();
    ok = ok && ::fsync(fd_) == 0;
    const int closed = ::close(fd_);
    fd_ = -1;
    ok = ok && closed == 0 && !(plan && plan->failClose);
    if (ok && plan && plan->failRename)
        ok = false;
    else if (ok)
        ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        failed_ = true;
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    buffer_.clear();
    return ok;
}

void OSAtomicFileWriter::discard()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}
