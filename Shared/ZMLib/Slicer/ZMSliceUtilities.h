#pragma once
// Free helpers for editors of loops and slice grids: a tempo estimate for a
// loop of known length, snapping to a grid with an offset, and a
// click-or-drag discriminator for a 16-column grid of values.
#include <cstdint>

// [any] The tempo of a loop of length samples, reference being the length of
// one beat at 120 BPM in samples. The loop is taken as 1, 2, 4, 8, 16 or 32
// beats, the first whose band (0.675 ... 1.325 times the beat count times
// the reference, bounds excluded) holds the length. Answers the tempo in BPM
// rounded to two decimals and stores the beat count in beats (when given);
// 0 for a length of 0 or in no band (beats untouched).
double calculateTempo(unsigned length, double reference, unsigned* beats);

// [any] position snapped to the nearer of the grid line plus the offset and
// the plain grid line on the other side of the position (a tie takes the
// offset line); with offset 0 the nearest grid line, a halfway position
// going to the lower one. A grid of 0 answers the position unchanged.
int calculateMagnetPosition(int position, int grid, int offset);

// [main] One mouse event of a gesture on a 16-column grid: button non-zero
// while held, 0 on release; x and y the pointer in 0 ... 1; value the grid
// value of the cell where the gesture started. Once the gesture counts as a
// drag (another column, or the pointer leaving the start row), out receives
// y + x on every call until the release; a release without a drag raises
// clicks by 1. The gesture state is process-wide.
void zmSliceMousing(float button, float x, float y, float value, float& out, float& clicks);
