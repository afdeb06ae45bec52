#pragma once
// A data matrix in which every cell holds its own value, 0 .. valueCount - 1,
// stored as a float: pattern grids of step editors. Cell (x, y) of layer L is
// element y of block L * columnCount + x, each block rowCount floats, 16-byte
// aligned. It saves itself into chunks and takes part in the global grid
// operations (initialise, copy, paste, randomise, shift) through its system
// information's module list.
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixBase.h"
#include "Shared/ZMLib/Grid/ZMGridSupport.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"

#include <cstdint>

class ZMDataMatrixPolyFloat : public ZMChunkableClass, public ZMInitInterface, public ZMDataMatrixBase {
public:
    // First word of a saved matrix; the version word follows.
    static constexpr int kChunkTag = 81991533;
    static constexpr int kChunkVersion = 1;
    // Results of read.
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 0;

    // [main] 16 x 1 x 1, value count 2, no cells until init. Registers with the
    // system information's module list unless notRegistered (or no system
    // information).
    explicit ZMDataMatrixPolyFloat(ZMSystemInfo* systemInfo, bool notRegistered = false);
    // [main] Frees the cells; a registered matrix removes the first module
    // list entry equal to it.
    ~ZMDataMatrixPolyFloat() override;

    // [main] Takes the four counts and fills every cell with defaultValue;
    // nothing happens when all four are unchanged and the cells exist. False
    // when the cells cannot be allocated: the matrix is then 0 x 0 x 0.
    bool init(std::uint64_t columns, std::uint64_t rows, std::uint64_t layers, std::uint64_t values);

    // [main] Cell access on the current layer.
    unsigned long getValueAnimationState(unsigned long x, unsigned long y) const override;
    void setValue(unsigned long x, unsigned long y, int value) override;
    // [main] Cell + 1, 0 from valueCount on.
    int incValue(unsigned long x, unsigned long y) override;
    // [main] Cell - 1, valueCount - 1 below 0.
    int deIncValue(unsigned long x, unsigned long y) override;
    void swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) override;
    // [main] The cell as stored (0 for a cell that does not exist).
    float getCell(unsigned long x, unsigned long y) const;
    // [main] The rowCount floats of column x of a layer, or null.
    const float* columnCells(std::uint64_t x, std::uint64_t layer) const;

    // [main] Every cell of the current layer = (int)defaultValue.
    void defaultize();
    // [main] Every cell of the current layer drawn from ZMLIB::randStart, one
    // draw per cell (two when emptyChance is not 0 and the first exceeds it).
    void randomize();
    // [main] to 0 stands for columnCount: columns from .. to - 1 of the current
    // layer rotate one place left (from goes to to - 1) or right (to - 1 goes
    // to from), every row with them.
    void leftShift(unsigned long from, unsigned long to);
    void rightShift(unsigned long from, unsigned long to);
    // [main] A clone with the range on the data-matrix clipboard under the
    // copy id (nothing without one).
    void copy(unsigned long from, unsigned long to);
    // [main] Range paste of the clone stored under the copy id over columns
    // from .. to - 1 (from = to: all), on the current layers of both.
    void paste(unsigned long from, unsigned long to);

    // [main] Grid operations; doFullInit, doDimensionalMutate and
    // doDimensionalMorphReset keep the interface's (no effect).
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    void doDimensionalRandomize() override;
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override;
    void doDimensionalRightShift(unsigned long from, unsigned long to) override;
    // [main] A new unregistered matrix of the same shape, cells, current
    // layer, init layer and copy ids (every other field at its construction
    // default), owned by the caller; null when it cannot be allocated.
    ZMInitInterface* createClone() override;

    // [main] Reads a saved matrix at the chunk's cursor: tag and version (any
    // value), columns, rows, layers, value count, then the cells block by
    // block. A matrix of the same shape keeps its cell blocks. Values that
    // are not finite become defaultValue. Answers kReadOk, or kReadRefused
    // (matrix unchanged) for negative counts, a side or more columns x layers
    // than kGridMaxReadSide, more cells than words left, a read past the end
    // or cells that cannot be allocated. skip plays no part.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] Appends tag, version, the four counts and every cell.
    void write(ZMChunk& chunk) override;

    std::uint64_t valueCount = 2;  // cells hold 0 .. valueCount - 1
    bool notRegistered;

private:
    float* cellPtr(std::uint64_t x, std::uint64_t y) const;
    float* columnPtr(std::uint64_t x) const { return columnPtr(x, currentLayer); }
    float* columnPtr(std::uint64_t x, std::uint64_t layer) const;
    void pasteFrom(const ZMInitInterface* stored, unsigned long from, unsigned long to);
    void storeTruncated(float* cell, float value) const;

    ZMAlignedBlocks<float> cells;  // columnCount x layerCount blocks of rowCount floats
    bool allocated = false;        // init or read has made the cells
};
