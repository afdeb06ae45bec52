#pragma once
// An XY table: a stack of value tables (layers) of equal size. A fractional
// Y position selects the current layer and blends it with the next one, so
// a reader morphs between neighbouring layers. Through the table protocol
// single-value reads blend the current layer with the next, writes go to the
// current layer. The grid takes part in the global grid commands (initialise,
// copy and paste through the table clipboards, rotations, mutation, random
// fill, clone) and saves itself into chunks.
//
// Threads: as for ZMTable. Every read and write through the grid takes a
// reader bracket on the grid (the layer array may be replaced by setSizeY)
// and then one on the layer; a resize of the grid waits for both.
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"

#include <string>
#include <vector>

class ZMTableXY : public ZMTable, public ZMInitInterface {
public:
    static constexpr std::int32_t kChunkTag = 666555777;
    static constexpr std::int32_t kChunkVersion = 1003;
    static constexpr std::int32_t kClassNumber = 5;
    static constexpr unsigned long kMaxLayers = 4096;
    // The first word of an older block that is consumed without effect (the
    // float 0.4).
    static constexpr std::uint32_t kIgnoredBlockWord = 0x3ECCCCCD;

    // Called with its context after every change of the layer count.
    struct LayerCountCallback {
        void (*function)(void* context);
        void* context;
    };

    // [main] One layer of size entries, named "Default"; registered with the
    // system's grid modules unless noRegister.
    ZMTableXY(ZMSystemInfo& info, unsigned long size, unsigned long initLayer, bool noRegister);
    // [main] Leaves the module list (unless not registered), deletes the layers.
    ~ZMTableXY() override;

    // [main] Reads an XY block (tag 666555777) or a plain table block. Counts
    // beyond the words left, more than kMaxEntries entries per layer or in
    // all, more than kMaxLayers layers, a non-finite range and a cut block
    // answer 0 and change nothing; non-finite entries become the default.
    // readMode 0 takes the stored sizes, 2 keeps the sizes and drops what
    // lies outside, any other resamples each stored row. 1 on success.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] tag, version 1003, maximum, minimum, entries per layer, layers,
    // the entries layer by layer, the name.
    void write(ZMChunk& chunk) override;
    // [main]
    void setPresetName(const char* text) override;
    const char* getPresetNamePtr() override { return name.c_str(); }

    // [main] The grid and every layer (at most kMaxEntries entries in all).
    bool setSize(unsigned long n, ZMTableCopyMode mode) override;
    // [main] On the current layer.
    void upShift(unsigned long first, unsigned long end) override;
    void downShift(unsigned long first, unsigned long end) override;
    // [main] Appends "*" to the name unless it ends with one.
    void setTouched() override;

    // [audio, main] Blended reads of the current layer and the next.
    float getValue(float x) override;
    float getValue(unsigned long x) override;
    float getValue() const override;
    float getValueRelative(float x) const override;
    float getValueRelative(unsigned long x) const override;
    // [audio, main] Writes the current layer.
    void setValue(unsigned long x, float value) override;
    // [main] Writes the current layer at the write position.
    void setValue(float value) override;
    void setValueFloat(float value) override;
    // [main] Relative writes of the current layer.
    void setValueRelative(unsigned long x, float relative) override;
    void setValueRelative(float x, float relative) override;
    // [main] The grid and every layer.
    void setIntegerMode(bool on) override;
    // [main] The current layer.
    long getYChange() override;

    // [main] Grid commands.
    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    void doDimensionalLeftShift(unsigned long first, unsigned long end) override;
    void doDimensionalRightShift(unsigned long first, unsigned long end) override;
    void doDimensionalMutate() override;
    void doDimensionalRandomize() override;
    // [main] An unregistered grid of the same sizes and entries, owned by the
    // caller.
    ZMInitInterface* createClone() override;

    // [audio, main] Reads of given layers. A layer position at or above the
    // layer count, or not a number, reads 0.
    float getValue(float x, float y);
    // Entry x of layer y (layer 0 when y is out of range); x becomes the read
    // position.
    float getValue(unsigned long x, unsigned long y);
    float getValue(unsigned long x, float y);
    float getValue(float x, unsigned long y);
    // Relative reads of layer y (layer 0 when out of range); x truncated
    // unless kTableInterpolate is set on the grid.
    float getValueRelative(float x, unsigned long y) const;
    float getValueRelative(unsigned long x, unsigned long y) const;
    // [main] Writes entry x of layer y (ignored when y is out of range).
    void setValue(unsigned long x, unsigned long y, float value);
    // [main] Relative write to layer y (layer 0 when out of range).
    void setValueRelative(unsigned long x, unsigned long y, float relative);

    // [main] Plain copy and paste through s_tableCopyHelper (copy id -1: the
    // layer copied last, within this grid).
    using ZMTable::copy;
    using ZMTable::paste;
    void copy(unsigned long from, unsigned long to);
    void paste(unsigned long first, unsigned long end);

    // [main] Layer count (1 ... kMaxLayers); new layers take the grid's
    // size, range and flags. False when refused or the wait gave up.
    bool setSizeY(unsigned long count);
    // [main] setSize then setSizeY.
    bool setDimension(unsigned long x, unsigned long y, ZMTableCopyMode mode);
    // [main] Y position (0 <= y < layer count) and the current layer with it.
    void setPosY(float y);
    void setPosY(unsigned long layer);
    // [main] The current layer and its buffer (none without layers).
    ZMTable* getCurrentTable();
    float* getYDataRaw();
    // [audio, main] Copies the current layer's entries out.
    void getYData(float* destination);
    // [main] Copies size values into the current layer.
    void setPushValues(const float* source);
    // [main] Deletes every layer; false when the wait gave up.
    bool deleteTables();

    // [any]
    unsigned long getLayerCount() const { return static_cast<unsigned long>(layers.size()); }
    ZMTable* getLayer(unsigned long i) const { return i < layers.size() ? layers[i] : nullptr; }
    float getPosY() const { return posY.load(std::memory_order_relaxed); }
    unsigned long getCurrentLayer() const {
        return static_cast<unsigned long>(currentLayer.load(std::memory_order_relaxed));
    }

    bool notRegistered;
    LayerCountCallback* layerCountCallback = nullptr;
    std::uint64_t copiedLayer = 0;
    std::string name = "Default";
    std::uint64_t layerGroupSize = 1;
    std::uint64_t readMode = 0;

private:
    // A new layer of the grid's size, range and flags; null when it cannot be
    // allocated.
    ZMTable* makeLayer();
    // The blend of two layers' reads by the fraction f.
    template <class Read>
    float blend(unsigned long c, float f, Read read) const;
    // The current layer and the blend with the next, for a read under a bracket.
    template <class Read>
    float blendCurrent(Read read) const;
    // Entries of source layer from ... to (wrapping) into destination
    // entries first ... end - 1 (first = end: all).
    static void copyEntries(ZMTable& destination, ZMTable& source, unsigned long first, unsigned long end,
                            unsigned long from, unsigned long to);
    ZMTable* layerOrFirst(unsigned long y) const;
    // A paste without a clipboard id: the current layer takes the layer
    // copied last. True when the paste is settled (also without layers).
    bool pasteCopiedLayer(std::int64_t id);

    std::vector<ZMTable*> layers;  // replaced only under the grid's busy flag
    std::atomic<float> posY{0.0f};
    std::atomic<std::uint64_t> currentLayer{0};
};
