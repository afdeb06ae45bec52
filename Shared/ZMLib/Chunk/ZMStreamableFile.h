#pragma once
// File access of the file-streaming chunk. Reading uses the file directly;
// writing goes through an atomic writer, so the target is only replaced
// once every write and the close succeeded (close() reports whether it was).
#include "Platform/OS/OSAtomicFileWriter.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class ZMStreamableFile {
public:
    ZMStreamableFile();
    // Closes an open file as close() does (a file being written is completed
    // only when everything succeeded).
    virtual ~ZMStreamableFile();
    ZMStreamableFile(const ZMStreamableFile&) = delete;
    ZMStreamableFile& operator=(const ZMStreamableFile&) = delete;

    // Close any open file first; false for a null path or one shorter than 2
    // characters, or when the file cannot be opened (read: only a regular
    // file opens, without waiting on a FIFO or device) or its temporary file
    // cannot be created (write). The thread that owns the chunk.
    bool openForRead(const char* path);
    bool openForWrite(const char* path);

    // True when exactly bytes bytes were read (read mode only).
    bool read(void* buffer, int bytes) const;
    // True when the bytes were written (write mode only).
    bool write(const void* buffer, int bytes) const;
    // Moves to the start of the file.
    bool rewind();
    // The current position (the file's length once written to the end).
    long getSize() const;
    // Read mode: bytes between the position and the end of the file.
    std::uint64_t bytesLeft() const;
    // Read mode: moves forward by bytes (not past the end).
    bool skip(std::uint64_t bytes) const;
    // Read mode: moves to the end of the file.
    void skipToEnd() const;

    // Closes the file and forgets it. A file being written replaces its
    // target only when every write succeeded; returns whether it did (true
    // after reading or when nothing was open).
    bool close();
    // Write mode: drops what was written; the target keeps its old content.
    void discard();

    bool isOpenForRead() const { return in_ != nullptr; }
    bool isOpenForWrite() const { return out_ != nullptr; }
    bool hasWriteFailed() const { return out_ != nullptr && out_->hasFailed(); }

private:
    std::FILE* in_ = nullptr;
    std::uint64_t inSize_ = 0;
    std::unique_ptr<OSAtomicFileWriter> out_;
};
