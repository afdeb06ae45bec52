#pragma once
// Interface of editable grid models that take part in the global grid
// operations (initialise, copy, paste, randomise, shift, mutate, clone) and
// in copy and paste through the clipboards. Every operation has no effect
// here; createClone returns null. Operations run on the main thread.
#include <cstdint>

class ZMInitInterface {
public:
    // Copy id value that keeps a model off the clipboards.
    static constexpr std::int64_t kNoCopyId = -1;

    explicit ZMInitInterface(unsigned long initLayer = 0);
    virtual ~ZMInitInterface();

    // [main]
    virtual void doFullInit();
    virtual void doDimensionalInit();
    virtual void doDimensionalCopy(unsigned long from, unsigned long to);
    virtual void doDimensionalPaste(unsigned long from, unsigned long to);
    virtual void doDimensionalRandomize();
    virtual void doDimensionalLeftShift(unsigned long from, unsigned long to);
    virtual void doDimensionalRightShift(unsigned long from, unsigned long to);
    virtual void doDimensionalMutate();
    virtual void doDimensionalMorphReset();
    // [main] Stores the layer.
    virtual void setInitLayer(unsigned long layer);
    // [main] A new copy of the model, owned by the caller; null here.
    virtual ZMInitInterface* createClone();

    std::uint64_t initLayer;         // layer of a layered model the global operations act on
    std::int64_t copyId;             // key on a plain-copy clipboard, kNoCopyId = none
    std::int64_t dimensionalCopyId;  // key on a dimensional-copy clipboard, kNoCopyId = none
    std::uint64_t copiedFrom;        // range recorded in a clone on a clipboard
    std::uint64_t copiedTo;
};
