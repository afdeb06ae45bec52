#pragma once
// A free-form envelope: 3 to 63 breakpoints joined by exponential segments,
// each segment with its own curvature (the slope of the point that ends it).
// Positions are whole numbers in the unit of the owner's beat length, values
// lie in 0 ... 1. The envelope keeps a tempo-relative grid (beat length x 4 x
// sync factor) for snapping, two sustain marker points, a play position its
// owner updates and a flag word that also carries its editor's options.
//
// Segment i runs from point i - 1 to point i; its shape belongs to point i.
// The value t of the way through segment i (0 ... 1) is
//   b + (a - b) x (s^t - s) / (1 - s)
// with a, b the values of points i - 1 and i and s the slope of point i: a
// slope below 1 changes fast first, above 1 slowly first, near 1 straight.
//
// Without a usable grid (no beat length, or a beat length that makes the
// grid 0, negative or not finite) nothing snaps and the grid operations do
// nothing. Every per-point operation ignores indices outside the points
// (getters answer 0).
//
// The envelope record (savetochunk, loadfromchunk), 32-bit words: flags,
// beat length (0.0 without one; ignored when read), sync factor, sustain
// start, sustain end, n, then per point value, slope, position (low 32 bits).
//
// Threads: every operation runs on the editor's thread; `ready` drops to 0
// while a bulk edit rewrites the points.
#include <atomic>
#include <cstdint>

class ZMChunk;
class ZMSystemInfo;

enum ZMFlexEnvelopeFlags : std::int32_t {
    kFlexZoomStrip = 0x1,            // editor: zoom and scroll strip under the graph
    kFlexValueDisplays = 0x2,        // editor: three value displays above the graph
    kFlexGridLines = 0x4,            // editor: vertical grid lines
    kFlexFilled = 0x8,               // editor: the curve as a filled area
    kFlexSlideFix = 0x10,            // moving a point moves all later points with it
    kFlexSync = 0x20,                // positions snap to the grid
    kFlexSustain = 0x40,             // sustain mode
    kFlexRelease = 0x80,             // release mode
    kFlexButtonColumn = 0x100,       // editor: column with two menus and three buttons
    kFlexBipolarEnd = 0x400,         // the end value is 0.5 instead of 0.0
    kFlexNoDoubleClickEdit = 0x800,  // editor: a double-click neither adds nor removes
};

struct ZMFlexBreakPoint {
    float curveOffset = 0.f;  // cached: constant term of the segment ending here
    float curveFactor = 0.f;  // cached: per-unit multiplier of that segment
    float curveScale = 0.f;   // cached: scale of its exponential term
    float value = 0.f;
    float slope = 0.f;
    std::int64_t position = 0;
};

class ZMFlexEnvelope {
public:
    static constexpr int kSlots = 64;
    static constexpr int kMinPoints = 3;
    static constexpr int kMaxPoints = 63;
    static constexpr std::int32_t kDefaultFlags = kFlexButtonColumn | kFlexRelease | kFlexSustain | kFlexGridLines;
    static constexpr float kMinSlope = 0.00001f;
    static constexpr float kAboveOneSlope = 1.00001f;

    // [main] All slots cleared, no beat length, flags 452, sync factor 1.0,
    // then the default envelope.
    explicit ZMFlexEnvelope(ZMSystemInfo& info);
    virtual ~ZMFlexEnvelope();
    ZMFlexEnvelope(const ZMFlexEnvelope&) = delete;
    ZMFlexEnvelope& operator=(const ZMFlexEnvelope&) = delete;

    // [main] Four points at 0, 800, 1600, 3000 with values 0, 1, 0.8, 0 and
    // slopes 0, 1000, 0.9, 10.2; markers 1 and 2.
    void reset();

    // [any] Position of the last point.
    std::int64_t getSize() const;
    // [any] The envelope's value at pos: point 0's value before point 0, 0.0
    // at and beyond the last point. Computed from values and slopes only.
    float getValueByPosition(long pos) const;
    // [main] Repairs point i's slope (below 0.00001 or not a number:
    // 0.00001; in [1, 1.00001): 1.00001; infinite: 0.6), snaps it under sync,
    // nudges a value equal to the previous one, then recomputes segment i.
    // Nothing unless 1 <= i < numPoints.
    void calcSlope(long i);
    // [main] calcSlope for every point in order.
    void calcinc();

    // [main] Sets the three fields of point i and recomputes its segments.
    void setBreakPoint(int i, int position, float value, float slope);
    // [main] Sets the value (clamped to 0 ... 1; the last point takes the end
    // value) and recomputes.
    void setValueRelativ(long i, float v);
    float getValueRelativ(int i) const;
    // [main] The slope from a control value x in 0 ... 1 (see slopeFromRelative).
    void setSlopeRelativ(long i, float x);
    float getSlopeRelativ(long i) const;
    // [main] Moves point i (not point 0); without kFlexSlideFix it keeps at
    // least 2 units from both neighbours, with it all later points move along.
    void setPosition(long i, long pos);
    // [main] Inserts a point strictly between two points (on the grid line at
    // or below pos under sync); nothing at 63 points or outside the points.
    void insertpoint(long pos, float value);
    // [main] Removes a point unless the count, point 0 or the marker rules forbid it.
    void removepoint(long i);
    // [main] The point strictly inside (from, to) whose value is nearest to
    // value (the later on a tie), or -1.
    int hitBP(long from, long to, float value) const;
    // [main] The first segment whose middle lies in [from, to], or -1.
    int hitSlope(long from, long to) const;
    // [main] G when target lies over half a grid step after point i, -G when
    // before, else 0 (also without a grid).
    float checkposition(int i, float target) const;
    // [main] Moves point i to the grid line below (or, when target is at or
    // past the next one, above) its position, never before point i - 1.
    void quantizeposition(int i, long target);
    // [main] Snaps every position to the grid.
    void quantize();
    // [main] A new sync factor (ignored outside the note values' range,
    // 1/128 triplet to dotted whole); positions rescaled by the ratio.
    void resyncTo(float factor);
    // [main] Positions multiplied by factor (ignored unless finite and positive).
    void scaleposition(float factor);
    // [main] Values raised (2.0) or lowered (0.5) by 0.01, then clamped.
    void scalevalue(float factor);
    // [main] Values clamped to 0 ... 1 (not a number: 1.0).
    void normalize();
    // [main] Random values (rand()) for every point but the last.
    void randomize();
    // [main] Random slopes (rand()) for segments 1 ... n - 2.
    void randomizeSlope();
    // [main] Every value but the last becomes 1 - value.
    void mirror();
    // [main] The values of points 1 ... n - 2 in reverse order; start and end stay.
    void backward();

    // [main] Reads the envelope record into a scratch envelope and takes it
    // only when whole: n in 3 ... 63, a finite sync factor within the note
    // values' range, no read past the end. Values go into 0 ... 1 (not finite:
    // 0), infinite slopes become 0.6, markers outside -1 ... n - 1 become -1,
    // a position before its predecessor is raised to it. False, with nothing
    // changed, for a refused record.
    bool loadfromchunk(ZMChunk& chunk);
    // [main] Appends the envelope record.
    void savetochunk(ZMChunk& chunk) const;

    void recreset() {}
    void recinsertpoint(float, float) {}
    void debugpoints() {}
    int checkandrepair() { return 0; }

    // [any] The end value: 0.5 with kFlexBipolarEnd, else 0.0.
    float endValue() const;
    // [any] The grid length (beat x 4 x sync factor), 0 when there is no usable grid.
    float gridLength() const;
    // [any] The grid line at or below p (see the class comment).
    std::int64_t snapToGrid(std::int64_t p, float grid) const;
    // [any] The slope a control value x gives: below 0.5 (2x)^12, else
    // 1 / a^2 with a = 2 - 2x (so 0.25: 1/4096, 0.5: 1, 0.75: 4, 1: ~2.25e30).
    static float slopeFromRelative(float x);
    // [any] The control value of a slope (the inverse of slopeFromRelative).
    static float relativeFromSlope(float slope);
    // [any] The range of sync factors the envelope takes.
    static float minSyncFactor();
    static float maxSyncFactor();

    bool validIndex(long i) const { return i >= 0 && i < numPoints; }

    ZMSystemInfo& systemInfo;
    ZMFlexBreakPoint points[kSlots];
    std::int32_t flags = kDefaultFlags;
    float* beatLength = nullptr;
    float syncFactor = 1.0f;
    std::int32_t sustainStart = 1;
    std::int32_t sustainEnd = 2;
    std::int32_t numPoints = 4;
    std::int32_t playPosition = 0;
    std::atomic<std::int32_t> ready{1};

private:
    void rescalePositions(float ratio);
};
