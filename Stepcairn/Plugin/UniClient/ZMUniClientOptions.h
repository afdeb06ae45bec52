#pragma once
// The plug-in object's options kept in the preferences, and the start-up step
// that writes the first-use defaults and reads the options back.

// The options the plug-in object reads from the preferences at construction,
// with the values it starts with.
struct ZMUniClientOptions {
    float programChanges = 0.0f;  // 1.0 when MIDI program changes are obeyed
    int AutoSoloUser = 0;
    int RetrigManualClock = 0;
    int MIDIIgnoresTempo = 1;
    int MIDIIgnoresMix = 1;
    int CCRecallLock = 1;
};

// [main] Under the identifier of "Stepcairn": stores "installpath" when
// missing (the user data folder's "Orvane Audio/Stepcairn/",
// ZMDefaultInstallFolder); on first use ("firstuse" missing, no integer, or 1 or less) stores
// "firstuse" 2 and the default folders (below the content folder, ZMContentFolder:
// "contentpath", which is only read, else the install folder), the option defaults and the demo sample path. Then reads the options
// back into options: programChanges is 1.0 when "ignorePrgChange" exists and is
// not 1, else 0.0; each int keeps its value when its key is missing.
void doUniClientRegistry(ZMUniClientOptions& options);
