/*
 * Implements the undo commands. Snapshot commands write the whole state or the program list into a
 * fresh growable chunk, patch word 0 with the length and rewind it, so it can be loaded later.
 * Value commands keep before and after floats or slot copies instead. Where an undo can fail, the
 * after state is stored only once the restore has succeeded, so a refused undo leaves both the
 * plug-in object and the command unchanged. Snapshot loads, the program-list swap and slot copies
 * happen only while an AudioLock reports itself held.
 */
#include "Stepcairn/Plugin/UniClient/ZMCommandBase.h"

#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <atomic>
#include <new>
#include <utility>

namespace {

// Fixed tempo and sample rate written into the header of every program-list snapshot.
constexpr float kSnapshotTempo = 120.0f;
constexpr float kSnapshotSampleRate = 44100.0f;

// Patches word 0 with the words written and rewinds; false when the chunk
// could not hold them all.
bool finishSnapshot(ZMDynamicWriteChunk& chunk, std::uint32_t words) {
    // A snapshot must hold at least a header and fit in the block it claims, otherwise it is
    // rejected rather than stored.
    if (chunk.hasOverrun() || words < ZMChunk::kHeaderWords || chunk.getWords() == nullptr
        || chunk.getBlockWords() < words)
        return false;
    chunk.getWords()[0] = words;
    // Rewinding lets the first load read the snapshot from its header.
    chunk.setCursor(0);
    return true;
}

// The whole state in file form in a fresh chunk; null when it could not be
// written.
std::unique_ptr<ZMDynamicWriteChunk> captureState(ZMUniClient& client) {
    // With nothrow, a failed allocation returns null and the capture fails instead of throwing.
    std::unique_ptr<ZMDynamicWriteChunk> chunk(new (std::nothrow) ZMDynamicWriteChunk(kZMSnapshotWords));
    if (!chunk)
        return nullptr;
    // The writer leaves the total in the header it wrote.
    if (!client.save(*chunk, false))
        return nullptr;
    const std::int32_t total = chunk->getTotalWords();
    if (total <= 0 || !finishSnapshot(*chunk, static_cast<std::uint32_t>(total)))
        return nullptr;
    return chunk;
}

// Loads a whole-state snapshot as a preset file is loaded; true when loaded.
bool loadState(ZMUniClient& client, ZMChunk& chunk) {
    // Both the cursor and the overrun flag are reset on every load, because one snapshot may be
    // loaded again at each repeated undo or redo.
    chunk.setCursor(0);
    chunk.clearOverrun();
    return client.load(chunk, false, false, false) == 1;
}

// The program list after a chunk header in a fresh chunk; null when it could
// not be written.
std::unique_ptr<ZMDynamicWriteChunk> captureProgramList(ZMUniClient& client) {
    std::unique_ptr<ZMDynamicWriteChunk> chunk(new (std::nothrow) ZMDynamicWriteChunk(kZMSnapshotWords));
    if (!chunk)
        return nullptr;
    chunk->setTempo(kSnapshotTempo);
    chunk->setSampleRate(kSnapshotSampleRate);
    chunk->setCursor(0);
    chunk->writeHeader(ZMChunk::kFormatPlain);
    client.programList.write(*chunk);
    // The header was written from cursor 0, so the cursor now equals the number of words written.
    if (!finishSnapshot(*chunk, chunk->getCursor()))
        return nullptr;
    return chunk;
}

// Reads a program-list snapshot into a scratch list and swaps it in while
// the audio thread is held off; true when the list was replaced.
bool restoreProgramList(ZMUniClient& client, ZMChunk* snapshot) {
    // after is null until the first undo, so a redo before then ends here.
    if (snapshot == nullptr || snapshot->getWords() == nullptr)
        return false;
    snapshot->clearOverrun();
    // An unknown format id is shown and the section is read all the same.
    snapshot->readHeader(false);
    if (snapshot->hasOverrun())
        return false;
    // The list is read into a scratch list, so a failed read leaves the live list untouched.
    std::unique_ptr<ZMMidiPrgList> scratch(new (std::nothrow) ZMMidiPrgList);
    if (!scratch)
        return false;
    scratch->copyNamesFrom(client.programList);
    if (scratch->read(*snapshot, false) != 1)
        return false;
    // The lock covers only the swap; reading the snapshot happens without holding the audio thread
    // off.
    ZMUniClient::AudioLock lock(client);
    if (!lock.isHeld())
        return false;
    // After the swap, scratch holds the old list. It is declared before the lock, so it is
    // destroyed after the lock is released.
    client.programList.swap(*scratch);
    client.redrawRequested = true;
    return true;
}

}  // namespace

// ---- Whole state.

ZMCommandRememberChunk::ZMCommandRememberChunk(ZMUniClient* client)
    : programBefore(client ? client->getProgram() : 0),
      before(client ? captureState(*client) : nullptr) {}

bool ZMCommandRememberChunk::undo(ZMUniClient* client) {
    if (!client || !before)
        return false;
    ZMUniClient::AudioLock lock(*client);
    if (!lock.isHeld())
        return false;
    // The current state is captured inside the lock, so the after snapshot matches what the audio
    // thread last saw; a failed capture returns before anything is loaded.
    std::unique_ptr<ZMDynamicWriteChunk> current = captureState(*client);
    if (!current)
        return false;
    const int program = client->getProgram();
    if (!loadState(*client, *before))
        return false;
    // The after snapshot is replaced at every undo, so a redo restores the state as it was at the
    // latest undo.
    after = std::move(current);
    programAfter = program;
    client->setProgramVar(programBefore);
    return true;
}

bool ZMCommandRememberChunk::redo(ZMUniClient* client) {
    if (!client || !after)
        return false;
    ZMUniClient::AudioLock lock(*client);
    if (!lock.isHeld())
        return false;
    if (!loadState(*client, *after))
        return false;
    client->setProgramVar(programAfter);
    return true;
}

// ---- Program list.

ZMCommandRememberPrgList::ZMCommandRememberPrgList(ZMUniClient* client)
    : before(client ? captureProgramList(*client) : nullptr) {}

bool ZMCommandRememberPrgList::undo(ZMUniClient* client) {
    if (!client)
        return false;
    // The current list is captured before restoring; if the restore fails, the earlier after
    // snapshot stays.
    std::unique_ptr<ZMDynamicWriteChunk> current = captureProgramList(*client);
    if (!current || !restoreProgramList(*client, before.get()))
        return false;
    after = std::move(current);
    return true;
}

bool ZMCommandRememberPrgList::redo(ZMUniClient* client) {
    if (!client)
        return false;
    return restoreProgramList(*client, after.get());
}

// ---- User slot.

ZMCommandRememberSLM_SPECIAL::ZMCommandRememberSLM_SPECIAL(ZMUniClient* client, ZM_SLM_SPECIAL* slotArg)
    : slot(slotArg) {
    (void)client;
    // With a null slot, beforeCopy keeps its default value, and undo and redo refuse.
    if (slot)
        beforeCopy = *slot;
}

bool ZMCommandRememberSLM_SPECIAL::undo(ZMUniClient* client) {
    if (!client || !slot)
        return false;
    ZMUniClient::AudioLock lock(*client);
    if (!lock.isHeld())
        return false;
    // afterCopy is taken under the lock, just before the slot is overwritten, so redo returns
    // exactly this content.
    afterCopy = *slot;
    *slot = beforeCopy;
    client->redrawRequested = true;
    client->syncParametersToState();
    return true;
}

bool ZMCommandRememberSLM_SPECIAL::redo(ZMUniClient* client) {
    if (!client || !slot)
        return false;
    ZMUniClient::AudioLock lock(*client);
    if (!lock.isHeld())
        return false;
    *slot = afterCopy;
    client->redrawRequested = true;
    client->syncParametersToState();
    return true;
}

// ---- A float with a setter.

ZMCommandFloatValueWithSetter::ZMCommandFloatValueWithSetter(float* valueArg, int setterArg)
    : value(valueArg),
      beforeValue(valueArg ? *valueArg : 0.0f),
      setter(setterArg) {}

bool ZMCommandFloatValueWithSetter::undo(ZMUniClient* client) {
    if (!client || !value)
        return false;
    // The current value is read before the setter runs, but it is stored only once the setter has
    // succeeded; other setter kinds just record it.
    const float current = *value;
    if (setter == kTempoMode && !client->setTempoMode(beforeValue))
        return false;
    afterValue = current;
    return true;
}

bool ZMCommandFloatValueWithSetter::redo(ZMUniClient* client) {
    if (!client || !value)
        return false;
    if (setter == kTempoMode)
        return client->setTempoMode(afterValue);
    return true;
}

// ---- Parameters.

ZMCommandParameter::ZMCommandParameter(int indexArg, float beforeArg, float afterArg)
    : index(indexArg),
      beforeValue(beforeArg),
      afterValue(afterArg) {}

ZMCommandParameter::ZMCommandParameter(ZMUniClient* client, int indexArg, float afterArg)
    : index(indexArg),
      beforeValue(client ? client->getParameter(indexArg) : 0.0f),
      afterValue(afterArg) {}

bool ZMCommandParameter::undo(ZMUniClient* client) {
    if (!client)
        return false;
    client->setParameter(index, beforeValue);
    return true;
}

bool ZMCommandParameter::redo(ZMUniClient* client) {
    if (!client)
        return false;
    client->setParameter(index, afterValue);
    return true;
}

ZMCommandParameterRemote::ZMCommandParameterRemote(ZMUniClient* client, int indexArg)
    : index(indexArg),
      storedValue(client && indexArg >= 0 && indexArg < ZMUniClient::kNumParams ? &client->parameterValues[indexArg]
                                                                                : nullptr),
      beforeValue(client ? client->getParameter(indexArg) : 0.0f) {}

bool ZMCommandParameterRemote::undo(ZMUniClient* client) {
    if (!client || !storedValue)
        return false;
    // The audio thread may store a MIDI-learned value meanwhile.
    afterValue = std::atomic_ref<float>(*storedValue).load(std::memory_order_relaxed);
    client->setParameter(index, beforeValue);
    return true;
}

bool ZMCommandParameterRemote::redo(ZMUniClient* client) {
    // A negative afterValue, including the -1 it starts with, refuses the redo.
    if (!client || !storedValue || afterValue < 0.0f)
        return false;
    client->setParameter(index, afterValue);
    return true;
}

// ---- Sequencer.

bool ZMCommandStepSeq::undo(ZMUniClient* client) {
    (void)client;
    // Always true, so the undo list moves its cursor over these commands.
    return true;
}

bool ZMCommandStepSeq::redo(ZMUniClient* client) {
    (void)client;
    return true;
}
