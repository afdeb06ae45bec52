/*
 * Tests for ZMSamplerPlusData covering file loading, analysis, the cached period table, and chunk
 * save and restore. Loading a sample analyses it into a period-start table and keeps that table in
 * a ".zmaf" file beside the sample. Later loads reuse the cache when it passes checks and
 * otherwise analyse again. Other cases cover chunk reads that find moved samples, refused files
 * and blocks, switching the object off and on, adopted buffers and the 16-bit conversion. The
 * static counter analysisRuns is read before and after each load, so a test can tell a cache hit
 * from a fresh analysis. The fixture gives every test its own folders, ZMLIB values and temporary
 * directory.
 */
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"

#include "Shared/ZMLib/Analysis/ZMYinAnalyse.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/FileFaults.h"
#include "tests/support/MediaEncoder.h"
#include "tests/support/PitchSignals.h"
#include "tests/support/SamplerFiles.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using testsupport::fileExists;
using testsupport::readFileBytes;
using testsupport::writeSampleFile;

namespace {

class SamplerPlusDataTest : public ::testing::Test {
protected:
    // A folder below the temporary one, created.
    std::string folder(const std::string& rel) {
        // create_directories succeeds quietly when the folder already exists, so tests can call
        // this helper more than once for the same folder.
        const std::string p = dir.file(rel);
        std::filesystem::create_directories(p);
        // The trailing separator lets callers append a file name directly, as in folder("Drums") +
        // "Kick.wav".
        return p + "/";
    }
    // Kick-like sample files of frames frames.
    std::string kick(const std::string& path, std::size_t frames = 9000, std::uint32_t rate = 44100) {
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in
        // functions returning void, and this helper returns the path.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(writeSampleFile(path, testsupport::kickLikeSample(frames, rate), rate)) << path;
        return path;
    }
    // The period table the analysis makes of the loaded sample, with the
    // element after the last frame repeating the one before it.
    static std::vector<std::uint32_t> analysed(const ZMSamplerPlusData& d) {
        // The table has frames + 1 elements. The analysis fills the first frames elements, and the
        // last one is the guard that the loaded table also carries. The helper needs frames of at
        // least 1.
        std::vector<std::uint32_t> p(d.frames + 1, 0);
        // The object's own analysisMode and file rate are used, so the expected table is computed
        // exactly as loadFile computed it.
        doYinAnalyse(d.left, p.data(), d.frames, d.analysisMode, static_cast<float>(d.fileSampleRate.load()));
        p[d.frames] = p[d.frames - 1];
        return p;
    }
    // This copies the guard element too, so comparing it with analysed also checks the repeated
    // last start. It needs periodStarts to be non-null.
    static std::vector<std::uint32_t> table(const ZMSamplerPlusData& d) {
        return std::vector<std::uint32_t>(d.periodStarts, d.periodStarts + d.frames + 1);
    }
    static void setTimes(const std::string& path, time_t seconds) {
        // Access and modification times are both set to the same whole second, so the
        // cache-versus-sample age comparison does not depend on when the files were written.
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    // A chunk holding a sampler-plus block, cursor at its start.
    static void block(ZMChunk& c, int tag, int version, const char* text) {
        // The chunk is filled in two passes. The first pass only counts sizes. beginWritePass then
        // allocates, and the second pass stores the same values. Rewinding after each pass makes
        // the write start at 0 and leaves the reader at the block's start.
        c.beginCountPass();
        for (int pass = 0; pass < 2; ++pass) {
            c.addInt(tag);
            c.addInt(version);
            // A null text leaves the string out, which gives the "no text" block.
            if (text)
                c.addString(text);
            if (pass == 0) {
                ASSERT_TRUE(c.beginWritePass());
            }
            c.setCursor(0);
        }
    }
    static std::string written(ZMSamplerPlusData& d) {
        // write is called once in the counting pass and once in the writing pass, the same order
        // as in block. The words are then read back to pull out the stored path text.
        ZMChunk c;
        c.beginCountPass();
        d.write(c);
        EXPECT_TRUE(c.beginWritePass());
        c.setCursor(0);
        d.write(c);
        c.setCursor(0);
        EXPECT_EQ(c.getInt(), ZMSamplerPlusData::kTag);
        EXPECT_EQ(c.getInt(), 2);
        std::string s;
        c.getString(s);
        return s;
    }

    // Members are destroyed in reverse order, so the temporary directory goes before the ZMLIB
    // values and user folders are restored.
    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues values{"SamplerPlusTest"};
    testsupport::TempDir dir;
};

// A first load analyses and writes the cache. A second load of the same file reads the cache back,
// leaving analysisRuns unchanged while still notifying.
TEST_F(SamplerPlusDataTest, LoadAnalysesOnceAndCachesTheTableBesideTheSample) {
    const std::string path = kick(folder("Drums") + "Kick.wav");
    int notified = 0;
    ZMSamplerPlusNotifier notifier{[](void* n) { ++*static_cast<int*>(n); }, &notified};
    ZMSamplerPlusData d;
    d.changeNotifier = &notifier;
    // analysisRuns is shared by every object, so only its change across a load is meaningful.
    const unsigned runs = ZMSamplerPlusData::analysisRuns.load();
    ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
    EXPECT_EQ(d.ready.load(), 1);
    EXPECT_EQ(d.frames, 9000u);
    EXPECT_EQ(d.regionStart, 0u);
    EXPECT_EQ(d.regionLength, 9000u);
    EXPECT_EQ(d.fileSampleRate.load(), 44100u);
    EXPECT_EQ(d.presetName, "Kick");
    EXPECT_EQ(d.folderName, "Drums");
    // Written as two equal channels of a stereo file.
    EXPECT_NE(d.left, d.right);
    EXPECT_TRUE(std::equal(d.left, d.left + 9001, d.right));
    // The frame after the last one is a zero guard.
    EXPECT_EQ(d.left[9000], 0.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.left) % 16, 0u);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(ZMSamplerPlusData::analysisRuns.load(), runs + 1);

    const std::vector<std::uint32_t> expected = analysed(d);
    EXPECT_EQ(table(d), expected);
    const std::string cache = dir.file("Drums/Kick.zmaf");
    EXPECT_EQ(testsupport::readFileWords(cache), expected);
    // 9001 four-byte words, the guard included, give 36004 bytes.
    EXPECT_EQ(readFileBytes(cache).size(), (9000u + 1) * 4);
    // Not every frame starts its own period: the table found periods.
    EXPECT_LT(expected[5000], 5000u);

    ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
    EXPECT_EQ(ZMSamplerPlusData::analysisRuns.load(), runs + 1);
    EXPECT_EQ(table(d), expected);
    EXPECT_EQ(notified, 2);
    // Every grain reader of the voice plays the new sample from nothing.
    for (int i = 0; i < ZMSamplerPlusData::kGrainsPerVoice; ++i) {
        EXPECT_EQ(d.grains[i].left, d.left);
        EXPECT_EQ(d.grains[i].sampleFrames, 9000);
        EXPECT_EQ(d.grains[i].table, sinewindow);
        EXPECT_EQ(d.grains[i].active, 0);
    }
}

// A cache that is valid by size, time and starts is used as it is, with no analysis run.
TEST_F(SamplerPlusDataTest, AValidCacheIsReadInsteadOfAnalysing) {
    // A cache of the right size, not older than the sample and with every
    // start at or before its frame is taken as it is.
    const std::string path = kick(dir.file("Kick.wav"));
    // Element i holds i rounded down to a hundred, for example 4321 holds 4300 and 9000 holds
    // 9000. Every start is therefore at or before its frame.
    std::vector<std::uint32_t> words(9001);
    for (std::uint32_t i = 0; i < 9001; ++i)
        words[i] = i / 100 * 100;
    testsupport::writeFileWords(dir.file("Kick.zmaf"), words);
    // Equal times count as not older, so the cache is accepted.
    setTimes(path, 1000000);
    setTimes(dir.file("Kick.zmaf"), 1000000);
    ZMSamplerPlusData d;
    const unsigned runs = ZMSamplerPlusData::analysisRuns.load();
    ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
    EXPECT_EQ(ZMSamplerPlusData::analysisRuns.load(), runs);
    // The loaded guard reads 8900 rather than the 9000 stored in the file.
    words[9000] = words[8999];  // the last element repeats the one before it
    EXPECT_EQ(table(d), words);
}

// A cache is refused and the sample analysed again when its size, its time
// or a start breaks what the analysis of the load's mode makes: every start at
// or before its frame, and in the spreading modes inside the sample.
TEST_F(SamplerPlusDataTest, AShortForeignStaleOrDamagedCacheIsReplacedByAFreshAnalysis) {
    // Each case varies one property of an otherwise valid cache: all zeros, 9001 words, and the
    // same time as the sample.
    struct Case {
        const char* name;
        int mode;              // analysisMode of the load
        std::size_t words;     // elements in the cache file, all 0 but element 4321
        std::uint32_t at4321;  // the start element 4321 holds
        time_t cacheTime;      // the sample's time is 2,000,000
        bool usable;
    };
    // 9000 and 9002 words miss the required count by one in each direction. 4322 at index 4321 is
    // one frame late. 1999999 is one second older than the sample. In mode 2, 8999 is late but
    // still inside the 9000 frames, so it is kept. In mode 3, 9000 is past the last index 8999, so
    // it is refused.
    const Case cases[] = {
        {"usable", 0, 9001, 4321, 2000000, true},
        {"four bytes short", 0, 9000, 0, 2000000, false},
        {"four bytes long", 0, 9002, 0, 2000000, false},
        {"a start past the last frame", 0, 9001, 9000, 2000000, false},
        {"a start after its frame", 0, 9001, 4322, 2000000, false},
        {"older than the sample", 0, 9001, 0, 1999999, false},
        {"spread: a start after its frame", 2, 9001, 8999, 2000000, true},
        {"spread: a start past the last frame", 3, 9001, 9000, 2000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir here;
        const std::string path = kick(here.file("Kick.wav"));
        const std::string cache = here.file("Kick.zmaf");
        // Zeros meet the start-at-or-before-its-frame rule everywhere, so element 4321 alone
        // decides whether the starts pass.
        std::vector<std::uint32_t> words(c.words, 0);
        words[4321] = c.at4321;
        testsupport::writeFileWords(cache, words);
        setTimes(path, 2000000);
        setTimes(cache, c.cacheTime);
        ZMSamplerPlusData d;
        d.analysisMode = c.mode;
        const unsigned runs = ZMSamplerPlusData::analysisRuns.load();
        ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
        EXPECT_EQ(ZMSamplerPlusData::analysisRuns.load(), runs + (c.usable ? 0 : 1));
        const std::vector<std::uint32_t> expected = c.usable ? words : analysed(d);
        EXPECT_EQ(table(d), expected);
        // A refused cache is overwritten with the fresh analysis, and an accepted one is left
        // untouched.
        EXPECT_EQ(testsupport::readFileWords(cache), c.usable ? words : expected);
    }
}

// A low tone, then a high one: the spreading analysis places the starts of
// the long low periods after their frames.
namespace {

// 12000 frames at 80 Hz and 44100 Hz give about 551 frames per period. They are followed by 30000
// frames at 700 Hz, for 42000 frames in all.
std::vector<float> lowThenHigh() {
    std::vector<float> x = testsupport::makeMonoSine(12000, 80.0, 44100.0, 0.5f);
    const std::vector<float> high = testsupport::makeMonoSine(30000, 700.0, 44100.0, 0.5f);
    x.insert(x.end(), high.begin(), high.end());
    return x;
}

}  // namespace

// The spreading modes place starts after their frames; the table keeps them
// as the analysis made them, the cache holds them, and a second load takes
// the cache.
TEST_F(SamplerPlusDataTest, SpreadTablesAreKeptAndCachedAsTheAnalysisMadeThem) {
    // Modes 2 and 3 are the two spreading modes used in the cache cases above.
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        testsupport::TempDir here;
        const std::string path = here.file("Tone.wav");
        ASSERT_TRUE(writeSampleFile(path, lowThenHigh(), 44100));
        ZMSamplerPlusData d;
        d.analysisMode = mode;
        const unsigned runs = ZMSamplerPlusData::analysisRuns.load();
        ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
        const std::vector<std::uint32_t> expected = analysed(d);
        EXPECT_EQ(table(d), expected);
        std::size_t later = 0;
        // This counts frames whose period start lies after them, which the non-spreading modes
        // never produce.
        for (std::uint32_t i = 0; i < d.frames; ++i)
            later += expected[i] > i ? 1 : 0;
        EXPECT_GT(later, 1000u) << "the spreading gives starts after their frames";
        EXPECT_EQ(testsupport::readFileWords(here.file("Tone.zmaf")), expected);

        ZMSamplerPlusData again;
        again.analysisMode = mode;
        ASSERT_TRUE(again.loadFile(path.c_str(), false, nullptr));
        // The counter still shows one run after the second load, so that load took the cached
        // table despite its late starts.
        EXPECT_EQ(ZMSamplerPlusData::analysisRuns.load(), runs + 1) << "the cache was refused";
        EXPECT_EQ(table(again), expected);
    }
}

// A failed cache write, rename or create does not fail the load. The old cache file is left byte
// for byte.
TEST_F(SamplerPlusDataTest, AFailingCacheWriteKeepsTheOldCacheAndTheLoadSucceeds) {
    const std::string path = kick(dir.file("Kick.wav"));
    const std::string cache = dir.file("Kick.zmaf");
    // 100 bytes is not 9001 words, so this old cache is refused and every load below analyses and
    // then tries to replace it.
    const std::vector<unsigned char> old(100, 7);
    testsupport::writeFileBytes(cache, old);
    for (const OSFileFaultPlan& plan :
         {testsupport::ScopedFileFaults::failWrite(1), testsupport::ScopedFileFaults::failRename(),
          testsupport::ScopedFileFaults::failCreate()}) {
        // The fault plan is active only for one iteration's scope.
        testsupport::ScopedFileFaults faults(plan);
        ZMSamplerPlusData d;
        ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
        EXPECT_EQ(d.ready.load(), 1);
        EXPECT_EQ(table(d), analysed(d));
        EXPECT_EQ(readFileBytes(cache), old);
    }
}

TEST_F(SamplerPlusDataTest, AnalysisModesFourAndFiveKeepNoTableAndWriteNoCache) {
    // 2000 frames at 44100 Hz is under the 3649-frame minimum of the next test. These modes still
    // load it because they run no analysis.
    const std::string path = kick(dir.file("Kick.wav"), 2000);  // too short to analyse
    for (int mode : {4, 5}) {
        ZMSamplerPlusData d;
        d.analysisMode = mode;
        // The second argument set to true asks for the 16-bit copies checked below.
        ASSERT_TRUE(d.loadFile(path.c_str(), true, nullptr));
        EXPECT_EQ(d.periodStarts, nullptr);
        EXPECT_EQ(d.ready.load(), 1);
        EXPECT_FALSE(fileExists(dir.file("Kick.zmaf")));
        // The 16-bit copies asked for hold the samples and a 0 after them.
        ASSERT_NE(d.left16, nullptr);
        // The 16-bit value is the float scaled by 32767 and truncated toward zero.
        EXPECT_EQ(d.left16[100], static_cast<short>(std::trunc(d.left[100] * 32767.0f)));
        // Index 2000 is one past the last of the 2000 frames, so it is the guard.
        EXPECT_EQ(d.right16[2000], 0);
    }
}

// Samples too short to analyse are refused, and their name is set without a "!!" mark.
TEST_F(SamplerPlusDataTest, SamplesTooShortForTheAnalysisAreRefusedWithoutAMark) {
    struct Case {
        std::uint32_t rate;
        std::size_t frames;
        bool loads;
    };
    // At 44100 and 48000 Hz, 3648 frames is refused. At 44100 Hz, 3649 frames loads. At 22050 Hz
    // the boundary falls between 1216 and 1217 frames.
    const Case cases[] = {
        {44100, 3648, false}, {44100, 3649, true},  {22050, 1216, false},
        {22050, 1217, true},  {48000, 3648, false}, {8000, 40, true},  // below 14.7 kHz there is no minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames");
        testsupport::TempDir here;
        const std::string path = kick(here.file("Short.wav"), c.frames, c.rate);
        ZMSamplerPlusData d;
        EXPECT_EQ(d.loadFile(path.c_str(), false, nullptr), c.loads);
        EXPECT_EQ(d.ready.load(), c.loads ? 1 : 0);
        // A refused sample still sets presetName from the file name, with no "!!" mark.
        EXPECT_EQ(d.presetName, "Short");
        EXPECT_EQ(d.left == nullptr, !c.loads);
        EXPECT_EQ(d.periodStarts == nullptr, !c.loads);
        // A cache file appears only for samples that loaded.
        EXPECT_EQ(fileExists(here.file("Short.zmaf")), c.loads);
    }
}

// A file that does not open as audio (a dropped text file, a missing file, a
// folder, a FIFO) changes nothing: the sample loaded before stays loaded and
// playing. One that opens but does not decode replaces it with nothing and
// marks the name.
TEST_F(SamplerPlusDataTest, AFileThatDoesNotOpenLeavesTheSampleLoaded) {
    const std::string good = kick(dir.file("Good.wav"));
    // A 64-bit integer WAV opens but has no converter.
    const testsupport::SampleLayout& layout = testsupport::sampleLayout(13);
    // The comma operator creates the Int64 folder before the byte vector is built and passed in.
    testsupport::writeFileBytes(
        dir.file("Int64/Kick.wav"),
        (std::filesystem::create_directories(dir.file("Int64")),
         testsupport::wavFile(layout, testsupport::sampleBytes(layout, 5000, testsupport::ByteOrder::Little), 44100)));
    const std::string text = "Kick drum, 120 BPM, dry.\n";
    testsupport::writeFileBytes(dir.file("Notes/Kick.wav"),
                                (folder("Notes"), std::vector<unsigned char>(text.begin(), text.end())));
    folder("Fifo");
    // A FIFO with no writer would block an open, so the case only passes if loadFile rejects it
    // without opening it.
    ASSERT_EQ(::mkfifo(dir.file("Fifo/Kick.wav").c_str(), 0600), 0);
    folder("Drums");
    struct Case {
        std::string path;
        bool keeps;
    };
    const Case cases[] = {
        {dir.file("Kick.wav"), true},         // missing
        {dir.file("Notes/Kick.wav"), true},   // text
        {dir.file("Fifo/Kick.wav"), true},    // never opened: it would block
        {dir.file("Drums"), true},            // a folder
        {dir.file("Int64/Kick.wav"), false},  // opens, does not decode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ZMSamplerPlusData d;
        ASSERT_TRUE(d.loadFile(good.c_str(), false, nullptr));
        const std::vector<float> before(d.left, d.left + d.frames);
        const std::vector<std::uint32_t> periods = table(d);
        // Every case returns false. Only the last one also drops the earlier sample.
        EXPECT_FALSE(d.loadFile(c.path.c_str(), false, nullptr));
        if (c.keeps) {
            EXPECT_EQ(d.presetName, "Good");
            EXPECT_EQ(d.path, good);
            EXPECT_EQ(d.ready.load(), 1);
            ASSERT_EQ(d.frames, 9000u);
            EXPECT_EQ(std::vector<float>(d.left, d.left + d.frames), before);
            EXPECT_EQ(table(d), periods);
        } else {
            // "!!" before the name marks a file that opened but could not be decoded.
            EXPECT_EQ(d.presetName, "!!Kick");
            EXPECT_EQ(d.ready.load(), 0);
            EXPECT_EQ(d.left, nullptr);
            EXPECT_EQ(d.periodStarts, nullptr);
            EXPECT_EQ(d.frames, 0u);
        }
    }
    ZMSamplerPlusData d;
    // A null path, an empty path and a missing file on a fresh object all leave the default name
    // "Load Sample".
    EXPECT_FALSE(d.loadFile(nullptr, false, nullptr));
    EXPECT_FALSE(d.loadFile("", false, nullptr));
    EXPECT_FALSE(d.loadFile(dir.file("Kick.wav").c_str(), false, nullptr));
    EXPECT_EQ(d.presetName, "Load Sample");
}

// An MP3 goes through the decoder and is then analysed and cached like a WAV.
TEST_F(SamplerPlusDataTest, CompressedFilesLoadThroughTheDecoder) {
    const std::vector<float> x = testsupport::kickLikeSample(20000);
    ASSERT_TRUE(testsupport::encodeMedia(dir.file("Kick.mp3"), testsupport::MediaFormat::Mp3, x, 1, 44100));
    ZMSamplerPlusData d;
    ASSERT_TRUE(d.loadFile(dir.file("Kick.mp3").c_str(), false, nullptr));
    EXPECT_EQ(d.fileSampleRate.load(), 44100u);
    EXPECT_EQ(d.frames, 20000u);  // exactly the audio the file holds
    EXPECT_NE(d.periodStarts, nullptr);
    EXPECT_TRUE(fileExists(dir.file("Kick.zmaf")));
}

// write stores a path below the content folder's "Samples/" folder relative to it. Any other path
// is stored in full.
TEST_F(SamplerPlusDataTest, TheChunkHoldsThePathRelativeToTheContentFolder) {
    const std::string content = folder("C");
    setkeyvalue("contentpath", content.c_str());
    struct Case {
        std::string path;
        std::string stored;
    };
    // The content path matches only as a prefix of the whole path. In the third case it appears in
    // the middle, so the full path is kept.
    const Case cases[] = {
        {content + "Samples/Drums/Kick.wav", "Drums/Kick.wav"},
        {dir.file("Elsewhere/Kick.wav"), dir.file("Elsewhere/Kick.wav")},
        // The content folder inside another path is not the content folder.
        {dir.file("X") + content + "Samples/Kick.wav", dir.file("X") + content + "Samples/Kick.wav"},
    };
    for (const Case& c : cases) {
        ZMSamplerPlusData d;
        // Mode 4 keeps no table, so these loads skip the analysis.
        d.analysisMode = 4;
        kick(c.path);
        ASSERT_TRUE(d.loadFile(c.path.c_str(), false, nullptr));
        EXPECT_EQ(written(d), c.stored);
    }
    ZMSamplerPlusData none;
    // An object with nothing loaded writes the text "empty".
    EXPECT_EQ(written(none), "empty");
}

// Reading a block resolves the stored path and, on request, lists the files loaded and missed.
TEST_F(SamplerPlusDataTest, ReadingFindsMovedSamplesAndListsFileReferences) {
    const std::string content = folder("C");
    const std::string library = folder("Library");
    setkeyvalue("contentpath", content.c_str());
    setkeyvalue("SamplesPath", library.c_str());
    kick(library + "Other/Kick.aif");
    kick(content + "Samples/Sub/Snare.wav");
    kick(content + "Samples/Sub/Hat.aif");
    kick(dir.file("Abs/Tom.wav"));

    struct Case {
        const char* name;
        int version;
        std::string text;
        int result;
        std::string loaded;  // the path loaded ("" for none)
        std::string missing;
    };
    // Version 2 tries the full path, then the content folder, then searches SamplesPath by base
    // name with any extension, as in Kick.wav found as Kick.aif. Version 1 searches only the
    // content tree for the whole file name. Version 0 returns 1 and lists nothing.
    const Case cases[] = {
        {"full path", 2, dir.file("Abs/Tom.wav"), 1, dir.file("Abs/Tom.wav"), ""},
        {"relative to the content folder", 2, "Sub/Snare.wav", 1, content + "Samples/Sub/Snare.wav", ""},
        {"moved into SamplesPath, other extension", 2, "Drums/Kick.wav", 1, library + "Other/Kick.aif", ""},
        {"missing", 2, "Drums/Clap.wav", 0, "", "Clap"},
        {"version 1: whole names in the content tree", 1, "Old/Snare.wav", 1, content + "Samples/Sub/Snare.wav", ""},
        {"version 1: another extension does not match", 1, "Old/Hat.wav", 0, "", "Hat"},
        {"version 1: the library is not searched", 1, "Kick.aif", 0, "", "Kick"},
        {"version 0 answers 1 whatever the load gave", 0, "Drums/Clap.wav", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZMSamplerPlusData d;
        ZMChunk chunk;
        block(chunk, ZMSamplerPlusData::kTag, c.version, c.text.c_str());
        // With this flag set, read records loaded paths and missing base names in the chunk.
        chunk.recordFileReferences = true;
        EXPECT_EQ(d.read(chunk, false), c.result);
        EXPECT_EQ(d.ready.load(), c.loaded.empty() ? 0 : 1);
        if (!c.loaded.empty()) {
            EXPECT_EQ(d.path, c.loaded);
            EXPECT_EQ(chunk.loadedFiles, std::vector<std::string>{c.loaded});
        } else {
            EXPECT_TRUE(chunk.loadedFiles.empty());
            // A sample that was not found leaves a presetName beginning with "not found:".
            EXPECT_EQ(d.presetName.rfind("not found:", 0), 0u) << d.presetName;
        }
        EXPECT_EQ(chunk.missingFiles,
                  c.missing.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.missing});
    }
    // Without the request nothing is listed.
    ZMSamplerPlusData d;
    ZMChunk chunk;
    block(chunk, ZMSamplerPlusData::kTag, 2, "Drums/Clap.wav");
    // Without the flag the lookup and the "not found:" name are unchanged, but no missing name is
    // recorded.
    EXPECT_EQ(d.read(chunk, false), 0);
    EXPECT_EQ(d.presetName, "not found:Clap");
    EXPECT_TRUE(chunk.missingFiles.empty());
}

// Return codes seen here are 3 for a foreign tag or a missing, empty, cut or overlong text, 2 for
// a version above 2, and 1 for "empty". None of them touch the loaded sample.
TEST_F(SamplerPlusDataTest, BadBlocksAreRefusedWithTheirCodesAndChangeNothing) {
    const std::string path = kick(dir.file("Kick.wav"));
    struct Case {
        const char* name;
        int tag;
        int version;
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"wrong tag", 0x736D7071, 2, "x.wav", 3},
        {"version above 2", ZMSamplerPlusData::kTag, 3, "x.wav", 2},
        {"no text", ZMSamplerPlusData::kTag, 2, nullptr, 3},
        {"empty text", ZMSamplerPlusData::kTag, 2, "", 3},
        {"empty", ZMSamplerPlusData::kTag, 2, "empty", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZMSamplerPlusData d;
        ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
        ZMChunk chunk;
        block(chunk, c.tag, c.version, c.text);
        EXPECT_EQ(d.read(chunk, false), c.result);
        EXPECT_EQ(d.ready.load(), 1);
        EXPECT_EQ(d.path, path);
    }
    // A block cut short after its tag, and an empty chunk.
    ZMSamplerPlusData d;
    ZMChunk cut;
    // The block holds only its tag word, with no version and no text.
    const std::uint32_t words[] = {static_cast<std::uint32_t>(ZMSamplerPlusData::kTag)};
    ASSERT_TRUE(cut.assignCopy(words, sizeof(words)));
    EXPECT_EQ(d.read(cut, false), 3);
    ZMChunk nothing;
    EXPECT_EQ(d.read(nothing, false), 3);
    // A text that claims more bytes than the block holds.
    ZMChunk claims;
    // The third word claims a 4000-byte text, but only one more word follows.
    const std::uint32_t longText[] = {static_cast<std::uint32_t>(ZMSamplerPlusData::kTag), 2, 4000, 0x41414141};
    ASSERT_TRUE(claims.assignCopy(longText, sizeof(longText)));
    EXPECT_EQ(d.read(claims, false), 3);
}

TEST_F(SamplerPlusDataTest, TheSearchSkipsCachesAndEndsInLinkLoops) {
    const std::string root = folder("Tree");
    kick(root + "A/Kick.wav");
    ZMSamplerPlusData first;
    // The first load leaves A/Kick.zmaf behind, so the moved sample's cache remains in the tree.
    ASSERT_TRUE(first.loadFile((root + "A/Kick.wav").c_str(), false, nullptr));  // leaves A/Kick.zmaf
    std::filesystem::rename(root + "A/Kick.wav", dir.file("Kick.wav"));
    ASSERT_TRUE(fileExists(root + "A/Kick.zmaf"));
    // A folder link back to the tree's parent, and one to the tree itself.
    std::filesystem::create_directory_symlink(dir.path(), root + "A/up");
    // "up" leads out of the tree to where Kick.wav was moved. "self" loops back into the tree, and
    // the search has to stop at it.
    std::filesystem::create_directory_symlink(root, root + "A/self");
    // A file that matches by name but does not load comes first in no
    // particular order; the search goes on past it.
    testsupport::writeFileBytes(root + "A/Snare.txt", {1, 2, 3});
    kick(root + "B/Snare.wav");

    ZMSamplerPlusData d;
    std::string name = "Kick";
    // With true, the name "Kick" is given without an extension and matches Kick.wav, reached
    // through the "up" link.
    EXPECT_TRUE(d.findAndLoadFile(root, "Kick", true, nullptr));  // through "up": the moved file
    EXPECT_EQ(d.path, root + "A/up/Kick.wav");
    std::filesystem::remove(dir.file("Kick.wav"));
    // Only Kick.zmaf still matches the name, and a cache is never loaded as a sample.
    EXPECT_FALSE(d.findAndLoadFile(root, "Kick", true, nullptr));  // only the cache matches
    // A/Snare.txt matches by name but does not load, so the search goes on to B/Snare.wav.
    EXPECT_TRUE(d.findAndLoadFile(root, "Snare", true, nullptr));
    EXPECT_EQ(d.getPresetNamePtr(), std::string("Snare"));
    // A folder without the trailing separator is searched as well.
    EXPECT_TRUE(d.findAndLoadFile(root + "B", "Snare.wav", false, nullptr));
    EXPECT_EQ(d.path, root + "B/Snare.wav");

    setkeyvalue("SamplesPath", root.c_str());
    ZMChunk chunk;
    // SamplesPath points at the tree, which no longer holds a Kick sample. NoisesPath was never
    // set.
    EXPECT_FALSE(d.searchRecursiveInRegistryRelatedPaths("SamplesPath", name, chunk));
    EXPECT_FALSE(d.searchRecursiveInRegistryRelatedPaths("NoisesPath", name, chunk));
    ZMChunk moved;
    block(moved, ZMSamplerPlusData::kTag, 2, "Drums/Kick.wav");
    // The same failed lookup makes read of a version 2 block return 0.
    EXPECT_EQ(d.read(moved, false), 0);
    // Nor does a cache given as a sample load.
    EXPECT_FALSE(d.loadFile((root + "A/Kick.zmaf").c_str(), false, nullptr));
}

// setActive(false) frees the sample data and the table but keeps the name.
TEST_F(SamplerPlusDataTest, SwitchingOffDropsTheDataAndSwitchingOnReloadsIt) {
    const std::string path = kick(dir.file("Kick.wav"));
    int notified = 0;
    ZMSamplerPlusNotifier notifier{[](void* n) { ++*static_cast<int*>(n); }, &notified};
    ZMSamplerPlusData d;
    d.changeNotifier = &notifier;
    ASSERT_TRUE(d.loadFile(path.c_str(), false, nullptr));
    d.setActive(false);
    EXPECT_EQ(d.ready.load(), 0);
    EXPECT_EQ(d.left, nullptr);
    EXPECT_EQ(d.periodStarts, nullptr);
    EXPECT_EQ(d.presetName, "Kick");
    // An inactive object opens the file, keeps no data and still notifies.
    EXPECT_TRUE(d.loadFile(path.c_str(), false, nullptr));
    EXPECT_EQ(d.ready.load(), 0);
    EXPECT_EQ(d.left, nullptr);
    EXPECT_EQ(d.frames, 9000u);
    EXPECT_EQ(notified, 2);
    // Switching back on reloads the file and notifies a third time.
    d.setActive(true);
    EXPECT_EQ(d.ready.load(), 1);
    EXPECT_NE(d.left, nullptr);
    EXPECT_NE(d.periodStarts, nullptr);
    EXPECT_EQ(notified, 3);
}

// setData adopts caller buffers of frames + 1 floats. The test frees only the buffer that setData
// refused.
TEST_F(SamplerPlusDataTest, AdoptedBuffersAndResizedVoicesPlayTheSample) {
    ZMSamplerPlusData d;
    float* l = ZMAlocAlignedFloat(1001);
    float* r = ZMAlocAlignedFloat(1001);
    ASSERT_TRUE(d.setData(l, r, 1000, 22050));
    EXPECT_EQ(d.ready.load(), 1);
    EXPECT_EQ(d.frames, 1000u);
    EXPECT_EQ(d.regionLength, 1000u);
    EXPECT_EQ(d.fileSampleRate.load(), 22050u);
    // Adopted data is not analysed, so no table exists.
    EXPECT_EQ(d.periodStarts, nullptr);
    EXPECT_EQ(d.grains[15].right, r);

    // init(3) resizes to three voices and points every grain of each voice at the adopted sample.
    ASSERT_TRUE(d.init(3));
    EXPECT_EQ(d.voiceCount, 3);
    EXPECT_EQ(d.ready.load(), 1);
    for (int i = 0; i < 3 * ZMSamplerPlusData::kGrainsPerVoice; ++i) {
        EXPECT_EQ(d.grains[i].left, l);
        EXPECT_EQ(d.grains[i].sampleFrames, 1000);
    }
    // Zero voices is refused, and the previous count stays.
    EXPECT_FALSE(d.init(0));
    EXPECT_EQ(d.voiceCount, 3);

    float* mono = ZMAlocAlignedFloat(50);
    ASSERT_TRUE(d.setData(mono, nullptr, 50, 44100));
    // With no right buffer, the right channel aliases the left one.
    EXPECT_EQ(d.right, mono);
    // Nothing to adopt: the old sample is gone and the caller keeps its buffer.
    float* kept = ZMAlocAlignedFloat(10);
    // Zero frames returns false and unloads the previous sample. The caller keeps ownership of the
    // buffer it passed.
    EXPECT_FALSE(d.setData(kept, kept, 0, 44100));
    EXPECT_EQ(d.ready.load(), 0);
    EXPECT_EQ(d.left, nullptr);
    ZMDeAlocAligned(kept);
}

TEST(SamplerPlusDataConversion, SixteenBitCopiesClampAndTruncate) {
    std::vector<float> x = {0.0f,
                            1.0f,
                            -1.0f,
                            2.0f,
                            -2.0f,
                            0.5f,
                            -0.5f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    const std::vector<short> expected = {0, 32767, -32767, 32767, -32768, 16383, -16383, 0, 32767};
    std::vector<short> l(x.size()), r(x.size());
    // Both channels are converted through the pointer arrays. Here both read the same source, so
    // both must equal the same expected values.
    short* dest[2] = {l.data(), r.data()};
    float* source[2] = {x.data(), x.data()};
    ZMSamplerPlusData::Float32_To_Int16(dest, source, x.size());
    EXPECT_EQ(l, expected);
    EXPECT_EQ(r, expected);
}

}  // namespace
