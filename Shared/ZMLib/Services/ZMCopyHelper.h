#pragma once
// Clipboard of grid models: an owned list of clones, at most one per key.
// A plain copy is keyed on the model's copy id, a dimensional copy on its
// dimensional-copy id; a model pastes by looking up the clone with its own
// key and reading the copied range from it. The clipboards are process-wide
// and used on the main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class ZMInitInterface;

class ZMCopyHelper {
public:
    ZMCopyHelper() = default;
    // Deletes every clone.
    virtual ~ZMCopyHelper();
    ZMCopyHelper(const ZMCopyHelper&) = delete;
    ZMCopyHelper& operator=(const ZMCopyHelper&) = delete;

    // Removes and deletes the clone stored under the model's dimensional-copy
    // id, then stores the model's createClone() with the range (from, to).
    // A model that makes no clone leaves no entry. Main thread.
    void doDimensionalCopy(ZMInitInterface* model, unsigned long from, unsigned long to);
    // The same keyed on the copy id. Main thread.
    void doCopy(ZMInitInterface* model, unsigned long from, unsigned long to);

    // The first clone stored under the key, or null. Main thread.
    ZMInitInterface* findCopy(std::int64_t copyId) const;
    ZMInitInterface* findDimensionalCopy(std::int64_t dimensionalCopyId) const;

    // Main thread.
    std::size_t getNumClones() const { return clones.size(); }
    ZMInitInterface* getClone(std::size_t i) const { return clones[i]; }
    // Deletes every clone. Main thread.
    void clear();

private:
    enum class Key { Copy, Dimensional };
    void store(Key key, ZMInitInterface* model, unsigned long from, unsigned long to);
    static std::int64_t keyOf(Key key, const ZMInitInterface* model);

    std::vector<ZMInitInterface*> clones;
};
