// The mapping editor: its key and velocity mapping, selection, drags, double
// clicks and file drops (keys and velocities held in 0 to 127), the colours
// it draws, the owner's list guard and the message for strange tags.
#include "Shared/ZMLib/GUI/SampleEditors/ZMMappingEditor.h"

#include "Platform/VSTGUI/CDragContainer.h"
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/SamplerFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::FrameRig;
using testsupport::ProbeControl;

// The key and velocity fields of a zone, copied out so that whole zone lists compare and print in
// one assertion.
struct Zone {
    int low, high, root, lowVelocity, highVelocity;
    bool operator==(const Zone&) const = default;
};

// Lets gtest print zones in failure messages.
std::ostream& operator<<(std::ostream& o, const Zone& z) {
    return o << "(" << z.low << "-" << z.high << " root " << z.root << " vel " << z.lowVelocity << "-" << z.highVelocity
             << ")";
}

// Records each value the editor sends to its listener.
struct Counter : CControlListener {
    void valueChanged(CControl* c) override { values.push_back(c->getValue()); }
    std::vector<float> values;
};

// A compact editor whose field is 254 x 127 pixels at the frame's corner: two
// pixels a key, one a velocity step.
struct MapRig {
    explicit MapRig(CRect rect = CRect(0, 0, 254, 127), bool compact = true) {
        editor = new ZMMappingEditor(rect, &told, 4, rig.frame, compact);
        // The editor works on this vector. Zones it creates by double clicks and drops land here
        // too, so the destructor deletes them along with the test's own.
        editor->sampleZones = &zones;
        rig.frame->addView(editor);
    }
    ~MapRig() {
        for (ZMSampleZone* z : zones)
            delete z;
    }
    ZMSampleZone* add(Zone z) {
        auto* zone = new ZMSampleZone(z.low, z.high);
        zone->rootKey = z.root;
        zone->lowVelocity = z.lowVelocity;
        zone->highVelocity = z.highVelocity;
        zones.push_back(zone);
        return zone;
    }
    std::vector<Zone> keys() const {
        std::vector<Zone> out;
        for (const ZMSampleZone* z : zones)
            out.push_back({z->lowKey, z->highKey, z->rootKey, z->lowVelocity, z->highVelocity});
        return out;
    }
    // Draws into a new black image the size of the frame, so the pixel read comes from this draw
    // alone.
    CColor pixelAfterDraw(CCoord x, CCoord y) {
        COffscreenContext image(rig.frame, rig.frame->getWidth(), rig.frame->getHeight(), kBlackCColor);
        editor->draw(&image);
        return image.getPixel(x, y);
    }

    FrameRig rig;
    Counter told;
    std::vector<ZMSampleZone*> zones;
    ZMMappingEditor* editor;
};

TEST(ZMMappingEditor, MapsKeysAndVelocitiesToPixels) {
    MapRig r;
    // Two pixels a key: key 64 sits at 128 and key 65 at 130. Key 128 would be at 256, just beyond
    // the last key at 254.
    EXPECT_EQ(128, r.editor->keytopix(64));
    EXPECT_EQ(130, r.editor->keytopix(65));
    EXPECT_EQ(254, r.editor->keytopix(127));
    EXPECT_EQ(256, r.editor->keytopix(128));
    EXPECT_EQ(64, r.editor->pixtokey(128));
    // Velocities count up from the bottom, with velotopix(v) equal to 127 - v. So 128 gives -1,
    // and pixel 67 reads back as velocity 60.
    EXPECT_EQ(127, r.editor->velotopix(0));   // velocity 0 ends at the bottom
    EXPECT_EQ(-1, r.editor->velotopix(128));  // velocity 127 reaches one pixel above the top
    EXPECT_EQ(60, r.editor->pixtoVelo(67));
}

TEST(ZMMappingEditor, ClicksSelectTheLastZoneUnderThePointer) {
    MapRig r;
    ZMSampleZone* a = r.add({10, 20, 10, 0, 127});
    ZMSampleZone* b = r.add({15, 25, 15, 0, 127});
    r.add({40, 50, 40, 200, 210});  // outside the field: never hit
    // Key 17 lies in both a and b, and the later zone in the list, b, is chosen. The +1 puts the
    // point inside the key's two pixels.
    testsupport::pressView(r.editor, r.editor->keytopix(17) + 1, 60);
    EXPECT_EQ(b, r.editor->currentZone);
    // This press sends the listener two values, both 0.
    EXPECT_EQ((std::vector<float>{0.f, 0.f}), r.told.values);
    testsupport::pressView(r.editor, r.editor->keytopix(12) + 1, 60);
    EXPECT_EQ(a, r.editor->currentZone);
    r.told.values.clear();
    // The third zone's velocities, 200 to 210, lie above 127, so y 60 never hits it. The press
    // finds nothing, drops the selection and tells the listener once.
    testsupport::pressView(r.editor, r.editor->keytopix(45) + 1, 60);
    EXPECT_EQ(nullptr, r.editor->currentZone);
    EXPECT_EQ(1u, r.told.values.size());
}

TEST(ZMMappingEditor, DoubleClicksAddOneKeyZonesInsideTheKeys) {
    // Not compact: the field ends 14 pixels left of the view's right edge.
    MapRig r(CRect(10, 10, 310, 210), false);
    // A double click adds a zone one key wide at that key, with velocities 0 to 127. The point at
    // x 309, past the field, yields key 127. Neither click selects the new zone.
    testsupport::pressView(r.editor, r.editor->keytopix(60) + 1, 100, kLButton | kDoubleClick);
    testsupport::pressView(r.editor, 309, 100, kLButton | kDoubleClick);  // past key 127
    EXPECT_EQ((std::vector<Zone>{{60, 60, 60, 0, 127}, {127, 127, 127, 0, 127}}), r.keys());
    EXPECT_EQ(nullptr, r.editor->currentZone);
}

TEST(ZMMappingEditor, DragsMoveTheZoneKeepingItsShapeInsideTheField) {
    struct Case {
        const char* name;
        CCoord dx, dy;
        Zone after;
    };
    const Case cases[] = {
        {"12 keys right", 24, 0, {60, 64, 62, 0, 100}},
        {"off the left", -300, 0, {0, 4, 2, 0, 100}},
        {"off the right", 400, 0, {123, 127, 125, 0, 100}},
        {"up past velocity 127", 0, -300, {48, 52, 50, 27, 127}},
        {"down past velocity 0", 0, 300, {48, 52, 50, 0, 100}},
        {"10 velocities up", 0, -10, {48, 52, 50, 10, 110}},
        {"resting: nothing moves", 0, 0, {48, 52, 50, 0, 100}},
    };
    for (const Case& c : cases) {
        MapRig r;
        r.add({48, 52, 50, 0, 100});
        // The grab is at the root key and velocity 50, inside the zone 48 to 52 with velocities 0
        // to 100.
        const CCoord x = r.editor->keytopix(50) + 1, y = r.editor->velotopix(50);
        testsupport::pressView(r.editor, x, y);
        // A drag moves the whole zone and keeps its width, root offset and velocity span: 24
        // pixels right is 12 keys, so 48 to 52 becomes 60 to 64. A move that would leave 0 to 127
        // stops at the edge, so off the right gives 123 to 127, and up past 127 gives velocities
        // 27 to 127.
        testsupport::dragView(r.editor, x + c.dx, y + c.dy);
        EXPECT_EQ((std::vector<Zone>{c.after}), r.keys()) << c.name;
        // After the drag the editor's value is 1 in every case, even when nothing moved.
        EXPECT_EQ(1.f, r.editor->getValue()) << c.name;
    }
}

TEST(ZMMappingEditor, APressOnAScrollControlGoesToItAndDropsTheSelection) {
    // Not compact, 300 by 200 at 10,10, so y 205 lies below the field, on the horizontal scroll
    // bar.
    MapRig r(CRect(10, 10, 310, 210), false);
    r.editor->currentZone = r.add({10, 20, 10, 0, 127});
    EXPECT_EQ(kMouseEventHandled, testsupport::pressView(r.editor, 150, 205));
    EXPECT_TRUE(r.editor->scrollX->dragging);
    EXPECT_EQ(nullptr, r.editor->currentZone);
    EXPECT_EQ(1u, r.told.values.size());
}

struct DropRig : MapRig {
    // Three short samples of 2000 frames at 44100 Hz, and a text file that is not a sample.
    DropRig() {
        for (const char* name : {"kick.wav", "snare.wav", "hat.wav"}) {
            paths.push_back(dir.file(name));
            EXPECT_TRUE(testsupport::writeSampleFile(paths.back(), testsupport::kickLikeSample(2000), 44100));
        }
        paths.push_back(dir.file("notes.txt"));
        testsupport::writeFileBytes(paths.back(), {'h', 'e', 'l', 'l', 'o'});
    }
    // Drops the files through the frame, as the host view does.
    bool drop(const std::vector<std::string>& files, CPoint where) {
        auto* drag = new CDragContainer();
        for (const std::string& f : files)
            drag->addItem(CDragContainer::kFile, f);
        const bool taken = rig.frame->onDrop(drag, where);
        // The container starts with the test's reference, and forget gives that reference up after
        // the frame's onDrop.
        drag->forget();
        return taken;
    }
    testsupport::TempDir dir;
    std::vector<std::string> paths;
};

TEST(ZMMappingEditor, DroppedFilesBecomeZonesSideBySide) {
    struct Case {
        const char* name;
        int key;
        CCoord y;
        std::vector<Zone> zones;
    };
    // Files are laid side by side from the key under the pointer. At y 20 each zone covers 21 keys
    // and the next starts one key later. At the bottom row, velocity 0, each file takes one key.
    // Near 127, every zone is pushed back to end at 127, so all three share 107 to 127.
    const Case cases[] = {
        {"upper part: wide zones", 10, 20, {{10, 30, 10, 0, 127}, {31, 51, 31, 0, 127}, {52, 72, 52, 0, 127}}},
        {"bottom: one key each", 10, 127, {{10, 10, 10, 0, 127}, {11, 11, 11, 0, 127}, {12, 12, 12, 0, 127}}},
        {"near key 127: kept inside",
         120,
         20,
         {{107, 127, 107, 0, 127}, {107, 127, 107, 0, 127}, {107, 127, 107, 0, 127}}},
    };
    for (const Case& c : cases) {
        DropRig r;
        const std::vector<std::string> three(r.paths.begin(), r.paths.begin() + 3);
        EXPECT_TRUE(r.drop(three, CPoint(r.editor->keytopix(c.key) + 1, c.y))) << c.name;
        EXPECT_EQ(c.zones, r.keys()) << c.name;
        ASSERT_EQ(3u, r.zones.size());
        // The first new zone becomes current, dragFileNames keeps the names without their
        // extensions, and the preview has ended.
        EXPECT_EQ(r.zones[0], r.editor->currentZone) << c.name;
        EXPECT_EQ((std::vector<std::string>{"kick", "snare", "hat"}), r.editor->dragFileNames);
        EXPECT_FALSE(r.editor->dragPreview);
        for (const ZMSampleZone* z : r.zones)
            EXPECT_EQ(2000, z->sample.length) << c.name;
    }
}

TEST(ZMMappingEditor, ADragPreviewFollowsThePointerAndEndsOnLeaving) {
    DropRig r;
    auto* drag = new CDragContainer();
    drag->addItem(CDragContainer::kFile, r.paths[0]);
    // Entering starts a preview. At the top of the field the span is 24 keys, from key 10.
    r.editor->onDragEnter(drag, CPoint(r.editor->keytopix(10) + 1, 0));
    EXPECT_TRUE(r.editor->dragPreview);
    EXPECT_EQ(10, r.editor->dropKey);
    EXPECT_EQ(24, r.editor->dropSpan);
    // At the bottom row the span reads 0, at key 30.
    r.editor->onDragMove(drag, CPoint(r.editor->keytopix(30) + 1, 127));
    EXPECT_EQ(30, r.editor->dropKey);
    EXPECT_EQ(0, r.editor->dropSpan);
    // Leaving ends the preview without adding a zone.
    r.editor->onDragLeave(drag, CPoint(0, 0));
    EXPECT_FALSE(r.editor->dragPreview);
    EXPECT_TRUE(r.zones.empty());
    drag->forget();
}

TEST(ZMMappingEditor, AFileThatDoesNotLoadGivesAZoneWithoutFramesDrawnRed) {
    DropRig r;
    // The text file still becomes a zone, with no sample frames, and that zone is drawn red once
    // it is not current.
    EXPECT_TRUE(r.drop({r.paths[3]}, CPoint(r.editor->keytopix(20) + 1, 127)));
    ASSERT_EQ(1u, r.zones.size());
    EXPECT_EQ(nullptr, r.zones[0]->sample.left);
    r.editor->currentZone = nullptr;
    EXPECT_EQ(kRedCColor, r.pixelAfterDraw(r.editor->keytopix(20) + 1, 100));
}

TEST(ZMMappingEditor, ProgrammaticDropsUseTheRangeWidthAndRootOffset) {
    DropRig r;
    r.editor->dropRangeWidth = 2;
    r.editor->dropRootOffset = 1;
    std::vector<ZMSampleZone*> created;
    // Two files at key 126 with dropRangeWidth 2 give zones 125 to 127, and dropRootOffset 1 puts
    // the root at 126. The created zones are also handed back through the last argument.
    EXPECT_TRUE(r.editor->onDrop(r.paths.data(), 2, 0, CPoint(r.editor->keytopix(126) + 1, 10), &created));
    EXPECT_EQ((std::vector<Zone>{{125, 127, 126, 0, 127}, {125, 127, 126, 0, 127}}), r.keys());
    EXPECT_EQ(r.zones, created);
}

TEST(ZMMappingEditor, DrawsStripesZonesRootsAndTheCurrentZone) {
    MapRig r;
    ZMSampleZone* loaded = r.add({10, 12, 11, 0, 60});
    // Four alternating frames are loaded into two zones. The zone at 20 stays without frames and
    // is drawn red.
    const short frames[4] = {1000, -1000, 1000, -1000};
    ASSERT_TRUE(loaded->sample.load(frames, nullptr, 4, 44100.f));
    ZMSampleZone* empty = r.add({20, 22, 21, 0, 60});
    ZMSampleZone* selected = r.add({40, 42, 41, 0, 60});
    ASSERT_TRUE(selected->sample.load(frames, nullptr, 4, 44100.f));
    // A selected zone draws its root in its own colour.
    selected->selected = 1;
    ZMSampleZone* current = r.add({30, 32, 31, 0, 60});
    current->sample.name.clear();
    r.editor->currentZone = current;
    struct Probe {
        const char* what;
        CCoord x, y;
        CColor colour;
    };
    const auto at = [&](int key) { return r.editor->keytopix(key) + 1; };
    // The background stripes follow the keys: C lightest, other white keys mid grey and black keys
    // dark. Black lines mark the key edges and the velocity 108 row.
    const Probe probes[] = {
        {"C key", at(0), 20, CColor{220, 220, 220, 255}},
        {"black key", at(1), 20, CColor{100, 100, 100, 255}},
        {"white key", at(2), 20, CColor{150, 150, 150, 255}},
        {"velocity 108 line", at(2), r.editor->velotopix(108), kBlackCColor},
        {"key line", r.editor->keytopix(2), 20, kBlackCColor},
        {"zone", at(10), 100, CColor{0, 255, 0, 255}},
        {"root", at(11), 100, CColor{255, 200, 50, 255}},
        {"failed file", at(20), 100, kRedCColor},
        {"selected root", at(41), 100, CColor{205, 200, 150, 255}},
        {"current zone", at(30), 100, kWhiteCColor},
        {"current root", at(31), 100, CColor{255, 255, 0, 255}},
    };
    COffscreenContext image(r.rig.frame, 400, 300, kBlackCColor);
    r.editor->draw(&image);
    for (const Probe& p : probes)
        EXPECT_EQ(p.colour, image.getPixel(p.x, p.y)) << p.what;
    (void)empty;

    // From 301 zones on only the current zone is filled.
    while (r.zones.size() < 301)
        r.add({100, 100, 100, 0, 10});
    // With 301 zones only the current zone is filled. The spots of the zones at 10 and 20, both
    // black keys, show the dark stripe again, while the current zone stays white.
    EXPECT_EQ((CColor{100, 100, 100, 255}), r.pixelAfterDraw(at(10), 100));
    EXPECT_EQ((CColor{100, 100, 100, 255}), r.pixelAfterDraw(at(20), 100));  // G sharp
    EXPECT_EQ(kWhiteCColor, r.pixelAfterDraw(at(30), 100));
}

TEST(ZMMappingEditor, TheCurrentZonesNameKeepsItsTails) {
    MapRig r;
    ZMSampleZone* z = r.add({40, 60, 40, 0, 100});
    r.editor->currentZone = z;
    // The lowest row with ink of a one-letter name, inside the white zone
    // right of its root key.
    const auto lowestInk = [&](const char* name) {
        z->sample.name = name;
        COffscreenContext image(r.rig.frame, 400, 300, kBlackCColor);
        r.editor->draw(&image);
        CCoord lowest = -1;
        // Searches from just below velocity 101, above the zone's top, down to the bottom row, and
        // from key 42, past the root, to key 61. Pixels with red below 128 count as ink on the
        // white zone.
        for (CCoord y = r.editor->velotopix(101) + 1; y < r.editor->velotopix(0); ++y)
            for (CCoord x = r.editor->keytopix(42); x < r.editor->keytopix(61); ++x)
                if (image.getPixel(x, y).red < 128)
                    lowest = y;
        return lowest;
    };
    const CCoord a = lowestInk("a");
    ASSERT_GT(a, 0);
    EXPECT_GE(lowestInk("g") - a, 2) << "the tail of g reaches below the line";
    EXPECT_GE(lowestInk("y") - a, 2);
}

TEST(ZMMappingEditor, FollowsAFrameThatGrew) {
    MapRig r;
    r.pixelAfterDraw(0, 0);
    // The frame grows to 700 by 500 and the editor moves to 420,320. Its keys must then draw at
    // the new place, where y 340 falls inside the view.
    r.rig.frame->setViewSize(CRect(0, 0, 700, 500));
    r.editor->setViewSize(CRect(420, 320, 674, 447));
    EXPECT_EQ((CColor{220, 220, 220, 255}), r.pixelAfterDraw(r.editor->keytopix(0) + 1, 340));
}

TEST(ZMMappingEditor, ScrollTagsRedrawAndOtherTagsShowAMessage) {
    testsupport::RecordingMessageSink messages;
    MapRig r;
    // Tags 0, 1 and 2 pass quietly; only 5 gives the message.
    for (long tag : {0l, 1l, 2l, 5l}) {
        ProbeControl c(CRect(0, 0, 1, 1), "c", nullptr, nullptr, tag);
        r.editor->valueChanged(&c);
    }
    EXPECT_EQ((std::vector<std::string>{"unknown value in patternvaluechanged : val:"}), messages.texts());
}

TEST(ZMMappingEditor, TheOwnersGuardFramesEveryAppendAndMove) {
    struct Guard : ZMZoneListGuard {
        // Counts each request and refuses the edit while allow is false.
        bool beginZoneListEdit() override {
            ++begun;
            return allow;
        }
        void endZoneListEdit() override { ++ended; }
        bool allow = false;
        int begun = 0, ended = 0;
    };
    DropRig r;
    Guard guard;
    r.editor->listGuard = &guard;
    ZMSampleZone* z = r.add({48, 52, 50, 0, 100});
    const CCoord x = r.editor->keytopix(50) + 1, y = r.editor->velotopix(50);
    testsupport::pressView(r.editor, x, y);
    testsupport::dragView(r.editor, x + 24, y);
    // With the guard refusing, the drag, the double click and the drop each begin and end one edit
    // and change nothing. The press does not ask, and the selection stays.
    testsupport::pressView(r.editor, 10, 10, kLButton | kDoubleClick);
    r.drop({r.paths[0]}, CPoint(100, 100));
    EXPECT_EQ((std::vector<Zone>{{48, 52, 50, 0, 100}}), r.keys());
    EXPECT_EQ(z, r.editor->currentZone);
    EXPECT_EQ(3, guard.begun);
    EXPECT_EQ(3, guard.ended);
    guard.allow = true;
    // Once allowed, the same drag, still from the first press, moves the zone 12 keys and ends a
    // fourth edit.
    testsupport::dragView(r.editor, x + 24, y);
    EXPECT_EQ((std::vector<Zone>{{60, 64, 62, 0, 100}}), r.keys());
    EXPECT_EQ(4, guard.ended);
}

}  // namespace
