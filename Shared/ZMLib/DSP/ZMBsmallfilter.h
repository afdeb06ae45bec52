#pragma once
// Double-precision two-pole state-variable filter with high-pass or
// low-pass output. Its owner sets the frequency coefficient f directly and
// runs process once per sample; small constant offsets in the recursion
// keep it away from denormal numbers. The four state words are registered
// with the memory manager (fill 0), so that a memory reset clears them and
// keeps f.
//
// Threads: construction and destruction on the main thread; process and
// blockprocess on the audio thread (no allocation).
class ZMSystemInfo;
class ZMMemoryManager;

class ZMBsmallfilter {
public:
    // [main] output 0 selects the low-pass output, any other value the
    // high-pass output; the damping is q = 1 - x.
    ZMBsmallfilter(int output, float x, ZMSystemInfo& info);
    // [main] Removes the four state entries from the memory manager.
    ~ZMBsmallfilter();
    ZMBsmallfilter(const ZMBsmallfilter&) = delete;
    ZMBsmallfilter& operator=(const ZMBsmallfilter&) = delete;

    // [audio] One sample step; returns the selected output.
    double process(double u) {
        high = u + 1e-10 - low - q * band;
        band = band + 1e-10 + high * f;
        low = low - 1e-10 + band * f;
        return *output;
    }
    // [audio] Runs process over a block in place.
    void blockprocess(float* samples, int count);
    // [audio] Clears the five state words (f is kept).
    void reset();

    bool isHighPass() const { return output == &high; }

    double low = 0.0;
    double high = 0.0;
    double band = 0.0;
    double f = 0.0;      // frequency coefficient, set by the owner
    double spare = 0.0;  // registered with the states, otherwise unused
    double q;            // damping

private:
    const double* output;
    ZMMemoryManager* memoryManager;
};
