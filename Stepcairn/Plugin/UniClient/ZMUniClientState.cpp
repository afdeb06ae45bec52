// The plug-in object's state chunk: the whole instance as one chunk for the
// host, preset files, undo snapshots and program slots, its controller-map
// section, and the default program list read at construction.
//
// Body after the five header words:
//   int 5 (body start), int 15 (client version), int 0, int 554534,
//   the engine section, int mix mode, float mix, float bypass,
//   float host sync, float octave offset (from version 11),
//   [int legacy word (version 8 or less)], text program name, int form;
//   host form (form not 0): the program list section, int current program
//   (from 12), int MIDIIgnoresTempo, int MIDIIgnoresMix,
//   int RetrigManualClock (from 14), float program changes (from 15);
//   the controller map (from 10).
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"

#include "Shared/ZMLib/Services/ZMMSGBOX.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr int kLastRefusedVersion = 7;     // client versions up to this one are refused
constexpr int kLastLegacyWordVersion = 8;  // versions up to this one carry the legacy word
constexpr int kFirstMapVersion = 10;       // the controller map
constexpr int kFirstOctaveVersion = 11;
constexpr int kFirstProgramVersion = 12;
constexpr int kFirstOptionsVersion = 14;
constexpr int kFirstProgramChangesVersion = 15;
constexpr int kMapEnd = -2;
constexpr int kHostForm = 1;
constexpr int kFileForm = 0;
constexpr int kMaxMixMode = ZMDryWetMixer::kModeCount - 1;
constexpr int kMaxProgram = ZMUniClient::kNumPrograms - 1;
constexpr float kDefaultOctaveOffset = 2.0f;
constexpr float kMaxOctaveOffset = 7.0f;

// Everything a state chunk holds besides the engine section, read in full
// before anything is applied. The program list is only read (and
// allocated) off the audio thread.
struct StateRead {
    int version = 0;
    int mixMode = 0;
    float mix = 0.0f;
    float bypass = 0.0f;
    float hostSync = 0.0f;
    bool hasOctave = false;
    float octave = 0.0f;
    std::string name;
    bool hostForm = false;
    std::unique_ptr<ZMMidiPrgList> programList;
    bool hasProgram = false;
    int program = 0;
    bool hasOptions = false;
    int ignoresTempo = 0;
    int ignoresMix = 0;
    int retrigManualClock = 0;
    bool hasProgramChanges = false;
    float programChanges = 0.0f;
};

// Marks the learned lists as read by a save for its scope: a learn on the
// audio thread that starts meanwhile waits for a later event, one already
// running is waited for.
class ListsReading {
public:
    ListsReading(std::atomic<bool>& reading, const std::atomic<bool>& editing) : reading(reading) {
        reading.store(true);
        while (editing.load())
            std::this_thread::yield();
    }
    ~ListsReading() { reading.store(false); }
    ListsReading(const ListsReading&) = delete;
    ListsReading& operator=(const ListsReading&) = delete;

private:
    std::atomic<bool>& reading;
};

// Marks the state as read by a save for its scope: a program-slot load on
// the audio thread that starts meanwhile waits for a later block.
class StateReading {
public:
    explicit StateReading(std::atomic<bool>& reading) : reading(reading) { reading.store(true); }
    ~StateReading() { reading.store(false); }
    StateReading(const StateReading&) = delete;
    StateReading& operator=(const StateReading&) = delete;

private:
    std::atomic<bool>& reading;
};

}  // namespace

struct ZMUniClient::LearnedLists {
    bool keep = false;  // a newer map: the current lists stay
    int playRemoteNote = -1;
    std::vector<int> notes[kNumLearnLists];
    std::vector<int> controllers[kNumLearnLists];
};

// ---- Writing.

VstInt32 ZMUniClient::getChunk(void** data, bool isPreset) {
    (void)isPreset;
    if (!data)
        return 0;
    *data = nullptr;
    if (!save(hostChunk, true) || hostChunk.getBlockWords() == 0)
        return 0;
    *data = hostChunk.getWords();
    return static_cast<VstInt32>(hostChunk.getBlockBytes());
}

bool ZMUniClient::save(ZMChunk& chunk, bool hostForm) {
    StateReading state(stateReading);
    // A slot load already applying is waited for, like a lock look; the
    // save gives up when it never ends.
    for (int look = 1; slotLoadApplying.load(); ++look) {
        if (look == kLockLooks)
            return false;
        sleepForLock();
    }
    // Now no slot load (nor the name it hands over) can change what the
    // two passes read: they agree.
    applySlotProgramName();
    chunk.setTempo(static_cast<float>(systemInfo.tempo));
    chunk.setSampleRate(static_cast<float>(systemInfo.sampleRate));
    ListsReading reading(learnedListsReading, listsBeingEdited);
    chunk.beginCountPass();
    saveToChunk(chunk, hostForm);
    const std::uint32_t counted = chunk.getCursor();
    if (!chunk.beginWritePass())
        return false;
    saveToChunk(chunk, hostForm);
    if (chunk.hasOverrun() || chunk.getCursor() != counted) {
        chunk.freeBlock();
        return false;
    }
    chunk.setCursor(0);
    return true;
}

void ZMUniClient::saveToChunk(ZMChunk& chunk, bool hostForm) {
    chunk.writeHeader(ZMChunk::kFormatPlain);
    chunk.addInt(static_cast<int>(chunk.getCursor()));
    chunk.addInt(kClientVersion);
    chunk.addInt(0);
    chunk.addInt(kEngineMagic);
    engine.write(chunk);
    chunk.addInt(mainMixer.getMode());
    // The mix in force, which host parameter 2 reads as well.
    chunk.addFloat(mainMixer.getMix());
    chunk.addFloat(getParameter(kBypassParameter));
    chunk.addFloat(shared(hostSync));
    chunk.addFloat(shared(octaveOffset));
    chunk.addString(programName.c_str());
    if (hostForm) {
        chunk.addInt(kHostForm);
        programList.write(chunk);
        chunk.addInt(curProgram);
        chunk.addInt(shared(MIDIIgnoresTempo));
        chunk.addInt(shared(MIDIIgnoresMix));
        chunk.addInt(shared(RetrigManualClock));
        chunk.addFloat(shared(programChanges));
    } else {
        chunk.addInt(kFileForm);
    }
    exportMidiCCMap(chunk);
}

void ZMUniClient::exportMidiCCMap(ZMChunk& chunk) {
    chunk.addInt(kMidiMapVersion);
    chunk.addInt(shared(playRemoteNote));
    for (int controller = 0; controller < kNumLearnLists; ++controller) {
        for (const int parameter : controllerLists[controller]) {
            chunk.addInt(controller);
            chunk.addInt(parameter);
        }
    }
    chunk.addInt(kMapEnd);
    for (int note = 0; note < kNumLearnLists; ++note) {
        for (const int parameter : noteLists[note]) {
            chunk.addInt(note);
            chunk.addInt(parameter);
        }
    }
    chunk.addInt(kMapEnd);
}

// ---- Reading.

VstInt32 ZMUniClient::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    (void)isPreset;
    if (!data || byteSize <= 0)
        return 0;
    try {
        ZMChunk chunk;
        // Read in place; a trailing part of a word is not part of any word.
        chunk.attachExternal(data, static_cast<std::uint32_t>(byteSize / 4));
        return load(chunk, true, false, false) == 1 ? 1 : 0;
    } catch (...) {
        // Everything is read before anything changes: the previous state
        // stands.
        return 0;
    }
}

bool ZMUniClient::readMidiCCMap(ZMChunk& chunk, LearnedLists& lists) {
    const int version = chunk.getInt();
    if (chunk.hasOverrun())
        return false;
    if (version > kMidiMapVersion) {
        lists.keep = true;
        return true;
    }
    const int remote = chunk.getInt();
    // -1 none, -2 waiting to be learned, else a note.
    lists.playRemoteNote = (remote >= -2 && remote < kNumLearnLists) ? remote : -1;
    for (std::vector<int>* part : {lists.controllers, lists.notes}) {
        for (;;) {
            const int number = chunk.getInt();
            if (chunk.hasOverrun())
                return false;
            if (number == kMapEnd)
                break;
            const int parameter = chunk.getInt();
            if (chunk.hasOverrun())
                return false;
            if (number >= 0 && number < kNumLearnLists)
                part[number].push_back(parameter);
        }
    }
    return true;
}

void ZMUniClient::applyMidiCCMap(LearnedLists& lists) {
    if (lists.keep)
        return;
    listsBeingEdited.store(true);
    pressureList.clear();
    for (int i = 0; i < kNumLearnLists; ++i) {
        controllerLists[i].swap(lists.controllers[i]);
        noteLists[i].swap(lists.notes[i]);
    }
    share(playRemoteNote, lists.playRemoteNote);
    listsBeingEdited.store(false);
}

int ZMUniClient::importMidiCCMap(ZMChunk& chunk) {
    auto lists = std::make_unique<LearnedLists>();
    if (!readMidiCCMap(chunk, *lists))
        return 0;
    AudioLock lock(*this);
    if (!lock.isHeld())
        return 0;
    applyMidiCCMap(*lists);
    return 1;
}

int ZMUniClient::load(ZMChunk& chunk, bool fromHost, bool quiet, bool fromMidi) {
    // Blocks read the engine, the mixers and the lists: off the audio thread
    // they are held off for the whole load, scratch reads included (a
    // program-slot load on the audio thread uses the same engine scratch).
    std::optional<AudioLock> lock;
    if (!onAudioThread()) {
        lock.emplace(*this);
        if (!lock->isHeld())
            return 0;
    }

    // A chunk read before (a program slot's) may still carry its flag.
    chunk.clearOverrun();
    if (!chunk.readHeader(quiet))
        return 0;

    StateRead r;
    std::unique_ptr<LearnedLists> map;  // only read (and allocated) off the audio thread
    chunk.getInt();                     // body start
    r.version = chunk.getInt();
    chunk.getInt();  // reserved
    const int magic = chunk.getInt();
    if (chunk.hasOverrun())
        return 0;
    if (magic != kEngineMagic) {
        if (!quiet)
            ZMMSGBOX("Wrong Preset Format!");
        return 0;
    }
    if (r.version <= kLastRefusedVersion)
        return 0;
    if (engine.readSection(chunk, fromMidi) != ZMGridwarpEngine::kReadOk)
        return 0;

    r.mixMode = chunk.getInt();
    r.mix = chunk.getFloat();
    r.bypass = chunk.getFloat();
    r.hostSync = chunk.getFloat();
    if (r.version >= kFirstOctaveVersion) {
        r.hasOctave = true;
        r.octave = chunk.getFloat();
    }
    if (chunk.hasOverrun())
        return 0;

    if (!fromMidi) {
        if (r.version <= kLastLegacyWordVersion)
            chunk.getInt();
        char name[kProgramNameSize];
        chunk.getStringInto(name, sizeof name);  // a longer name is cut
        r.name = name;
        r.hostForm = chunk.getInt() != kFileForm;
        if (chunk.hasOverrun())
            return 0;
        if (r.hostForm) {
            r.programList = std::make_unique<ZMMidiPrgList>();
            r.programList->copyNamesFrom(programList);
            if (r.programList->read(chunk, false) != 1)
                return 0;
            if (r.version >= kFirstProgramVersion) {
                r.hasProgram = true;
                r.program = chunk.getInt();
            }
            if (r.version >= kFirstOptionsVersion) {
                r.hasOptions = true;
                r.ignoresTempo = chunk.getInt();
                r.ignoresMix = chunk.getInt();
                r.retrigManualClock = chunk.getInt();
            }
            if (r.version >= kFirstProgramChangesVersion) {
                r.hasProgramChanges = true;
                r.programChanges = chunk.getFloat();
            }
            if (chunk.hasOverrun())
                return 0;
        }
        if (r.version >= kFirstMapVersion && (shared(CCRecallLock) == 0 || fromHost)) {
            map = std::make_unique<LearnedLists>();
            if (!readMidiCCMap(chunk, *map))
                return 0;
        }
    }

    // ---- Everything read: apply. Nothing below fails.
    // A program slot that waited for a save was due before this state: the
    // state replaces it.
    if (!fromMidi)
        deferredSlot = -1;
    for (auto& pair : engine.stepChangeFlags)
        for (auto& flag : pair)
            flag.store(1, std::memory_order_relaxed);
    engine.applySection();

    if (fromHost) {
        share(hostSync, r.hostSync > 0.0f ? 1.0f : 0.0f);
        if (r.hasOctave)
            share(octaveOffset,
                  std::isfinite(r.octave) ? std::clamp(r.octave, 0.0f, kMaxOctaveOffset) : kDefaultOctaveOffset);
    }
    if (!(fromMidi && shared(MIDIIgnoresMix) != 0)) {
        if (r.mix >= 0.0f && r.mix <= 1.0f)
            setParameter(kMixParameter, r.mix);
        setParameter(kBypassParameter, r.bypass);
        const int mode = std::clamp(r.mixMode, 0, kMaxMixMode);
        if (onAudioThread())
            mainMixer.setMode(mode);
        else
            mainMixer.postMode(mode);
    }
    share(lastLoadFromMidi, fromMidi);

    ZMUniClientEditor* uniEditor = systemInfo.editor;
    if (fromMidi) {
        std::atomic_ref<int>(loadCounter).fetch_add(1, std::memory_order_relaxed);
        // The editor belongs to the main thread; on the audio thread it
        // notices the load by the counter.
        if (uniEditor && !onAudioThread())
            uniEditor->update();
        syncParametersToState();
        return 1;
    }

    programName.swap(r.name);
    if (r.hostForm) {
        programList.swap(*r.programList);
        if (r.hasProgram)
            curProgram = std::clamp(r.program, 0, kMaxProgram);
        if (r.hasOptions) {
            share(MIDIIgnoresTempo, r.ignoresTempo);
            share(MIDIIgnoresMix, r.ignoresMix);
            share(RetrigManualClock, r.retrigManualClock);
        }
        if (r.hasProgramChanges)
            share(programChanges, std::isfinite(r.programChanges) ? r.programChanges : 0.0f);
    }
    if (map)
        applyMidiCCMap(*map);

    memoryManager.fillAll();
    if (uniEditor)
        uniEditor->update();
    std::atomic_ref<int>(loadCounter).fetch_add(1, std::memory_order_relaxed);
    syncParametersToState();
    return 1;
}

// ---- The default program list.

void ZMUniClient::loadDefaultProgramList() {
    const std::string path = ZMMidiPrgList::getMidiProgramListsFolder() + "Default." + ZMMidiPrgList::kExtension;
    ZMChunk chunk;
    if (chunk.LoadFromFile(path.c_str(), false))
        programList.read(chunk, false);
    programList.listName = "Default";
}
