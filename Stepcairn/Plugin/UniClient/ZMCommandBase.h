#pragma once
// The commands of the plug-in object's undo list. Before (or at the start of)
// an edit, the editor creates a command that captures what the edit is about
// to change and pushes it onto the list; the command restores that state on
// undo. The state after the edit is captured at each undo, so that pushing a
// command costs only the before capture.
//
// Kinds and their names:
//   ZMCommandRememberChunk         "Full Chunk"               whole state, file form
//   ZMCommandRememberPrgList       "PrgList"                  the MIDI program list
//   ZMCommandRememberSLM_SPECIAL   "SLM_SPECIAL"              one user slot
//   ZMCommandFloatValueWithSetter  "single float val"         a float applied through a setter
//   ZMCommandParameter             "Parameter Change"         a host parameter
//   ZMCommandParameterRemote       "Parameter Change Remote"  a host parameter over a drag
//   ZMCommandStepSeq               "Sequencer"                nothing to restore
// needReInit is true for the first four.
//
// Snapshots are growable chunks that start with room for 1200 words and are
// written afresh each time; each is a complete chunk whose word 0 holds its
// length in words.
//
// What the audio thread reads (the whole state, the program list, a user
// slot, the tempo mode) is replaced under the plug-in object's lock-flag
// handshake. When the audio thread cannot be held off, undo and redo answer
// false and change nothing; the list then keeps its cursor.
//
// Threads: commands are created, undone, redone and deleted on the main
// thread.
#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <cstdint>
#include <memory>

class ZMUniClient;

class ZMCommandBase {
public:
    virtual ~ZMCommandBase() = default;

    // Restores the state before the edit. False when nothing could be
    // restored (nothing then changed). Main thread.
    virtual bool undo(ZMUniClient* client) = 0;
    // Restores the state after the edit. False when nothing could be
    // restored (nothing then changed). Main thread.
    virtual bool redo(ZMUniClient* client) = 0;
    // True for the commands that restore snapshots. Main thread.
    virtual bool needReInit() const = 0;
    // The command's fixed name. Main thread.
    virtual const char* getName() const = 0;

protected:
    ZMCommandBase() = default;
    ZMCommandBase(const ZMCommandBase&) = delete;
    ZMCommandBase& operator=(const ZMCommandBase&) = delete;
};

// Snapshot chunks start with room for this many words.
constexpr std::uint32_t kZMSnapshotWords = 1200;

// The whole state of the plug-in object in file form, with the current
// program number.
class ZMCommandRememberChunk : public ZMCommandBase {
public:
    // Captures the state (save(chunk, false)) and the current program
    // number. Main thread.
    explicit ZMCommandRememberChunk(ZMUniClient* client);

    // Under the handshake: captures the current state and program number as
    // the after state, loads the before state (load(chunk, false, false,
    // false)) and makes the before program number current without a program
    // change. False, with nothing changed, when the audio thread could not be
    // held off or the state could not be captured or loaded. Main thread.
    bool undo(ZMUniClient* client) override;
    // Under the handshake: loads the after state and makes the after program
    // number current. False when nothing was captured yet or, with nothing
    // changed, as undo. Main thread.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "Full Chunk"; }

    int programBefore;
    int programAfter = 0;
    std::unique_ptr<ZMDynamicWriteChunk> before;  // null when the capture failed
    std::unique_ptr<ZMDynamicWriteChunk> after;   // null until the first undo
};

// The MIDI program list: header (tempo 120.0, sample rate 44100.0, format id
// 26101977) followed by the list's section.
class ZMCommandRememberPrgList : public ZMCommandBase {
public:
    // Captures the program list. Main thread.
    explicit ZMCommandRememberPrgList(ZMUniClient* client);

    // Captures the current list as the after state, then reads the before
    // snapshot into a scratch list (an unknown format id shows "\t This is no
    // valid %s format!" and reading goes on) and swaps it in under the
    // handshake; sets redrawRequested. False, with the list unchanged, when
    // the snapshot does not read or the audio thread could not be held off.
    // Main thread.
    bool undo(ZMUniClient* client) override;
    // The same with the after snapshot (false before the first undo).
    // Main thread.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "PrgList"; }

    std::unique_ptr<ZMDynamicWriteChunk> before;
    std::unique_ptr<ZMDynamicWriteChunk> after;
};

// One user slot, copied whole (five motions, attribute choices, FX type).
class ZMCommandRememberSLM_SPECIAL : public ZMCommandBase {
public:
    // Keeps the slot's address and copies it. Main thread.
    ZMCommandRememberSLM_SPECIAL(ZMUniClient* client, ZM_SLM_SPECIAL* slot);

    // Under the handshake: copies the slot into the after copy and the
    // before copy into the slot; sets redrawRequested. Main thread.
    bool undo(ZMUniClient* client) override;
    // Under the handshake: copies the after copy into the slot; sets
    // redrawRequested. Main thread.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "SLM_SPECIAL"; }

    ZM_SLM_SPECIAL* slot;
    ZM_SLM_SPECIAL beforeCopy;
    ZM_SLM_SPECIAL afterCopy;
};

// A float that is applied through one of the plug-in object's setters.
class ZMCommandFloatValueWithSetter : public ZMCommandBase {
public:
    enum Setter : int {
        kTempoMode = 0,  // the engine's tempo mode, through ZMUniClient::setTempoMode
    };

    // Keeps the float's address, its current value and the setter kind.
    // Main thread.
    ZMCommandFloatValueWithSetter(float* value, int setter = kTempoMode);

    // Takes the float's current value as the after value; with kTempoMode
    // applies the before value through the plug-in object's setTempoMode
    // (under the handshake; false, with nothing changed, when the audio
    // thread could not be held off). Other kinds restore nothing. Main
    // thread.
    bool undo(ZMUniClient* client) override;
    // With kTempoMode applies the after value the same way. Main thread.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "single float val"; }

    float* value;
    float beforeValue;
    float afterValue = 0.0f;
    int setter;
};

// A host parameter with its value before and after a click.
class ZMCommandParameter : public ZMCommandBase {
public:
    ZMCommandParameter(int index, float beforeValue, float afterValue);
    // The parameter's current value (getParameter) as the before value.
    // Main thread.
    ZMCommandParameter(ZMUniClient* client, int index, float afterValue);

    // setParameter(index, before value). Main thread.
    bool undo(ZMUniClient* client) override;
    // setParameter(index, after value). Main thread.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return false; }
    const char* getName() const override { return "Parameter Change"; }

    int index;
    float beforeValue;
    float afterValue;
};

// A host parameter over a whole drag: pushed at the drag's start, it takes
// the value at the moment of the undo as its after value.
class ZMCommandParameterRemote : public ZMCommandBase {
public:
    // Keeps the address of the plug-in object's stored value of the
    // parameter (null outside 0 to 115) and its current value. Main thread.
    ZMCommandParameterRemote(ZMUniClient* client, int index);

    // Takes the stored value as the after value, then setParameter(index,
    // before value). Main thread.
    bool undo(ZMUniClient* client) override;
    // setParameter(index, after value); false before the first undo.
    // Main thread.
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return false; }
    const char* getName() const override { return "Parameter Change Remote"; }

    int index;
    float* storedValue;
    float beforeValue;
    float afterValue = -1.0f;  // -1.0 until first undone
};

// The editor's sequencer edits; nothing to restore.
class ZMCommandStepSeq : public ZMCommandBase {
public:
    ZMCommandStepSeq() = default;
    // Nothing; true. Main thread.
    bool undo(ZMUniClient* client) override;
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return false; }
    const char* getName() const override { return "Sequencer"; }
};
