// Envelope files: the exact bytes of a saved file, a load restoring it,
// damaged files refused with one message and the envelope unchanged, values
// out of range brought in, and failed saves that keep the old file.
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelopeFile.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::word;
using testsupport::Words;

class FlexEnvelopeFile : public ::testing::Test {
protected:
    // record() captures the words savetochunk writes, so the whole envelope state can be compared
    // before and after a load.
    Words record() const {
        return testsupport::writtenWords([&](ZMChunk& c) { env.savetochunk(c); });
    }

    testsupport::ScopedZMLIBValues values{"Stepcairn", 15};
    testsupport::RecordingMessageSink sink;
    testsupport::TempDir dir;
    ZMSystemInfo info{1, nullptr, nullptr, nullptr};
    ZMFlexEnvelope env{info};
};

TEST_F(FlexEnvelopeFile, SaveWritesTheWholeChunkAndLoadRestoresIt) {
    const std::string path = dir.file("shape.zme");
    ASSERT_TRUE(saveFlexEnvelopeFile(env, path.c_str()));
    // 92 bytes are exactly the 23 words below, and the first word repeats that count of 23.
    EXPECT_EQ(testsupport::readFileBytes(path).size(), 92u);
    // Words 11 onward hold value, slope and position for each of the four points; the cases in the
    // next test overwrite word 10, the point count, word 7, the sync factor, and word 4.
    const Words expected = {23,
                            15,
                            word(0.f),
                            word(0.f),
                            26101977,
                            452,
                            word(0.f),
                            word(1.f),
                            1,
                            2,
                            4,
                            word(0.f),
                            word(env.points[0].slope),
                            0,
                            word(1.f),
                            word(1000.f),
                            800,
                            word(0.8f),
                            word(0.9f),
                            1600,
                            word(0.f),
                            word(10.2f),
                            3000};
    EXPECT_EQ(testsupport::readFileWords(path), expected);

    const Words saved = record();
    // Adding a point and changing the sync factor and flags first means the load must restore each
    // of them, not just leave them as they were.
    env.insertpoint(2000, 0.3f);
    env.resyncTo(0.5f);
    env.flags = 0;
    ASSERT_TRUE(loadFlexEnvelopeFile(env, path.c_str()));
    EXPECT_EQ(record(), saved);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(FlexEnvelopeFile, DamagedFilesAreRefusedWithOneMessage) {
    const std::string good = dir.file("good.zme");
    ASSERT_TRUE(saveFlexEnvelopeFile(env, good.c_str()));
    const Words words = testsupport::readFileWords(good);
    auto with = [&](std::size_t index, std::uint32_t w) {
        Words d = words;
        d[index] = w;
        return d;
    };
    // big is the good file padded with zero words to 100 KiB, so a file far longer than its record
    // is refused too.
    Words big = words;
    big.resize(100 * 1024 / 4);
    // The bytes of a file of words, cut to a byte count.
    auto bytesOf = [](const Words& w, std::size_t keep) {
        std::vector<unsigned char> b(w.size() * 4);
        std::memcpy(b.data(), w.data(), b.size());
        b.resize(std::min(keep, b.size()));
        return b;
    };
    // kWhole is the largest size_t, so bytesOf keeps every byte of the file.
    constexpr std::size_t kWhole = ~std::size_t{0};
    const struct {
        const char* what;
        Words file;
        std::size_t keepBytes;
    } cases[] = {
        {"n = 100", with(10, 100), kWhole},        {"n = 2", with(10, 2), kWhole},
        {"sync 0", with(7, word(0.f)), kWhole},    {"sync NaN", with(7, word(std::nanf(""))), kWhole},
        {"sync 2.0", with(7, word(2.0f)), kWhole}, {"cut after word 12", words, 12 * 4},
        {"cut after 3 bytes", words, 3},           {"empty", words, 0},
        {"format id 1234", with(4, 1234), kWhole}, {"100 KiB", big, kWhole},
    };
    env.insertpoint(2000, 0.3f);  // differs from the file
    // With the envelope unlike the file, any partial load before a refusal would show as a change
    // in record().
    const Words before = record();
    for (const auto& c : cases) {
        const std::string path = dir.file("damaged.zme");
        testsupport::writeFileBytes(path, bytesOf(c.file, c.keepBytes));
        sink.messages.clear();
        EXPECT_FALSE(loadFlexEnvelopeFile(env, path.c_str())) << c.what;
        EXPECT_EQ(record(), before) << c.what;
        // Each refusal reports exactly one message, whichever check failed.
        ASSERT_EQ(sink.texts().size(), 1u) << c.what;
        EXPECT_EQ(sink.texts()[0], "\t This is no valid Stepcairn format!") << c.what;
    }

    // odd sets point 2's value to 1.7, point 1's value to 0.5 and point 1's slope to infinity; the
    // load takes it, clamping 1.7 to 1.0 and replacing the infinite slope with 0.6, and reports
    // nothing.
    Words odd = with(11 + 3 * 2, word(1.7f));
    odd[11 + 3 * 1] = word(0.5f);
    odd[12 + 3 * 1] = word(std::numeric_limits<float>::infinity());
    testsupport::writeFileWords(dir.file("odd.zme"), odd);
    sink.messages.clear();
    ASSERT_TRUE(loadFlexEnvelopeFile(env, dir.file("odd.zme").c_str()));
    EXPECT_EQ(env.points[2].value, 1.0f);
    EXPECT_EQ(env.points[1].slope, 0.6f);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(FlexEnvelopeFile, FailedSavesKeepTheOldFile) {
    const std::string path = dir.file("kept.zme");
    ASSERT_TRUE(saveFlexEnvelopeFile(env, path.c_str()));
    const auto old = testsupport::readFileBytes(path);
    env.insertpoint(2000, 0.3f);
    // Each plan makes one step of the save fail: the first write, the close, or the final rename.
    const OSFileFaultPlan plans[] = {testsupport::ScopedFileFaults::failWrite(1),
                                     testsupport::ScopedFileFaults::failClose(),
                                     testsupport::ScopedFileFaults::failRename()};
    for (const OSFileFaultPlan& plan : plans) {
        // faults lives for one pass of the loop, so each plan is lifted before the next one
        // starts.
        testsupport::ScopedFileFaults faults(plan);
        sink.messages.clear();
        EXPECT_FALSE(saveFlexEnvelopeFile(env, path.c_str()));
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"saving failed"});
        EXPECT_EQ(testsupport::readFileBytes(path), old);
        // Only kept.zme remains, so a failed save leaves no other file in the folder, even when it
        // fails at the rename.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.zme"});
    }
}

}  // namespace
