#pragma once
// The library's snapshot undo manager. It records entries of three kinds
// over a plug-in base:
//  - object entries: a chunkable object's state (saveClass), restored
//    through loadClass;
//  - parameter entries: a parameter's value (or a float read through a
//    pointer), restored through the plug-in's setParameter;
//  - whole-state entries: the plug-in's save(), optionally zlib-compressed,
//    restored through loadWithFadeInOut between backupSnapIso and
//    restoreSnapIso, with ZM_notify(0) after the load.
// The redo state of an entry is captured once, at its first undo. While an
// undo or redo runs the manager is busy and drops every entry created then,
// so that what the restore itself records cannot cut the list.
//
// A system information points to a manager through its undo-manager field;
// the product leaves it null. Everything here runs on the main thread.
#include "Shared/ZMLib/Presets/ZMCompressedData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ZMChunk;
class ZMChunkableClass;
class ZMPluginBase;

struct ZMUndoEntry {
    ZMUndoEntry();
    ~ZMUndoEntry();
    ZMUndoEntry(const ZMUndoEntry&) = delete;
    ZMUndoEntry& operator=(const ZMUndoEntry&) = delete;

    enum class Kind { Object, Pointer, Parameter, WholeState };
    // [main] What the entry records, from its fields.
    Kind kind() const;

    std::unique_ptr<ZMChunk> undoChunk;  // created with the entry
    std::unique_ptr<ZMChunk> redoChunk;  // created at the first undo
    ZMChunkableClass* object;            // not owned; null except for object entries
    ZMCompressedData undoSnapshot;       // compressed whole states
    ZMCompressedData redoSnapshot;
    int parameterIndex;  // -1 for none
    float* value;        // read by pointer entries; null otherwise
    float undoValue;
    float redoValue;
    bool redoCaptured;  // the redo state was taken (at the first undo)
};

class ZMUndoManager {
public:
    static constexpr std::size_t kMaxEntries = 100;
    static constexpr std::uint32_t kInitialSizeHint = 4096;

    // [main] Empty lists, size hint 4096, cursor 0, no plug-in, compression
    // off.
    ZMUndoManager();
    // [main] Deletes every entry.
    ~ZMUndoManager();
    ZMUndoManager(const ZMUndoManager&) = delete;
    ZMUndoManager& operator=(const ZMUndoManager&) = delete;

    // [main]
    void setPluginBase(ZMPluginBase* plugin) { plugin_ = plugin; }
    ZMPluginBase* getPluginBase() const { return plugin_; }

    // [main] Parameter indexes for which createUndo(long) records a parameter
    // entry (any other index records the whole state).
    void trackParameter(int index);
    bool isTracked(int index) const;

    // [main] Records the object's state (saveClass into the undo chunk).
    void createUndo(ZMChunkableClass* object);
    // [main] Records index, the pointer and the value it points to.
    void createUndo(int index, float* value);
    // [main] A tracked index: its value through the plug-in's getParameter; any
    // other index: createUndo(). Pass a long (createUndo(0L)): a literal 0
    // would also convert to the object pointer.
    void createUndo(long index);
    // [main] Unless disabled (or without a plug-in), the plug-in's whole state:
    // compressed when compression is on (the size hint then becomes its
    // uncompressed byte count), else straight into the undo chunk.
    void createUndo();
    // [main] Records entry (taking it over): dropped while busy; otherwise the
    // entries above the cursor are deleted, entry is appended and, once the
    // list holds 100 entries, the oldest is deleted. The cursor becomes the
    // count, can-undo 1.0, can-redo 0.0.
    void createUndo(ZMUndoEntry* entry);

    // [main] Captures the entry's redo state if not yet taken.
    void createRedo(ZMUndoEntry* entry);

    // [main] Unless busy: restores the undo state of the entry below the
    // cursor, capturing its redo state first, and lowers the cursor. A
    // whole-state snapshot that does not decompress restores nothing and the
    // cursor stays. True when an entry was undone.
    bool doUndo();
    // [main] Unless busy: restores the redo state of the entry at the cursor
    // and raises the cursor; busy while the restore runs. True when an entry
    // was redone.
    bool doRedo();

    // ---- Settings and state (main thread).
    void setCompress(bool compress) { compress_ = compress; }
    bool getCompress() const { return compress_; }
    // While set, whole-state entries are not recorded.
    void setDisabled(bool disabled) { disabled_ = disabled; }
    bool isDisabled() const { return disabled_; }
    bool isBusy() const { return busy_; }
    std::uint64_t getCursor() const { return cursor_; }
    std::size_t getNumEntries() const { return entries_.size(); }
    ZMUndoEntry* getEntry(std::size_t index) const { return index < entries_.size() ? entries_[index].get() : nullptr; }
    std::uint32_t getSizeHint() const { return sizeHint_; }
    // 0.0 or 1.0, for the editor's buttons.
    float canUndo() const { return canUndo_; }
    float canRedo() const { return canRedo_; }

private:
    // Saves the plug-in's whole state into chunk, or compressed into snapshot.
    bool captureWholeState(std::unique_ptr<ZMChunk>& chunk, ZMCompressedData& snapshot);
    // Restores a saved state of entry (the undo or the redo side).
    bool restore(ZMUndoEntry& entry, bool undoSide);
    bool restoreWholeState(ZMChunk* chunk, const ZMCompressedData& snapshot);

    std::vector<int> tracked_;
    std::vector<std::unique_ptr<ZMUndoEntry>> entries_;
    std::uint32_t sizeHint_;
    std::uint64_t cursor_;
    ZMPluginBase* plugin_;
    float canUndo_;
    float canRedo_;
    bool compress_;
    bool busy_;
    bool disabled_;
};
