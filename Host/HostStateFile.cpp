/*
 * Validates and stores state-file bytes: read() filters on file metadata, reads the exact size,
 * then requires isWordChunk, which reads little-endian words through wordAt; write() goes through
 * an atomic writer. Both report a failure as a one-line reason through error when it is non-null.
 */
#include "Host/HostStateFile.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Shared/ZMLib/Chunk/ZMChunk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Index counts words, not bytes: it reads bytes 4*index to 4*index+3, least significant first, so
// 18 00 00 00 gives 24; the caller must keep those bytes inside the buffer.
std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    std::size_t at = index * 4;
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8)
           | (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool HostStateFile::isWordChunk(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() % 4 != 0 || bytes.size() < ZMChunk::kHeaderWords * 4)
        return false;
    // Word 0 must count every word, header included: a 40-byte chunk needs word 0 equal to 10.
    if (wordAt(bytes, 0) != bytes.size() / 4)
        return false;
    return ZMChunk::isAcceptedFormat(static_cast<std::int32_t>(wordAt(bytes, 4)));
}

bool HostStateFile::read(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return fail("cannot read state file '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail("cannot read state file '" + path + "': not a regular file");
    if (st.st_size == 0)
        return fail("state file '" + path + "' is empty");
    // These checks run before opening, so an oversized file is never read into memory.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxBytes)
        return fail("state file '" + path + "' is too large to be a state");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return fail("cannot read state file '" + path + "': " + std::strerror(errno));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
    std::size_t got = std::fread(data.data(), 1, data.size(), file.get());
    // A short read means the file shrank since stat, and a further byte means it grew; either way
    // the file is refused.
    if (got != data.size() || std::fgetc(file.get()) != EOF)
        return fail("cannot read state file '" + path + "': it changed while being read");
    if (!isWordChunk(data))
        return fail("'" + path + "' is not a state file");
    // A null bytes pointer only validates the file; on failure *bytes is never touched.
    if (bytes)
        *bytes = std::move(data);
    return true;
}

bool HostStateFile::write(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
    OSAtomicFileWriter writer;
    if (writer.open(path) && writer.write(bytes.data(), bytes.size()) && writer.commit())
        return true;
    // Every failure path discards the writer; a failure without a recorded errno is reported as
    // EIO.
    writer.discard();
    if (error)
        *error =
            "cannot write state file '" + path + "': " + std::strerror(writer.lastError() ? writer.lastError() : EIO);
    return false;
}
