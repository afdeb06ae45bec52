/*
 * Keeps a fixed array of breakpoints whose segments are described both by value and slope and by
 * three cached coefficients per point. Each edit changes the plain fields and then calls calcSlope
 * for the segments it touched (the point's own and the next one's), or calcinc for all; these
 * repair slopes, snap under sync and refresh the cache. Grid snapping needs the owner to point
 * beatLength at its beat length; without it gridLength is 0 and every grid step is skipped.
 * Rescaling, mirror and backward drop ready to 0 while they rewrite points. Loading reads into a
 * scratch array and commits only a complete record.
 */
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Effects/ZMSyncTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The slope that replaces an infinite slope, both when a record is read and in calcSlope.
constexpr float kLoadedInfiniteSlope = 0.6f;

// A 32-bit position from a computed one: truncated toward zero, held inside
// the 32-bit range, 0 for not a number.
std::int64_t toPosition32(double p) {
    // NaN maps to 0, and clamping before the cast keeps huge or infinite p inside the int64 range.
    if (std::isnan(p))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::trunc(std::clamp(p, lo, hi)));
}

float clampValue(float v) {
    // Positive infinity becomes 1, negative infinity and NaN become 0, so only values in 0 ... 1
    // leave here.
    if (!std::isfinite(v))
        return std::isnan(v) ? 0.f : (v > 0.f ? 1.f : 0.f);
    return std::clamp(v, 0.f, 1.f);
}

// The upper half of the relative-slope scale, x in 0.5 ... 1.
float slopeOfUpperHalf(double x) {
    // a is 2 - 2x up to rounding: x = 0.75 gives a = 0.5 and slope 4, while x = 1 gives a tiny a
    // and a huge slope.
    const float a = static_cast<float>(x * -1.999999999999999 + 1.9999999999999996);
    return 1.f / (a * a);
}

float syncTableBound(bool wantMax) {
    // Starting at index 1 leaves the OFF entry out of the bounds.
    float m = static_cast<float>(ZMSyncValues[1]);
    for (int k = 2; k < kZMNumSyncTypes; ++k) {
        const float v = static_cast<float>(ZMSyncValues[k]);
        m = wantMax ? std::max(m, v) : std::min(m, v);
    }
    return m;
}

}  // namespace

ZMFlexEnvelope::ZMFlexEnvelope(ZMSystemInfo& info) : systemInfo(info) {
    reset();
}

ZMFlexEnvelope::~ZMFlexEnvelope() = default;

void ZMFlexEnvelope::reset() {
    numPoints = 4;
    sustainStart = 1;
    sustainEnd = 2;
    ready.store(1);
    // Every slot first gets value 0.5 and slope 0.6, the same filler loadfromchunk writes into
    // unused slots.
    for (ZMFlexBreakPoint& p : points) {
        p = ZMFlexBreakPoint{};
        p.value = 0.5f;
        p.slope = 0.6f;
    }
    const struct {
        std::int64_t position;
        float value, slope;
    } start[4] = {{0, 0.0f, 0.0f}, {800, 1.0f, 1000.0f}, {1600, 0.8f, 0.9f}, {3000, 0.0f, 10.2f}};
    for (int k = 0; k < 4; ++k) {
        points[k].position = start[k].position;
        points[k].value = start[k].value;
        points[k].slope = start[k].slope;
    }
    // Point 0's slope is never used by any segment, and the other three slopes given here are
    // already inside the range calcSlope keeps.
    calcinc();
}

std::int64_t ZMFlexEnvelope::getSize() const {
    // Clamping the count keeps the index inside the slots even if numPoints is out of range.
    return points[std::clamp(numPoints, 1, kSlots) - 1].position;
}

float ZMFlexEnvelope::getValueByPosition(long pos) const {
    const int n = std::clamp(numPoints, 1, kSlots);
    if (pos < points[0].position)
        return points[0].value;
    // The first point after pos ends the segment that holds pos; when there is none, pos is at or
    // past the last point.
    for (int i = 1; i < n; ++i) {
        const ZMFlexBreakPoint& end = points[i];
        if (end.position <= pos)
            continue;
        const ZMFlexBreakPoint& begin = points[i - 1];
        const float a = begin.value;
        const float b = end.value;
        const float s = end.slope;
        // t is the fraction of the segment covered: 1200 in the segment 800 ... 1600 gives t =
        // 0.5.
        const float t = static_cast<float>(pos - begin.position) / static_cast<float>(end.position - begin.position);
        // With a = 1, b = 0.8, s = 0.9 and t = 0.5 this gives 0.8 + 0.2 x (0.9487 - 0.9) / 0.1 ≈
        // 0.897.
        return b + (a - b) * (std::pow(s, t) - s) / (1.f - s);
    }
    return 0.f;
}

float ZMFlexEnvelope::gridLength() const {
    if (beatLength == nullptr)
        return 0.f;
    // Example: a beat length of 96 and sync factor 0.25 give a grid of 96 units.
    const float g = *beatLength * 4.f * syncFactor;
    return std::isfinite(g) && g > 0.f ? g : 0.f;
}

std::int64_t ZMFlexEnvelope::snapToGrid(std::int64_t p, float grid) const {
    // Example: p = 1000 and grid 384 give q = 2, lo = 768 and hi = 1152, so the result is 768; hi
    // wins only when float rounding leaves p at or past it.
    const float q = std::trunc(static_cast<float>(static_cast<std::int32_t>(toPosition32(double(p)))) / grid);
    const std::int64_t lo = toPosition32(double(q * grid));
    const std::int64_t hi = toPosition32(double((q + 1.f) * grid));
    return p >= hi ? hi : lo;
}

float ZMFlexEnvelope::endValue() const {
    return (flags & kFlexBipolarEnd) != 0 ? 0.5f : 0.0f;
}

void ZMFlexEnvelope::calcSlope(long i) {
    // Point 0 begins no segment, and callers passing i + 1 for the last point land here too.
    if (i < 1 || i >= numPoints)
        return;
    ZMFlexBreakPoint& p = points[i];
    const ZMFlexBreakPoint& prev = points[i - 1];
    if (std::isinf(p.slope))
        p.slope = kLoadedInfiniteSlope;
    // A slope of exactly 1 is moved to 1.00001 because the cached scale divides by 1 - s.
    if (std::isnan(p.slope) || p.slope < kMinSlope)
        p.slope = kMinSlope;
    else if (p.slope >= 1.f && p.slope < kAboveOneSlope)
        p.slope = kAboveOneSlope;
    if ((flags & kFlexSync) != 0) {
        const float g = gridLength();
        // The snapped position is kept no earlier than the previous point, so a segment length is
        // never negative.
        if (g > 0.f)
            p.position = std::max(prev.position, snapToGrid(p.position, g));
    }
    // Equal values are pulled 0.000001 apart, downward from 1.0 and upward otherwise.
    if (p.value == prev.value)
        p.value = p.value == 1.0f ? 0.999999f : std::min(p.value + 0.000001f, 1.0f);
    const float a = prev.value;
    const float b = p.value;
    const float s = p.slope;
    const float length = static_cast<float>(p.position - prev.position);
    // With these three, the value k units into the segment is curveOffset + curveScale x
    // curveFactor^k, which equals the class formula at t = k / length.
    p.curveScale = (a - b) / (1.f - s);
    p.curveOffset = b - s * p.curveScale;
    // A zero-length segment gets factor 1 instead of dividing by zero.
    p.curveFactor = length > 0.f ? std::pow(s, 1.f / length) : 1.f;
}

void ZMFlexEnvelope::calcinc() {
    // Segments are redone in order because each snap is held at or after the already-updated
    // position before it.
    for (int i = 0; i < numPoints; ++i)
        calcSlope(i);
}

void ZMFlexEnvelope::setBreakPoint(int i, int position, float value, float slope) {
    if (!validIndex(i))
        return;
    points[i].position = position;
    points[i].value = value;
    points[i].slope = slope;
    // Both segments touching point i depend on its position and value; calcSlope ignores i + 1
    // past the last point.
    calcSlope(i);
    calcSlope(i + 1);
}

void ZMFlexEnvelope::setValueRelativ(long i, float v) {
    if (!validIndex(i))
        return;
    // The last point always takes the end value, whatever v is.
    points[i].value = i == numPoints - 1 ? endValue() : clampValue(v);
    calcSlope(i);
    calcSlope(i + 1);
}

float ZMFlexEnvelope::getValueRelativ(int i) const {
    return validIndex(i) ? points[i].value : 0.f;
}

float ZMFlexEnvelope::slopeFromRelative(float x) {
    x = std::isnan(x) ? 0.f : std::clamp(x, 0.f, 1.f);
    // Example: x = 0.25 gives 0.5^12 = 1/4096, and x = 0.5 gives exactly 1.
    if (x < 0.5f)
        return static_cast<float>(std::pow(static_cast<double>(2.f * x), 12.0));
    return slopeOfUpperHalf(x);
}

float ZMFlexEnvelope::relativeFromSlope(float slope) {
    if (slope < 1.f)
        return 0.5f * std::pow(slope, 0.083333336f);
    // Inverse of the upper branch, 1 - 0.5 / sqrt(slope): slope 4 gives 0.75.
    return static_cast<float>(1.0 + -0.5000000000000003 * std::sqrt(1.0 / static_cast<double>(slope)));
}

void ZMFlexEnvelope::setSlopeRelativ(long i, float x) {
    if (!validIndex(i))
        return;
    // Only segment i uses this slope, so the next segment is not redone.
    points[i].slope = slopeFromRelative(x);
    calcSlope(i);
}

float ZMFlexEnvelope::getSlopeRelativ(long i) const {
    return validIndex(i) ? relativeFromSlope(points[i].slope) : 0.f;
}

void ZMFlexEnvelope::setPosition(long i, long pos) {
    // Point 0 never moves, and point i must stay at least 2 units after the point before it.
    if (!validIndex(i) || i == 0 || points[i - 1].position + 1 >= pos)
        return;
    if ((flags & kFlexSlideFix) == 0) {
        // The last point has no successor to respect; any other point must stay at least 2 units
        // before the next.
        if (i != numPoints - 1 && pos >= points[i + 1].position - 1)
            return;
        points[i].position = pos;
        calcSlope(i);
        calcSlope(i + 1);
        return;
    }
    // The same offset moves point i and every later point, so all segment lengths from i + 1 on
    // stay as they were.
    const std::int64_t shift = pos - points[i].position;
    for (int k = static_cast<int>(i); k < numPoints; ++k)
        points[k].position += shift;
    calcinc();
}

void ZMFlexEnvelope::insertpoint(long pos, float value) {
    if (numPoints >= kMaxPoints)
        return;
    std::int64_t at = pos;
    if ((flags & kFlexSync) != 0) {
        const float g = gridLength();
        if (g > 0.f)
            at = toPosition32(double(std::trunc(static_cast<float>(pos) / g) * g));
    }
    int j = -1;
    // A position equal to an existing point, or outside the first and last points, finds no
    // segment and inserts nothing.
    for (int k = 0; k + 1 < numPoints; ++k) {
        if (points[k].position < at && at < points[k + 1].position) {
            j = k;
            break;
        }
    }
    if (j < 0)
        return;
    for (int k = numPoints; k > j + 1; --k)
        points[k] = points[k - 1];
    // The new point starts as a copy of point j and so takes point j's slope.
    points[j + 1] = points[j];
    points[j + 1].position = at;
    points[j + 1].value = clampValue(value);
    ++numPoints;
    // Markers at or after the new index move up so they keep naming the same points: inserting at
    // 1000 into 0, 800, 1600, 3000 gives index 2 and moves sustainEnd from 2 to 3.
    if (sustainStart >= j + 1)
        ++sustainStart;
    if (sustainEnd >= j + 1)
        ++sustainEnd;
    calcinc();
}

void ZMFlexEnvelope::removepoint(long i) {
    // Point 0 and indices outside the points are never removed, and nothing is removed below 4
    // points.
    if (numPoints <= kMinPoints || i <= 0 || i >= numPoints)
        return;
    // Removing the sustain-start point moves the marker one earlier, unless that would reach point
    // 0.
    if (i == sustainStart) {
        if (sustainStart < 2)
            return;
        --sustainStart;
    }
    // At the sustain-end point, the marker moves one later when at least two points follow it, and
    // no point is removed.
    if (i == sustainEnd) {
        if (sustainEnd < numPoints - 2)
            ++sustainEnd;
        return;
    }
    // When the last point goes, the one before becomes the end and takes the end value, unless it
    // is the sustain-end point.
    if (i == numPoints - 1) {
        if (i - 1 == sustainEnd)
            return;
        points[i - 1].value = endValue();
    }
    for (long k = i; k < numPoints - 1; ++k)
        points[k] = points[k + 1];
    --numPoints;
    // Markers after the removed index move down with their points.
    if (sustainStart > i)
        --sustainStart;
    if (sustainEnd > i)
        --sustainEnd;
    calcinc();
}

int ZMFlexEnvelope::hitBP(long from, long to, float value) const {
    int best = -1;
    float bestDistance = 0.f;
    for (int k = 0; k < numPoints; ++k) {
        if (points[k].position <= from || points[k].position >= to)
            continue;
        const float d = std::fabs(points[k].value - value);
        // With <=, a tie goes to the later point.
        if (best < 0 || d <= bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

int ZMFlexEnvelope::hitSlope(long from, long to) const {
    for (int i = 1; i < numPoints; ++i) {
        // Adding half the difference to the start avoids summing two large positions.
        const std::int64_t middle = points[i - 1].position + (points[i].position - points[i - 1].position) / 2;
        if (middle >= from && middle <= to)
            return i;
    }
    return -1;
}

float ZMFlexEnvelope::checkposition(int i, float target) const {
    const float g = gridLength();
    if (!validIndex(i) || g <= 0.f)
        return 0.f;
    // Example: with grid 96 and the point at 960, a target above 1008 returns 96 and one below 912
    // returns -96.
    const double h = double(g) / 2.0;
    const double p = double(points[i].position);
    if (double(target) > p + h)
        return g;
    if (double(target) < p - h)
        return -g;
    return 0.f;
}

void ZMFlexEnvelope::quantizeposition(int i, long target) {
    const float g = gridLength();
    if (!validIndex(i) || i == 0 || g <= 0.f)
        return;
    // These are the same grid lines as snapToGrid, but target rather than the point's own position
    // decides on the upper line.
    const float q = std::trunc(static_cast<float>(points[i].position) / g);
    const std::int64_t lo = toPosition32(double(q * g));
    const std::int64_t hi = toPosition32(double((q + 1.f) * g));
    points[i].position = std::max(points[i - 1].position, target >= hi ? hi : lo);
    calcSlope(i);
    calcSlope(i + 1);
}

void ZMFlexEnvelope::quantize() {
    const float g = gridLength();
    if (g <= 0.f)
        return;
    for (int i = 1; i < numPoints; ++i)
        points[i].position = std::max(points[i - 1].position, snapToGrid(points[i].position, g));
    calcinc();
}

float ZMFlexEnvelope::minSyncFactor() {
    // The bound is computed from the table on the first call and reused afterwards.
    static const float bound = syncTableBound(false);
    return bound;
}

float ZMFlexEnvelope::maxSyncFactor() {
    static const float bound = syncTableBound(true);
    return bound;
}

void ZMFlexEnvelope::rescalePositions(float ratio) {
    ready.store(0);
    // Never before the point in front: a point 0 away from the start keeps
    // its place while the others scale toward it.
    for (int i = 1; i < numPoints; ++i)
        points[i].position = std::max(points[i - 1].position,
                                      toPosition32(std::trunc(double(static_cast<float>(points[i].position) * ratio))));
    calcinc();
    ready.store(1);
}

void ZMFlexEnvelope::resyncTo(float factor) {
    if (!std::isfinite(factor) || factor < minSyncFactor() || factor > maxSyncFactor())
        return;
    // Example: going from 0.25 to 0.5 gives ratio 2, so a point at 800 moves to 1600 and keeps the
    // same number of grid steps from the start.
    const float ratio = factor / syncFactor;
    syncFactor = factor;
    rescalePositions(ratio);
}

void ZMFlexEnvelope::scaleposition(float factor) {
    if (!std::isfinite(factor) || factor <= 0.f)
        return;
    rescalePositions(factor);
}

void ZMFlexEnvelope::scalevalue(float factor) {
    // Only 2.0 and 0.5 shift the values; any other factor just clamps them.
    const float step = factor == 2.0f ? 0.01f : factor == 0.5f ? -0.01f : 0.f;
    for (int i = 0; i < numPoints; ++i)
        points[i].value = clampValue(points[i].value + step);
    calcinc();
}

void ZMFlexEnvelope::normalize() {
    for (int i = 0; i < numPoints; ++i)
        points[i].value = std::isnan(points[i].value) ? 1.0f : clampValue(points[i].value);
    calcinc();
}

void ZMFlexEnvelope::randomize() {
    for (int i = 0; i < numPoints - 1; ++i)
        points[i].value = static_cast<float>(std::rand() * 0x1p-31);
    calcinc();
}

void ZMFlexEnvelope::randomizeSlope() {
    if (numPoints < 3)
        return;
    for (int i = 1; i < numPoints - 1; ++i) {
        const int r = std::rand();
        const double x = r * 0x1p-31;
        if (x < 0.5) {
            // r x 2^-30 is 2x, so this branch is slopeFromRelative's (2x)^12 and random slopes
            // follow the same curve as the slope control.
            points[i].slope = static_cast<float>(std::pow(static_cast<double>(static_cast<float>(r * 0x1p-30)), 12.0));
        } else {
            points[i].slope = slopeOfUpperHalf(x);
        }
        calcSlope(i);
    }
}

void ZMFlexEnvelope::mirror() {
    ready.store(0);
    // The last point is left out so the end value stays.
    for (int i = 0; i < numPoints - 1; ++i)
        points[i].value = 1.f - points[i].value;
    calcinc();
    ready.store(1);
}

void ZMFlexEnvelope::backward() {
    ready.store(0);
    // Points 0 and n - 1 stay in place: with five points, only the values of points 1 and 3 swap.
    for (int lo = 1, hi = numPoints - 2; lo < hi; ++lo, --hi)
        std::swap(points[lo].value, points[hi].value);
    calcinc();
    ready.store(1);
}

bool ZMFlexEnvelope::loadfromchunk(ZMChunk& chunk) {
    // An overrun left over from earlier reads would otherwise refuse this record.
    chunk.clearOverrun();
    const std::int32_t newFlags = chunk.getInt();
    chunk.getFloat();  // the owner's beat length: not taken
    const float newSync = chunk.getFloat();
    std::int32_t newStart = chunk.getInt();
    std::int32_t newEnd = chunk.getInt();
    const std::int32_t n = chunk.getInt();
    if (chunk.hasOverrun() || n < kMinPoints || n > kMaxPoints || !std::isfinite(newSync) || newSync < minSyncFactor()
        || newSync > maxSyncFactor())
        return false;
    // Each point takes three words, so a short record is refused before any point is read.
    if (chunk.wordsLeft() < static_cast<std::uint32_t>(3 * n))
        return false;
    // Points go into a scratch array so that a refused record leaves the envelope unchanged.
    ZMFlexBreakPoint scratch[kMaxPoints];
    for (int k = 0; k < n; ++k) {
        ZMFlexBreakPoint& p = scratch[k];
        p.value = clampValue(chunk.getFloat());
        p.slope = chunk.getFloat();
        if (std::isinf(p.slope))
            p.slope = kLoadedInfiniteSlope;
        // Positions are read as 32-bit values and raised to their predecessor, so loaded positions
        // never decrease.
        p.position = static_cast<std::int32_t>(chunk.getInt());
        if (k > 0)
            p.position = std::max(p.position, scratch[k - 1].position);
    }
    if (chunk.hasOverrun())
        return false;
    // An out-of-range marker becomes -1 instead of refusing the record.
    if (newStart < -1 || newStart >= n)
        newStart = -1;
    if (newEnd < -1 || newEnd >= n)
        newEnd = -1;
    // The envelope itself changes only from here on.
    flags = newFlags;
    syncFactor = newSync;
    sustainStart = newStart;
    sustainEnd = newEnd;
    numPoints = n;
    for (int k = 0; k < kSlots; ++k)
        points[k] = k < n ? scratch[k] : ZMFlexBreakPoint{0.f, 0.f, 0.f, 0.5f, 0.6f, 0};
    // calcinc repairs the loaded slopes and rebuilds the cached coefficients.
    calcinc();
    return true;
}

void ZMFlexEnvelope::savetochunk(ZMChunk& chunk) const {
    chunk.addInt(flags);
    // The beat length fills its slot in the record; loadfromchunk reads it and throws it away.
    chunk.addFloat(beatLength != nullptr ? *beatLength : 0.0f);
    chunk.addFloat(syncFactor);
    chunk.addInt(sustainStart);
    chunk.addInt(sustainEnd);
    chunk.addInt(numPoints);
    for (int k = 0; k < numPoints; ++k) {
        chunk.addFloat(points[k].value);
        chunk.addFloat(points[k].slope);
        // Positions are narrowed to their low 32 bits, matching the 32-bit read in loadfromchunk.
        chunk.addInt(static_cast<std::int32_t>(points[k].position));
    }
}
