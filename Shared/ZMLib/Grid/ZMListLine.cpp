/*
 * Holds a grid of rows × columns floats that index a list of listSize choices. Each row is an
 * aligned float array in cells. Edits go through editCells(), and getYData reads playRow. The
 * audio thread reads these cells while the editor writes them, so every access after allocation
 * goes through relaxed atomic_ref loads and stores. allocated records whether cells match columns
 * and rows. read either replaces the rows when the stored size differs and the size is not locked,
 * or fills the overlapping cells. In both cases nothing changes until the whole stored block has
 * been read.
 */
#include "Shared/ZMLib/Grid/ZMListLine.h"

#include "Shared/ZMLib/Grid/ZMGridSupport.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

// The build fails unless float atomics are lock-free, so the audio thread's loads never take a
// lock.
static_assert(std::atomic_ref<float>::is_always_lock_free, "cells are shared with the audio thread");

namespace {

// Cells are read by the audio thread while the editor writes them.
float loadCell(const float& cell) {
    // atomic_ref needs a non-const reference, hence the const_cast. Relaxed order is enough
    // because each cell stands alone.
    return std::atomic_ref<float>(const_cast<float&>(cell)).load(std::memory_order_relaxed);
}

void storeCell(float& cell, float value) {
    std::atomic_ref<float>(cell).store(value, std::memory_order_relaxed);
}

}  // namespace

ZMListLine::ZMListLine(ZMSystemInfo* systemInfoArg) : systemInfo(systemInfoArg) {}

ZMListLine::~ZMListLine() {
    freeCells();
    // createClone sets isClone, so only a primary list removes itself from the module list.
    if (!isClone && systemInfo)
        systemInfo->removeInitModule(this);
}

void ZMListLine::freeRows(std::vector<float*>& rowBlocks) {
    for (float* row : rowBlocks)
        ZMDeAlocAligned(row);
    rowBlocks.clear();
}

void ZMListLine::freeCells() {
    freeRows(cells);
    allocated = false;
}

// Only the passed vector is touched, so read can build rows without disturbing cells. A side of 0
// gives no rows and still succeeds, and a row allocation failure frees the rows made before it.
bool ZMListLine::allocateRows(std::vector<float*>& rowBlocks, unsigned long newColumns, unsigned long newRows) const {
    rowBlocks.clear();
    if (newColumns == 0 || newRows == 0)
        return true;
    try {
        rowBlocks.reserve(newRows);
    } catch (const std::exception&) {
        return false;
    }
    for (unsigned long r = 0; r < newRows; ++r) {
        float* row = ZMAlocAlignedFloat(newColumns);
        if (!row) {
            freeRows(rowBlocks);
            return false;
        }
        std::fill(row, row + newColumns, defaultValue);
        rowBlocks.push_back(row);
    }
    return true;
}

bool ZMListLine::init(unsigned long newColumns, unsigned long newRows) {
    // An allocated list of the same size keeps its values, so in that case init does not reset
    // cells.
    if (newColumns == columns && newRows == rows && allocated)
        return true;
    freeCells();
    if (!allocateRows(cells, newColumns, newRows)) {
        // freeCells has already cleared allocated, so a failed init leaves a 0 × 0 list that is
        // not allocated.
        columns = 0;
        rows = 0;
        return false;
    }
    columns = newColumns;
    rows = newRows;
    allocated = true;
    return true;
}

void ZMListLine::deInit() {
    freeCells();
}

float* ZMListLine::rowPtr(unsigned long row) {
    // rows can be non-zero while cells is empty (columns 0), so the bound is the vector's size.
    return row < cells.size() ? cells[row] : nullptr;
}

const float* ZMListLine::rowPtr(unsigned long row) const {
    return row < cells.size() ? cells[row] : nullptr;
}

bool ZMListLine::rowExists(unsigned long row) const {
    return rowPtr(row) != nullptr;
}

float ZMListLine::getValue(unsigned long row, unsigned long column) const {
    const float* cellsOfRow = rowPtr(row);
    // Missing cells read as defaultValue, not 0.
    if (!cellsOfRow || column >= columns)
        return defaultValue;
    return loadCell(cellsOfRow[column]);
}

void ZMListLine::setValue(unsigned long row, unsigned long column, float value) {
    float* cellsOfRow = rowPtr(row);
    if (cellsOfRow && column < columns)
        storeCell(cellsOfRow[column], value);
}

void ZMListLine::defaultize() {
    float* row = editCells();
    if (!row)
        return;
    for (unsigned long c = 0; c < columns; ++c)
        storeCell(row[c], defaultValue);
}

void ZMListLine::doFullInit() {
    defaultize();
}

void ZMListLine::doDimensionalInit() {
    defaultize();
}

void ZMListLine::doDimensionalRandomize() {
    randomize();
}

void ZMListLine::randomize() {
    float* row = editCells();
    if (!row)
        return;
    // The seed is worked on locally and written back at the end, so the whole row uses one
    // consecutive run of draws.
    std::int32_t x = ZMLIB::randStart;
    auto draw = [&x] {
        x = zmRandNext(x);
        return zmRandUnit(x);
    };
    const float size = listSize;
    for (unsigned long c = 0; c < columns; ++c) {
        // This first draw happens for every column, even in the -1 branch, which does not use it.
        const float r = draw();
        float value;
        if (randomProbability == 0.0f) {
            // A uniform choice over 0 to size - 1: size 4 with r 0.6 gives trunc(3 × 0.6 + 0.5) =
            // trunc(2.3) = 2.
            value = std::trunc((size - 1.0f) * r + 0.5f);
        } else if (randomProbability == -1.0f) {
            // A second draw picks from 1 to size - 2, leaving out the first and last choices. Size
            // 5 with a draw of 0.5 gives trunc(1.5) + 1 = 2.
            value = std::trunc((size - 2.0f) * draw()) + 1.0f;
            // A draw of exactly 1 would give the last choice.
            if (size >= 3.0f && value > size - 2.0f)
                value = size - 2.0f;
        } else if (r <= randomProbability) {
            // r at or below randomProbability leaves the default; otherwise a second draw picks
            // the choice.
            value = defaultValue;
        } else {
            value = std::trunc((size - 1.0f) * draw() + 0.5f);
        }
        storeCell(row[c], value);
    }
    ZMLIB::randStart = x;
}

void ZMListLine::mutate() {
    float* row = editCells();
    if (!row)
        return;
    for (unsigned long c = 0; c < columns; ++c) {
        const float v = loadCell(row[c]);
        // Zero cells stay zero. Each non-zero cell takes one draw, in column order.
        if (v != 0.0f)
            storeCell(row[c], zmMutatedValue(v, listSize));
    }
}

void ZMListLine::incValue(unsigned long column) {
    float* row = editCells();
    if (!row || column >= columns)
        return;
    float v = loadCell(row[column]) + 1.0f;
    // With listSize 4, the value 3 wraps to 0.
    if (v >= listSize)
        v = 0.0f;
    storeCell(row[column], v);
}

void ZMListLine::deIncValue(unsigned long column) {
    float* row = editCells();
    if (!row || column >= columns)
        return;
    float v = loadCell(row[column]);
    // 0 becomes listSize - 1: with listSize 4 it becomes 3.
    if (v <= 0.0f)
        v = listSize;
    storeCell(row[column], v - 1.0f);
}

void ZMListLine::downShift(unsigned long first, unsigned long end) {
    // Each column in range steps to its next choice through incValue, which does the wrapping and
    // the bounds check.
    for (unsigned long c = first; c < end && c < columns; ++c)
        incValue(c);
}

void ZMListLine::upShift(unsigned long first, unsigned long end) {
    // Each column in range steps back through deIncValue.
    for (unsigned long c = first; c < end && c < columns; ++c)
        deIncValue(c);
}

void ZMListLine::leftShift(unsigned long first, unsigned long end) {
    float* row = editCells();
    if (!row)
        return;
    // With 8 columns, leftShift(0, 0) sets end to 7: columns 1 to 6 move to 0 to 5, the old column
    // 0 goes to 6, and column 7 is untouched.
    if (end == 0)
        end = columns - 1;  // columns > 0 here: a row exists
    // end is 0 here only for a one-column row.
    if (end == 0 || end > columns || first >= columns)
        return;
    const float old = loadCell(row[first]);
    for (unsigned long c = first + 1; c < end; ++c)
        storeCell(row[c - 1], loadCell(row[c]));
    storeCell(row[end - 1], old);
}

void ZMListLine::rightShift(unsigned long first, unsigned long end) {
    float* row = editCells();
    if (!row)
        return;
    if (end == 0)
        end = columns;
    // Fewer than two columns in range have nothing to rotate.
    if (end > columns || first >= end || end - first < 2)
        return;
    // [a b c d] becomes [d a b c].
    const float old = loadCell(row[end - 1]);
    for (unsigned long c = end - 1; c > first; --c)
        storeCell(row[c], loadCell(row[c - 1]));
    storeCell(row[first], old);
}

void ZMListLine::doDimensionalLeftShift(unsigned long first, unsigned long end) {
    leftShift(first, end);
}

void ZMListLine::doDimensionalRightShift(unsigned long first, unsigned long end) {
    rightShift(first, end);
}

void ZMListLine::copy(unsigned long first, unsigned long end) {
    // Without a copy id there is no clipboard slot, so nothing is stored.
    if (copyId != kNoCopyId)
        s_listlinetableCopyHelper.doCopy(this, first, end);
}

void ZMListLine::doDimensionalCopy(unsigned long first, unsigned long end) {
    if (dimensionalCopyId != kNoCopyId)
        s_listlineDimensionalCopyHelper.doDimensionalCopy(this, first, end);
}

void ZMListLine::paste(unsigned long first, unsigned long end) {
    if (copyId != kNoCopyId)
        pasteFrom(s_listlinetableCopyHelper.findCopy(copyId), first, end);
}

void ZMListLine::doDimensionalPaste(unsigned long first, unsigned long end) {
    if (dimensionalCopyId != kNoCopyId)
        pasteFrom(s_listlineDimensionalCopyHelper.findDimensionalCopy(dimensionalCopyId), first, end);
}

void ZMListLine::pasteFrom(const ZMInitInterface* stored, unsigned long first, unsigned long end) {
    // A stored clone of another type yields null, and paste then does nothing.
    const auto* clone = dynamic_cast<const ZMListLine*>(stored);
    float* row = editCells();
    // The source is the clone's editRow as it was when copied.
    const float* source = clone ? clone->rowPtr(clone->editRow) : nullptr;
    if (!row || !source)
        return;
    // The source never passes the clone's own row (lists of different sizes
    // may share an id).
    zmRangePaste(first, end, columns, clone->copiedFrom, clone->copiedTo, clone->columns,
                 [&](std::uint64_t d, std::uint64_t s) { storeCell(row[d], loadCell(source[s])); });
}

ZMInitInterface* ZMListLine::createClone() {
    // isClone keeps this copy out of the module-list removal in the destructor.
    auto* clone = new ZMListLine(systemInfo);
    clone->isClone = true;
    // If init cannot allocate, rowPtr returns null for the clone's rows and the loop below skips
    // them.
    clone->init(columns, rows);
    for (unsigned long r = 0; r < rows; ++r) {
        const float* from = rowPtr(r);
        float* to = clone->rowPtr(r);
        if (!from || !to)
            continue;
        for (unsigned long c = 0; c < columns; ++c)
            to[c] = loadCell(from[c]);
    }
    clone->editRow = editRow;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyId = copyId;
    clone->dimensionalCopyId = dimensionalCopyId;
    return clone;
}

void ZMListLine::getYData(float* destination) const {
    // getYData reads playRow, not editRow, and destination must hold columns floats.
    const float* row = rowPtr(playRow);
    if (!row || !destination)
        return;
    for (unsigned long c = 0; c < columns; ++c)
        destination[c] = loadCell(row[c]);
}

int ZMListLine::read(ZMChunk& chunk, bool skipValues) {
    // The header words are read unchecked, and one overrun test covers them all.
    chunk.getInt();  // tag
    chunk.getInt();  // version
    const int storedRows = chunk.getInt();
    const int storedColumns = chunk.getInt();
    chunk.getInt();  // edit row
    chunk.getInt();  // list size
    if (chunk.hasOverrun() || storedRows < 0 || storedColumns < 0)
        return kReadRefused;
    const auto newRows = static_cast<unsigned long>(storedRows);
    const auto newColumns = static_cast<unsigned long>(storedColumns);
    // Both counts are below 2^31, so the product fits 64 bits.
    const std::uint64_t count = std::uint64_t(newRows) * std::uint64_t(newColumns);
    // Values are counted against the chunk before anything is allocated.
    if (count > chunk.wordsLeft())
        return kReadRefused;
    // With no values (one count 0) the other count is bounded only here:
    // rows of nothing would still be allocated and walked.
    if (newRows > kMaxReadSide || newColumns > kMaxReadSide)
        return kReadRefused;

    // skipValues consumes the stored values so the next reader starts after the block, and changes
    // nothing.
    if (skipValues) {
        for (std::uint64_t i = 0; i < count; ++i)
            chunk.getFloat();
        return chunk.hasOverrun() ? kReadRefused : kReadOk;
    }

    // A size change, or a first read into an unallocated list, replaces the rows unless sizeLocked
    // holds the current size.
    if (!sizeLocked && (newColumns != columns || newRows != rows || !allocated)) {
        // Read into new rows and swap them in only when the whole block came.
        std::vector<float*> fresh;
        if (!allocateRows(fresh, newColumns, newRows))
            return kReadRefused;
        for (unsigned long r = 0; r < newRows; ++r)
            for (unsigned long c = 0; c < newColumns; ++c)
                fresh[r][c] = zmFiniteOr(chunk.getFloat(), defaultValue);
        if (chunk.hasOverrun()) {
            freeRows(fresh);
            return kReadRefused;
        }
        // The old rows are freed only after the new block has fully arrived.
        freeRows(cells);
        cells.swap(fresh);
        columns = newColumns;
        rows = newRows;
        allocated = true;
        return kReadOk;
    }

    // Same size or locked: the overlapping cells, collected first and
    // applied once the whole block has been read.
    const unsigned long keepRows = std::min(newRows, static_cast<unsigned long>(cells.size()));
    // keepRows uses cells.size() because no rows exist when a side is 0.
    const unsigned long keepColumns = std::min(newColumns, columns);
    const std::size_t overlap = std::size_t(keepRows) * keepColumns;
    // Up to 64 overlapping cells fit on the stack. 4 × 16 fits, while 5 × 16 = 80 uses the heap,
    // and a heap failure refuses the read before any value is consumed.
    constexpr std::size_t kLocalCells = 64;
    float local[kLocalCells];
    std::vector<float> heap;
    float* scratch = local;
    if (overlap > kLocalCells) {
        try {
            heap.resize(overlap);
        } catch (const std::exception&) {
            return kReadRefused;
        }
        scratch = heap.data();
    }
    // Every stored cell is consumed. Reading a stored 3 × 10 into a locked 2 × 8 keeps 2 × 8 and
    // drops the rest.
    for (unsigned long r = 0; r < newRows; ++r) {
        for (unsigned long c = 0; c < newColumns; ++c) {
            const float value = chunk.getFloat();
            if (r < keepRows && c < keepColumns)
                scratch[std::size_t(r) * keepColumns + c] = zmFiniteOr(value, defaultValue);
        }
    }
    // On an overrun nothing is applied, so the cells keep their old values.
    if (chunk.hasOverrun())
        return kReadRefused;
    // Applied through atomic stores because the audio thread may be reading these cells.
    for (unsigned long r = 0; r < keepRows; ++r)
        for (unsigned long c = 0; c < keepColumns; ++c)
            storeCell(cells[r][c], scratch[std::size_t(r) * keepColumns + c]);
    return kReadOk;
}

void ZMListLine::write(ZMChunk& chunk) {
    // The header layout is what read expects. read skips the edit row and the list size, and
    // listSize is written truncated.
    zmWriteInts(chunk, {kChunkTag, kChunkVersion, zmClampedInt(rows), zmClampedInt(columns), zmClampedInt(editRow),
                        zmTruncatedInt(listSize)});
    for (unsigned long r = 0; r < rows; ++r)
        for (unsigned long c = 0; c < columns; ++c)
            chunk.addFloat(getValue(r, c));
}
