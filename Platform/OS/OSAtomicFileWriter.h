#pragma once
// Writes a file so that the target is either replaced whole or left as it
// was: the bytes go to a temporary file beside the target, which is renamed
// over the target only after every write, the flush and the close succeeded.
// Any failure is sticky; commit() then reports false, the temporary file is
// removed and the old target stays byte for byte. Destroying a writer that
// was not committed discards what it wrote.
//
// Tests make a write, the close or the rename fail through OSFileFaultPlan.
// A writer is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Failures to inject into every writer opened while the plan is installed.
struct OSFileFaultPlan {
    unsigned failWriteNumber = 0; // 1-based index of the write() call that fails; 0: none
    bool failCreate = false;      // creating the temporary file fails
    bool failClose = false;       // flushing or closing the temporary file fails
    bool failRename = false;      // renaming it over the target fails
};

class OSAtomicFileWriter {
public:
    OSAtomicFileWriter() = default;
    ~OSAtomicFileWriter();
    OSAtomicFileWriter(const OSAtomicFileWriter&) = delete;
    OSAtomicFileWriter& operator=(const OSAtomicFileWriter&) = delete;

    // Starts a new file for targetPath (discarding any unfinished one): creates
    // the temporary file in the target's folder. False when that fails. Any thread.
    bool open(const std::string& targetPath);

    // Writes bytes at the current position. False on failure (and for every
    // later call once a write failed). Any thread.
    bool write(const void* data, std::size_t bytes);

    // Moves the write position (for patching bytes written earlier). Any thread.
    bool seek(std::uint64_t position);
    std::uint64_t position() const { return position_; }
    // Bytes in the file so far (the highest position written). Any thread.
    std::uint64_t size() const { return size_; }

    // Flushes, closes and renames the temporary file over the target. True
    // only when everything since open() succeeded; the writer is closed
    // either way. Any thread.
    bool commit();

    // Closes and removes the temporary file; the target is untouched. Any thread.
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    bool hasFailed() const { return failed_; }
    const std::string& targetPath() const { return target_; }
    const std::string& temporaryPath() const { return temp_; }

    // Installs the test seam (null: no injected faults); returns the previous
    // plan. The plan must outlive its installation. Main thread, in tests.
    static const OSFileFaultPlan* installFaultPlan(const OSFileFaultPlan* plan);

private:
    bool flushBuffer();

    int fd_ = -1;
    bool failed_ = false;
    unsigned writeCalls_ = 0;
    std::uint64_t position_ = 0;     // logical write position
    std::uint64_t size_ = 0;
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::vector<unsigned char> buffer_;
    std::string target_;
    std::string temp_;
};
