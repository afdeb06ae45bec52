/*
 * Drives ZMSliceSampler through the SliceSamplerTest fixture. Areas covered are loading files into
 * layers and the counted sample slots they share, and equal, transient and random slicing. Also
 * covered are voice triggering rendered through process and the block written by write and taken
 * back by read. That includes the search for moved files and dimensional copy and paste. Most
 * checks read the sampler's public atomics, such as markers, markerCount, layerReady and
 * rangeStart/rangeEnd. Others read the ZMSystemInfo fields it updates, sliceLoaded and
 * lastSliceIndex. The voice tests load a ramp whose samples name the frame read, so output divided
 * by kRampScale shows where a voice reads.
 */
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"

#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "tests/Shared/ZMLib/Slicer/SliceSamplerFixture.h"
#include "tests/support/AudioFileBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace slicetest;

namespace {

// ---- Loading ----------------------------------------------------------------

TEST_F(SliceSamplerTest, LoadsNeedMoreThanTheMinimumLengthAndARealFile) {
    struct Case {
        const char* name;
        std::uint64_t frames;
        std::uint32_t rate;
        bool loads;
    };
    // The rows pin the length boundary. At 44.1 kHz, 3648 frames is refused and 3649 loads; at 96
    // kHz the boundary sits between 7296 and 7297. A zero rate is refused whatever the length.
    const Case cases[] = {
        {"a.wav", 3648, 44100, false}, {"b.wav", 3649, 44100, true}, {"c.wav", 3648, 48000, false},
        {"d.wav", 7296, 96000, false}, {"e.wav", 7297, 96000, true}, {"f.wav", 9000, 0, false},
    };
    for (const Case& c : cases) {
        const std::string p = rampFile(c.name, c.frames, c.rate);
        EXPECT_EQ(s->loadFile(p.c_str(), false, 0), c.loads) << c.name;
        EXPECT_EQ(s->layerReady[0].load(), c.loads) << c.name;
        EXPECT_EQ(info.sliceLoaded, c.loads) << c.name;
        // Every case loads into layer 0, so frameCount reading 0 after a refused file shows a
        // failed load clears the layer rather than keeping the previous success.
        EXPECT_EQ(s->frameCount[0], c.loads ? c.frames : 0u) << c.name;
    }
    // A folder and a FIFO are refused at once (a FIFO would block a reader).
    const std::string fifo = dir.file("pipe.wav");
    // The FIFO's name ends in .wav, so only its file type can get it refused.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The empty path is included so that an unload through loadFile also reports false and clears
    // sliceLoaded.
    for (const std::string& p : {folder("dir.wav"), fifo, dir.file("missing.wav"), std::string()}) {
        EXPECT_FALSE(s->loadFile(p.c_str(), false, 0)) << p;
        EXPECT_FALSE(s->layerReady[0].load()) << p;
        EXPECT_FALSE(info.sliceLoaded) << p;
    }
    // Failed loads keep no slot.
    for (const auto& slot : s->sampleSlots)
        EXPECT_FALSE(slot.hasBuffers() && slot.count == 0);
}

TEST_F(SliceSamplerTest, LayersLoadingOnePathShareItsSlot) {
    const std::string a = rampFile("a.wav", 9000);
    const std::string b = rampFile("b.wav", 8000);
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 0));
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 1));
    // layerSlot maps a layer to an index into sampleSlots. The slot's count is the number of
    // layers using it, here 2 after two loads of one path.
    const std::uint64_t slot = s->layerSlot[0];
    EXPECT_EQ(s->layerSlot[1], slot);
    EXPECT_EQ(s->sampleSlots[slot].count, 2u);
    // Unloading one keeps the sample for the other.
    EXPECT_FALSE(s->loadFile("", false, 1));
    EXPECT_EQ(s->sampleSlots[slot].count, 1u);
    EXPECT_TRUE(s->sampleSlots[slot].hasBuffers());
    EXPECT_TRUE(s->layerReady[0].load());
    // Loading the same file again into the same layer keeps one count.
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 0));
    EXPECT_EQ(s->sampleSlots[slot].count, 1u);
    // Another file in its last layer frees it.
    ASSERT_TRUE(s->loadFile(b.c_str(), false, 0));
    EXPECT_NE(s->layerSlot[0], slot);
    EXPECT_FALSE(s->sampleSlots[slot].hasBuffers());
    EXPECT_EQ(s->frameCount[0], 8000u);
    // Without an undo manager the dialog cannot run: the layer is kept.
    EXPECT_FALSE(s->loadFile(nullptr, false, 0, true));
    EXPECT_TRUE(s->layerReady[0].load());
}

// Loading into layer 1 reslices layer 0 by transients, replacing the 17 equal markers from
// doMathSlice.
TEST_F(SliceSamplerTest, ALoadIntoAnotherLayerReslicesTheCurrentOne) {
    const std::string a = clickFile("a.wav", 44100, {4900, 19900});
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 0));
    s->doMathSlice();
    ASSERT_EQ(s->markerCount[0].load(), 17u);
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 1));
    // Each marker lies 32 frames before its click (4900 − 32 = 4868), and 44100 is the file end.
    // lastSliceIndex is then 3 − 1 = 2.
    EXPECT_EQ(markersOf(0), (std::vector<std::uint64_t>{4868, 19868, 44100}));
    EXPECT_EQ(s->markerCount[1].load(), 0u);
    EXPECT_EQ(info.lastSliceIndex, 2.0f);
}

// ---- Slicing ----------------------------------------------------------------

TEST_F(SliceSamplerTest, EqualSlicesDivideTheRange) {
    // A 16000-frame file gives markers every 1000 frames plus a last one at 15999, which is
    // frameCount − 1. That makes 17 markers and a last slice index of 16.
    ASSERT_TRUE(s->loadFile(rampFile("a.wav", 16000).c_str(), false, 0));
    s->doMathSlice();
    std::vector<std::uint64_t> expected;
    for (std::uint64_t k = 0; k < 16; ++k)
        expected.push_back(k * 1000);
    expected.push_back(15999);
    EXPECT_EQ(markersOf(0), expected);
    EXPECT_EQ(info.lastSliceIndex, 16.0f);
    // A slice-index table ramps to the last slice index.
    ZMTable t(info, 16);
    t.defaultValue = ZMTable::kSliceIndexDefault;
    t.maximum = 15.0f;
    t.defaultize();
    std::vector<float> ramp;
    for (int k = 0; k < 16; ++k)
        ramp.push_back(static_cast<float>(k));
    EXPECT_EQ(std::vector<float>(t.buffer, t.buffer + 16), ramp);

    // Sorting takes the layer's markers only, not stale ones beyond them.
    setMarkers(0, {9000, 100});
    // With markerCount 2 the sort must see only 9000 and 100. Entries 2 onward still hold 2000,
    // 3000 and so on from doMathSlice.
    s->fixMarker();
    EXPECT_EQ(markersOf(0), (std::vector<std::uint64_t>{100, 9000}));
}

TEST_F(SliceSamplerTest, TransientSlicingMarksOnsetsBeforeTheirDecision) {
    struct Case {
        const char* name;
        std::uint64_t frames;
        std::vector<std::uint64_t> clicks;
        std::vector<std::uint64_t> markers;
    };
    // The twenty clicks lie 8000 frames apart from 4900. many holds the first 17 expected markers,
    // each 32 frames before its click, because the sampler stops at 17 and adds no end marker.
    std::vector<std::uint64_t> twenty, many;
    for (std::uint64_t k = 0; k < 20; ++k) {
        twenty.push_back(4900 + k * 8000);
        if (k < 17)
            many.push_back(4868 + k * 8000);
    }
    const Case cases[] = {
        {"onset decided at 5000", 30000, {4900}, {4868, 30000}},
        {"clicks within the hold-off count once", 30000, {4900, 5300, 6100}, {4868, 30000}},
        // The hold-off at sensitivity 0.5 is 82.8 ms: after the onset decided at
        // 5000 the next decision falls at 9000, past the click at 7900.
        {"a click late in the hold-off counts once, one after it again",
         30000,
         {4900, 7900, 12900},
         {4868, 12868, 30000}},
        {"the file end only more than 1000 frames after", 5500, {4900}, {}},
        {"17 markers and no end", 170000, twenty, many},
        {"silence", 30000, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string p = clickFile("c" + std::to_string(n++) + ".wav", c.frames, c.clicks);
        ASSERT_TRUE(s->loadFile(p.c_str(), false, 0)) << c.name;
        EXPECT_EQ(markersOf(0), c.markers) << c.name;
        // lastSliceIndex is the marker count minus one, so silence, with no markers, gives -1.
        EXPECT_EQ(info.lastSliceIndex, static_cast<float>(c.markers.size()) - 1.0f) << c.name;
    }
    // The scan runs from the range start to the file end, not the range end.
    const std::string p = clickFile("late.wav", 60000, {4900, 39900});
    ASSERT_TRUE(s->loadFile(p.c_str(), false, 0));
    // The range 10000–20000 holds neither click. The scan still marks 39900, past rangeEnd, and
    // skips 4900, before rangeStart.
    s->rangeStart[0].store(10000);
    s->rangeEnd[0].store(20000);
    s->doSensSlice(0.5f);
    EXPECT_EQ(markersOf(0), (std::vector<std::uint64_t>{39868, 60000}));

    // An onset decided before the pre-roll is marked at 0 (decisions every
    // 32 frames; a click of 2 passes the ratio against an empty look-back).
    info.setCRate(32);
    // The file is written by hand so the click can have amplitude 2 on both channels.
    const std::string early = dir.file("early.wav");
    const std::vector<float> x = testsupport::clicks(30000, {10}, 2.0f);
    testsupport::writeSliceWav(early, x, x);
    ASSERT_TRUE(s->loadFile(early.c_str(), false, 0));
    EXPECT_EQ(markersOf(0), (std::vector<std::uint64_t>{0, 30000}));
}

// The expected markers replay the generator from the same seed. Each of the 17 draws steps the
// state and scales zmRandUnit by the 20000-frame range past 1000; a unit value of 0.25, for
// example, gives 1000 + 5000 = 6000. The results are then sorted.
TEST_F(SliceSamplerTest, RandomSlicesFollowTheSharedGenerator) {
    ASSERT_TRUE(s->loadFile(rampFile("a.wav", 30000).c_str(), false, 0));
    s->rangeStart[0].store(1000);
    s->rangeEnd[0].store(21000);
    ZMLIB::randStart = 12345;
    std::int32_t x = 12345;
    std::vector<std::uint64_t> expected;
    for (int k = 0; k < 17; ++k) {
        x = zmRandNext(x);
        expected.push_back(1000 + static_cast<std::uint64_t>(zmRandUnit(x) * 20000.0f));
    }
    std::sort(expected.begin(), expected.end());
    s->doRandSlice();
    EXPECT_EQ(markersOf(0), expected);
    // randStart ends on the state after the 17th step, so the sampler advanced the shared
    // generator once per marker.
    EXPECT_EQ(ZMLIB::randStart, x);
    EXPECT_EQ(info.lastSliceIndex, 16.0f);
}

// ---- Voices -----------------------------------------------------------------

class SliceVoiceTest : public SliceSamplerTest {
protected:
    // Each voice test starts from a 20000-frame ramp in layer 0 with five hand-set markers. Slices
    // 0 to 3 span 1000–3000, 3000–3500, 3500–9000 and 9000–19999.
    void SetUp() override {
        ASSERT_TRUE(s->loadFile(rampFile("ramp.wav", 20000).c_str(), false, 0));
        setMarkers(0, {1000, 3000, 3500, 9000, 19999});
        s->process();
    }
};

// A voice gets the next marker minus its start minus one in frames; slice 0 has 3000 − 1000 − 1 =
// 1999. A length of 300 caps the voice at 300 frames, while 200 starts none. A NaN length plays
// the whole slice, and the last marker, slice 4, starts nothing.
TEST_F(SliceVoiceTest, ASlicePlaysToTheNextMarkerAtItsPitch) {
    struct Case {
        unsigned long slice;
        float pitch;
        bool reverse;
        float length;
        std::uint64_t frames;    // 0: ignored
        double firstRead, step;  // frame read by output sample 1 and per sample
    };
    const Case cases[] = {
        {0, 0.0f, false, -1.0f, 1999, 1001.0, 1.0},         {0, 12.0f, false, -1.0f, 1999, 1002.0, 2.0},
        {0, 0.0f, true, -1.0f, 1999, 2997.0, -1.0},         {1, 0.0f, false, -1.0f, 499, 3001.0, 1.0},
        {0, 0.0f, false, 300.0f, 300, 1001.0, 1.0},         {0, 0.0f, false, 200.0f, 0, 0, 0},
        {3, 0.0f, false, 50000.0f, 10999, 9001.0, 1.0},     {4, 0.0f, false, -1.0f, 0, 0, 0},
        {2, 0.0f, false, std::nanf(""), 5499, 3501.0, 1.0},
    };
    for (const Case& c : cases) {
        // Fading all and playing four blocks frees every voice, so each case's trigger lands on
        // voices[0], which the checks read.
        s->trigger(ZMSliceSampler::kFadeAll, 0, 0, 0, 0, 0, false, 0);
        play(4);
        s->trigger(c.slice, c.pitch, 0.0f, 0.0f, 1.0f, 1.0f, c.reverse, c.length);
        const ZMSliceSampleReader& v = s->voices[0];
        // A frame count of 0 in the table means no voice may start.
        ASSERT_EQ(v.active.load(), c.frames != 0) << c.slice << " " << c.length;
        if (c.frames == 0)
            continue;
        EXPECT_EQ(v.frames, c.frames);
        EXPECT_EQ(v.slice.load(), c.slice);
        // For unity slice 0, sample 41 reads 1001 + 40 × 1 = 1041. Reverse at slice 0 reads 2997 −
        // 40 = 2957.
        const std::vector<float> out = play(1);
        // Past the 40-sample attack (and a reverse start's fade) the gain is
        // 1 and the ramp names the frame read.
        for (int k = 41; k < kBlock; ++k)
            EXPECT_NEAR(out[static_cast<std::size_t>(k)] / testsupport::kRampScale, c.firstRead + (k - 1) * c.step,
                        0.05)
                << c.slice << " sample " << k;
    }
}

TEST_F(SliceVoiceTest, SixteenVoicesAtOnceAndChokingFadesTheOthers) {
    setMarkers(0, {1000, 19000});
    for (int k = 0; k < 17; ++k)
        s->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    // The 17th trigger finds all 16 voices busy, and the active count stays at 16.
    EXPECT_EQ(activeVoices(), 16);
    EXPECT_EQ(s->activeCount, 16u);
    s->trigger(ZMSliceSampler::kFadeAll, 0, 0, 0, 0, 0, false, 0);
    play(1);  // 64 samples: faded in 40
    EXPECT_EQ(activeVoices(), 0);
    EXPECT_EQ(s->activeCount, 0u);

    // With choke on, the second trigger runs beside the first until the first has faded. After one
    // more block only voices[1] plays.
    s->choke.store(true);
    s->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    play(2);
    s->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    EXPECT_EQ(activeVoices(), 2);
    play(1);
    EXPECT_EQ(activeVoices(), 1);
    EXPECT_TRUE(s->voices[1].active.load());
}

// kWholeRange toggles. The first trigger sets fullPlay to 1 and starts a voice over all 20000
// frames, tagged as slice 17; the second stops it.
TEST_F(SliceVoiceTest, WholeRangePlaysUntilTriggeredAgain) {
    const std::uint64_t before = s->triggerCount.load();
    s->trigger(ZMSliceSampler::kWholeRange, 0, 0, 0, 0, 0, false, 0);
    EXPECT_EQ(s->fullPlay.load(), 1.0f);
    EXPECT_EQ(s->voices[0].frames, 20000u);
    EXPECT_EQ(s->voices[0].slice.load(), 17u);
    // triggerCount rises by one for the whole-range trigger.
    EXPECT_EQ(s->triggerCount.load(), before + 1);
    // Slices are ignored while the range plays.
    s->trigger(0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, -1.0f);
    EXPECT_EQ(activeVoices(), 1);
    const std::vector<float> out = play(2);
    // Sample 100 over kRampScale is 100, so the range voice reads from frame 0 at unity pitch and
    // is at full gain by then.
    EXPECT_NEAR(out[100] / testsupport::kRampScale, 100.0f, 0.01f);
    s->trigger(ZMSliceSampler::kWholeRange, 0, 0, 0, 0, 0, false, 0);
    EXPECT_EQ(s->fullPlay.load(), 0.0f);
    // The second trigger stops the range voice at once: no voice is active and the next block is
    // entirely zero, with no fade.
    EXPECT_EQ(activeVoices(), 0);
    const std::vector<float> silent = play(1);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(SliceVoiceTest, OddMarkersNeverReadOutsideTheSample) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> markers;
        unsigned long slice;
        float preview;
        std::uint64_t frames;  // of the voice started; 0 none
    };
    // A final marker at or past the frame count is held to it: 20000 − 1000 − 1 = 18999. Equal or
    // unsorted markers and a start past the sample start nothing. A preview of the last marker
    // plays to the file end, 20000 − 19000 − 1 = 999.
    const Case cases[] = {
        {"equal markers", {5000, 5000, 9000}, 0, -1.0f, 0},
        {"unsorted markers", {9000, 5000, 12000}, 0, -1.0f, 0},
        {"a final marker at the frame count", {1000, 20000}, 0, -1.0f, 18999},
        {"a marker past the sample", {1000, 90000}, 0, -1.0f, 18999},
        {"a start past the sample", {90000, 95000}, 0, -1.0f, 0},
        {"a preview of the last marker plays to the end", {1000, 19000}, 0, 1.0f, 999},
        {"a preview of marker 16 of 17", std::vector<std::uint64_t>(17, 100), 0, 16.0f, 19899},
        {"a preview of a slice past the count", {1000, 2000}, 0, 5.0f, 0},
        {"a preview of unsorted markers", {9000, 5000, 12000}, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        s->trigger(ZMSliceSampler::kFadeAll, 0, 0, 0, 0, 0, false, 0);
        play(2);
        setMarkers(0, c.markers);
        if (c.preview >= 0.0f) {
            s->previewSlice.store(c.preview);
            play(1);
            // The block resets previewSlice to -1, so a preview is consumed once.
            EXPECT_EQ(s->previewSlice.load(), -1.0f) << c.name;
        } else {
            s->trigger(c.slice, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f, false, -1.0f);
        }
        EXPECT_EQ(s->voices[0].active.load(), c.frames != 0) << c.name;
        if (c.frames != 0) {
            EXPECT_EQ(s->voices[0].frames, c.frames) << c.name;
        }
        // 400 blocks, 25600 samples, outlast any voice here, so each runs through its end and
        // release.
        const std::vector<float> out = play(400);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); })) << c.name;
    }
}

// ---- Block ------------------------------------------------------------------

TEST_F(SliceSamplerTest, WriteGivesOneRecordPerLayer) {
    const std::string samples = folder("Samples");
    // SamplesPath is given without its trailing slash, yet the stored path still comes out as
    // "k.wav".
    setkeyvalue("SamplesPath", samples.substr(0, samples.size() - 1).c_str());
    const std::string p = rampFile("Samples/k.wav", 16000);
    ASSERT_TRUE(s->loadFile(p.c_str(), false, 0));
    s->doMathSlice();
    s->rangeStart[0].store(100);
    s->rangeEnd[0].store(15000);
    ZMChunk c;
    fill(c, [&](ZMChunk& w) { s->write(w); });
    // The block opens with the tag and version 4. Each layer's record then holds 17 markers, the
    // count, the range start and end, the path and a word after it.
    EXPECT_EQ(c.getInt(), 0x7364636D);
    EXPECT_EQ(c.getInt(), 4);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(c.getInt(), k * 1000);
    EXPECT_EQ(c.getInt(), 15999);
    EXPECT_EQ(c.getInt(), 17);
    EXPECT_EQ(c.getInt(), 100);
    EXPECT_EQ(c.getInt(), 15000);
    std::string path;
    c.getString(path);
    EXPECT_EQ(path, "k.wav");
    // write also rewrites layerPaths[0] in place to the stored relative form.
    EXPECT_EQ(s->layerPaths[0], "k.wav");
    EXPECT_EQ(c.getInt(), 0);  // no dialog data
    for (int l = 1; l < 16; ++l) {
        // Skipping 20 words passes 17 markers, the count and the range. A record whose path is
        // "empty" carries no word after the text, so the next record follows at once and no words
        // are left at the end.
        c.setCursor(c.getCursor() + 20);
        std::string e;
        c.getString(e);
        EXPECT_EQ(e, "empty") << l;
    }
    EXPECT_EQ(c.wordsLeft(), 0u);
}

TEST_F(SliceSamplerTest, WriteTakesOnlyALeadingSamplesFolderOff) {
    // Only a leading samples folder is removed: the first path contains "/data/" but not at its
    // start, so it stays whole.
    setkeyvalue("SamplesPath", "/data/");
    s->layerPaths[0] = "/home/u/data/k.wav";
    s->layerPaths[1] = "/data/x/k.wav";
    ZMChunk c;
    fill(c, [&](ZMChunk& w) { s->write(w); });
    EXPECT_EQ(s->layerPaths[0], "/home/u/data/k.wav");
    EXPECT_EQ(s->layerPaths[1], "x/k.wav");
}

TEST_F(SliceSamplerTest, ReadFindsFilesThroughTheSampleFolders) {
    const std::string samples = folder("Samples");
    setkeyvalue("SamplesPath", samples.c_str());
    const std::string user = folder("User");
    setkeyvalue("presetuserpath101", user.c_str());
    rampFile("Samples/Drums/k.wav", 16000);
    clickFile("User/Moved/deep/snare.aif", 12000, {5000});
    // An AIFF is written by hand: the click file is a WAV renamed, which the
    // AIFF reader refuses, so write a real one.
    std::filesystem::remove(user + "Moved/deep/snare.aif");
    {
        // Two bytes per frame of a 16-bit mono file, with a non-zero byte only at frame 5000.
        testsupport::Bytes data;
        for (int i = 0; i < 12000; ++i) {
            data.push_back(0);
            data.push_back(static_cast<unsigned char>(i == 5000 ? 0x7F : 0));
        }
        testsupport::AudioFileBuilder(testsupport::AudioFileBuilder::Aiff)
            .chunk("COMM", testsupport::aiffCommBody(1, 12000, 16, 44100.0))
            .chunk("SSND",
                   [&] {
                       // The SSND body opens with the offset and block-size fields, 8 zero bytes,
                       // ahead of the sample data.
                       testsupport::Bytes b(8, 0);
                       b.insert(b.end(), data.begin(), data.end());
                       return b;
                   }())
            .write(user + "Moved/deep/snare.aif");
    }
    // Record a is relative and found under SamplesPath. Its stored range end, 90000, is held to
    // 15999.
    Record a;
    a.path = "Drums/k.wav";
    a.count = 3;
    a.markers = {0, 5000, 9000};
    a.markers.resize(17, 0);
    a.start = 10;
    a.end = 90000;
    // Record b's absolute path no longer exists, so its file is found by name in the user folder's
    // Moved tree as an .aif. Its stored count of 40 leaves 17 markers.
    Record b;
    b.path = "/old/place/snare.wav";
    b.count = 40;
    Record missing;
    missing.path = "/nowhere/gone.wav";
    missing.count = 2;
    ZMChunk c;
    block(c, 4, {a, b, missing});
    // read returns 1 even though one of the three records names a missing file. That layer stays
    // unready but keeps its stored path.
    EXPECT_EQ(s->read(c, false), 1);
    EXPECT_TRUE(s->layerReady[0].load());
    EXPECT_EQ(s->layerPaths[0], samples + "Drums/k.wav");
    EXPECT_EQ(s->storedPaths[0], "Drums/k.wav");
    EXPECT_EQ(markersOf(0), (std::vector<std::uint64_t>{0, 5000, 9000}));
    EXPECT_EQ(s->rangeStart[0].load(), 10u);
    EXPECT_EQ(s->rangeEnd[0].load(), 15999u);
    EXPECT_TRUE(s->layerReady[1].load());
    EXPECT_EQ(s->layerPaths[1], user + "Moved/deep/snare.aif");
    EXPECT_EQ(s->markerCount[1].load(), 17u);
    EXPECT_EQ(s->rangeEnd[1].load(), 12000u);
    EXPECT_FALSE(s->layerReady[2].load());
    EXPECT_EQ(s->storedPaths[2], "/nowhere/gone.wav");
    EXPECT_EQ(info.lastSliceIndex, 2.0f);
}

TEST_F(SliceSamplerTest, TheSearchEntersEachFolderOnce) {
    const std::string root = folder("Root");
    folder("Root/a/b");
    // The link up points back at Root, forming a loop, and the search for a missing name must
    // still end with false.
    std::filesystem::create_directory_symlink(root, root + "a/b/up");
    EXPECT_FALSE(s->findAndLoadFile2(root, "gone.wav", 0));
    rampFile("Root/a/b/found.aiff", 9000);
    std::filesystem::rename(root + "a/b/found.aiff", root + "a/b/found.wav");
    // Asking for found.aif finds found.wav, so the name search matches the stem whatever the
    // extension.
    EXPECT_TRUE(s->findAndLoadFile2(root, "found.aif", 0));
    EXPECT_EQ(s->layerPaths[0].substr(s->layerPaths[0].size() - 9), "found.wav");
}

TEST_F(SliceSamplerTest, MovedFilesAreSoughtUnderEachUserFolderKey) {
    // Each key names a folder that alone holds its file; 104 is no key of
    // the search.
    struct Case {
        int key;
        bool found;
    };
    const std::string nowhere = folder("Nowhere");
    // Each iteration adds one key while earlier keys stay set. Key 104's file is not found
    // although its folder is set up the same way.
    for (const Case c : {Case{100, true}, Case{102, true}, Case{103, true}, Case{104, false}}) {
        const std::string k = std::to_string(c.key);
        const std::string user = folder("User" + k);
        setkeyvalue(("presetuserpath" + k).c_str(), user.c_str());
        rampFile("User" + k + "/Moved/k" + k + ".wav", 9000);
        // nowhere is an empty folder, so every hit must come from a user folder's Moved tree.
        EXPECT_EQ(c.found, s->findAndLoadFile(nowhere, "k" + k + ".aif", 0)) << c.key;
        if (c.found) {
            EXPECT_EQ(s->layerPaths[0], user + "Moved/k" + k + ".wav") << c.key;
        }
    }
}

TEST_F(SliceSamplerTest, ReadRefusesWhatItCannotTakeAndChangesNothing) {
    const std::string p = rampFile("a.wav", 16000);
    ASSERT_TRUE(s->loadFile(p.c_str(), false, 0));
    s->doMathSlice();
    const std::vector<std::uint64_t> before = markersOf(0);
    Record r;
    r.path = "/x.wav";
    struct Case {
        const char* name;
        int expected;
        std::function<void(ZMChunk&)> make;
    };
    // read returns 2 for a newer version and 3 for a block it refuses. In every case layer 0 keeps
    // its file, markers and path.
    const Case cases[] = {
        {"version 5", 2, [&](ZMChunk& c) { block(c, 5, {r}); }},
        {"another tag", 3, [&](ZMChunk& c) { block(c, 4, {r}, 0x12345678); }},
        {"version 0", 3, [&](ZMChunk& c) { block(c, 0, {r}); }},
        {"a record cut short", 3,
         [&](ZMChunk& c) {
             ZMChunk whole;
             block(whole, 4, {r});
             // Copying 30 fewer words than the block cuts off the end of the last record.
             c.assignCopy(whole.getWords(), (whole.getBlockWords() - 30) * 4);
         }},
        {"a text longer than the block", 3,
         [&](ZMChunk& c) {
             block(c, 4, {r});
             // Index 22 lies after the two header words, 17 markers, count and range, at the first
             // word of the path text. It is set far past the block's end.
             c.getWords()[2 + 18 + 2] = 0x7FFFFFFF;
         }},
        {"a byte block longer than the block", 3,
         [&](ZMChunk& c) {
             block(c, 4, {r});
             // Index 25 lies past the text's length word and the two words of "/x.wav", where the
             // byte-block length sits.
             c.getWords()[2 + 18 + 2 + 1 + 2] = 0xFFFFFFF0u;
         }},
    };
    for (const Case& k : cases) {
        ZMChunk c;
        k.make(c);
        EXPECT_EQ(s->read(c, false), k.expected) << k.name;
        EXPECT_TRUE(s->layerReady[0].load()) << k.name;
        EXPECT_EQ(markersOf(0), before) << k.name;
        EXPECT_EQ(s->layerPaths[0], p) << k.name;
    }
    // An audio side busy through 2000 polls: 3, nothing changed.
    static int sleeps = 0;
    sleeps = 0;
    s->sleepOneMs = [] { ++sleeps; };
    s->audioBusy.store(true);
    ZMChunk c;
    block(c, 4, {});
    // With audioBusy held, read polls 2000 times, gives up with 3 and clears loading. loadFile
    // below waits the same 2000 polls, bringing the count to 4000, and fails.
    EXPECT_EQ(s->read(c, false), 3);
    EXPECT_EQ(sleeps, 2000);
    EXPECT_FALSE(s->loading.load());
    EXPECT_TRUE(s->layerReady[0].load());
    EXPECT_EQ(markersOf(0), before);
    EXPECT_FALSE(s->loadFile(p.c_str(), false, 1));
    EXPECT_EQ(sleeps, 4000);
    s->audioBusy.store(false);
}

TEST_F(SliceSamplerTest, OlderVersionsRead) {
    const std::string samples = folder("Samples");
    setkeyvalue("SamplesPath", samples.c_str());
    rampFile("Samples/sub/k.wav", 16000);
    struct Case {
        int version;
        const char* path;
        std::uint64_t start, end;
    };
    // Versions 1 and 2 carry no range words, so the range is the whole file, 0 to 16000; version 3
    // keeps the stored 200 to 9000. The version-1 path is absolute and missing, so the file is
    // found by name under the samples folder.
    const Case cases[] = {
        {1, "/elsewhere/k.wav", 0, 16000},
        {2, "sub/k.wav", 0, 16000},
        {3, "sub/k.wav", 200, 9000},
    };
    for (const Case& c : cases) {
        Record r;
        r.path = c.path;
        r.count = 2;
        r.markers[1] = 7000;
        r.start = 200;
        r.end = 9000;
        ZMChunk chunk;
        block(chunk, c.version, {r});
        ASSERT_EQ(s->read(chunk, false), 1) << c.version;
        EXPECT_TRUE(s->layerReady[0].load()) << c.version;
        EXPECT_EQ(markersOf(0), (std::vector<std::uint64_t>{0, 7000})) << c.version;
        EXPECT_EQ(s->rangeStart[0].load(), c.start) << c.version;
        EXPECT_EQ(s->rangeEnd[0].load(), c.end) << c.version;
    }
}

TEST_F(SliceSamplerTest, RestoringKeepsSharedSlotsAndFreesUnusedOnes) {
    const std::string a = rampFile("a.wav", 16000);
    const std::string b = rampFile("b.wav", 9000);
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 0));
    ASSERT_TRUE(s->loadFile(b.c_str(), false, 1));
    const std::uint64_t slotB = s->layerSlot[1];
    Record r;
    r.path = a.c_str();
    // All three records name a's absolute path. read loads a once into a slot counted 3 and frees
    // b's slot, which no record names.
    r.count = 0;
    ZMChunk c;
    block(c, 4, {r, r, r});
    ASSERT_EQ(s->read(c, false), 1);
    EXPECT_EQ(s->layerSlot[0], s->layerSlot[2]);
    EXPECT_EQ(s->sampleSlots[s->layerSlot[0]].count, 3u);
    EXPECT_FALSE(s->sampleSlots[slotB].hasBuffers());
}

TEST_F(SliceSamplerTest, PasteCarriesMarkersAndRange) {
    const std::string a = rampFile("a.wav", 16000);
    ASSERT_TRUE(s->loadFile(a.c_str(), false, 0));
    setMarkers(0, {100, 4000, 8000});
    s->rangeStart[0].store(50);
    s->rangeEnd[0].store(12000);
    s->dimensionalCopyId = 77;
    s->doDimensionalCopy(0, 0);
    // Moving to empty layer 3 sets lastSliceIndex to -1; the paste then brings layer 0's three
    // markers, giving 2.
    s->setYLayer(3);
    EXPECT_EQ(info.lastSliceIndex, -1.0f);
    s->doDimensionalPaste(0, 0);
    EXPECT_TRUE(s->layerReady[3].load());
    EXPECT_EQ(markersOf(3), (std::vector<std::uint64_t>{100, 4000, 8000}));
    EXPECT_EQ(s->rangeStart[3].load(), 50u);
    EXPECT_EQ(s->rangeEnd[3].load(), 12000u);
    EXPECT_EQ(info.lastSliceIndex, 2.0f);
    // The pasted layer shares layer 0's slot, raising its count to 2 rather than loading the file
    // again.
    EXPECT_EQ(s->sampleSlots[s->layerSlot[3]].count, 2u);
    // An empty layer pasted empties the current one, keeping the markers.
    s->setYLayer(5);
    s->doDimensionalCopy(0, 0);
    s->setYLayer(3);
    // Pasting the empty layer 5 drops layer 3's reference, leaving count 1 on layer 0's slot.
    s->doDimensionalPaste(0, 0);
    EXPECT_FALSE(s->layerReady[3].load());
    EXPECT_EQ(s->layerSlot[3], ZMSliceSampler::kNoSlot);
    EXPECT_EQ(s->sampleSlots[s->layerSlot[0]].count, 1u);
    // The copy buffer outlives this sampler, so it is cleared for later tests.
    s_slicerDimensionalCopyHelper.clear();
}

TEST_F(SliceSamplerTest, APasteAfterASaveFindsTheStoredPathAndFreesWhatTheLayersHeld) {
    // Fifteen samples in a kit folder below the samples folder that the name
    // search does not enter (hidden): only the path a save stores, relative
    // to the samples folder, leads to them, as it does for a preset load.
    const std::string samples = folder("Samples");
    setkeyvalue("SamplesPath", samples.c_str());
    for (int l = 0; l < 15; ++l) {
        const std::string file = rampFile("Samples/.kit/s" + std::to_string(l) + ".wav", 4000);
        ASSERT_TRUE(s->loadFile(file.c_str(), false, l)) << l;
    }
    ZMChunk saved;
    fill(saved, [&](ZMChunk& w) { s->write(w); });
    // write rewrites layer 0's path to ".kit/s0.wav", relative to SamplesPath, and the copy
    // carries that stored form.
    ASSERT_EQ(s->layerPaths[0], ".kit/s0.wav");
    s->dimensionalCopyId = 77;
    s->doDimensionalCopy(0, 0);
    for (int l = 1; l < 15; ++l) {
        s->setYLayer(static_cast<unsigned long>(l));
        // Each paste replaces layer l's own file with layer 0's, dropping that layer's slot, until
        // the shared count reaches 15.
        s->doDimensionalPaste(0, 0);
        ASSERT_TRUE(s->layerReady[l].load()) << l;
        EXPECT_EQ(s->layerSlot[l], s->layerSlot[0]) << l;
    }
    EXPECT_EQ(s->sampleSlots[s->layerSlot[0]].count, 15u);
    // The samples the pasted layers held are freed: new files fill every
    // other slot.
    for (int l = 1; l < 16; ++l) {
        const std::string file = rampFile("new" + std::to_string(l) + ".wav", 4000);
        EXPECT_TRUE(s->loadFile(file.c_str(), false, l)) << l;
    }
    // Layer 0's sample plus fifteen new loads end with every slot at count 1, which needs the
    // files the pastes replaced to have been released.
    for (const ZMSliceAudioData& slot : s->sampleSlots)
        EXPECT_EQ(slot.count, 1u);
    s_slicerDimensionalCopyHelper.clear();
}

TEST_F(SliceSamplerTest, RegistersForTheGridOperationsUnlessTold) {
    // The constructor's last argument false registers the sampler in initModules once; true leaves
    // it out. Destroying s removes its entry, so the list ends empty while quiet is still alive.
    EXPECT_EQ(std::count(info.initModules.begin(), info.initModules.end(), static_cast<ZMInitInterface*>(s.get())), 1);
    ZMSliceSampler quiet(info, 0, true);
    EXPECT_EQ(std::count(info.initModules.begin(), info.initModules.end(), static_cast<ZMInitInterface*>(&quiet)), 0);
    s.reset();
    EXPECT_TRUE(info.initModules.empty());
}

}  // namespace
