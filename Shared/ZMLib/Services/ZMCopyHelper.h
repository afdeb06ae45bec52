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

    // [main] Removes and deletes the clone stored under the model's
    // dimensional-copy id, then stores the model's createClone() with the range
    // (from, to). A model that makes no clone leaves no entry.
    void doDimensionalCopy(ZMInitInterface* model, unsigned long from, unsigned long to);
    // [main] The same keyed on the copy id.
    void doCopy(ZMInitInterface* model, unsigned long from, unsigned long to);

    // [main] The first clone stored under the key, or null.
    ZMInitInterface* findCopy(std::int64_t copyId) const;
    ZMInitInterface* findDimensionalCopy(std::int64_t dimensionalCopyId) const;

    // [main]
    std::size_t getNumClones() const { return clones.size(); }
    ZMInitInterface* getClone(std::size_t i) const { return clones[i]; }
    // [main] Deletes every clone.
    void clear();

private:
    enum class Key { Copy, Dimensional };
    void store(Key key, ZMInitInterface* model, unsigned long from, unsigned long to);
    static std::int64_t keyOf(Key key, const ZMInitInterface* model);

    std::vector<ZMInitInterface*> clones;
};
