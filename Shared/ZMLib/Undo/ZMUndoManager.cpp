/*
 * Keeps undo history as a list of entries with a cursor: entries below the cursor can be undone,
 * those at and above it redone. Each recording method builds an entry and hands it to
 * createUndo(ZMUndoEntry*), which cuts the redo tail, appends and trims the oldest. doUndo
 * captures an entry's redo state just before restoring its undo state, so redo returns to what was
 * in force at the first undo. busy_ spans both restore paths, so anything the restore itself
 * records is dropped.
 */
#include "Shared/ZMLib/Undo/ZMUndoManager.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Presets/ZMClassFile.h"

#include <algorithm>

ZMUndoEntry::ZMUndoEntry()
    : object(nullptr),
      parameterIndex(-1),
      value(nullptr),
      undoValue(0.0f),
      redoValue(0.0f),
      redoCaptured(false) {}

ZMUndoEntry::~ZMUndoEntry() = default;

// Checked in this order: an entry with both a pointer and an index is a pointer entry, and one
// with no object, no pointer and a negative index counts as whole state.
ZMUndoEntry::Kind ZMUndoEntry::kind() const {
    if (object != nullptr)
        return Kind::Object;
    if (value != nullptr)
        return Kind::Pointer;
    if (parameterIndex >= 0)
        return Kind::Parameter;
    return Kind::WholeState;
}

ZMUndoManager::ZMUndoManager()
    : sizeHint_(kInitialSizeHint),
      cursor_(0),
      plugin_(nullptr),
      canUndo_(0.0f),
      canRedo_(0.0f),
      compress_(false),
      busy_(false),
      disabled_(false) {}

ZMUndoManager::~ZMUndoManager() = default;

void ZMUndoManager::trackParameter(int index) {
    if (!isTracked(index))
        tracked_.push_back(index);
}

bool ZMUndoManager::isTracked(int index) const {
    return std::find(tracked_.begin(), tracked_.end(), index) != tracked_.end();
}

// ---------------------------------------------------------------- recording

void ZMUndoManager::createUndo(ZMChunkableClass* object) {
    // Nothing is recorded while an undo or redo restores state.
    if (busy_ || object == nullptr)
        return;
    auto entry = std::make_unique<ZMUndoEntry>();
    entry->object = object;
    entry->undoChunk = std::make_unique<ZMChunk>();
    saveClass(object, *entry->undoChunk);
    createUndo(entry.release());
}

void ZMUndoManager::createUndo(int index, float* value) {
    if (busy_)
        return;
    auto entry = std::make_unique<ZMUndoEntry>();
    entry->parameterIndex = index;
    entry->value = value;
    // A pointer takes precedence over the plug-in as the source of the old value.
    if (value != nullptr)
        entry->undoValue = *value;
    else if (plugin_ != nullptr)
        entry->undoValue = plugin_->getParameter(index);
    createUndo(entry.release());
}

void ZMUndoManager::createUndo(long index) {
    if (busy_)
        return;
    // An untracked index or a missing plug-in falls back to a whole-state entry.
    if (!isTracked(static_cast<int>(index)) || plugin_ == nullptr) {
        createUndo();
        return;
    }
    auto entry = std::make_unique<ZMUndoEntry>();
    entry->parameterIndex = static_cast<int>(index);
    entry->undoValue = plugin_->getParameter(static_cast<int>(index));
    createUndo(entry.release());
}

void ZMUndoManager::createUndo() {
    if (busy_ || disabled_ || plugin_ == nullptr)
        return;
    auto entry = std::make_unique<ZMUndoEntry>();
    // A failed compression drops the entry, which the unique_ptr frees.
    if (!captureWholeState(entry->undoChunk, entry->undoSnapshot))
        return;
    createUndo(entry.release());
}

void ZMUndoManager::createUndo(ZMUndoEntry* entryArg) {
    // Owned from here, so each early return frees the entry.
    std::unique_ptr<ZMUndoEntry> entry(entryArg);
    if (entry == nullptr || busy_)
        return;  // dropped
    // Example: 5 entries with cursor 3 after two undos; the resize deletes entries 3 and 4, the
    // new one lands at index 3 and the cursor becomes 4.
    if (entries_.size() > cursor_)
        entries_.resize(static_cast<std::size_t>(cursor_));  // the redo tail goes
    entries_.push_back(std::move(entry));
    // With 99 entries the push makes 100 and the oldest goes, leaving 99 and cursor 99.
    if (entries_.size() >= kMaxEntries)
        entries_.erase(entries_.begin());
    cursor_ = entries_.size();
    canUndo_ = 1.0f;
    canRedo_ = 0.0f;
}

bool ZMUndoManager::captureWholeState(std::unique_ptr<ZMChunk>& chunk, ZMCompressedData& snapshot) {
    // Initial size from the hint: 4096 gives 1024; the hint follows the last compressed state's
    // byte count.
    auto saved = std::make_unique<ZMDynamicWriteChunk>(std::max<std::uint32_t>(sizeHint_ / 4, 1));
    plugin_->save(*saved, 0, nullptr);
    if (!compress_) {
        chunk = std::move(saved);
        return true;
    }
    // Only the words written, at most one block, are compressed.
    const std::size_t words = std::min(saved->getCursor(), saved->getBlockWords());
    const std::size_t bytes = words * 4;
    if (!snapshot.compress(saved->getWords(), bytes))
        return false;
    sizeHint_ = static_cast<std::uint32_t>(bytes);
    return true;
}

void ZMUndoManager::createRedo(ZMUndoEntry* entry) {
    // Taken once: later undos of the same entry keep the redo state from the first.
    if (entry == nullptr || entry->redoCaptured)
        return;
    switch (entry->kind()) {
    case ZMUndoEntry::Kind::Object:
        entry->redoChunk = std::make_unique<ZMChunk>();
        saveClass(entry->object, *entry->redoChunk);
        break;
    case ZMUndoEntry::Kind::Pointer:
        entry->redoValue = *entry->value;
        break;
    case ZMUndoEntry::Kind::Parameter:
        // Without a plug-in redoCaptured stays false, so doRedo refuses the entry.
        if (plugin_ == nullptr)
            return;
        entry->redoValue = plugin_->getParameter(entry->parameterIndex);
        break;
    case ZMUndoEntry::Kind::WholeState:
        if (plugin_ == nullptr || !captureWholeState(entry->redoChunk, entry->redoSnapshot))
            return;
        break;
    }
    entry->redoCaptured = true;
}

// ---------------------------------------------------------------- restoring

bool ZMUndoManager::restoreWholeState(ZMChunk* chunk, const ZMCompressedData& snapshot) {
    std::unique_ptr<ZMChunk> unpacked;
    // A null chunk means the state was stored compressed.
    if (chunk == nullptr) {
        // A snapshot that does not decompress restores nothing.
        std::unique_ptr<unsigned char[]> bytes(snapshot.unCompress());
        if (bytes == nullptr)
            return false;
        unpacked = std::make_unique<ZMChunk>();
        if (!unpacked->assignCopy(bytes.get(), snapshot.size))
            return false;
        unpacked->setLoaded(true);
        chunk = unpacked.get();
    }
    // Rewinds so the load reads from the start, also when the same entry is restored again.
    chunk->setCursor(0);
    plugin_->backupSnapIso();
    plugin_->loadWithFadeInOut(*chunk, 0);
    plugin_->ZM_notify(static_cast<ZM_Notify_Event>(0));
    plugin_->restoreSnapIso();
    return true;
}

bool ZMUndoManager::restore(ZMUndoEntry& entry, bool undoSide) {
    switch (entry.kind()) {
    case ZMUndoEntry::Kind::Object: {
        ZMChunk* chunk = undoSide ? entry.undoChunk.get() : entry.redoChunk.get();
        // An object entry whose chunk is missing or empty restores nothing.
        if (chunk == nullptr || chunk->getWords() == nullptr)
            return false;
        loadClass(entry.object, *chunk);
        return true;
    }
    case ZMUndoEntry::Kind::Pointer:
    case ZMUndoEntry::Kind::Parameter:
        if (plugin_ == nullptr)
            return false;
        plugin_->setParameter(entry.parameterIndex, undoSide ? entry.undoValue : entry.redoValue);
        return true;
    case ZMUndoEntry::Kind::WholeState:
        if (plugin_ == nullptr)
            return false;
        return undoSide ? restoreWholeState(entry.undoChunk.get(), entry.undoSnapshot)
                        : restoreWholeState(entry.redoChunk.get(), entry.redoSnapshot);
    }
    return false;
}

bool ZMUndoManager::doUndo() {
    if (busy_)
        return false;
    // Set before createRedo and the restore, so any createUndo the reload triggers is dropped and
    // cannot cut the list.
    busy_ = true;
    bool done = false;
    if (cursor_ > 0) {
        ZMUndoEntry& entry = *entries_[static_cast<std::size_t>(cursor_ - 1)];
        createRedo(&entry);
        // On failure the cursor and flags stay as they were.
        if (restore(entry, true)) {
            canRedo_ = 1.0f;
            --cursor_;
            if (cursor_ == 0)
                canUndo_ = 0.0f;
            done = true;
        }
    }
    busy_ = false;
    return done;
}

bool ZMUndoManager::doRedo() {
    if (busy_)
        return false;
    busy_ = true;
    bool done = false;
    if (cursor_ < entries_.size()) {
        ZMUndoEntry& entry = *entries_[static_cast<std::size_t>(cursor_)];
        // An entry whose redo capture did not happen cannot be redone; the cursor stays.
        if (entry.redoCaptured && restore(entry, false)) {
            ++cursor_;
            if (cursor_ == entries_.size())
                canRedo_ = 0.0f;
            canUndo_ = 1.0f;
            done = true;
        }
    }
    busy_ = false;
    return done;
}
