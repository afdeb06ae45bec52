// The plug-in object's MIDI input: events queued at their sample offsets,
// applied when the block loop reaches them (learned parameters, MIDI learn,
// the play-remote note, program slots, pitch bend), the program-slot
// selection, the removal of a learned parameter, and the calls through
// which program slots reach the state chunk.
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"

#include "Platform/VST2/VstEvents.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

constexpr int kMaxDataByte = 127;
constexpr int kAllNotesOffController = 123;
constexpr int kLastNoteLearnTarget = 116;  // notes learn targets 0 to 116
constexpr int kPlayRemoteTarget = 0;       // learning target 0 on a note sets the play-remote note
constexpr int kStepsPerBar = 16;
constexpr int kMinRunLeft = 3;                    // fewer samples left: a slot loads as if between runs
constexpr float kVelocityScale = 0.0078125f;      // 1 / 128
constexpr float kControllerScale = 0.007874016f;  // 1 / 127
constexpr float kBendDownScale = 0.015625f;       // 1 / 64
constexpr float kBendUpScale = 0.015873017f;      // 1 / 63
constexpr float kDefaultOctaveOffset = 2.0f;
constexpr float kMaxOctaveOffset = 7.0f;
constexpr float kSemitonesPerOctave = 12.01f;

int dataByte(int value) {
    return std::clamp(value, 0, kMaxDataByte);
}

// Removes the first occurrence of value from the first list holding it.
template <std::size_t N>
bool removeFirstOfFirst(std::vector<int> (&lists)[N], int value) {
    for (std::vector<int>& list : lists) {
        const auto found = std::find(list.begin(), list.end(), value);
        if (found != list.end()) {
            list.erase(found);
            return true;
        }
    }
    return false;
}

template <std::size_t N>
void removeEvery(std::vector<int> (&lists)[N], int value) {
    for (std::vector<int>& list : lists)
        list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Raises the lists-being-edited flag when it is clear; clears it again at
// the end of the scope.
class ListEdit {
public:
    explicit ListEdit(std::atomic<bool>& flag) : flag(flag) {
        bool expected = false;
        held = flag.compare_exchange_strong(expected, true);
    }
    ~ListEdit() {
        if (held)
            flag.store(false);
    }
    ListEdit(const ListEdit&) = delete;
    ListEdit& operator=(const ListEdit&) = delete;
    bool isHeld() const { return held; }

private:
    std::atomic<bool>& flag;
    bool held;
};

}  // namespace

// ---- Queueing.

VstInt32 ZMUniClient::processEvents(VstEvents* events) {
    if (!events)
        return 1;
    // A host that skips processReplacing (its own bypass) still sends MIDI.
    // The previous list's events then never reached their positions: apply
    // them now, in order, so learned values and note-offs are not lost and
    // the queue never grows beyond one list.
    // They run inside the lock-flag handshake like a block; while the main
    // thread holds the audio thread off they stay queued for the next block.
    if (eventsAwaitBlock)
        applyStaleEvents();
    const int count = std::clamp(events->numEvents, 0, kVstMaxEvents);
    for (int i = 0; i < count; ++i) {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const int status = static_cast<unsigned char>(midi->midiData[0]);
        const int d1 = dataByte(static_cast<unsigned char>(midi->midiData[1]));
        const int d2 = dataByte(static_cast<unsigned char>(midi->midiData[2]));
        const int kind = status & 0xF0;
        const bool editing = listsBeingEdited.load();

        std::int32_t code = 0;
        if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
            code = kZMMidiNoteOff;
        } else if (status == 0xB0 && d1 == kAllNotesOffController) {
            code = kZMMidiAllNotesOff;
        } else if (kind == 0xB0) {
            if (editing)
                continue;
            code = kZMMidiController;
        } else if (kind == 0xC0) {
            if (editing || shared(programChanges) == 0.0f)
                continue;
            code = kZMMidiProgramChange;
        } else if (kind == 0xE0) {
            code = kZMMidiPitchBend;
        } else if (kind == 0xD0) {
            if (editing)
                continue;
            code = kZMMidiChannelPressure;
        } else if (kind == 0x90) {
            code = kZMMidiNoteOn;
        } else {
            continue;
        }
        eventQueue.addEvent(ZMUserEvent(event->deltaFrames, code, d1, d2));
    }
    eventsAwaitBlock = !eventQueue.empty();
    return 1;
}

// ---- Applying.

void ZMUniClient::processEvent(ZMEvent* event) {
    if (!event)
        return;
    const int n = dataByte(event->data1);
    const int v = dataByte(event->data2);
    switch (event->code) {
    case kZMMidiNoteOn:
        midiNoteOn(n, v);
        break;
    case kZMMidiNoteOff:
        midiNoteOff(n);
        break;
    case kZMMidiController:
        midiController(n, v);
        break;
    case kZMMidiPitchBend:
        systemInfo.pitchBend =
            v < 64 ? static_cast<float>(v - 64) * kBendDownScale : static_cast<float>(v - 64) * kBendUpScale;
        break;
    case kZMMidiProgramChange:
        loadMIDIRemote(n);
        if (ZMUniClientEditor* uniEditor = systemInfo.editor)
            uniEditor->deferredLoadRequested.store(true);
        break;
    case kZMMidiChannelPressure:
        midiPressure(n);
        break;
    default:  // all notes off and unknown codes
        break;
    }
}

void ZMUniClient::midiNoteOn(int note, int velocity) {
    const int target = shared(midiLearnTarget);
    if (target == kPlayRemoteTarget) {
        share(playRemoteNote, note);
        share(midiLearnTarget, -1);
    } else if (target > kPlayRemoteTarget && target <= kLastNoteLearnTarget && learnInto(target, noteLists[note])) {
        // While the lists are being edited or saved elsewhere the learn waits
        // for a later note.
        share(midiLearnTarget, -1);
    }

    loadMIDIRemote(note - slotNoteOffset());

    const int remote = shared(playRemoteNote);
    if (remote == -1 || remote == note) {
        if (shared(hostSync) <= 0.5f && !(clockRunning && shared(RetrigManualClock) == 0))
            startClock();
        heldTriggerNote = note;
    }

    for (const int index : noteLists[note])
        setParameter(index, static_cast<float>(velocity) * kVelocityScale);
}

void ZMUniClient::midiNoteOff(int note) {
    const int remote = shared(playRemoteNote);
    if ((remote == -1 || remote == note) && note == heldTriggerNote) {
        if (shared(hostSync) <= 0.5f && (clockRunning || shared(RetrigManualClock) != 0))
            stopClock();
        heldTriggerNote = -1;
    }
    if (heldSlotNote == note - slotNoteOffset())
        heldSlotNote = -1;
    for (const int index : noteLists[note])
        setParameter(index, 0.0f);
}

void ZMUniClient::midiController(int controller, int value) {
    if (listsBeingEdited.load())
        return;
    const float f = static_cast<float>(value) * kControllerScale;
    const int target = shared(midiLearnTarget);
    if (target >= 0 && learnInto(target, controllerLists[controller]))
        share(midiLearnTarget, -1);
    for (const int index : controllerLists[controller])
        setParameter(index, f);
}

void ZMUniClient::midiPressure(int value) {
    // The pressure list is emptied by main-thread rewrites of the lists.
    if (listsBeingEdited.load())
        return;
    const int target = shared(midiLearnTarget);
    if (target >= 0) {
        pressureList.push_back(target);
        share(midiLearnTarget, -1);
    }
    const float f = static_cast<float>(value) * kControllerScale;
    for (const int index : pressureList)
        setParameter(index, f);
}

bool ZMUniClient::learnInto(int parameter, std::vector<int>& list) {
    ListEdit edit(listsBeingEdited);
    // In this order: a save that raises its flag after this look waits for
    // the edit flag to clear; one that raised it before is seen here.
    if (!edit.isHeld() || learnedListsReading.load())
        return false;
    removeFirstOfFirst(noteLists, parameter);
    removeEvery(controllerLists, parameter);
    list.push_back(parameter);
    return true;
}

int ZMUniClient::slotNoteOffset() {
    float octaves = shared(octaveOffset);
    if (!std::isfinite(octaves))
        octaves = kDefaultOctaveOffset;
    octaves = std::clamp(octaves, 0.0f, kMaxOctaveOffset);
    return static_cast<int>(octaves * kSemitonesPerOctave);
}

// ---- Program slots.

void ZMUniClient::loadMIDIRemote(int slot) {
    const bool validSlot = slot >= 0 && slot < ZMMidiPrgList::kNumSlots;
    if (shared(storeKeyHeld)) {
        if (validSlot)
            if (ZMUniClientEditor* uniEditor = systemInfo.editor)
                uniEditor->pendingRemoteStoreSlot.store(slot);
    } else if (validSlot && programList.hasPrg(slot) && shared(programChanges) != 0.0f) {
        share(systemInfo.midiProgramSlot, static_cast<float>(slot));
        selectProgramSlot(slot);
    }
    heldSlotNote = slot;
}

void ZMUniClient::selectProgramSlot(int slot) {
    // The newest selection wins over one still waiting for a save.
    deferredSlot = -1;
    if (shared(RetrigManualClock) == 0 || shared(hostSync) > 0.5f) {
        // Within the running sequence: at once, or at the first block (or
        // piece) after a save that reads the state now.
        if (!beginSlotLoad()) {
            deferredSlot = slot;
            return;
        }
        if (samplesLeftInRun() < kMinRunLeft || engine.lastStep == -1) {
            loadProgramSlot(slot);
        } else {
            const float modeBefore = engine.tempoMode;
            loadProgramSlot(slot);
            if (shared(MIDIIgnoresTempo) != 0 || engine.tempoMode != modeBefore) {
                // Stay in the step the sequence is in.
                const double step = std::trunc(systemInfo.tempoFactor * systemInfo.ppqPos);
                double inBar = std::isfinite(step) ? std::fmod(step, static_cast<double>(kStepsPerBar)) : 0.0;
                if (inBar < 0.0)
                    inBar += kStepsPerBar;
                engine.lastStep = static_cast<int>(inBar);
            }
            engine.restartAtNextStep = true;
        }
        endSlotLoad();
    } else if (engine.doFadeOut() <= 0 && beginSlotLoad()) {
        // The internal clock with RetrigManualClock: lanes already out.
        loadProgramSlot(slot);
        endSlotLoad();
        engine.doFadeIn(true);
        pendingSlot = -1;
    } else {
        // After the fade-out, or, while a save reads the state, once it has
        // ended (the lanes stay out meanwhile).
        pendingSlot = slot;
    }
}

void ZMUniClient::selectDeferredSlot() {
    if (stateReading.load())
        return;
    const int slot = deferredSlot;
    deferredSlot = -1;
    // The list may have been replaced meanwhile.
    if (programList.hasPrg(slot))
        selectProgramSlot(slot);
}

int ZMUniClient::samplesLeftInRun() const {
    // The longest lane run the engine reports (0 below 3 samples).
    return engine.getRunningTime();
}

void ZMUniClient::applySlotProgramName() {
    const int slot = slotProgramName.exchange(-1);
    if (slot >= 0)
        programName = programList.getName(slot);
}

// ---- Learned lists from the main thread.

bool ZMUniClient::clearRemote(unsigned int parameter) {
    AudioLock lock(*this);
    if (!lock.isHeld())
        return false;
    if (parameter > static_cast<unsigned int>(INT_MAX))
        return true;  // never learned
    const int index = static_cast<int>(parameter);
    removeFirstOfFirst(noteLists, index);
    listsBeingEdited.store(true);
    removeEvery(controllerLists, index);
    listsBeingEdited.store(false);
    const auto found = std::find(pressureList.begin(), pressureList.end(), index);
    if (found != pressureList.end())
        pressureList.erase(found);
    return true;
}

// ---- The state chunk for program slots and the editor's timer.

int ZMUniClient::loadProgramSlotState(int slot) {
    ZMChunk* chunk = programList.getChunk(slot);
    if (!chunk || !programList.hasPrg(slot))
        return 0;
    if (stateHook)
        return stateHook->load(*chunk, false, true, true);
    return load(*chunk, false, true, true);
}

bool ZMUniClient::saveStateForProgramSlot(ZMChunk& chunk) {
    if (stateHook)
        return stateHook->save(chunk, false);
    return save(chunk, false);
}

int ZMUniClient::loadDeferredState(ZMChunk& chunk) {
    if (stateHook)
        return stateHook->load(chunk, false, false, false);
    return load(chunk, false, false, false);
}
