#pragma once
// Single-cycle oscillator tables: nine cycles of 1024 points plus a wrap
// point (point 1024 = point 0), with step tables for linear interpolation
// (step[i] = table[i + 1] - table[i]; step[1024] repeats step[0], is 0 for
// the three ring-modulator tables, and the two alias tables step to 0 at
// their end: step[1023] = -table[1023]). A read at phase p in [0, 1):
// j = int(1024 p), value = table[j] + (1024 p - j) x step[j].
//
// Order: 0 saw, 1 sine, 2 square, 3 triangle, 4 square (alias), 5 saw
// (alias), 6 saw, 7 square and 8 triangle of the ring modulator. Saw,
// square, triangle and the alias tables are band-limited cycles made by
// tools/wavetable_gen.cpp (ZMWaveTableData.cpp).
//
// Also the square tables pureSquare (512 x 1, 512 x -1, then 1) and
// pureSquareStep, filled by fillPureSquareTables at library start-up.
//
// Threads: the constant tables are readable from any thread. The pure
// square tables are written by fillPureSquareTables (main thread, library
// start-up) and read afterwards.

constexpr int kWaveTableCount = 9;
constexpr int kWaveTablePoints = 1024;
constexpr int kWaveTableSize = kWaveTablePoints + 1;
constexpr int kNamedWaveTables = 4;

enum eTableEnumeration : int {
    eSawTable = 0,
    eSineTable = 1,
    eSquareTable = 2,
    eTriTable = 3,
    eSquareAliasTable = 4,
    eSawAliasTable = 5,
    eSawTableRM = 6,
    eSquareTableRM = 7,
    eTriTableRM = 8,
};

extern const float audiotable[kWaveTableCount][kWaveTableSize];
extern const float audiotablestep[kWaveTableCount][kWaveTableSize];
extern const char audiotablenames[kNamedWaveTables][16];
// Mean absolute level of the saw, sine, square and triangle cycles.
extern const float waveintegrals[kNamedWaveTables];

extern float pureSquare[kWaveTableSize];
extern float pureSquareStep[kWaveTablePoints];

// [main] Fills pureSquare and pureSquareStep (idempotent).
void fillPureSquareTables();

// [any] Table accessors return null for an index outside 0 to 8.
const float* getTable(unsigned i);
const float* getTableStep(unsigned i);
// "saw", "sine", "square", "tri" for 0 to 3, else "empty".
const char* getTableName(unsigned i);
// waveintegrals[e] for the first four tables, 0 otherwise.
float getWaveIntegral(eTableEnumeration e);

const float* getSawTable();
const float* getSineTable();
const float* getSquareTable();
const float* getTriTable();
const float* getSquareAliasTable();
const float* getSawAliasTable();
const float* getSawTableRM();
const float* getSineTableRM();
const float* getSquareTableRM();
const float* getTriTableRM();

const float* getSawStep();
const float* getSineStep();
const float* getSquareStep();
const float* getTriStep();
const float* getSquareAliasStep();
const float* getSawAliasStep();
const float* getSawStepRM();
const float* getSineStepRM();
const float* getSquareStepRM();
const float* getTriStepRM();

const float* getPureSquare();
const float* getPureSquareStep();
