#pragma once
// The host's transport and timing as the plug-in asks for it
// (audioMasterGetTime). Only the fields and flag bits the product uses; the
// field order is this model's own.
#include "Platform/VST2/AEffect.h"

enum VstTimeInfoFlags : VstInt32 {
    kVstTransportPlaying = 1 << 1,      // the transport runs
    kVstTransportCycleActive = 1 << 2,  // the loop (cycle) is on
    kVstCyclePosValid = 1 << 12,        // cycleStartPos and cycleEndPos hold values
};

struct VstTimeInfo {
    double samplePos;      // block start in samples
    double sampleRate;     // Hz
    double nanoSeconds;    // system time of the block start
    double ppqPos;         // block start in quarter notes
    double tempo;          // BPM
    double barStartPos;    // start of the current bar in quarter notes
    double cycleStartPos;  // loop start in quarter notes
    double cycleEndPos;    // loop end in quarter notes
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;  // VstTimeInfoFlags
};
