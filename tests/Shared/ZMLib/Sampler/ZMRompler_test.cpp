// Romplers: ROM files and chunk blocks, refused blocks and files that leave
// the zones alone, root keys from file names, key-range tidying, lookups and
// the map, reloading from a folder.
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "Shared/ZMLib/Sampler/ZMRompler.h"
#include "tests/Shared/ZMLib/Sampler/SamplerTestSupport.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace samplertest;
using testsupport::loadWords;
using testsupport::word;
using testsupport::writtenWords;

namespace {

// Everything a zone holds that a ROM file carries.
struct ZoneView {
    // The field order matches the brace initializer in view, and the defaulted == lets two
    // romplers be compared zone by zone as vectors.
    int lowKey, highKey, lowVelocity, highVelocity, rootKey, spare;
    float tune;
    std::vector<short> left, right;
    int loopStart, loopEnd, loopOn;
    std::string name;
    bool operator==(const ZoneView&) const = default;
};

// frames copies only length frames of each channel, so the comparison ignores whatever lies past
// the end.
std::vector<ZoneView> view(const ZMRompler& r) {
    std::vector<ZoneView> v;
    for (const ZMSampleZone* z : r.zones)
        v.push_back({z->lowKey, z->highKey, z->lowVelocity, z->highVelocity, z->rootKey, z->spare, z->tune,
                     frames(z->sample.left, z->sample.length), frames(z->sample.right, z->sample.length),
                     z->sample.loopStart, z->sample.loopEnd, z->sample.loopOn, z->sample.name});
    return v;
}

// Three zones: mono, stereo and of odd length.
void fillThree(ZMRompler& r) {
    // Lengths 40, 32 and 17 give zones of even and odd length.
    const std::vector<short> a = wave(40), b = wave(32, 3), c = wave(17, 5);
    ZMSampleZone* z1 = r.addZone(36, 47, nullptr);
    setSamples(z1->sample, a);
    z1->sample.name = "low";
    z1->sample.loopStart = 4;
    z1->sample.loopEnd = 30;
    z1->sample.loopOn = 1;
    ZMSampleZone* z2 = r.addZone(48, 59, nullptr);
    // The second zone gets b as its left and a as its right channel; its velocity range, root key,
    // spare and tune are set so the round trip checks each of these fields.
    setSamples(z2->sample, b, &a);
    z2->sample.name = "mid";
    z2->sample.loopEnd = 32;
    z2->lowVelocity = 20;
    z2->highVelocity = 90;
    z2->rootKey = 50;
    z2->spare = 77;
    z2->tune = -0.25f;
    ZMSampleZone* z3 = r.addZone(60, 72, nullptr);
    setSamples(z3->sample, c);
    z3->sample.name = "high";
    z3->sample.loopEnd = 17;
    // Only the third zone asks for its samples in the chunk; after a save every zone's flag must
    // read 0 again.
    z3->sample.storeSamplesInChunk = 1;
}

}  // namespace

TEST(RomplerFiles, ARomFileRoundTripsEveryZoneAndTakesItsName) {
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::TempDir dir;
    // Both values of romFlag are saved and read back.
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        ZMRompler r;
        fillThree(r);
        r.romFlag = flag;
        const std::string path = dir.file("Grand Piano.zmr");
        ASSERT_TRUE(r.saveZMRom(path.c_str()));
        for (const ZMSampleZone* z : r.zones)
            EXPECT_EQ(z->sample.storeSamplesInChunk, 0);

        // The header as checked: word 0 is the file's own length in words, word 2 is romFlag as
        // the float 1.0 or 0.0, word 3 is 44100 as a float, word 4 is a constant, and word 5 is
        // the zone count, 3.
        const std::vector<std::uint32_t> words = testsupport::readFileWords(path);
        ASSERT_GT(words.size(), 6u);
        EXPECT_EQ(words[0], words.size());
        EXPECT_EQ(words[2], word(flag ? 1.0f : 0.0f));
        EXPECT_EQ(words[3], word(44100.0f));
        EXPECT_EQ(words[4], 26101977u);
        EXPECT_EQ(words[5], 3u);

        ZMRompler back;
        // The extra zone shows that a load replaces the zones rather than adding to them, since
        // view must equal the three source zones exactly.
        back.addZone(1, 2, nullptr);
        ASSERT_TRUE(back.loadZMRom(path.c_str()));
        EXPECT_EQ(view(back), view(r));
        // The preset name is the file name without .zmr, with its space kept.
        EXPECT_EQ(back.presetName, "Grand Piano");
        EXPECT_EQ(back.romFlag, flag);
    }
}

TEST(RomplerFiles, AFailedSaveKeepsTheOldFile) {
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::TempDir dir;
    ZMRompler r;
    fillThree(r);
    const std::string path = dir.file("kept.zmr");
    ASSERT_TRUE(r.saveZMRom(path.c_str()));
    const auto old = testsupport::readFileBytes(path);
    // After cutEnd the first zone differs, so any file the failed saves did write would differ
    // from the old bytes.
    r.zones[0]->sample.cutEnd(5);
    for (const OSFileFaultPlan& plan :
         {testsupport::ScopedFileFaults::failWrite(3), testsupport::ScopedFileFaults::failRename()}) {
        testsupport::ScopedFileFaults faults(plan);
        EXPECT_FALSE(r.saveZMRom(path.c_str()));
        EXPECT_EQ(testsupport::readFileBytes(path), old);
        EXPECT_EQ(r.zones[2]->sample.storeSamplesInChunk, 0);
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.zmr"}) << "no temporary file is left";
}

TEST(RomplerFiles, DamagedRomFilesLeaveTheZonesAndSaySo) {
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    testsupport::TempDir dir;
    ZMRompler source;
    fillThree(source);
    const std::string good = dir.file("good.zmr");
    ASSERT_TRUE(source.saveZMRom(good.c_str()));
    const std::vector<std::uint32_t> words = testsupport::readFileWords(good);

    // Every prefix of the good file, from no words up to one word short, becomes a damaged case.
    std::vector<std::vector<std::uint32_t>> damaged;
    for (std::size_t keep = 0; keep < words.size(); ++keep)
        damaged.emplace_back(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(keep));
    // Word 5 is the zone count, so this case claims far more zones than the file holds, and the
    // load must still fail.
    std::vector<std::uint32_t> huge = words;
    huge[5] = 0x7FFFFFFFu;
    damaged.push_back(huge);

    ZMRompler r;
    fillThree(r);
    r.presetName = "before";
    const std::vector<ZoneView> before = view(r);
    const std::string path = dir.file("bad.zmr");
    for (const auto& file : damaged) {
        // The messages are cleared each round, so back() is the message from this load.
        sink.messages.clear();
        testsupport::writeFileWords(path, file);
        EXPECT_FALSE(r.loadZMRom(path.c_str())) << file.size();
        // ASSERT stops at the first prefix that changes the zones, so a single break does not
        // repeat over every later prefix.
        ASSERT_EQ(view(r), before) << file.size();
        EXPECT_EQ(r.presetName, "before");
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(sink.messages.back().text, "loading ROM file from " + path + " failed");
    }
    // A file that does not exist also fails and leaves the zones as they were.
    EXPECT_FALSE(r.loadZMRom(dir.file("none.zmr").c_str()));
    EXPECT_EQ(view(r), before);
}

TEST(RomplerBlocks, ChunkBlocksReplaceOrLeaveTheZones) {
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    testsupport::TempDir dir;
    ZMRompler source;
    fillThree(source);
    // With a path set, the first zone's block names a file instead of carrying samples, and that
    // file does not exist.
    source.zones[0]->sample.path = dir.file("gone.wav");  // by path: the file is missing
    const std::vector<std::uint32_t> block = writtenWords(source);

    ZMRompler r;
    r.addZone(1, 1, nullptr);
    ZMChunk chunk;
    loadWords(chunk, block);
    // read copies the chunk's tempo into romFlag, and 1.0 here gives 1.
    chunk.setTempo(1.0f);
    // The read replaces the single zone with the block's three and leaves the cursor at the
    // block's end.
    ASSERT_EQ(r.read(chunk, false), ZMRompler::kReadOk);
    EXPECT_EQ(chunk.getCursor(), block.size());
    EXPECT_EQ(r.romFlag, 1);
    ASSERT_EQ(r.zones.size(), 3u);
    // The missing file yields exactly one message, and its zone keeps its keys and path with no
    // frames.
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"TODO CHUNK ERROR"});
    EXPECT_EQ(r.zones[0]->sample.length, 0) << "the zone of a missing file stays, empty";
    EXPECT_EQ(r.zones[0]->sample.path, dir.file("gone.wav"));
    EXPECT_EQ(r.zones[0]->lowKey, 36);
    EXPECT_EQ(frames(r.zones[2]->sample.left, 17), wave(17, 5));

    loadWords(chunk, block);
    chunk.setTempo(1.0001f);
    // With skip set the cursor still passes the whole block, while the zones stay as they are.
    ASSERT_EQ(r.loadZMRom(chunk, true), ZMRompler::kReadOk);
    EXPECT_EQ(chunk.getCursor(), block.size());
    EXPECT_EQ(r.zones.size(), 3u) << "skip keeps the zones";
    EXPECT_EQ(r.romFlag, 0) << "only a tempo of exactly 1.0 is the flag";

    // A damaged zone refuses the whole block.
    const std::vector<ZoneView> before = view(r);
    // Dropping the last two words damages the last zone, and the whole read is refused without
    // changing any zone.
    std::vector<std::uint32_t> bad = block;
    bad.resize(bad.size() - 2);
    loadWords(chunk, bad);
    EXPECT_EQ(r.read(chunk, false), ZMRompler::kReadDamaged);
    EXPECT_EQ(view(r), before);
}

TEST(RomplerImport, RootKeysComeFromFileNames) {
    struct Case {
        const char* name;
        int key;
    } cases[] = {{"x_c3.wav", 48},   {"x_c#3.wav", 49}, {"x_a-1.WAV", 9},    {"pad_h2.wav", 47},
                 {"pad_D3.wav", 48}, {"hh9.wav", 142},  {"/f/g2.x.wav", 43}, {"3.wav", 48}};
    for (const Case& c : cases)
        EXPECT_EQ(ZMRompler::rootKeyOfName(c.name), c.key) << c.name;

    testsupport::TempDir dir;
    // Of these six files only three become zones, with keys 9, 48 and 49; x_c3.waV, x_hh9.wav and
    // notes.txt are not imported.
    for (const char* n : {"x_c3.wav", "x_c#3.wav", "x_a-1.WAV", "x_c3.waV", "x_hh9.wav", "notes.txt"})
        writeWav(dir.file(n), wave(12), 1);
    ZMRompler r;
    r.importByRootkeyName(dir.path().c_str());  // no "/" at the end
    std::set<int> keys;
    for (const ZMSampleZone* z : r.zones) {
        // Each imported zone covers a single key, which is also its root key.
        EXPECT_EQ(z->lowKey, z->highKey);
        EXPECT_EQ(z->rootKey, z->lowKey);
        EXPECT_EQ(z->sample.length, 12);
        keys.insert(z->lowKey);
    }
    EXPECT_EQ(r.zones.size(), 3u);
    EXPECT_EQ(keys, (std::set<int>{9, 48, 49}));
    // A null folder adds nothing.
    r.importByRootkeyName(nullptr);
    EXPECT_EQ(r.zones.size(), 3u);
}

TEST(RomplerKeys, TidyingClosesTheGaps) {
    using Ranges = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        void (ZMRompler::*op)();
        Ranges in, out;
    } cases[] = {
        {"mapUp", &ZMRompler::mapUp, {{0, 10}, {20, 30}}, {{0, 19}, {20, 127}}},
        {"mapDown", &ZMRompler::mapDown, {{10, 10}, {20, 20}}, {{0, 10}, {11, 127}}},
        {"mapDown leaves a zone below 0", &ZMRompler::mapDown, {{-3, 5}, {20, 20}}, {{-3, 5}, {6, 127}}},
        {"mapEqual", &ZMRompler::mapEqual, {{0, 0}, {10, 10}}, {{0, 5}, {6, 127}}},
        {"mapEqual alone", &ZMRompler::mapEqual, {{40, 40}}, {{0, 127}}},
        {"mapEqual odd gap", &ZMRompler::mapEqual, {{0, 0}, {9, 9}}, {{0, 4}, {5, 127}}},
    };
    // mapUp raises each high key to one below the next zone's low key and the last to 127. mapDown
    // lowers each low key to one above the previous high key and the first to 0, unless it is
    // already below 0; the last zone still ends at 127. mapEqual splits each gap in the middle:
    // zones at 0 and 10 become 0-5 and 6-127, at 0 and 9 become 0-4 and 5-127, and a lone zone
    // spans 0-127.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZMRompler r;
        for (auto [lo, hi] : c.in)
            r.addZone(lo, hi, nullptr);
        (r.*c.op)();
        Ranges got;
        for (const ZMSampleZone* z : r.zones)
            got.emplace_back(z->lowKey, z->highKey);
        EXPECT_EQ(got, c.out);
    }
}

TEST(RomplerKeys, LookupsTakeTheEarlierZoneAndTheMapTheLater) {
    ZMRompler r;
    ZMSampleZone* first = r.addZone(50, 70, nullptr);
    ZMSampleZone* second = r.addZone(55, 65, nullptr);
    second->lowVelocity = 90;
    ZMSampleZone* wide = r.addZone(-5, 200, nullptr);
    wide->lowVelocity = -5;
    wide->highVelocity = 200;
    // At key 60, velocity 100 both first and second match, and the lookup returns the earlier
    // zone, first.
    EXPECT_EQ(r.getZoneByKey(60, 100), first);
    EXPECT_EQ(r.getZoneByKey(71), wide);
    // Key 300 lies outside every zone, even -5 to 200.
    EXPECT_EQ(r.getZoneByKey(300), nullptr);
    // Deleting a zone that is no longer in the list leaves the other two alone.
    r.delZone(wide);
    r.delZone(wide);  // no longer in the list
    EXPECT_EQ(r.zones.size(), 2u);

    // Heap rows of exactly 128 x 128: a write outside them is an ASan error.
    auto map = std::make_unique<ZMSampleZone*[][128]>(128);
    // createMap fills map[key][velocity], and later zones overwrite earlier ones, so cell 60/100
    // holds second; cell 60/10 is below second's velocity range and holds first, and key 40 is in
    // no zone.
    r.createMap(map.get());
    EXPECT_EQ(map[60][100], second);
    EXPECT_EQ(map[60][10], first);
    EXPECT_EQ(map[40][10], nullptr);
    // A zone wider than 0-127 on both axes fills every cell, corners included, without writing
    // outside the rows.
    ZMSampleZone* zone = r.addZone(-5, 200, nullptr);
    zone->lowVelocity = -5;
    zone->highVelocity = 200;
    r.createMap(map.get());
    EXPECT_EQ(map[0][0], zone);
    EXPECT_EQ(map[127][127], zone);

    r.zones[0]->sample.name = "Piano C3";
    r.zones[1]->sample.name = "piano c4";
    // The match is case-sensitive: "Piano C3" is selected and "piano c4" is not, while an empty
    // text selects the second zone as well.
    r.selectByText("Piano");
    EXPECT_EQ(r.zones[0]->selected, 1);
    EXPECT_EQ(r.zones[1]->selected, 0);
    r.selectByText("");
    EXPECT_EQ(r.zones[1]->selected, 1);
}

TEST(RomplerEdits, AllZoneEditsStayInsideEverySample) {
    ZMRompler r;
    fillThree(r);
    // A cut longer than every zone empties each one and holds loopEnd at 0.
    r.cutEnd(1000);
    for (const ZMSampleZone* z : r.zones) {
        EXPECT_EQ(z->sample.length, 0);
        EXPECT_EQ(z->sample.loopEnd, 0);
    }
    ZMRompler q;
    fillThree(q);
    q.zones[0]->sample.loopEnd = 999;  // set by hand past the end
    // crop with a loop end past the sample keeps 40 frames, and the second zone keeps its 32.
    q.crop();
    EXPECT_EQ(q.zones[0]->sample.length, 40) << "crop never lengthens";
    EXPECT_EQ(q.zones[1]->sample.length, 32);

    q.zones[0]->sample.left[0] = 8000;
    q.zones[1]->sample.left[0] = -16000;
    // One factor scales every zone, taken from the loudest frame across all of them: 32439.33 /
    // 16000 x -16000 = -32439.33, truncated to -32439.
    q.multiNormalize();
    EXPECT_EQ(q.zones[1]->sample.left[0], -32439) << "the loudest zone reaches 0.99 of full scale";
}

TEST(RomplerFolders, ReloadListsEverySampleItCannotFind) {
    testsupport::TempDir dir;
    ZMRompler r;
    fillThree(r);
    // The "../" part is dropped, so mid is still looked for inside the folder.
    r.zones[1]->sample.name = "../mid";
    std::string missing;
    // reaload looks for each zone's name plus ".WAV" in the folder and appends every path it
    // cannot find to missing, one per line in zone order.
    r.reaload(dir.path().c_str(), missing);
    EXPECT_EQ(missing, dir.path() + "/low.WAV\n" + dir.path() + "/mid.WAV\n" + dir.path() + "/high.WAV\n");
    EXPECT_EQ(r.zones[0]->sample.length, 40) << "a sample not found stays";

    // Extraction writes each zone as name.wav inside the folder; "../mid" lands there as mid.wav.
    r.extractFiles(dir.path().c_str());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"high.wav", "low.wav", "mid.wav"}));
    writeWav(dir.file("low.WAV"), wave(9), 1);
    std::filesystem::remove(dir.file("low.wav"));
    missing.clear();
    // On this reload every sample is found, and low takes the 9 frames written under low.WAV.
    r.reaload(dir.path().c_str(), missing);
    EXPECT_EQ(missing, "");
    EXPECT_EQ(r.zones[0]->sample.length, 9);
}
