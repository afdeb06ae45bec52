#pragma once
// A data matrix in which each column holds one selected row and a counter
// (1 .. valueCount - 1): a click on another row of a column moves the
// selection, a click on the selected row steps its counter. Entry x of both
// arrays belongs to column x whatever the current layer. Its saved block
// holds the shape alone. It is registered with the module list like every
// grid model, but takes no part in the global grid operations and makes no
// clone.
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixBase.h"
#include "Shared/ZMLib/Grid/ZMGridSupport.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"

#include <cstdint>
#include <vector>

class ZMDataMatrixMonoFloat : public ZMChunkableClass, public ZMInitInterface, public ZMDataMatrixBase {
public:
    // First word of a saved matrix; the version word follows.
    static constexpr int kChunkTag = 81991464;
    static constexpr int kChunkVersion = 1;
    // Results of read.
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 0;
    // A matrix of more columns x layers entries than this is refused by read.
    static constexpr std::uint64_t kMaxEntries = kGridMaxReadSide;

    // [main] 16 x 1 x 1, value count 2, every selected row 0 and every counter
    // 1. Registers with the system information's module list unless
    // notRegistered (or no system information).
    explicit ZMDataMatrixMonoFloat(ZMSystemInfo* systemInfo, bool notRegistered = false);
    // [main] A registered matrix removes the first module list entry equal
    // to it.
    ~ZMDataMatrixMonoFloat() override;

    // [main] Takes the four counts with every selected row 0 and every
    // counter 1; nothing happens when all four are unchanged. False when the
    // arrays cannot be allocated (the matrix is then unchanged).
    bool init(std::uint64_t columns, std::uint64_t rows, std::uint64_t layers, std::uint64_t values);

    // [main] 0 for every cell.
    unsigned long getValueAnimationState(unsigned long x, unsigned long y) const override;
    // [main] Selects row value in column x (y plays no part).
    void setValue(unsigned long x, unsigned long y, int value) override;
    // [main] A row y other than the selected one of column x becomes the
    // selection and the counter is answered unchanged; on the selected row the
    // counter steps, from valueCount on back to 1, and is answered.
    int incValue(unsigned long x, unsigned long y) override;
    // [main] Does nothing.
    void swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) override;

    // [main] The selected row and the counter of column x (0 for a column that
    // does not exist).
    float getSelectedRow(unsigned long x) const;
    float getCounter(unsigned long x) const;

    // [main] Reads a saved matrix at the chunk's cursor: tag and version (any
    // value), columns, rows, layers and value count; the arrays are reset as
    // by init. Answers kReadOk, or kReadRefused (matrix unchanged) for
    // negative counts, a side above kGridMaxReadSide, more than kMaxEntries
    // entries or a read past the end. skip plays no part.
    int read(ZMChunk& chunk, bool skip) override;
    // [main] Appends tag, version and the four counts.
    void write(ZMChunk& chunk) override;

    std::uint64_t valueCount = 2;  // counters run 1 .. valueCount - 1
    bool notRegistered;

private:
    bool resetArrays(std::uint64_t entries);

    std::vector<float> selectedRow;  // columnCount x layerCount entries
    std::vector<float> counter;
};
