#pragma once
// The product's system information: adds the owning plug-in object, the
// editor and its views, the tempo-mode factor and the length of one
// sequencer step.
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdint>

class ZMUniClient;
class ZMUniClientEditor;
class QXHead;
class QXMain;

class QXSystemInfo : public ZMSystemInfo {
public:
    // [main] Block size 1, no undo manager; samplesPerStep starts at
    // samplesPerBeatF.
    QXSystemInfo(ZMUniClient* client, ZMMemoryManager* memoryManager, ZMBPMChangeManager* bpmChangeManager);
    // [main] Reports "system information" to the teardown trace.
    ~QXSystemInfo() override;

    // [audio, main] The audio thread on a host tempo change. samplesPerStep =
    // samplesPerBeatF / tempoFactor and its truncation; a tempo factor that is
    // not positive leaves both unchanged. Called by the writers of the tempo,
    // the sample rate and the tempo mode, which then inform the tempo clients.
    void updateSamplesPerStep();

    float tempoFactor;               // steps per quarter note of the tempo mode
    ZMUniClient* client;             // the plug-in object holding this context
    QXHead* headView;                // editor header bar while the window is open
    QXMain* mainView;                // editor step grid while the window is open
    ZMUniClientEditor* editor;       // null until the plug-in object made its editor
    double samplesPerStep;           // samplesPerBeatF / tempoFactor
    std::int32_t samplesPerStepInt;  // samplesPerStep truncated
};
