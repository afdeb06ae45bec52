#pragma once
// Double-buffered reverse delay on four value tables (ZMTable, two per
// channel). While one table of a channel records the input forwards for one
// segment of up to four beats, the other plays the previous segment
// backwards; at each segment end the roles swap, a 24 Hz smoother moves the
// selection between the two tables, and the gain dips linearly to 0.5 and
// back over the last 32 samples of every segment. A second 24 Hz smoother,
// fed the constant 1, selects the reversed signal over the input within
// about 50 ms of construction or reset; the base's dry and wet gains then mix
// input and reversed signal. A wet gain of exactly 0 leaves the block as it
// is and stops recording.
//
// The module keeps the base's names ("ZMEffect unspecified", "no name set").
// Parameter 0: segment length 0 .. 4 beats, held to the table size - 1;
// indices 1 to 4 are accepted without effect. The tables are read and
// written directly, in one access scope per table and call; a busy table
// reads 0 and is not written.
//
// Library conventions (LibraryConventions.md): 3, 4, 5 (the tables follow
// the rate only), 7.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Grid/ZMTable.h"

class ZMReverseDelay : public ZMEffect {
public:
    static constexpr unsigned long kTableEntries = 192000;
    static constexpr int kDipLength = 32;

    // [main]
    ZMReverseDelay(int id, ZMSystemInfo& info);
    // [main]
    ~ZMReverseDelay() override;

    // [audio, main] Segment length for the new tempo.
    void onBPMChange() override;
    // [main, handshake] Smoother coefficients, tables for the new rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio] Does nothing.
    void blockprocessWet(float*, float*, int) override {}
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Signal path and tables to 0; the smoothers start again.
    void reset() override;

    // Smoother coefficients (y = a (y[n - 2] + 1e-16) + b (u + u[n - 1] + 1e-16)).
    float a = 0.0f;
    float b = 0.0f;
    float storedValue = 1.0f;
    // Selector smoother: output s, outputs one and two samples back.
    float s = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    // Fade smoother between the two tables of a channel.
    float fade = 0.0f;
    float fade1 = 0.0f;
    float fade2 = 0.0f;
    float hPrev = 0.0f;
    float len = 0.0f;
    float segLen = 0.0f;
    float pos = 0.0f;
    float h = 0.0f;
    float envCounter = 0.0f;
    float latch = 0.0f;
    float gain = 1.0f;
    float tri[kDipLength] = {};
    ZMTable tableA;
    ZMTable tableB;
    ZMTable tableC;
    ZMTable tableD;

private:
    void computeCoefficients();
    void clearTables();
};
