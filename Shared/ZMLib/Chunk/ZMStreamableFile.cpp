/*
 * Holds either a read stream or an atomic writer; each open closes whatever was open before, so
 * only one of them is in use at a time. The reader's size is measured once at open, and
 * bytesLeft() and skip() use it to bound every read and seek. close() commits a writer and reports
 * whether the commit succeeded, while discard() drops it without committing.
 */
#include "Shared/ZMLib/Chunk/ZMStreamableFile.h"

#include "Platform/OS/OSRegularFile.h"

#include <cstring>

namespace {

bool usablePath(const char* path) {
    return path != nullptr && std::strlen(path) >= 2;
}

}  // namespace

ZMStreamableFile::ZMStreamableFile() = default;

ZMStreamableFile::~ZMStreamableFile() {
    close();
}

bool ZMStreamableFile::openForRead(const char* path) {
    close();
    if (!usablePath(path))
        return false;
    in_ = OSOpenRegularFileStream(path);
    if (in_ == nullptr)
        return false;
    // The size comes from seeking to the end; if that fails, or the stream cannot seek back to the
    // start, the stream is closed and the open fails.
    long size = -1;
    if (std::fseek(in_, 0, SEEK_END) == 0)
        size = std::ftell(in_);
    if (size < 0 || std::fseek(in_, 0, SEEK_SET) != 0) {
        std::fclose(in_);
        in_ = nullptr;
        return false;
    }
    inSize_ = static_cast<std::uint64_t>(size);
    return true;
}

bool ZMStreamableFile::openForWrite(const char* path) {
    close();
    if (!usablePath(path))
        return false;
    auto writer = std::make_unique<OSAtomicFileWriter>();
    // The previous file is already closed, so a failed open leaves nothing open.
    if (!writer->open(path))
        return false;
    out_ = std::move(writer);
    return true;
}

bool ZMStreamableFile::read(void* buffer, int bytes) const {
    if (in_ == nullptr || bytes < 0 || (bytes > 0 && buffer == nullptr))
        return false;
    // A short read gives false, although fread has still moved the position by whatever it read.
    return std::fread(buffer, 1, std::size_t(bytes), in_) == std::size_t(bytes);
}

bool ZMStreamableFile::write(const void* buffer, int bytes) const {
    if (out_ == nullptr || bytes < 0)
        return false;
    return out_->write(buffer, std::size_t(bytes));
}

bool ZMStreamableFile::rewind() {
    if (in_ != nullptr)
        return std::fseek(in_, 0, SEEK_SET) == 0;
    if (out_ != nullptr)
        return out_->seek(0);
    return false;
}

// For a reader this is the current position, not the file size.
long ZMStreamableFile::getSize() const {
    if (in_ != nullptr)
        return std::ftell(in_);
    if (out_ != nullptr)
        return static_cast<long>(out_->position());
    return 0;
}

std::uint64_t ZMStreamableFile::bytesLeft() const {
    if (in_ == nullptr)
        return 0;
    const long pos = std::ftell(in_);
    // A position at or beyond the measured size leaves 0.
    if (pos < 0 || std::uint64_t(pos) >= inSize_)
        return 0;
    return inSize_ - std::uint64_t(pos);
}

// A skip longer than what remains is refused, so the seek never moves past the end.
bool ZMStreamableFile::skip(std::uint64_t bytes) const {
    if (in_ == nullptr || bytes > bytesLeft())
        return false;
    return std::fseek(in_, static_cast<long>(bytes), SEEK_CUR) == 0;
}

void ZMStreamableFile::skipToEnd() const {
    if (in_ != nullptr)
        std::fseek(in_, 0, SEEK_END);
}

// Closing a reader always succeeds; with a writer, the result is that of commit().
bool ZMStreamableFile::close() {
    if (in_ != nullptr) {
        std::fclose(in_);
        in_ = nullptr;
        inSize_ = 0;
    }
    if (out_ == nullptr)
        return true;
    const bool ok = out_->commit();
    out_.reset();
    return ok;
}

// Drops the writer without calling commit().
void ZMStreamableFile::discard() {
    if (out_ != nullptr) {
        out_->discard();
        out_.reset();
    }
}
