#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClientOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The maker's web site the library's web links open (empty: they open nothing).
#ifndef STEPCAIRN_WEB_ADDRESS
#define STEPCAIRN_WEB_ADDRESS ""
#endif

namespace {

constexpr const char* kCanDoYes[] = {"receiveVstEvents", "receiveVstMidiEvent", "plugAsSend", "supportsViewDpiScaling"};
constexpr const char* kCanDoNo[] = {"LiveWithoutToolbar", "sendVstEvents", "sendVstTimeInfo"};

}  // namespace

ZMUniClient::ZMUniClient(audioMasterCallback audioMasterArg, int unused, bool parameterNamesArg)
    // 0 programs at first: the count is declared once the banks exist.
    : ZMPluginBase(audioMasterArg, 0, kNumParams, parameterNamesArg),
      midiLearnTarget(-1),
      programName("Default"),
      systemInfo(this, &memoryManager, &tempoClients),
      mainMixer(0, 1.0f),
      // The engine and its modules are built while the system information
      // still has the library's control rate; the product's rate is set
      // below.
      engine(systemInfo, this),
      currentBank(0),
      parameterValues{},
      clockPosition(0.0),
      clockIncrement(0.0),
      playRemoteNote(-1),
      hostSync(1.0f),
      workBufferLeft(&memoryManager, false, true),
      workBufferRight(&memoryManager, false, true),
      programChanges(0.0f),
      octaveOffset(2.0f),
      loadCounter(0),
      heldSlotNote(-1),
      AutoSoloUser(0),
      heldTriggerNote(-1),
      pendingSlot(-1),
      randomizeCount(0),
      MIDIIgnoresTempo(1),
      MIDIIgnoresMix(1),
      CCRecallLock(1),
      RetrigManualClock(0),
      restartAfterLoad(false),
      clockRunning(false),
      underOwnHost(false),
      storeKeyHeld(false),
      redrawRequested(false),
      lastLoadFromMidi(false),
      inProcess(false),
      lockFlag(false),
      listsBeingEdited(false) {
    (void)unused;
    for (std::vector<int>& list : noteLists)
        list.clear();
    for (std::vector<int>& list : controllerLists)
        list.clear();
    pressureList.clear();

    ZMLIB::setWebAddress(STEPCAIRN_WEB_ADDRESS);
    programList.listName = "Default";
    clockPosition = 0.0;
    clockIncrement = 1.0 / systemInfo.samplesPerBeat;
    underOwnHost = (hostVendor == kZMHostOwn);

    setUniqueID(kZMUniqueID);
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing();
    programsAreChunks();

    workBufferLeft.alloc(kWorkSamples);
    workBufferRight.alloc(kWorkSamples);

    // Every value reads what plays: Mix and the lane levels 1.0 as their
    // mixers are built, the motion starts as the slots are built.
    std::fill(std::begin(parameterValues), std::end(parameterValues), 0.0f);
    storeValuesInForce();

    ZMUniClientEditor* uniEditor = new ZMUniClientEditor(this);
    systemInfo.editor = uniEditor;
    hostEditor = uniEditor;
    setEditor(uniEditor);

    systemInfo.setSampleRate(44100.0f);
    systemInfo.setCRate(32);
    tempoPass(80.0);
    tempoPass(120.0);

    programName = "Default";
    hostSync = 1.0f;
    clockRunning = false;
    clockPosition = 0.0;
    playRemoteNote = -1;
    heldTriggerNote = -1;
    pendingSlot = -1;
    octaveOffset = 2.0f;
    programChanges = 0.0f;

    ZMUniClientOptions options;
    options.programChanges = programChanges;
    options.AutoSoloUser = AutoSoloUser;
    options.RetrigManualClock = RetrigManualClock;
    options.MIDIIgnoresTempo = MIDIIgnoresTempo;
    options.MIDIIgnoresMix = MIDIIgnoresMix;
    options.CCRecallLock = CCRecallLock;
    doUniClientRegistry(options);
    programChanges = options.programChanges;
    AutoSoloUser = options.AutoSoloUser;
    RetrigManualClock = options.RetrigManualClock;
    MIDIIgnoresTempo = options.MIDIIgnoresTempo;
    MIDIIgnoresMix = options.MIDIIgnoresMix;
    CCRecallLock = options.CCRecallLock;

    startPresets();

    numPrograms = kNumPrograms;
    cEffect.numPrograms = kNumPrograms;
    cEffect.numParams = kNumParams;

    loadDefaultProgramList();

    setBlockSize(kInitialBlockSize);
}

ZMUniClient::~ZMUniClient() {
    // The editor goes first: its destructor stops the timer, which must not
    // fire into a half-destroyed object, and clears views held by the
    // system information, which must still exist.
    if (ZMUniClientEditor* uniEditor = systemInfo.editor) {
        if (uniEditor->isOpen())
            uniEditor->close();
        setEditor(nullptr);
        hostEditor = nullptr;
        systemInfo.editor = nullptr;
        delete uniEditor;
    }

    bankManager.reset();
    ZMNoteTeardown("bank manager");

    programList.releaseAll();
    ZMNoteTeardown("program list");

    // The undo commands, newest first.
    undoList.clear();
    ZMNoteTeardown("undo list");

    workBufferRight.release();
    workBufferLeft.release();
    ZMNoteTeardown("work buffers");

    // The rest goes in reverse order of the members: the host chunk, the
    // remote manager, the engine, the system information, the tempo-client list, the memory
    // manager, the program name and the learned lists.
}

bool ZMUniClient::getEffectName(char* name) {
    if (!name)
        return false;
    vstStrncpy(name, kZMProductName);
    return true;
}

bool ZMUniClient::getProductString(char* text) {
    if (!text)
        return false;
    vstStrncpy(text, kZMProductName);
    return true;
}

bool ZMUniClient::getVendorString(char* text) {
    if (!text)
        return false;
    vstStrncpy(text, kZMVendorName);
    return true;
}

VstInt32 ZMUniClient::getVendorVersion() {
    return kZMVendorVersion;
}

VstInt32 ZMUniClient::canDo(const char* text) {
    if (!text)
        return 0;
    for (const char* yes : kCanDoYes)
        if (std::strcmp(text, yes) == 0)
            return 1;
    for (const char* no : kCanDoNo)
        if (std::strcmp(text, no) == 0)
            return -1;
    return 0;
}

VstInt32 ZMUniClient::getPlugCategory() {
    return kPlugCategEffect;
}

void ZMUniClient::openAbout() {
    ZMUniClientEditor* uniEditor = systemInfo.editor;
    if (uniEditor && uniEditor->isOpen())
        uniEditor->showAbout();
}

void ZMUniClient::openHelp() {
    if (ZMUniClientEditor* uniEditor = systemInfo.editor)
        uniEditor->openHelp();
}

void ZMUniClient::checkForUpdates() {}

bool ZMUniClient::grabsAllKeys() {
    const ZMUniClientEditor* uniEditor = systemInfo.editor;
    return uniEditor && uniEditor->textFocus;
}

void ZMUniClient::updateStepLength() {
    engine.onBPMChange();
}

void ZMUniClient::manualStartStop(bool run) {
    requestClock(run ? kClockManualStart : kClockManualStop);
}

void ZMUniClient::process(float** inputs, float** outputs, int sampleFrames) {
    processReplacing(inputs, outputs, sampleFrames);
}

int ZMUniClient::fxIdle() {
    return 0;
}

void ZMUniClient::setProgramVar(int program) {
    curProgram = program;
}

void ZMUniClient::getParameterDisplayByValue(int index, float value, char* text) {
    (void)index;
    if (!text)
        return;
    std::snprintf(text, kVstStringBufferSize, "%3.2f ", static_cast<double>(value) * 100.0);
}

VstInt32 ZMUniClient::offlineNotify(VstAudioFile* files, VstInt32 numFiles, bool start) {
    (void)files;
    (void)numFiles;
    (void)start;
    return 0;
}

void ZMUniClient::tempoPass(double bpm) {
    systemInfo.setTempo(bpm);
    updateStepLength();
    tempoClients.informClientsBPM();
}
