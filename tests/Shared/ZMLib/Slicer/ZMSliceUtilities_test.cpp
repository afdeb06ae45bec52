/*
 * Table-driven checks for three helpers: tempo estimation from a length, magnet snapping of a
 * position, and the mouse-gesture state machine that tells a click from a drag.
 */
#include "Shared/ZMLib/Slicer/ZMSliceUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SliceUtilitiesTest, TempoTakesTheFirstBeatBandThatHoldsTheLength) {
    struct Case {
        unsigned length;
        double reference;
        double tempo;
        // The caller's beats value is pre-set to 99, so 99 in a case means no band matched and the
        // function left the count alone.
        unsigned beats;  // 99: left untouched
    };
    // Expected tempos are 120 × beats × reference / length, to the hundredth. For example, 100000
    // samples over 4 beats gives 120 × 4 × 22050 / 100000 = 105.84. The lowest band starts at
    // 0.675 × 22050 = 14883.75, so 14884 samples matches and 14883 does not.
    const Case cases[] = {
        {22050, 22050.0, 120.00, 1},   {88200, 22050.0, 120.00, 4}, {100000, 22050.0, 105.84, 4},
        {29326, 22050.0, 0.0, 99},  // 1.33 x reference: between the bands of 1 and 2 beats
        {0, 22050.0, 0.0, 99},         {14883, 22050.0, 0.0, 99},   // below 0.675 x reference
        {705600, 22050.0, 120.00, 32}, {934921, 22050.0, 0.0, 99},  // above the 32-beat band
        {44100, 22050.0, 120.00, 2},   {33000, 22050.0, 160.36, 2}, {14884, 22050.0, 177.77, 1},
        {17000, 22050.0, 155.65, 1},  // 155.647 rounds to the nearest hundredth
    };
    for (const Case& c : cases) {
        unsigned beats = 99;
        EXPECT_NEAR(calculateTempo(c.length, c.reference, &beats), c.tempo, 1e-9) << c.length;
        EXPECT_EQ(beats, c.beats) << c.length;
    }
    // A null beats pointer is accepted and still yields the tempo.
    EXPECT_NEAR(calculateTempo(22050, 22050.0, nullptr), 120.0, 1e-9);
}

TEST(SliceUtilitiesTest, MagnetSnapsToTheNearerOfTheOffsetLineAndTheGridLine) {
    struct Case {
        int position, grid, offset, snapped;
    };
    // Ties go to the lower line: 150 with grid 100 gives 100, and 175 with offset 50 gives 150
    // rather than 200. A zero grid returns the position unchanged. A position near the int maximum
    // is left as is, without overflowing.
    const Case cases[] = {
        {130, 100, 0, 100},   {170, 100, 0, 200},
        {150, 100, 0, 100},   {130, 100, 50, 150},
        {110, 100, 50, 100},  {190, 100, 50, 200},
        {175, 100, 50, 150},  {1234, 0, 50, 1234},
        {-130, 100, 0, -100}, {2147483600, 100, 0, 2147483600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calculateMagnetPosition(c.position, c.grid, c.offset), c.snapped)
            << c.position << " " << c.grid << " " << c.offset;
}

struct MouseEvent {
    float button, x, y;
};

struct Gesture {
    const char* name;
    float value;
    // Button 1 means pressed and 0 means released. Positions are normalised to the 0 to 1 range.
    std::vector<MouseEvent> events;  // the last one releases
    float clicks;
    bool dragged;  // out = y + x of the release event
};

TEST(SliceUtilitiesTest, MousingTellsClicksFromDrags) {
    const Gesture gestures[] = {
        {"press and release in one cell", 8.0f, {{1, 0.45f, 0.5f}, {1, 0.47f, 0.48f}, {0, 0.47f, 0.48f}}, 1, false},
        {"another column", 8.0f, {{1, 0.1f, 0.5f}, {1, 0.5f, 0.5f}, {1, 0.6f, 0.45f}, {0, 0.6f, 0.4f}}, 0, true},
        {"down past the start row", 8.0f, {{1, 0.5f, 0.5f}, {1, 0.5f, 0.4f}, {0, 0.5f, 0.4f}}, 0, true},
        {"up more than a row", 8.0f, {{1, 0.5f, 0.5f}, {1, 0.5f, 0.7f}, {0, 0.5f, 0.7f}}, 0, true},
        {"row 2 over a value of 0 is still a click", 0.0f, {{1, 0.5f, 0.87f}, {0, 0.5f, 0.87f}}, 1, false},
        {"row 3 over a value of 0 drags at once", 0.0f, {{1, 0.5f, 0.8f}, {0, 0.5f, 0.8f}}, 0, true},
    };
    for (const Gesture& g : gestures) {
        // out starts at -1 so the check below can tell whether the release wrote y + x or left out
        // alone.
        float out = -1.0f;
        float clicks = 0.0f;
        // The same out and clicks variables are passed by reference through the whole gesture,
        // which carries the press and drag state from one event to the next.
        for (const MouseEvent& e : g.events)
            zmSliceMousing(e.button, e.x, e.y, g.value, out, clicks);
        EXPECT_EQ(clicks, g.clicks) << g.name;
        const MouseEvent& last = g.events.back();
        EXPECT_EQ(out, g.dragged ? last.y + last.x : -1.0f) << g.name;
    }
}

}  // namespace
