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

    // [main] Restores the state before the edit. False when nothing could be
    // restored (nothing then changed).
    virtual bool undo(ZMUniClient* client) = 0;
    // [main] Restores the state after the edit. False when nothing could be
    // restored (nothing then changed).
    virtual bool redo(ZMUniClient* client) = 0;
    // [main] True for the commands that restore snapshots.
    virtual bool needReInit() const = 0;
    // [main] The command's fixed name.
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
    // [main] Captures the state (save(chunk, false)) and the current program
    // number.
    explicit ZMCommandRememberChunk(ZMUniClient* client);

    // [main] Under the handshake: captures the current state and program number
    // as the after state, loads the before state (load(chunk, false, false,
    // false)) and makes the before program number current without a program
    // change. False, with nothing changed, when the audio thread could not be
    // held off or the state could not be captured or loaded.
    bool undo(ZMUniClient* client) override;
    // [main] Under the handshake: loads the after state and makes the after
    // program number current. False when nothing was captured yet or, with
    // nothing changed, as undo.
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
    // [main] Captures the program list.
    explicit ZMCommandRememberPrgList(ZMUniClient* client);

    // [main] Captures the current list as the after state, then reads the
    // before snapshot into a scratch list (an unknown format id shows "\t This
    // is no valid %s format!" and reading goes on) and swaps it in under the
    // handshake; sets redrawRequested. False, with the list unchanged, when the
    // snapshot does not read or the audio thread could not be held off.
    bool undo(ZMUniClient* client) override;
    // [main] The same with the after snapshot (false before the first undo).
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return true; }
    const char* getName() const override { return "PrgList"; }

    std::unique_ptr<ZMDynamicWriteChunk> before;
    std::unique_ptr<ZMDynamicWriteChunk> after;
};

// One user slot, copied whole (five motions, attribute choices, FX type).
class ZMCommandRememberSLM_SPECIAL : public ZMCommandBase {
public:
    // [main] Keeps the slot's address and copies it.
    ZMCommandRememberSLM_SPECIAL(ZMUniClient* client, ZM_SLM_SPECIAL* slot);

    // [main] Under the handshake: copies the slot into the after copy and the
    // before copy into the slot; sets redrawRequested.
    bool undo(ZMUniClient* client) override;
    // [main] Under the handshake: copies the after copy into the slot; sets
    // redrawRequested.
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

    // [main] Keeps the float's address, its current value and the setter kind.
    ZMCommandFloatValueWithSetter(float* value, int setter = kTempoMode);

    // [main] Takes the float's current value as the after value; with
    // kTempoMode applies the before value through the plug-in object's
    // setTempoMode (under the handshake; false, with nothing changed, when the
    // audio thread could not be held off). Other kinds restore nothing.
    bool undo(ZMUniClient* client) override;
    // [main] With kTempoMode applies the after value the same way.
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
    // [main] The parameter's current value (getParameter) as the before value.
    ZMCommandParameter(ZMUniClient* client, int index, float afterValue);

    // [main] setParameter(index, before value).
    bool undo(ZMUniClient* client) override;
    // [main] setParameter(index, after value).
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
    // [main] Keeps the address of the plug-in object's stored value of the
    // parameter (null outside 0 to 115) and its current value.
    ZMCommandParameterRemote(ZMUniClient* client, int index);

    // [main] Takes the stored value as the after value, then
    // setParameter(index, before value).
    bool undo(ZMUniClient* client) override;
    // [main] setParameter(index, after value); false before the first undo.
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
    // [main] Nothing; true.
    bool undo(ZMUniClient* client) override;
    bool redo(ZMUniClient* client) override;
    bool needReInit() const override { return false; }
    const char* getName() const override { return "Sequencer"; }
};
