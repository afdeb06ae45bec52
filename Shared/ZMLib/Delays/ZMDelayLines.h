#pragma once
// What the library's stereo delays share: a pair of 16-byte aligned delay
// lines registered with the memory manager, the fractional read with its
// linear interpolation, and the length steering (a glide of the read speed
// towards a target distance, or a jump to it).
#include <cstdint>

class ZMBsmallfilter;
class ZMMemoryManager;
class ZMSystemInfo;

// Two delay lines of the same capacity. [main] construction, allocate and
// destruction; [audio] the rest. Allocates only in allocate.
struct ZMDelayLines {
    ZMDelayLines() = default;
    ~ZMDelayLines();
    ZMDelayLines(const ZMDelayLines&) = delete;
    ZMDelayLines& operator=(const ZMDelayLines&) = delete;

    // Most floats a line may hold: far beyond what any rate and tempo needs.
    static constexpr double kMostFloats = 16777216.0;

    // [main] Allocates and registers two new lines of n floats, cleared, and
    // only then unregisters and frees the old ones. On failure the old lines
    // stay as they were and false is answered.
    bool allocate(unsigned n, ZMMemoryManager* manager);
    // [main] Lines of at least n floats (n below 1 asks for 1): allocates
    // as allocate does only when the lines hold fewer. A length beyond
    // kMostFloats, or not a number, is lines that cannot be had. False when
    // the lines for n cannot be had (the old ones stay); a module then stops
    // until a later call holds them.
    bool hold(double n, ZMMemoryManager* manager);
    // [main] Unregisters and frees both lines.
    void release();
    // [audio] Clears the first n floats of both (n held to the capacity).
    void clear(unsigned n);
    bool valid() const { return left != nullptr && right != nullptr; }

    float* left = nullptr;
    float* right = nullptr;
    unsigned capacity = 0;  // floats per line
    ZMMemoryManager* memoryManager = nullptr;
};

// The echo side: width crossing, feedback and the two high-pass echo
// filters (damping 0.89; coefficient 0 passes the echo). [main]
// construction, create and destruction; [audio, main] the setters; [audio]
// the rest.
struct ZMEchoSide {
    ZMEchoSide() = default;
    ~ZMEchoSide();
    ZMEchoSide(const ZMEchoSide&) = delete;
    ZMEchoSide& operator=(const ZMEchoSide&) = delete;

    // [main] Builds both filters; false when that failed.
    bool create(ZMSystemInfo& info);
    bool valid() const { return filterLeft != nullptr && filterRight != nullptr; }
    void setWidth(float x) {
        width = x;
        widthRest = 1.0f - x;
    }
    // Both filters' coefficient x^4, when not above 1.
    void setCutoff(float x);
    // The shared parameters: 1 feedback (x times feedbackScale), 2 width,
    // 3 cutoff; other indices change nothing.
    void setParameter(unsigned index, float x, float feedbackScale);
    // Width 0, feedback 0.5, filters cleared with coefficient 0.
    void reset();
    // Clears the filters' state, keeping the coefficient.
    void clearFilters();

    float width = 0.0f;
    float widthRest = 1.0f;
    float feedback = 0.5f;
    ZMBsmallfilter* filterLeft = nullptr;
    ZMBsmallfilter* filterRight = nullptr;
};

// The read side and steering of a delay on lines of `length` samples.
// [audio] A plain value.
struct ZMDelaySteering {
    int writeIndex = 0;
    float readPosition = 0.0f;
    float readIncrement = 1.0f;
    int delayLength = 0;

    // Brings both positions into 0 .. length - 1 (length at least 1).
    void rebound(unsigned length);
    // A new target distance T: a glide (read speed (d + C) / (T + C), d the
    // present distance, C the control period) or a jump to the distance.
    void setTarget(int T, bool glide, unsigned length, int controlPeriod);
    // Control tick: steers the read speed towards the target distance,
    // squaring it while more than a control period is missing.
    void clock(unsigned length, int controlPeriod);
    // The interpolated reads at the read position (positions in range).
    void read(const ZMDelayLines& lines, unsigned length, float& eL, float& eR) const {
        const int i0 = static_cast<int>(readPosition);
        const int i1 = i0 + 1 >= static_cast<int>(length) ? 0 : i0 + 1;
        const float frac = readPosition - static_cast<float>(i0);
        eL = lines.left[i1] * frac + lines.left[i0] * (1.0f - frac);
        eR = lines.right[i1] * frac + lines.right[i0] * (1.0f - frac);
    }
    // Wraps the read position and write index into 0 .. length - 1 before a
    // sample; a read position that is not finite restarts at 0.
    void wrap(unsigned length) {
        const float l = static_cast<float>(length);
        if (readPosition >= l)
            readPosition -= l;
        if (!(readPosition >= 0.0f && readPosition < l))
            rebound(length);
        if (writeIndex >= static_cast<int>(length))
            writeIndex -= static_cast<int>(length);
    }
};
