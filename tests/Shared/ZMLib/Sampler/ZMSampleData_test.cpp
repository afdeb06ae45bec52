// Sample data: blocks with samples, by path and legacy, refused blocks that
// leave the sample alone, files loaded and saved, levels, loop points on zero
// crossings, cuts and the loop crossfade.
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "tests/Shared/ZMLib/Sampler/SamplerTestSupport.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/SndfileReference.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace samplertest;
using testsupport::loadWords;
using testsupport::word;
using testsupport::writtenWords;

namespace {

// Each stored block begins with this word; a legacy block has neither it nor the version word
// after it.
constexpr std::uint32_t kTagWord = 0xE6D0324Au;

// A loaded sample as a player and an editor see it.
struct Snapshot {
    // Covers only the frames within length, plus the loop, name and path, so a refused read can be
    // checked for changing none of these.
    std::vector<short> left, right;
    int length, loopStart, loopEnd, loopOn;
    std::string name, path;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snap(const ZMSampleData& s) {
    return {frames(s.left, s.length),
            frames(s.right, s.length),
            s.length,
            s.loopStart,
            s.loopEnd,
            s.loopOn,
            s.name,
            s.path};
}

// A stored block of a sample of n frames (stereo when asked).
Words storedBlock(int n, bool stereo, bool loopOn = false, int loopStart = 0) {
    // The two channels differ, the rate is 48000, the loop ends at n, and storeSamplesInChunk
    // makes the block carry the frames.
    ZMSampleData s;
    const std::vector<short> l = wave(n), r = wave(n, 3);
    setSamples(s, l, stereo ? &r : nullptr, 48000.0f);
    s.name = "piano";
    s.loopStart = loopStart;
    s.loopEnd = n;
    s.loopOn = loopOn;
    s.storeSamplesInChunk = 1;
    return writtenWords(s);
}

}  // namespace

TEST(SampleDataBlock, StoredSamplesRoundTripWithTheirPackingAndGuards) {
    struct Case {
        const char* what;
        int frames;
        bool stereo;
        bool loopOn;
    } cases[] = {{"odd mono", 7, false, false}, {"even stereo", 8, true, true}, {"odd stereo looped", 9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZMSampleData s;
        const std::vector<short> l = wave(c.frames), r = wave(c.frames, 3);
        setSamples(s, l, c.stereo ? &r : nullptr, 48000.0f);
        s.name = "piano";
        s.loopStart = 2;
        s.loopEnd = c.frames - 1;
        s.loopOn = c.loopOn;
        s.storeSamplesInChunk = 1;
        const Words w = writtenWords(s);

        // Two frames share a word, so each channel takes (frames + 1) / 2 words: 7 frames give 4
        // words, 8 give 4 and 9 give 5.
        const std::uint32_t perChannel = static_cast<std::uint32_t>((c.frames + 1) / 2);
        // Layout as checked here and below: tag, version 1, length, a 1, loop start and end in
        // words 4 and 5, the rate as a float in word 7, the channel count in word 8, and the
        // frames from word 9 on.
        ASSERT_GE(w.size(), 10u + perChannel);
        EXPECT_EQ(w[0], kTagWord);
        EXPECT_EQ(w[1], 1u);
        EXPECT_EQ(w[2], word(c.frames));
        EXPECT_EQ(w[3], 1u);
        EXPECT_EQ(w[7], word(48000.0f));
        EXPECT_EQ(w[8], c.stereo ? 2u : 1u);
        // Two samples a word, the earlier in the low half; an odd length
        // carries the first guard (= sample 0) in the high half of the last.
        EXPECT_EQ(w[9], (std::uint32_t(std::uint16_t(l[1])) << 16) | std::uint16_t(l[0]));
        if (c.frames % 2 == 1) {
            EXPECT_EQ(w[9 + perChannel - 1] >> 16, std::uint16_t(l[0]));
        }

        ZMSampleData back;
        // A block that carries its frames sets the path to "empty", replacing "before".
        back.path = "before";
        ZMChunk chunk;
        loadWords(chunk, w);
        ASSERT_EQ(back.read(chunk, false), ZMSampleData::kReadOk);
        EXPECT_EQ(chunk.getCursor(), w.size());
        EXPECT_EQ(frames(back.left, back.length), l);
        EXPECT_EQ(frames(back.right, back.length), c.stereo ? r : std::vector<short>{});
        EXPECT_EQ(back.loopStart, 2);
        EXPECT_EQ(back.loopEnd, c.frames - 1);
        EXPECT_EQ(back.loopOn, c.loopOn);
        EXPECT_EQ(back.name, "piano");
        EXPECT_EQ(back.path, "empty");
        EXPECT_EQ(back.sampleRate, 48000.0f);
        EXPECT_EQ(back.lengthAsFloat, static_cast<float>(c.frames));
        EXPECT_EQ(back.ready.load(), 1);
        // The four guards repeat the loop from its start, or the sample's start.
        const int from = c.loopOn ? 2 : 0;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back.left[c.frames + i], l[static_cast<std::size_t>(from + i)]) << i;
    }
}

TEST(SampleDataBlock, SpecialBlocksReadAsTheirFormsSay) {
    testsupport::RecordingMessageSink sink;
    testsupport::TempDir dir;
    const std::string missing = dir.file("gone.wav");
    // A loaded sample the blocks replace (or, with skip, keep).
    auto loaded = [] {
        auto s = std::make_unique<ZMSampleData>();
        setSamples(*s, wave(20));
        s->name = "kept";
        return s;
    };
    auto pathBlock = [](const std::string& p) {
        ZMSampleData s;
        setSamples(s, wave(5));
        s.path = p;
        return writtenWords(s);
    };
    const Words storedMono = storedBlock(6, false);
    // After the first two words are dropped, index 5 is word 7 of the stored block, the sample
    // rate, so erasing it gives the legacy layout.
    Words legacy(storedMono.begin() + 2, storedMono.end());  // no tag and version: no sample rate either
    legacy.erase(legacy.begin() + 5);

    // result is what read returns (1, or 0 for the missing file); length, name and path are the
    // sample's values after the read.
    struct Case {
        const char* what;
        Words block;
        bool skip;
        int result;
        int length;        // afterwards
        const char* name;  // afterwards
        const char* path;  // afterwards
    } cases[] = {
        {"length 0", {kTagWord, 1, 0, 1, 7, 9, 1}, false, 1, 0, "empty", "empty"},
        {"path \"empty\"", pathBlock("empty"), false, 1, 0, "empty", "empty"},
        {"missing file", pathBlock(missing), false, 0, 0, "empty", missing.c_str()},
        {"skip", storedMono, true, 1, 20, "kept", "empty"},
        {"skip by path", pathBlock(missing), true, 1, 20, "kept", "empty"},
        {"legacy", legacy, false, 1, 6, "piano", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = loaded();
        s->ready.store(0);
        Words block = c.block;
        // The extra word after each block shows that read stops exactly at the block's end.
        block.push_back(0x5A5A5A5Au);  // the next block's word
        ZMChunk chunk;
        loadWords(chunk, block);
        EXPECT_EQ(s->read(chunk, c.skip), c.result);
        EXPECT_EQ(chunk.getCursor(), block.size() - 1) << "the block is consumed whole, no more";
        EXPECT_EQ(s->length, c.length);
        EXPECT_EQ(s->name, c.name);
        EXPECT_EQ(s->path, c.path);
        // ready is 0 before each read and ends at 1 in every case.
        EXPECT_EQ(s->ready.load(), 1);
        EXPECT_GE(s->loopStart, 0);
        EXPECT_LE(s->loopEnd, s->length);
    }
    // Read into a fresh sample, the legacy block gives its six frames and the rate 44100.
    ZMSampleData legacyRead;
    ZMChunk chunk;
    loadWords(chunk, legacy);
    ASSERT_EQ(legacyRead.read(chunk, false), 1);
    EXPECT_EQ(frames(legacyRead.left, 6), wave(6));
    EXPECT_EQ(legacyRead.sampleRate, 44100.0f) << "a legacy block has no sample rate";
}

TEST(SampleDataBlock, DamagedBlocksAreRefusedAndLeaveTheSample) {
    const Words good = storedBlock(11, true, true, 3);
    auto with = [&](std::size_t index, std::uint32_t value) {
        Words w = good;
        w[index] = value;
        return w;
    };
    Words sevenShort = good;
    // Eleven stereo frames take 6 words a channel; dropping ten words from the end leaves the
    // length field claiming seven more words than are present.
    sevenShort.resize(good.size() - 7 - 3);  // the name's words and seven sample words gone
    struct Case {
        const char* what;
        Words block;
    } cases[] = {
        {"length -1", with(2, word(-1))},
        {"length 2^30", with(2, word(1 << 30))},
        {"seven words more than present", sevenShort},
        {"channel count 7", with(8, 7)},
        {"channel count 0", with(8, 0)},
        {"legacy length -5", {word(-5), 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZMSampleData s;
        setSamples(s, wave(20));
        s.name = "kept";
        const Snapshot before = snap(s);
        ZMChunk chunk;
        loadWords(chunk, c.block);
        // A refused read leaves the snapshot as it was, and with skip set the same block is still
        // refused, so skipping does not pass damage through.
        EXPECT_EQ(s.read(chunk, false), ZMSampleData::kReadDamaged);
        EXPECT_EQ(snap(s), before);
        loadWords(chunk, c.block);
        EXPECT_EQ(s.read(chunk, true), ZMSampleData::kReadDamaged);
    }

    // Every cut of a real block: refused and unchanged, or read whole with its
    // loop inside the sample.
    for (const Words& block : {good, storedBlock(4, false)}) {
        // Each prefix of the 11-frame looped stereo block and of a 4-frame mono block is read; it
        // must either be refused with nothing changed or be read with its loop inside the sample.
        for (std::size_t keep = 0; keep < block.size(); ++keep) {
            ZMSampleData s;
            setSamples(s, wave(20));
            const Snapshot before = snap(s);
            ZMChunk chunk;
            loadWords(chunk, testsupport::cut(block, keep));
            const int result = s.read(chunk, false);
            if (result == ZMSampleData::kReadDamaged) {
                EXPECT_EQ(snap(s), before) << keep;
            } else {
                EXPECT_EQ(result, 1) << keep;
                EXPECT_GE(s.loopStart, 0);
                EXPECT_LE(s.loopEnd, s.length);
            }
        }
    }
}

TEST(SampleDataBlock, FarLoopPointsAreHeldToTheSampleAndGuardsStayInside) {
    Words w = storedBlock(10, false, true);
    w[4] = word(1000000000);  // loop start
    w[5] = word(-7);          // loop end
    ZMSampleData s;
    ZMChunk chunk;
    loadWords(chunk, w);
    // The read holds loopStart at the length, 10, and raises loopEnd from -7 to 0.
    ASSERT_EQ(s.read(chunk, false), 1);
    EXPECT_EQ(s.loopStart, 10);
    EXPECT_EQ(s.loopEnd, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.left[10 + i], 0) << "guards come only from inside the buffer";
}

TEST(SampleDataFiles, LoadsStereoAndMonoFilesAsTruncatedSamples) {
    testsupport::TempDir dir;
    const std::vector<short> l = wave(50), r = wave(50, 5);
    // Interleaves l and r frame by frame for a two-channel file at 48000.
    std::vector<short> inter;
    for (std::size_t i = 0; i < l.size(); ++i) {
        inter.push_back(l[i]);
        inter.push_back(r[i]);
    }
    writeWav(dir.file("duo.wav"), inter, 2, 48000);
    writeWav(dir.file("solo.wav"), l, 1);

    ZMSampleData s;
    s.loopStart = 7;
    // The load sets loopEnd to the new length, the name to the file name without .wav and the path
    // to the full path, but keeps loopStart at 7; each frame is compared with loadedValue of the
    // value written.
    ASSERT_TRUE(s.load(dir.file("duo.wav").c_str()));
    ASSERT_EQ(s.length, 50);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(s.left[i], loadedValue(l[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(s.right[i], loadedValue(r[static_cast<std::size_t>(i)])) << i;
    }
    // left[50], the first guard, repeats frame 0 in both channels, since no loop is on.
    EXPECT_EQ(s.left[50], s.left[0]);
    EXPECT_EQ(s.right[50], s.right[0]);
    EXPECT_EQ(s.sampleRate, 48000.0f);
    EXPECT_EQ(s.loopEnd, 50);
    EXPECT_EQ(s.loopStart, 7);
    EXPECT_EQ(s.name, "duo");
    EXPECT_EQ(s.path, dir.file("duo.wav"));

    // A mono file leaves right null, and its stored block records one channel in word 8.
    ASSERT_TRUE(s.load(dir.file("solo.wav").c_str()));
    EXPECT_EQ(s.right, nullptr);
    s.storeSamplesInChunk = 1;
    EXPECT_EQ(writtenWords(s)[8], 1u) << "a mono sample is stored with one channel";

    // A file that cannot be read changes nothing.
    const Snapshot before = snap(s);
    // A RIFF header cut off after six bytes fails, and so does a file that does not exist.
    testsupport::writeFileBytes(dir.file("bad.wav"), {'R', 'I', 'F', 'F', 1, 2});
    EXPECT_FALSE(s.load(dir.file("bad.wav").c_str()));
    EXPECT_FALSE(s.load(dir.file("none.wav").c_str()));
    EXPECT_EQ(snap(s), before);
}

TEST(SampleDataFiles, SavesTheFirstChannelTwiceInsideTheFolder) {
    testsupport::TempDir dir;
    ZMSampleData s;
    const std::vector<short> l = wave(30), r = wave(30, 7);
    setSamples(s, l, &r);
    // The "../" parts are dropped, and the file lands in the folder itself as x.wav.
    s.name = "../../x";
    ASSERT_TRUE(s.save(dir.path().c_str()));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.wav"});
    // The file has two channels, and both hold the left channel; r is not written.
    const testsupport::SndfileAudio a = testsupport::sndfileRead(dir.file("x.wav"), true);
    ASSERT_EQ(a.channels, 2);
    ASSERT_EQ(a.frames, 30);
    for (int i = 0; i < 30; ++i) {
        // s x 2^-15, written as trunc(x x 32767).
        const short expected = static_cast<short>(std::trunc(l[static_cast<std::size_t>(i)] / 32768.0f * 32767.0f));
        EXPECT_EQ(a.shorts[static_cast<std::size_t>(2 * i)], expected) << i;
        EXPECT_EQ(a.shorts[static_cast<std::size_t>(2 * i + 1)], expected) << i;
    }

    // A failed save keeps the old file.
    const auto old = testsupport::readFileBytes(dir.file("x.wav"));
    // New frames make the bytes of any file this save wrote differ from the old ones.
    setSamples(s, wave(300));
    {
        // A write fails partway through the save, and the old file keeps its bytes.
        testsupport::ScopedFileFaults faults(testsupport::ScopedFileFaults::failWrite(2));
        EXPECT_FALSE(s.save(dir.path().c_str()));
    }
    EXPECT_EQ(testsupport::readFileBytes(dir.file("x.wav")), old);

    // Names that are no file names.
    testsupport::TempDir outer;
    const std::string inner = outer.file("in");
    std::filesystem::create_directory(inner);
    // Neither a 5000-character name nor ".." may put anything into outer beside the folder in;
    // save's result is not checked here.
    for (const std::string& n : {std::string(5000, 'n'), std::string("..")}) {
        s.name = n;
        s.save(inner.c_str());
        EXPECT_EQ(outer.entries(), std::vector<std::string>{"in"});
    }
    // fileNameOf keeps the part after the last slash or backslash, and turns ".." into "Sample".
    EXPECT_EQ(ZMSampleData::fileNameOf(".."), "Sample");
    EXPECT_EQ(ZMSampleData::fileNameOf("a\\b/c"), "c");
}

TEST(SampleDataLevels, NormalizeAndMultScaleTheirRanges) {
    ZMSampleData s;
    const std::vector<short> l = {100, -16384, 2000, 16384, -3};
    setSamples(s, l);
    s.left[5] = 1234;  // the first guard
    // The peak magnitude is 16384, so every frame is scaled by 32439.33 / 16384: for example 2000
    // gives trunc(3959.88) = 3959.
    s.normalize(1.0f);
    const float k = 32439.33f / 16384.0f;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.left[i], static_cast<short>(std::trunc(l[static_cast<std::size_t>(i)] * k))) << i;
    EXPECT_EQ(s.left[5], 1234) << "normalize leaves the guards";

    // mult(2) doubles the frames and the first guard, 1234 to 2468; a normalized 32439 doubled is
    // held at 32767 and -32439 at -32768.
    s.mult(2.0f);
    EXPECT_EQ(s.left[5], 2468) << "mult scales the first guard";
    EXPECT_EQ(s.left[3], 32767) << "held to full scale";
    EXPECT_EQ(s.left[1], -32768);

    ZMSampleData silent;
    setSamples(silent, std::vector<short>(8, 0));
    // An all-zero sample stays zero under normalize, and a sample with no frames reports a peak of
    // 0.
    silent.normalize(1.0f);
    EXPECT_EQ(frames(silent.left, 8), std::vector<short>(8, 0));
    EXPECT_EQ(ZMSampleData().getMax(), 0.0f);
}

TEST(SampleDataLoops, ZeroCrossingMovesLandOnEitherSideOfTheCrossing) {
    // Rising crossings at 3 (-5 -> 4) and 8 (-2 -> 6).
    const std::vector<short> l = {1, 2, -5, 4, 3, -1, -7, -2, 6, 5, 1, 1};
    ZMSampleData s;
    setSamples(s, l);
    // setSamples finds the first rising crossing: frame 3, where -5 turns to 4.
    EXPECT_EQ(s.firstZeroCrossing, 3);
    s.loopStart = 3;
    s.loopEnd = 12;
    s.prevZero(true, -1);
    EXPECT_EQ(s.loopStart, 2) << "the negative sample of the same crossing";
    s.loopStart = 3;
    s.nextZero(true, -1);
    EXPECT_EQ(s.loopStart, 8) << "the next crossing after it";
    // setLoop moves both points onto rising crossings here: the start from 0 to 3 and the end from
    // 4 to 8.
    s.setLoop(0, 4);
    EXPECT_EQ(s.loopStart, 3);
    EXPECT_EQ(s.loopEnd, 8);
    s.prevZero(false, 100);  // past the end: from the last frame
    // The end lands on 7, the negative frame just before the crossing at 8.
    EXPECT_EQ(s.loopEnd, 7);
}

TEST(SampleDataLoops, CrossfadeChangesTheFramesBeforeTheLoopEndOrShowsItsMessage) {
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    ZMSampleData s;
    setSamples(s, wave(400));
    s.name = "pad";
    s.loopStart = 200;
    s.loopEnd = 380;
    const Snapshot before = snap(s);
    // A crossfade of size 0 changes nothing and posts no message.
    s.xfade(0, 0);
    EXPECT_EQ(snap(s), before);
    EXPECT_TRUE(sink.messages.empty());

    s.loopStart = 50;
    // A crossfade of 100 would start 100 frames before loopStart, at 50 - 100 = -50, so it posts
    // the message and changes no frame.
    s.xfade(100, 0);
    EXPECT_EQ(sink.texts(),
              std::vector<std::string>{"xfade problem: loops: 50, loope :380 xfadesize 100 samplesize:400 "
                                       "name:pad"});
    s.loopStart = 200;
    EXPECT_EQ(snap(s), before);

    // Frames 376 to 379 (from loopEnd - 4) are mixed with frames 196 to 199 (from loopStart - 4),
    // with weight t = i/4: frame 376 keeps its value, and 379 takes 1/4 of its own value and 3/4
    // of frame 199's.
    s.xfade(4, 0);
    const std::vector<short> w = wave(400);
    for (int i = 0; i < 4; ++i) {
        const float t = static_cast<float>(i) * 0.25f;
        const short expected = static_cast<short>(
            std::trunc(w[static_cast<std::size_t>(376 + i)] * (1.0f - t) + w[static_cast<std::size_t>(196 + i)] * t));
        EXPECT_EQ(s.left[376 + i], expected) << i;
    }
    EXPECT_EQ(s.left[375], w[375]);
}

TEST(SampleDataCuts, CutsAreHeldToTheLength) {
    struct Case {
        bool atStart;
        int n;
        int length;
    } cases[] = {{false, 3, 7}, {false, 50, 0}, {false, -4, 10}, {true, 3, 7}, {true, 50, 0}, {true, -4, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.atStart ? "cutStart " : "cutEnd ") << c.n);
        ZMSampleData s;
        const std::vector<short> l = wave(10);
        setSamples(s, l);
        s.loopEnd = 10;
        s.path = "/p.wav";
        c.atStart ? s.cutStart(c.n) : s.cutEnd(c.n);
        ASSERT_EQ(s.length, c.length);
        EXPECT_LE(s.loopEnd, s.length);
        // cutStart moves the remaining frames to the front and keeps the path.
        if (c.atStart && c.n > 0 && c.length > 0) {
            EXPECT_EQ(frames(s.left, s.length), std::vector<short>(l.begin() + c.n, l.end()));
            EXPECT_EQ(s.path, "/p.wav");
        }
    }
}

TEST(SampleDataMemory, LoadFromMemorySetsGuardAndCallsBackWhileBusy) {
    ZMSampleData s;
    struct Seen {
        int calls = 0;
        int busy = -1;
    } seen;
    // The callback runs once for each load, and busy is 1 while it runs and back to 0 afterwards.
    s.changeCallback = [](ZMSampleData* sample, void* user) {
        auto* v = static_cast<Seen*>(user);
        ++v->calls;
        v->busy = sample->busy.load();
    };
    s.changeUserData = &seen;
    s.name = "kept";
    const std::vector<short> l = {5, -3, 9};
    // A load from memory keeps the name and sets the first guard, left[3], to frame 0's 5.
    ASSERT_TRUE(s.load(l.data(), nullptr, 3, 22050.0f));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.busy, 1);
    EXPECT_EQ(s.busy.load(), 0);
    EXPECT_EQ(s.left[3], 5);
    EXPECT_EQ(s.name, "kept");
    // Null data and a negative length are refused, and the sample keeps its 3 frames.
    EXPECT_FALSE(s.load(nullptr, nullptr, 3, 44100.0f));
    EXPECT_FALSE(s.load(l.data(), nullptr, -1, 44100.0f));
    EXPECT_EQ(s.length, 3);

    // The player's half: refused while a writer is busy, inUse lowered again.
    s.busy.store(1);
    // beginPlayback fails while busy is 1 and leaves inUse at 0; once busy is 0, it succeeds and
    // raises inUse to 1, and endPlayback closes that pass.
    EXPECT_FALSE(s.beginPlayback());
    EXPECT_EQ(s.inUse.load(), 0);
    s.busy.store(0);
    EXPECT_TRUE(s.beginPlayback());
    EXPECT_EQ(s.inUse.load(), 1);
    s.endPlayback();
}
