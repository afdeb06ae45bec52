// The breakpoint envelope: its default shape and evaluation, slope repair and
// the relative-slope scale, point insertion and removal with the marker
// rules, moves, the grid operations (and their behaviour without a usable
// grid), the bulk edits and the envelope record with damaged records refused.
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ChunkWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using testsupport::word;
using testsupport::Words;

// Point keeps only position and value, so shape() compares envelopes without their slopes;
// operator== below compares both exactly.
struct Point {
    std::int64_t position;
    float value;
};

class FlexEnvelope : public ::testing::Test {
protected:
    std::vector<Point> shape() const {
        std::vector<Point> out;
        for (int k = 0; k < env.numPoints; ++k)
            out.push_back({env.points[k].position, env.points[k].value});
        return out;
    }
    std::vector<std::int64_t> positions() const {
        std::vector<std::int64_t> out;
        for (int k = 0; k < env.numPoints; ++k)
            out.push_back(env.points[k].position);
        return out;
    }
    Words saved() const {
        return testsupport::writtenWords([&](ZMChunk& c) { env.savetochunk(c); });
    }
    // load passes raw words through a ZMChunk to loadfromchunk and returns whether it accepted
    // them.
    bool load(const Words& words) {
        ZMChunk chunk;
        testsupport::loadWords(chunk, words);
        return env.loadfromchunk(chunk);
    }

    ZMSystemInfo info{1, nullptr, nullptr, nullptr};
    ZMFlexEnvelope env{info};
};

bool operator==(const Point& a, const Point& b) {
    return a.position == b.position && a.value == b.value;
}

TEST_F(FlexEnvelope, DefaultShapeEvaluatesWithItsCurvatures) {
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1600, 3000}));
    EXPECT_EQ(env.getSize(), 3000);
    EXPECT_EQ(env.flags, 452);
    const struct {
        long pos;
        float expected;
        float tolerance;
    } cases[] = {
        {0, 0.0f, 1e-6f},       {400, 0.0307f, 2e-4f}, {800, 1.0f, 1e-6f}, {1200, 0.8974f, 2e-4f},
        {2300, 0.6092f, 2e-4f}, {3000, 0.0f, 0.0f},    {9000, 0.0f, 0.0f}, {-50, 0.0f, 0.0f},
    };
    // Past the last point (9000) and before the first (-50) the value is 0; between points each
    // segment curves by its slope, so 400, halfway along the slope-1000 rise from 0 to 1, gives
    // only about 0.0307.
    for (const auto& c : cases)
        EXPECT_NEAR(env.getValueByPosition(c.pos), c.expected, c.tolerance) << c.pos;
    // A slow start (slope 1000) stays below the straight line all the way up.
    for (long p = 50; p < 800; p += 50)
        EXPECT_LT(env.getValueByPosition(p), static_cast<float>(p) / 800.f) << p;
    // Before point 0 (an owner's play position) the start value holds.
    env.setBreakPoint(0, 100, 0.25f, 0.f);
    EXPECT_EQ(env.getValueByPosition(0), 0.25f);
}

TEST_F(FlexEnvelope, SlopesAndFlatSegmentsAreRepaired) {
    const struct {
        float slope;
        float expected;
    } slopes[] = {{1.0f, 1.00001f}, {1.000005f, 1.00001f},     {0.0f, 0.00001f},
                  {-3.f, 0.00001f}, {std::nanf(""), 0.00001f}, {std::numeric_limits<float>::infinity(), 0.6f},
                  {0.9f, 0.9f}};
    // setBreakPoint repairs the slope it is given: 1 and 1.000005 become 1.00001, zero, negative
    // and NaN become 0.00001, infinity becomes 0.6, and an ordinary 0.9 is kept; every result
    // still evaluates to a finite value.
    for (const auto& c : slopes) {
        env.setBreakPoint(2, 1600, 0.8f, c.slope);
        EXPECT_EQ(env.points[2].slope, c.expected) << c.slope;
        EXPECT_TRUE(std::isfinite(env.getValueByPosition(1200)));
    }
    env.setBreakPoint(2, 1600, 1.0f, 0.9f);  // equal to point 1's 1.0
    EXPECT_EQ(env.points[2].value, 0.999999f);
    // A value equal to the previous point's is nudged by 0.000001: down from 1.0, which has no
    // room above, and up from 0.3 once point 1 has been set to 0.3.
    env.setBreakPoint(1, 800, 0.3f, 1000.f);
    env.setBreakPoint(2, 1600, 0.3f, 0.9f);
    EXPECT_EQ(env.points[2].value, 0.3f + 0.000001f);
}

TEST_F(FlexEnvelope, RelativeSlopeScaleMapsBothWays) {
    const struct {
        float x;
        float slope;
    } cases[] = {{0.25f, 0.000244140625f}, {0.75f, 4.0f}, {1.0f, 2.2535e30f}};
    for (const auto& c : cases) {
        env.setSlopeRelativ(2, c.x);
        // Slopes here span from about 2e-4 to 2e30, so they are compared as a ratio, not by
        // difference.
        EXPECT_NEAR(env.points[2].slope / c.slope, 1.0f, 1e-4f) << c.x;
        EXPECT_NEAR(env.getSlopeRelativ(2), c.x, 1e-6f) << c.x;
    }
    env.setSlopeRelativ(2, 0.5f);  // slope 1 is replaced by 1.00001
    EXPECT_NEAR(env.getSlopeRelativ(2), 0.5000025f, 1e-7f);
}

TEST_F(FlexEnvelope, InsertionAndRemovalKeepTheMarkers) {
    // The insertion below shows the default markers are 1 and 2: a point inserted at index 2
    // pushes the end marker from 2 to 3.
    for (long i = 0; i < 4; ++i) {
        env.removepoint(i);
        EXPECT_EQ(env.numPoints, 4) << "default point " << i << " is protected";
    }
    env.insertpoint(1200, 0.5f);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1200, 1600, 3000}));
    // The new point copies the slope of point 1, the point before it.
    EXPECT_EQ(env.points[2].slope, env.points[1].slope);
    EXPECT_EQ(env.sustainStart, 1);
    EXPECT_EQ(env.sustainEnd, 3);
    env.removepoint(2);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1600, 3000}));
    EXPECT_EQ(env.sustainEnd, 2);

    // Outside the points, on a point, or with an index that is no point: nothing.
    const auto before = shape();
    for (long pos : {-10L, 0L, 800L, 3000L, 5000L})
        env.insertpoint(pos, 0.5f);
    for (long i : {-1L, 4L, 64L, 100000L})
        env.removepoint(i);
    EXPECT_EQ(shape(), before);

    // Removing the last point hands the end value to the one before it.
    env.flags |= kFlexBipolarEnd;
    // Clearing both markers to -1 lifts the marker rules, so the removals below are limited only
    // by the three-point minimum.
    env.sustainStart = env.sustainEnd = -1;
    env.insertpoint(2000, 0.7f);
    env.removepoint(4);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1600, 2000}));
    // With kFlexBipolarEnd the end value is 0.5, so point 3 at 2000 drops its own 0.7 and takes
    // that value when it becomes the last point.
    EXPECT_EQ(env.points[3].value, 0.5f);
    env.removepoint(1);
    EXPECT_EQ(env.numPoints, 3);
    env.removepoint(1);
    EXPECT_EQ(env.numPoints, 3) << "three points stay";

    // 63 points at most.
    for (int k = 0; env.numPoints < ZMFlexEnvelope::kMaxPoints; ++k)
        env.insertpoint(1 + k, 0.1f);
    const auto full = shape();
    env.insertpoint(1900, 0.1f);
    EXPECT_EQ(shape(), full);
}

TEST_F(FlexEnvelope, RemovalFollowsTheMarkerRulesInOrder) {
    // Five points, markers at 2 and 3.
    env.insertpoint(1200, 0.5f);
    env.sustainStart = 2;
    env.sustainEnd = 3;
    const struct {
        long index;
        int points, start, end;
    } cases[] = {
        {2, 4, 1, 2},  // the start marker steps back, the point goes
        {2, 4, 1, 2},  // now the end marker: it cannot move past n - 2, nothing happens
        {3, 4, 1, 2},  // the last point, its predecessor holds the end marker: nothing
    };
    for (const auto& c : cases) {
        env.removepoint(c.index);
        EXPECT_EQ(env.numPoints, c.points) << c.index;
        EXPECT_EQ(env.sustainStart, c.start) << c.index;
        EXPECT_EQ(env.sustainEnd, c.end) << c.index;
    }
    env.insertpoint(2000, 0.5f);  // markers 1, 2; point 3 at 2000
    env.removepoint(2);           // the end marker moves on to 3 instead
    EXPECT_EQ(env.numPoints, 5);
    EXPECT_EQ(env.sustainEnd, 3);
}

TEST_F(FlexEnvelope, MovesKeepTheNeighboursApart) {
    const struct {
        bool slideFix;
        long pos;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {false, 801, {0, 800, 1600, 3000}},  {false, 802, {0, 800, 802, 3000}},  {false, 2999, {0, 800, 1600, 3000}},
        {false, 2998, {0, 800, 2998, 3000}}, {true, 2000, {0, 800, 2000, 3400}}, {true, 801, {0, 800, 1600, 3000}},
    };
    // Without kFlexSlideFix a point must stay at least 2 from each neighbour: 801 and 2999 are
    // refused, 802 and 2998 taken. With it, moving point 2 from 1600 to 2000 carries the later
    // point along by the same 400, from 3000 to 3400.
    for (const auto& c : cases) {
        env.reset();
        env.flags = c.slideFix ? (env.flags | kFlexSlideFix) : (env.flags & ~kFlexSlideFix);
        env.setPosition(2, c.pos);
        EXPECT_EQ(positions(), c.expected) << c.slideFix << " " << c.pos;
    }
    // Point 0 and the indices -1 and 4, outside the four points, are not moved.
    env.setPosition(0, 500);
    env.setPosition(-1, 500);
    env.setPosition(4, 500);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1600, 3000}));
}

TEST_F(FlexEnvelope, GridSnapsInsertsQuantizesAndRescales) {
    float beat = 250.f;  // grid 1000 at sync factor 1
    env.beatLength = &beat;
    env.flags |= kFlexSync;
    env.insertpoint(2499, 0.5f);  // the new point at 2000; under sync every point snaps
    // Snapping rounds down to the grid: 2499 to 2000, 800 to 0 and 1600 to 1000, which leaves
    // points 0 and 1 both at 0.
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 0, 1000, 2000, 3000}));
    env.insertpoint(3500, 0.5f);  // grid line 3000 is no gap between points
    EXPECT_EQ(env.numPoints, 5);
    // For point 3 at 2000, positions 600 past or before it give a whole grid step of +1000 or
    // -1000, while 2400, only 400 past, gives 0.
    EXPECT_EQ(env.checkposition(3, 2600.f), 1000.f);
    EXPECT_EQ(env.checkposition(3, 1400.f), -1000.f);
    EXPECT_EQ(env.checkposition(3, 2400.f), 0.f);

    env.reset();
    env.flags &= ~kFlexSync;
    // quantize rounds down as well with kFlexSync cleared, using the beat length still set: 800 to
    // 0, 1600 to 1000, and 3000 stays on its line.
    env.quantize();
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 0, 1000, 3000}));
    env.reset();
    // quantizeposition puts point 2 on the grid line at or below the position given: 1500 becomes
    // 1000 and 2000 stays 2000.
    env.quantizeposition(2, 1500);
    EXPECT_EQ(env.points[2].position, 1000);
    env.quantizeposition(2, 2000);
    EXPECT_EQ(env.points[2].position, 2000);

    env.reset();
    // From sync factor 1, resyncTo(0.125) multiplies every position by 0.125: 800 becomes 100 and
    // 3000 becomes 375.
    env.resyncTo(0.125f);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 100, 200, 375}));
    EXPECT_EQ(env.syncFactor, 0.125f);
    for (float bad : {0.f, 2.0f, -0.25f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        env.resyncTo(bad);
        EXPECT_EQ(env.syncFactor, 0.125f) << bad;
    }
    // scaleposition(2) doubles each position; factors of 0, -1 and NaN are ignored.
    env.scaleposition(2.f);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 200, 400, 750}));
    for (float bad : {0.f, -1.f, std::nanf("")})
        env.scaleposition(bad);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 200, 400, 750}));
    EXPECT_EQ(env.ready.load(), 1);

    // A point 0 away from the start: the others scale toward it, never past it.
    env.setBreakPoint(0, 300, 0.f, 0.f);
    // Scaled from 0, the others would land at 50, 100 and about 188, all below point 0's 300, so
    // each is held at 300.
    env.scaleposition(0.25f);
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{300, 300, 300, 300}));
}

TEST_F(FlexEnvelope, UnusableGridChangesNoPosition) {
    for (float beat : {0.f, -250.f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        env.reset();
        env.beatLength = &beat;
        env.flags |= kFlexSync;
        // None of these beat lengths gives a usable grid, so even with kFlexSync set the insert
        // lands at 1234 unsnapped and the grid calls leave every position where it is.
        env.insertpoint(1234, 0.5f);
        env.quantize();
        env.quantizeposition(2, 5000);
        EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 800, 1234, 1600, 3000})) << beat;
        EXPECT_EQ(env.checkposition(2, 9000.f), 0.f) << beat;
    }
}

TEST_F(FlexEnvelope, HitTestsFindPointsAndSegmentMiddles) {
    // Point 1 at 800 lies inside 700..900, but with 800 as the lower bound it is not found.
    EXPECT_EQ(env.hitBP(700, 900, 0.2f), 1);
    EXPECT_EQ(env.hitBP(800, 900, 0.2f), -1) << "the window is open at both ends";
    EXPECT_EQ(env.hitBP(-1, 1700, 0.85f), 2);
    EXPECT_EQ(env.hitBP(-1, 900, 0.5f), 1) << "a tie goes to the later point";
    // hitSlope reports a segment whose middle lies in the closed window, named by its end point:
    // 0..800 has its middle at 400, giving 1; 1200 and 2300 are the middles of the segments ending
    // at points 2 and 3, and the earlier wins; 401..1199 holds no middle.
    EXPECT_EQ(env.hitSlope(400, 400), 1);
    EXPECT_EQ(env.hitSlope(1200, 2300), 2);
    EXPECT_EQ(env.hitSlope(401, 1199), -1);
}

TEST_F(FlexEnvelope, PerPointOperationsIgnoreOtherIndices) {
    const Words before = saved();
    // 4 is one past the last of the four points, and 63 one past the highest index of a full
    // 63-point envelope.
    for (long i : {-1L, 4L, 63L, 64L, 1000L}) {
        env.setValueRelativ(i, 0.3f);
        env.setSlopeRelativ(i, 0.3f);
        env.setBreakPoint(static_cast<int>(i), 5, 0.3f, 0.3f);
        env.quantizeposition(static_cast<int>(i), 5);
        env.calcSlope(i);
        EXPECT_EQ(env.getValueRelativ(static_cast<int>(i)), 0.f);
        EXPECT_EQ(env.getSlopeRelativ(i), 0.f);
        EXPECT_EQ(env.checkposition(static_cast<int>(i), 5.f), 0.f);
    }
    EXPECT_EQ(saved(), before);
    env.setValueRelativ(3, 0.9f);
    EXPECT_EQ(env.getValueRelativ(3), 0.f) << "the last point keeps the end value";
    // With kFlexBipolarEnd the end value becomes 0.5 instead of 0, and the last point still
    // ignores the 0.9 it is given.
    env.flags |= kFlexBipolarEnd;
    env.setValueRelativ(3, 0.9f);
    EXPECT_EQ(env.getValueRelativ(3), 0.5f);
}

TEST_F(FlexEnvelope, ValueEditsClampAndNudge) {
    env.setBreakPoint(1, 800, 0.995f, 1000.f);
    env.scalevalue(1.5f);
    EXPECT_EQ(env.points[1].value, 0.995f);
    env.scalevalue(2.0f);
    EXPECT_EQ(env.points[1].value, 1.0f);
    EXPECT_NEAR(env.points[2].value, 0.81f, 1e-6f);
    env.scalevalue(0.5f);
    EXPECT_NEAR(env.points[1].value, 0.99f, 1e-6f);
    env.points[1].value = std::nanf("");
    env.points[2].value = 7.f;
    // normalize turns the NaN into 1.0 and clamps 7 to 1.0 before the nudge.
    env.normalize();
    EXPECT_EQ(env.points[1].value, 1.0f);
    EXPECT_EQ(env.points[2].value, 0.999999f) << "equal to point 1: the nudge";
}

TEST_F(FlexEnvelope, BulkEditsKeepCountAndEndValue) {
    const struct {
        const char* name;
        void (ZMFlexEnvelope::*edit)();
    } edits[] = {{"mirror", &ZMFlexEnvelope::mirror},
                 {"backward", &ZMFlexEnvelope::backward},
                 {"randomize", &ZMFlexEnvelope::randomize},
                 {"randomizeSlope", &ZMFlexEnvelope::randomizeSlope}};
    for (const auto& e : edits) {
        env.reset();
        env.flags |= kFlexBipolarEnd;
        // This leaves the last point at the 0.5 end value, as the per-point test shows, so
        // points[4] below checks that each edit keeps it.
        env.setValueRelativ(3, 0.f);
        env.insertpoint(2000, 0.25f);
        std::srand(1);
        (env.*e.edit)();
        EXPECT_EQ(env.numPoints, 5) << e.name;
        EXPECT_EQ(env.points[4].value, 0.5f) << e.name;
        EXPECT_EQ(env.ready.load(), 1) << e.name;
        for (long p = 0; p < 3000; p += 37)
            ASSERT_TRUE(std::isfinite(env.getValueByPosition(p))) << e.name;
    }
    env.reset();
    env.flags = ZMFlexEnvelope::kDefaultFlags;
    // mirror replaces each value v by 1 - v except the last point's end value: 0, 1 and 0.8 become
    // 1, 0 and 0.2.
    env.mirror();
    EXPECT_EQ(env.points[0].value, 1.f);
    EXPECT_EQ(env.points[1].value, 0.f);
    EXPECT_NEAR(env.points[2].value, 0.2f, 1e-6f);
    EXPECT_EQ(env.points[3].value, 0.f);
    env.reset();
    // backward keeps the positions and reverses the order of the inner values, 1 and 0.8, while
    // the first and last stay 0.
    env.backward();
    EXPECT_EQ(shape(), (std::vector<Point>{{0, 0.f}, {800, 0.8f}, {1600, 1.f}, {3000, 0.f}}));
    env.reset();
    std::srand(1);
    env.randomizeSlope();
    EXPECT_EQ(env.points[3].slope, 10.2f) << "the last segment keeps its slope";
    EXPECT_NE(env.points[1].slope, 1000.f);
}

TEST_F(FlexEnvelope, RecordRoundTripsAllButTheBeatLength) {
    float beat = 480.f;
    env.beatLength = &beat;
    const Words first = saved();
    // The record is six header words followed by value, slope and position for each point; word 1
    // carries the beat length beatLength points to.
    ASSERT_EQ(first.size(), 6u + 3u * 4u);
    EXPECT_EQ(first[1], word(480.f));
    // Changing the flags, point count, sync factor and start marker makes the round trip cover
    // each of these fields.
    env.flags = 0x7ff;
    env.insertpoint(2100, 0.4f);
    env.resyncTo(0.25f);
    env.sustainStart = 3;
    const Words edited = saved();

    ZMFlexEnvelope other(info);
    ZMChunk chunk;
    testsupport::loadWords(chunk, edited);
    ASSERT_TRUE(other.loadfromchunk(chunk));
    // A load never sets beatLength, so the beat length in word 1 is not restored; once the same
    // beat is attached the saved words match exactly, and without one word 1 is 0.
    EXPECT_EQ(other.beatLength, nullptr);
    other.beatLength = &beat;
    EXPECT_EQ(testsupport::writtenWords([&](ZMChunk& c) { other.savetochunk(c); }), edited);
    other.beatLength = nullptr;
    EXPECT_EQ(testsupport::writtenWords([&](ZMChunk& c) { other.savetochunk(c); })[1], word(0.0f));
}

TEST_F(FlexEnvelope, DamagedRecordsAreRefusedOrBroughtIntoRange) {
    const Words good = saved();
    auto with = [&](std::size_t index, std::uint32_t w) {
        Words d = good;
        d[index] = w;
        return d;
    };
    const struct {
        const char* what;
        Words words;
    } refused[] = {
        {"n = 100", with(5, word(100))},
        {"n = 64", with(5, word(64))},
        {"n = 2", with(5, word(2))},
        {"n = 0", with(5, word(0))},
        {"n = -1", with(5, word(-1))},
        {"sync 0", with(2, word(0.f))},
        {"sync NaN", with(2, word(std::nanf("")))},
        {"sync 2.0", with(2, word(2.0f))},
        {"cut after word 12", Words(good.begin(), good.begin() + 12)},
        {"cut in the header", Words(good.begin(), good.begin() + 4)},
        {"empty", Words{}},
    };
    // before is taken anew each pass, so every refusal must leave all saved words as they were; n
    // = 64 fails because 63 points is the most.
    for (const auto& c : refused) {
        const Words before = saved();
        EXPECT_FALSE(load(c.words)) << c.what;
        EXPECT_EQ(saved(), before) << c.what;
    }

    Words odd = with(6 + 3 * 1, word(1.7f));                        // point 1's value
    odd[7 + 3 * 2] = word(std::numeric_limits<float>::infinity());  // point 2's slope
    odd[6 + 3 * 2] = word(std::nanf(""));                           // point 2's value
    odd[8 + 3 * 2] = word(100);                                     // point 2 before point 1
    odd[3] = word(4);                                               // a marker past the points
    odd[4] = word(-7);
    // These are repaired rather than refused: 1.7 is clamped to 1.0, NaN becomes 0, the infinite
    // slope 0.6, position 100 is raised to point 1's 800, and the markers 4 and -7, outside the
    // four points, are cleared to -1.
    ASSERT_TRUE(load(odd));
    EXPECT_EQ(env.points[1].value, 1.0f);
    EXPECT_EQ(env.points[2].value, 0.0f);
    EXPECT_EQ(env.points[2].slope, 0.6f);
    EXPECT_EQ(env.points[2].position, 800);
    EXPECT_EQ(env.sustainStart, -1);
    EXPECT_EQ(env.sustainEnd, -1);
    for (long p = -10; p < 3100; p += 10)
        ASSERT_TRUE(std::isfinite(env.getValueByPosition(p))) << p;
}

}  // namespace
