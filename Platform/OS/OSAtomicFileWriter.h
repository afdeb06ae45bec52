#pragma once
// Writes a file so that the target is either replaced whole or left as it
// was: the bytes go to a temporary file beside the target, which is renamed
// over the target only after every write, the flush and the close succeeded.
// Any failure is sticky; commit() then reports false, the temporary file is
// removed and the old target stays byte for byte. Destroying a writer that
// was not committed discards what it wrote.
//
// What the target names decides how it is written:
// - a regular file or a name that does not exist: write-then-rename; a new
//   file gets the user's umask, a replaced one keeps its mode (and owner,
//   where the process may set it);
// - a symbolic link: the file it leads to is the target (the link stays);
// - a character or block device, a FIFO or a socket: written to directly
//   and never replaced (a discard cannot take back what was sent); a FIFO
//   or socket cannot go back, so its bytes are gathered in an anonymous
//   memory file and sent whole at commit (nothing is sent on a discard);
// - a folder: refused (EISDIR).
//
// Tests make a write, the close or the rename fail through OSFileFaultPlan.
// A writer is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Failures to inject into every writer opened while the plan is installed.
struct OSFileFaultPlan {
    unsigned failWriteNumber = 0;  // 1-based index of the write() call that fails; 0: none
    bool failCreate = false;       // creating the temporary file fails
    bool failClose = false;        // flushing or closing the temporary file fails
    bool failRename = false;       // renaming it over the target fails
};

class OSAtomicFileWriter {
public:
    OSAtomicFileWriter() = default;
    ~OSAtomicFileWriter();
    OSAtomicFileWriter(const OSAtomicFileWriter&) = delete;
    OSAtomicFileWriter& operator=(const OSAtomicFileWriter&) = delete;

    // [any] Starts a new file for targetPath (discarding any unfinished one):
    // creates the temporary file in the target's folder, or opens a device, FIFO or
    // socket for writing. False when that fails (lastError() says why).
    bool open(const std::string& targetPath);

    // [any] Whether targetPath could be opened for writing, without creating
    // anything: 0, or the errno value that open() would meet (EISDIR for a
    // folder, ENOENT or EACCES for a missing or closed folder, ...).
    static int checkTarget(const std::string& targetPath);

    // [any] The file that targetPath leads to: symbolic links in the last
    // component followed (relative ones from the link's own folder), at most 40
    // of them.
    static std::string resolveTarget(const std::string& targetPath);

    // [any] Writes bytes at the current position. False on failure (and for
    // every later call once a write failed).
    bool write(const void* data, std::size_t bytes);

    // [any] Moves the write position (for patching bytes written earlier).
    bool seek(std::uint64_t position);
    std::uint64_t position() const { return position_; }
    // [any] Bytes in the file so far (the highest position written).
    std::uint64_t size() const { return size_; }

    // [any] Flushes, closes and renames the temporary file over the target.
    // True only when everything since open() succeeded; the writer is closed
    // either way.
    bool commit();

    // [any] Closes and removes the temporary file; the target is untouched.
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    bool hasFailed() const { return failed_; }
    // True when the target is a device, FIFO or socket written to directly.
    bool isDirect() const { return direct_; }
    // [any] The errno value of the first failure since open() (0: none).
    int lastError() const { return error_; }
    const std::string& targetPath() const { return target_; }
    // The file written: targetPath() with its symbolic links followed.
    const std::string& resolvedPath() const { return resolved_; }
    // Empty while writing directly.
    const std::string& temporaryPath() const { return temp_; }

    // [any] The errno value of the last writer failure on the calling thread,
    // for callers that only see a writer's result through another layer (0:
    // none since the thread started).
    static int lastThreadError();

    // [main] In tests. Installs the test seam (null: no injected faults);
    // returns the previous plan. The plan must outlive its installation.
    static const OSFileFaultPlan* installFaultPlan(const OSFileFaultPlan* plan);

private:
    bool flushBuffer();
    void fail(int error);
    bool openDirect(unsigned mode);
    bool sendSpool();
    void closeStream();

    int fd_ = -1;
    int stream_ = -1;  // a FIFO or socket that fd_ (a memory file) is sent to
    bool failed_ = false;
    bool direct_ = false;
    int error_ = 0;
    unsigned writeCalls_ = 0;
    std::uint64_t position_ = 0;  // logical write position
    std::uint64_t size_ = 0;
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::vector<unsigned char> buffer_;
    std::string target_;
    std::string resolved_;
    std::string temp_;
};
