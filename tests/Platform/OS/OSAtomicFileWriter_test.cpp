/*
 * Tests a writer that puts bytes into a temporary file in the target's folder and replaces the
 * target only on commit, so that a failure at any step, injected by ScopedFileFaults, leaves the
 * old bytes and no leftover file. Further tests cover buffering with seek-and-patch, keeping
 * permissions, the umask for new files, and what the target names: links are followed to the file
 * they reach, folders are refused, and FIFOs and devices are written directly and never replaced.
 * One writer is reused across several open and commit rounds.
 */
#include "Platform/OS/OSAtomicFileWriter.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

// Written to the target first, so each test can tell whether the target was replaced.
const std::vector<unsigned char> kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// Turns text into bytes for comparison with readFileBytes.
std::vector<unsigned char> bytesOf(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Writes "abc", "defg", "hi" as three writes and commits.
bool writeThree(OSAtomicFileWriter& w, const std::string& target) {
    // Returns false if open fails, otherwise the commit result; write results are ignored because
    // a failed write still makes commit fail.
    if (!w.open(target))
        return false;
    w.write("abc", 3);
    w.write("defg", 4);
    w.write("hi", 2);
    return w.commit();
}

}  // namespace

TEST(OSAtomicFileWriter, ReplacesTheTargetOnlyAtCommitThroughATemporaryFileBesideIt) {
    TempDir dir;
    const std::string target = dir.file("preset.zmS");
    writeFileBytes(target, kOld);
    OSAtomicFileWriter w;
    ASSERT_TRUE(w.open(target));
    ASSERT_TRUE(w.write("new", 3));
    // The temporary file lives in the target's folder, so the final rename stays within one file
    // system.
    EXPECT_EQ(dir.path(), w.temporaryPath().substr(0, w.temporaryPath().rfind('/')));
    EXPECT_TRUE(fileExists(w.temporaryPath()));
    EXPECT_EQ(kOld, readFileBytes(target));  // untouched while writing
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(bytesOf("new"), readFileBytes(target));
    // After the commit only the target is left; the temporary file was renamed onto it.
    EXPECT_EQ(std::vector<std::string>{"preset.zmS"}, dir.entries());
    EXPECT_FALSE(w.isOpen());
}

TEST(OSAtomicFileWriter, AnyFailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        OSFileFaultPlan plan;
        bool opens;
    };
    // failWrite(n) fails the n-th write call; close and rename faults hit during commit; a create
    // fault makes open itself fail.
    const Case cases[] = {
        {"first write", ScopedFileFaults::failWrite(1), true}, {"second write", ScopedFileFaults::failWrite(2), true},
        {"last write", ScopedFileFaults::failWrite(3), true},  {"close", ScopedFileFaults::failClose(), true},
        {"rename", ScopedFileFaults::failRename(), true},      {"create", ScopedFileFaults::failCreate(), false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string target = dir.file("state.bin");
        writeFileBytes(target, kOld);
        ScopedFileFaults faults(c.plan);
        OSAtomicFileWriter w;
        // The writes run whether or not open succeeded, and commit must fail in every case.
        EXPECT_EQ(c.opens, w.open(target)) << c.what;
        w.write("abc", 3);
        w.write("defg", 4);
        w.write("hi", 2);
        EXPECT_FALSE(w.commit()) << c.what;
        EXPECT_EQ(kOld, readFileBytes(target)) << c.what;
        // No temporary file is left behind, whichever step failed.
        EXPECT_EQ(std::vector<std::string>{"state.bin"}, dir.entries()) << c.what;
    }
}

TEST(OSAtomicFileWriter, AFailedWriteIsStickyAndLaterWritesReportIt) {
    TempDir dir;
    // The second write call fails, so the first returns true and the second and third return
    // false.
    ScopedFileFaults faults(ScopedFileFaults::failWrite(2));
    OSAtomicFileWriter w;
    ASSERT_TRUE(w.open(dir.file("x")));
    EXPECT_TRUE(w.write("a", 1));
    EXPECT_FALSE(w.write("b", 1));
    EXPECT_FALSE(w.write("c", 1));
    EXPECT_TRUE(w.hasFailed());
    EXPECT_FALSE(w.commit());
    // The target did not exist before, and a failed commit does not create it.
    EXPECT_FALSE(fileExists(dir.file("x")));
}

TEST(OSAtomicFileWriter, DestroyingAnUncommittedWriterKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir.file("keep");
    writeFileBytes(target, kOld);
    {
        // Leaving the scope without commit discards the temporary file.
        OSAtomicFileWriter w;
        ASSERT_TRUE(w.open(target));
        w.write("partial", 7);
    }
    EXPECT_EQ(kOld, readFileBytes(target));
    EXPECT_EQ(std::vector<std::string>{"keep"}, dir.entries());
}

TEST(OSAtomicFileWriter, SeekPatchesEarlierBytesAndLargeWritesArriveWhole) {
    TempDir dir;
    const std::string target = dir.file("big");
    // 200000 bytes in the repeating pattern i * 7 modulo 256.
    std::vector<unsigned char> payload(200000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<unsigned char>(i * 7);
    OSAtomicFileWriter w;
    ASSERT_TRUE(w.open(target));
    ASSERT_TRUE(w.write("0000", 4));
    // 200 writes of 1000 bytes, then the whole payload in one write; the size becomes 4 + 2 *
    // 200000 = 400004.
    for (std::size_t i = 0; i < payload.size(); i += 1000)
        ASSERT_TRUE(w.write(payload.data() + i, 1000));
    ASSERT_TRUE(w.write(payload.data(), payload.size()));  // larger than the buffer
    EXPECT_EQ(4 + 2 * payload.size(), w.size());
    // Seeking back and overwriting the 4-byte header leaves the position at 4 and the size
    // unchanged.
    ASSERT_TRUE(w.seek(0));
    ASSERT_TRUE(w.write("WXYZ", 4));
    EXPECT_EQ(4u, w.position());
    ASSERT_TRUE(w.commit());
    std::vector<unsigned char> expected(4 + 2 * payload.size());
    std::memcpy(expected.data(), "WXYZ", 4);
    std::copy(payload.begin(), payload.end(), expected.begin() + 4);
    std::copy(payload.begin(), payload.end(), expected.begin() + 4 + static_cast<long>(payload.size()));
    EXPECT_EQ(expected, readFileBytes(target));
}

TEST(OSAtomicFileWriter, KeepsPermissionsAndCreatesNewFiles) {
    TempDir dir;
    const std::string existing = dir.file("existing");
    writeFileBytes(existing, kOld);
    // The existing target is 0640, and the replaced file must keep that mode.
    ASSERT_EQ(0, ::chmod(existing.c_str(), 0640));
    OSAtomicFileWriter w;
    ASSERT_TRUE(writeThree(w, existing));
    struct stat st;
    ASSERT_EQ(0, ::stat(existing.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(bytesOf("abcdefghi"), readFileBytes(existing));

    // The same writer can be used again after a commit, this time for a file that does not exist
    // yet.
    ASSERT_TRUE(writeThree(w, dir.file("fresh")));
    EXPECT_EQ(bytesOf("abcdefghi"), readFileBytes(dir.file("fresh")));
    // A path under a missing folder and an empty path both fail to open.
    EXPECT_FALSE(w.open(dir.file("missing-folder/file")));
    EXPECT_FALSE(w.open(""));
}

TEST(OSAtomicFileWriter, WhatTheTargetNamesDecidesHowItIsWritten) {
    TempDir dir;
    const std::string file = dir.file("file"), folder = dir.file("folder");
    writeFileBytes(file, kOld);
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
    // link points to file by relative name, chain points to link, dangling points to a name that
    // does not exist, and to-folder points to a folder.
    ASSERT_EQ(0, ::symlink("file", dir.file("link").c_str()));  // relative, to a file
    ASSERT_EQ(0, ::symlink(dir.file("link").c_str(), dir.file("chain").c_str()));
    ASSERT_EQ(0, ::symlink("made-by-link", dir.file("dangling").c_str()));
    ASSERT_EQ(0, ::symlink("folder", dir.file("to-folder").c_str()));

    struct Case {
        const char* name;
        bool opens;
        int error;            // lastError() when it does not open
        const char* written;  // the file that receives the bytes
    } cases[] = {
        {"link", true, 0, "file"},
        {"chain", true, 0, "file"},
        {"dangling", true, 0, "made-by-link"},
        {"folder", false, EISDIR, nullptr},
        {"to-folder", false, EISDIR, nullptr},
        {"no-folder/file", false, ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        const std::string target = dir.file(c.name);
        // checkTarget returns 0 for a writable target, otherwise an errno value: EISDIR for a
        // folder or a link to one, ENOENT when the parent folder is missing.
        EXPECT_EQ(c.error, OSAtomicFileWriter::checkTarget(target)) << c.name;
        OSAtomicFileWriter w;
        ASSERT_EQ(c.opens, writeThree(w, target)) << c.name;
        if (!c.opens) {
            EXPECT_EQ(c.error, w.lastError()) << c.name;
            continue;
        }
        // Link targets still go through a temporary file, not direct writing.
        EXPECT_FALSE(w.isDirect());
        EXPECT_EQ(bytesOf("abcdefghi"), readFileBytes(dir.file(c.written))) << c.name;
        struct stat st;
        ASSERT_EQ(0, ::lstat(target.c_str(), &st));
        // The resolved file is replaced while the link itself stays in place.
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": the link stays a link";
        // Restore the old bytes so the next link case starts from the same file.
        writeFileBytes(file, kOld);
    }
    // The dangling link's target now exists, and no temporary files remain.
    EXPECT_EQ((std::vector<std::string>{"chain", "dangling", "file", "folder", "link", "made-by-link", "to-folder"}),
              dir.entries());
}

TEST(OSAtomicFileWriter, DevicesAndFifosAreWrittenToAndNeverReplaced) {
    TempDir dir;
    // A FIFO: the bytes arrive at its reader whole at the commit (patched
    // ones too), nothing on a discard; the FIFO stays.
    const std::string fifo = dir.file("fifo"), other = dir.file("other");
    // One FIFO is committed and the other discarded.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ(0, ::mkfifo(other.c_str(), 0600));
    // Reads one FIFO to its end on a thread of its own.
    auto readAll = [](const std::string& path, std::string* text) {
        return std::thread([path, text] {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(nullptr, f);
            char buffer[64];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text->append(buffer, n);
            std::fclose(f);
        });
    };
    std::string received, discarded;
    // The reader starts before open, so a reader is already there when the writer opens the FIFO.
    std::thread reader = readAll(fifo, &received);
    OSAtomicFileWriter w;
    ASSERT_TRUE(w.open(fifo));
    // A FIFO is written directly, so there is no temporary path.
    EXPECT_TRUE(w.isDirect());
    EXPECT_TRUE(w.temporaryPath().empty());
    // The patch at offset 1 lands before anything reaches the reader, which receives "aBcdefghi"
    // whole at the commit.
    ASSERT_TRUE(w.write("abcdefghi", 9) && w.seek(1) && w.write("B", 1));
    EXPECT_TRUE(w.commit());
    reader.join();
    EXPECT_EQ("aBcdefghi", received);

    reader = readAll(other, &discarded);
    ASSERT_TRUE(w.open(other));
    ASSERT_TRUE(w.write("never", 5));
    // A discard sends none of the buffered bytes; the reader only sees end of file.
    w.discard();
    reader.join();
    EXPECT_EQ("", discarded);
    struct stat st;
    ASSERT_EQ(0, ::lstat(fifo.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A character device made here (the null device's numbers).
    const std::string node = dir.file("null");
    // Making a device node needs privileges the test may lack, in which case it skips.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno) << "); the FIFO rows ran";
    }
    // A character device is an accepted target.
    EXPECT_EQ(0, OSAtomicFileWriter::checkTarget(node));
    ASSERT_TRUE(writeThree(w, node));
    ASSERT_EQ(0, ::lstat(node.c_str(), &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // Both FIFOs and the device are still there, and no temporary files remain.
    EXPECT_EQ((std::vector<std::string>{"fifo", "null", "other"}), dir.entries());
}

TEST(OSAtomicFileWriter, NewFilesFollowTheUmask) {
    TempDir dir;
    // With umask 077 a new file gets 0600; the old umask is restored before any ASSERT can leave
    // the test early.
    const mode_t previous = ::umask(077);
    OSAtomicFileWriter w;
    const bool written = writeThree(w, dir.file("private"));
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.file("private").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
}
