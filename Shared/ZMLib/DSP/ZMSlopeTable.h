#pragma once
// Slope curves: 128 curves of 129 points in 0..1. Curves 0 to 63 bend the
// ramp i / 128 by a sine segment of growing strength; curve k from 64 on is
// 1 - curve (127 - k) point by point; point 128 of every curve is 127/128.
// Built once by the library's static initialiser (ZMSlopeTableInit in the
// library statics) and freed at process exit.
//
// Threads: init and deinit on the main thread (the static initialiser);
// the curves are read-only afterwards and may be read from any thread.

constexpr int kSlopeCurves = 128;
constexpr int kSlopePoints = 129;

// The array of 128 curve pointers, or null before initSlopeTable.
extern float** slopeTable;

// [main] Builds the curves; a second call does nothing.
void initSlopeTable();
// [main] Frees the curves and the pointer array and clears slopeTable.
void deInitSlopeTable();
// [any] Returns slopeTable.
float** getStandartSlopeTable();

// Builds the slope curves when constructed and frees them when destroyed.
class ZMSlopeTableInit {
public:
    // [main] At static initialisation.
    ZMSlopeTableInit() { initSlopeTable(); }
    // [main] At process exit.
    ~ZMSlopeTableInit() { deInitSlopeTable(); }
    ZMSlopeTableInit(const ZMSlopeTableInit&) = delete;
    ZMSlopeTableInit& operator=(const ZMSlopeTableInit&) = delete;
};
