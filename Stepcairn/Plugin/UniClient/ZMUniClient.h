#pragma once
// The plug-in object: one per instance, built by the host wrapper in a
// 32-byte aligned block. It owns everything an instance has (system
// information, engine, editor, the learned MIDI lists, the work buffers and
// the host chunk) and answers the host's identity queries.
//
// Its members appear in the order the constructor fills them; the members
// brought by the audio block processing, the MIDI input, the preset banks,
// the program list and the undo list take their places where the comments
// below say. Destruction runs in reverse, except that the editor goes
// first: its destructor stops its timer and clears views the system
// information holds.
//
// Threads: construction and destruction on the host's main thread, before
// the first and after the last audio block. Afterwards the audio thread and
// the main thread share the object; the in-process, lock and
// lists-being-edited flags are atomics, everything else is written as whole
// values by one thread and read by the other at its next block or step.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include <atomic>
#include <string>
#include <vector>

class ZMUniClientEditor;

// The product's identity.
constexpr const char* kZMProductName = "Stepcairn";
constexpr const char* kZMVendorName = "Orvane Audio";
constexpr VstInt32 kZMVendorVersion = 1040;
constexpr VstInt32 kZMUniqueID = vstFourCharCode("zms1");

class ZMUniClient : public ZMPluginBase, public ZMAligned {
public:
    static constexpr int kNumParams = 116;
    static constexpr int kNumPrograms = 128;
    static constexpr int kFirstLaneLevel = 10;  // parameters 10 to 15: the lane levels
    static constexpr int kLastLaneLevel = 15;
    static constexpr int kInitialBlockSize = 1024;
    static constexpr int kWorkSamples = 512;    // work buffer length before the first block size
    static constexpr int kNumLearnLists = 128;  // note and controller lists
    static constexpr int kLockLooks = 500;      // 1 ms looks of the lock handshake

    // The host wrapper passes its callback, 0 and false; the bool becomes
    // the parameter-names flag. Must be built in a 32-byte aligned block,
    // which new-expressions on this class provide. Main thread.
    ZMUniClient(audioMasterCallback audioMaster, int unused, bool parameterNames);
    // Closes and deletes the editor first, then releases the rest in reverse
    // order of construction. Main thread.
    ~ZMUniClient() override;

    // ---- Identity. Buffers of kVstStringBufferSize bytes. Main thread.
    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    VstInt32 getVendorVersion() override;
    // 1 for "receiveVstEvents", "receiveVstMidiEvent", "plugAsSend" and
    // "supportsViewDpiScaling"; -1 for "LiveWithoutToolbar", "sendVstEvents"
    // and "sendVstTimeInfo"; 0 for anything else (and null). Main thread.
    VstInt32 canDo(const char* text) override;
    VstInt32 getPlugCategory() override;

    // ---- Editor-related host operations. Main thread.
    // Shows the editor's about box while its window is open.
    void openAbout() override;
    // Opens the manual through the editor.
    void openHelp() override;
    // Nothing to check.
    void checkForUpdates() override;
    // True while a text-entry control of the editor has the keyboard focus.
    bool grabsAllKeys() override;

    // Stores the block size; then each of the two work buffers and the
    // engine's workLeft and workRight is reallocated (cleared) for n samples
    // when its capacity is below n, else its size becomes n. Sizes below 1
    // are ignored. When a buffer cannot be allocated the block size becomes
    // what every buffer holds. Main thread, or the audio thread for a block
    // longer than the block size.
    void setBlockSize(VstInt32 n) override;

    // Sizes the engine's step buffers for the system information's current
    // step length (the engine's onBPMChange steps). Thread of the tempo or
    // sample-rate change.
    void updateStepLength();

    // ---- Handshake that keeps the audio thread out of the object while
    // the main thread replaces what it reads.
    // Main thread: raises the lock flag and waits, in 1 ms sleeps and at
    // most kLockLooks looks, for the in-process flag to clear. True when the
    // audio thread is out (the lock stays until unlockAudio); false when the
    // wait gave up, with the lock flag cleared again.
    bool lockAudio();
    // Main thread.
    void unlockAudio();
    // Audio thread, at the start of a block: raises the in-process flag,
    // then reads the lock flag; when the lock is set it clears the
    // in-process flag again and answers false (skip the block).
    bool beginAudioProcess();
    // Audio thread, at every way out of a block begun with true.
    void endAudioProcess();

    // ---- Further operations.
    // Starts or stops the internal clock: stop fades the lanes out; start,
    // when the clock is not yet running or RetrigManualClock is set, restarts
    // the clock at 0 with the lanes faded in, or, while a MIDI program slot
    // is pending, marks the restart for after its load. Main thread.
    void manualStartStop(bool run);
    // Forwards to processReplacing. Audio thread.
    void process(float** inputs, float** outputs, int sampleFrames);
    // Nothing to do; 0. Main thread.
    int fxIdle();
    // Makes program the current program number without loading anything.
    // Main thread.
    void setProgramVar(int program);
    // value x 100 written with "%3.2f " into a buffer of
    // kVstStringBufferSize bytes. Main thread.
    void getParameterDisplayByValue(int index, float value, char* text);
    // 0. Main thread.
    VstInt32 offlineNotify(VstAudioFile* files, VstInt32 numFiles, bool start) override;

    // The editor; null only during destruction. Main thread.
    ZMUniClientEditor* getUniEditor() const { return systemInfo.editor; }

    // ---- Members, in construction order. The MIDI event queue comes first
    // with the MIDI input.
    std::vector<int> noteLists[kNumLearnLists];        // parameters learned on each note
    std::vector<int> controllerLists[kNumLearnLists];  // parameters learned on each controller
    std::vector<int> pressureList;                     // parameters learned on channel pressure
    int midiLearnTarget;         // parameter the next note or controller is learned for; -1 none
    std::string programName;     // name of the current program
    ZMMemoryManager memoryManager;
    ZMBPMChangeManager tempoClients;
    QXSystemInfo systemInfo;
    // The main mixer is built here, after the system information.
    ZMGridwarpEngine engine;
    // The MIDI remote manager follows the engine.
    ZMChunk hostChunk;           // the state handed to the host
    int currentBank;             // preset bank that host program numbers address
    // The preset-bank manager (owned) follows the current bank.
    float parameterValues[kNumParams];
    double clockPosition;        // internal clock, quarter notes
    double clockIncrement;       // quarter notes per sample of the internal clock
    int playRemoteNote;          // note that starts and stops the internal clock; -1 none, -2 being learned
    float hostSync;              // 1.0 steps follow the host's transport, 0.0 the internal clock
    ZMArray<float> workBufferLeft;   // left and right copy of each piece of a block
    ZMArray<float> workBufferRight;
    // The undo list and the MIDI program list follow the work buffers.
    float programChanges;        // 1.0 when MIDI program changes are obeyed
    float octaveOffset;          // octaves subtracted from a note before it selects a program slot
    int loadCounter;             // raised by every state load
    int heldSlotNote;            // program slot of the note held last; -1 none
    int AutoSoloUser;
    int heldTriggerNote;         // play-remote note currently held; -1 none
    int pendingSlot;             // MIDI program slot to load after the fade-out; -1 none
    int randomizeCount;          // raised by every randomisation through parameters 3 to 9
    int MIDIIgnoresTempo;
    int MIDIIgnoresMix;
    int CCRecallLock;
    int RetrigManualClock;
    bool restartAfterLoad;       // start the internal clock from 0 once the pending slot is loaded
    bool clockRunning;           // the internal clock runs
    bool underOwnHost;           // the host is one of the maker's own
    bool storeKeyHeld;           // the editor's store key is held
    bool redrawRequested;        // the editor redraws fully at its next idle
    bool lastLoadFromMidi;       // the last state load came from a MIDI program slot
    std::atomic<bool> inProcess;         // a block is being processed (audio thread)
    std::atomic<bool> lockFlag;          // the main thread holds the audio thread off
    std::atomic<bool> listsBeingEdited;  // the learned lists are being rewritten

private:
    // One tempo pass of the constructor: the tempo with its derived values,
    // the step buffers, then every tempo client; the step length itself is
    // not recomputed.
    void tempoPass(double bpm);
};
