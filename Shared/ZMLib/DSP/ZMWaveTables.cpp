/*
 * Holds the names and mean levels of the first four wave tables and the generated pure square
 * tables. It gives bounds-checked and named access to the nine constant wave and step tables that
 * the header declares.
 */
#include "Shared/ZMLib/DSP/ZMWaveTables.h"

const char audiotablenames[kNamedWaveTables][16] = {"saw", "sine", "square", "tri"};
const float waveintegrals[kNamedWaveTables] = {0.45050138f, 0.63661778f, 0.83637053f, 0.46326768f};

float pureSquare[kWaveTableSize];
float pureSquareStep[kWaveTablePoints];

void fillPureSquareTables() {
    for (int i = 0; i < kWaveTablePoints; ++i)
        pureSquare[i] = i < kWaveTablePoints / 2 ? 1.0f : -1.0f;
    pureSquare[kWaveTablePoints] = pureSquare[0];
    // Each step is 0 except -2 at i = 511 and +2 at i = 1023; this step table has no wrap point.
    for (int i = 0; i < kWaveTablePoints; ++i)
        pureSquareStep[i] = pureSquare[i + 1] - pureSquare[i];
}

const float* getTable(unsigned i) {
    // The index is unsigned, so a negative value passed in wraps to a large one and yields null.
    return i < kWaveTableCount ? audiotable[i] : nullptr;
}

const float* getTableStep(unsigned i) {
    return i < kWaveTableCount ? audiotablestep[i] : nullptr;
}

const char* getTableName(unsigned i) {
    // Only the first four tables have names; the alias and ring-modulator tables read "empty".
    return i < kNamedWaveTables ? audiotablenames[i] : "empty";
}

float getWaveIntegral(eTableEnumeration e) {
    const int i = static_cast<int>(e);
    // The enum is range-checked as an int, so any value outside 0..3 gives 0.
    return (i >= 0 && i < kNamedWaveTables) ? waveintegrals[i] : 0.0f;
}

const float* getSawTable() {
    return audiotable[eSawTable];
}
const float* getSineTable() {
    return audiotable[eSineTable];
}
const float* getSquareTable() {
    return audiotable[eSquareTable];
}
const float* getTriTable() {
    return audiotable[eTriTable];
}
const float* getSquareAliasTable() {
    return audiotable[eSquareAliasTable];
}
const float* getSawAliasTable() {
    return audiotable[eSawAliasTable];
}
const float* getSawTableRM() {
    return audiotable[eSawTableRM];
}
// The enumeration has no ring-modulator sine entry, so this accessor and getSineStepRM return the
// ordinary sine table and step.
const float* getSineTableRM() {
    return audiotable[eSineTable];
}
const float* getSquareTableRM() {
    return audiotable[eSquareTableRM];
}
const float* getTriTableRM() {
    return audiotable[eTriTableRM];
}

const float* getSawStep() {
    return audiotablestep[eSawTable];
}
const float* getSineStep() {
    return audiotablestep[eSineTable];
}
const float* getSquareStep() {
    return audiotablestep[eSquareTable];
}
const float* getTriStep() {
    return audiotablestep[eTriTable];
}
const float* getSquareAliasStep() {
    return audiotablestep[eSquareAliasTable];
}
const float* getSawAliasStep() {
    return audiotablestep[eSawAliasTable];
}
const float* getSawStepRM() {
    return audiotablestep[eSawTableRM];
}
const float* getSineStepRM() {
    return audiotablestep[eSineTable];
}
const float* getSquareStepRM() {
    return audiotablestep[eSquareTableRM];
}
const float* getTriStepRM() {
    return audiotablestep[eTriTableRM];
}

const float* getPureSquare() {
    return pureSquare;
}
const float* getPureSquareStep() {
    return pureSquareStep;
}
