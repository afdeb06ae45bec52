/*
 * Holds a grid of float rows; the row named by currentRow is the one that defaultize, randomize,
 * mutate, the shifts, the increments and paste change. Unless it is built as unregistered, the
 * line adds itself to the system info's init modules and removes itself on destruction. Copy and
 * paste go through static helpers that keep clones made by createClone. read and write store six
 * header ints followed by every value, row by row.
 */
#include "Shared/ZMLib/Grid/ZMBtnLine.h"

#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <exception>
#include <vector>

ZMBtnLine::ZMBtnLine(ZMSystemInfo* info, bool notRegisteredArg) : systemInfo(info), notRegistered(notRegisteredArg) {
    // Clones pass notRegistered, so only a line built as registered is added to the system info.
    if (systemInfo && !notRegistered)
        systemInfo->addInitModule(static_cast<ZMInitInterface*>(this));
}

ZMBtnLine::~ZMBtnLine() {
    if (systemInfo && !notRegistered)
        systemInfo->removeInitModule(static_cast<ZMInitInterface*>(this));
}

bool ZMBtnLine::init(std::uint64_t columns, std::uint64_t rowsArg) {
    // An allocated line of the same size keeps its current values. Any other size reallocates
    // filled with defaultValue, and a failure leaves an empty, unallocated line.
    if (allocated && columns == columnCount && rowsArg == rowCount)
        return true;
    if (!rows.allocate(rowsArg, columns, defaultValue)) {
        columnCount = rowCount = 0;
        allocated = false;
        return false;
    }
    columnCount = columns;
    rowCount = rowsArg;
    allocated = true;
    return true;
}

void ZMBtnLine::deInit() {
    rows.release();
    allocated = false;
}

float ZMBtnLine::getValue(std::uint64_t row, std::uint64_t column) const {
    const float* cell = rows.cell(row, column);
    return cell ? *cell : 0.0f;
}

void ZMBtnLine::setValue(std::uint64_t row, std::uint64_t column, float value) {
    if (float* cell = rows.cell(row, column))
        *cell = value;
}

void ZMBtnLine::incValue(std::uint64_t column) {
    // Wraps upward: with maxValue 3, 2 becomes 3 and 3 becomes 0.
    if (float* cell = rows.cell(currentRow, column))
        *cell = *cell < maxValue ? *cell + 1.0f : 0.0f;
}

void ZMBtnLine::deIncValue(std::uint64_t column) {
    // Wraps downward: 0 becomes maxValue, and 1 becomes 0.
    if (float* cell = rows.cell(currentRow, column))
        *cell = *cell <= 0.0f ? maxValue : *cell - 1.0f;
}

void ZMBtnLine::defaultize() {
    float* row = currentCells();
    if (!row)
        return;
    // With alternateInit and defaultValue 0, four columns become 1, 0, 1, 0.
    for (std::uint64_t k = 0; k < columnCount; ++k)
        row[k] = alternateInit && k % 2 == 0 ? 1.0f - defaultValue : defaultValue;
}

void ZMBtnLine::doFullInit() {
    defaultize();
}

void ZMBtnLine::doDimensionalInit() {
    defaultize();
}

void ZMBtnLine::randomize() {
    float* row = currentCells();
    if (!row)
        return;
    for (std::uint64_t k = 0; k < columnCount; ++k)
        row[k] = static_cast<float>(zmRandomCell(emptyChance, maxValue));
}

void ZMBtnLine::doDimensionalRandomize() {
    randomize();
}

void ZMBtnLine::mutate() {
    float* row = currentCells();
    if (!row)
        return;
    // Only non-zero cells mutate, so empty cells stay empty.
    for (std::uint64_t k = 0; k < columnCount; ++k)
        if (row[k] != 0.0f)
            row[k] = zmMutatedValue(row[k], maxValue);
}

void ZMBtnLine::leftShift(std::uint64_t from, std::uint64_t to) {
    // A to of 0 means the whole row; example: row 1,2,3,4 from 0 shifts left to 2,3,4,1, and the
    // right shift below gives 4,1,2,3.
    if (to == 0)
        to = columnCount;
    float* row = currentCells();
    // Out-of-range bounds, or a from that is not below to, leave the row unchanged.
    if (row && from < to && to <= columnCount)
        std::rotate(row + from, row + from + 1, row + to);
}

void ZMBtnLine::rightShift(std::uint64_t from, std::uint64_t to) {
    if (to == 0)
        to = columnCount;
    float* row = currentCells();
    if (row && from < to && to <= columnCount)
        std::rotate(row + from, row + to - 1, row + to);
}

void ZMBtnLine::doDimensionalLeftShift(unsigned long from, unsigned long to) {
    leftShift(from, to);
}

void ZMBtnLine::doDimensionalRightShift(unsigned long from, unsigned long to) {
    rightShift(from, to);
}

void ZMBtnLine::copy(unsigned long from, unsigned long to) {
    if (copyId != kNoCopyId)
        s_btnlinetableCopyHelper.doCopy(this, from, to);
}

void ZMBtnLine::doDimensionalCopy(unsigned long from, unsigned long to) {
    if (dimensionalCopyId != kNoCopyId)
        s_btnlineDimensionalCopyHelper.doDimensionalCopy(this, from, to);
}

void ZMBtnLine::paste(unsigned long from, unsigned long to) {
    if (copyId != kNoCopyId)
        pasteFrom(s_btnlinetableCopyHelper.findCopy(copyId), from, to);
}

void ZMBtnLine::doDimensionalPaste(unsigned long from, unsigned long to) {
    if (dimensionalCopyId != kNoCopyId)
        pasteFrom(s_btnlineDimensionalCopyHelper.findDimensionalCopy(dimensionalCopyId), from, to);
}

void ZMBtnLine::pasteFrom(const ZMInitInterface* stored, unsigned long from, unsigned long to) {
    // The stored copy must be a line; its current row and its copiedFrom, copiedTo range are
    // pasted into this line's current row.
    const auto* clone = dynamic_cast<const ZMBtnLine*>(stored);
    float* row = currentCells();
    const float* source = clone ? clone->currentCells() : nullptr;
    if (!row || !source)
        return;
    zmRangePaste(from, to, columnCount, clone->copiedFrom, clone->copiedTo, clone->columnCount,
                 [&](std::uint64_t d, std::uint64_t s) { row[d] = source[s]; });
}

ZMInitInterface* ZMBtnLine::createClone() {
    // The clone is unregistered, so it stays out of the init modules; every row is copied, not
    // just the current one.
    auto* clone = new ZMBtnLine(systemInfo, true);
    if (!clone->init(columnCount, rowCount)) {
        delete clone;
        return nullptr;
    }
    for (std::uint64_t r = 0; r < rows.count(); ++r)
        std::copy(rows.block(r), rows.block(r) + columnCount, clone->rows.block(r));
    clone->currentRow = currentRow;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyId = copyId;
    clone->dimensionalCopyId = dimensionalCopyId;
    return clone;
}

int ZMBtnLine::read(ZMChunk& chunk, bool keep) {
    int header[6];  // tag, version, rows, columns, current row, maxValue
    if (!zmReadInts(chunk, header, 6))
        return kReadRefused;
    const int storedRowsInt = header[2], storedColumnsInt = header[3];
    // Counts that fail this check against the words left are refused before anything is allocated.
    if (!zmGridCountsFit({storedRowsInt, storedColumnsInt}, 1, chunk.wordsLeft()))
        return kReadRefused;
    const auto storedRows = static_cast<std::uint64_t>(storedRowsInt);
    const auto storedColumns = static_cast<std::uint64_t>(storedColumnsInt);

    // keep consumes the stored values without changing the line, leaving the chunk positioned
    // after the block.
    if (keep) {
        for (std::uint64_t i = 0; i < storedRows * storedColumns; ++i)
            chunk.getFloat();
        return chunk.hasOverrun() ? kReadRefused : kReadOk;
    }

    // An unlocked line takes the stored size; a locked one keeps its own and
    // takes the overlap. The values are collected first and applied once the
    // whole block has been read.
    const bool resize = !sizeLock && (!allocated || storedColumns != columnCount || storedRows != rowCount);
    // Example: a size-locked 4 by 8 line reading 2 by 16 keeps 2 by 8; the last 8 values of each
    // row are read and dropped, and rows 2 and 3 are untouched.
    const std::uint64_t targetRows = sizeLock ? rowCount : storedRows;
    const std::uint64_t targetColumns = sizeLock ? columnCount : storedColumns;
    const std::uint64_t keepRows = std::min(storedRows, targetRows);
    const std::uint64_t keepColumns = std::min(storedColumns, targetColumns);
    std::vector<float> scratch;
    try {
        scratch.resize(keepRows * keepColumns);
    } catch (const std::exception&) {
        return kReadRefused;
    }
    for (std::uint64_t r = 0; r < storedRows; ++r) {
        for (std::uint64_t c = 0; c < storedColumns; ++c) {
            const float value = chunk.getFloat();
            // Non-finite stored values become defaultValue.
            if (r < keepRows && c < keepColumns)
                scratch[r * keepColumns + c] = zmFiniteOr(value, defaultValue);
        }
    }
    // This is checked before any change, so a short block leaves the line as it was.
    if (chunk.hasOverrun())
        return kReadRefused;

    if (resize) {
        ZMAlignedBlocks<float> fresh;
        if (!fresh.allocate(storedRows, storedColumns, defaultValue))
            return kReadRefused;
        // The new blocks replace the old ones only after allocation succeeds, so a failed resize
        // changes nothing.
        rows.swap(fresh);
        rowCount = storedRows;
        columnCount = storedColumns;
        allocated = true;
    }
    // A locked line also keeps its own maxValue.
    if (!sizeLock)
        maxValue = static_cast<float>(header[5]);
    for (std::uint64_t r = 0; r < keepRows; ++r)
        for (std::uint64_t c = 0; c < keepColumns; ++c)
            setValue(r, c, scratch[r * keepColumns + c]);
    return kReadOk;
}

void ZMBtnLine::write(ZMChunk& chunk) {
    // The header layout matches what read expects: tag, version, rows, columns, current row and
    // maxValue, then the values row by row.
    zmWriteInts(chunk, {kChunkTag, kChunkVersion, zmClampedInt(rowCount), zmClampedInt(columnCount),
                        zmClampedInt(currentRow), zmTruncatedInt(maxValue)});
    for (std::uint64_t r = 0; r < rowCount; ++r)
        for (std::uint64_t c = 0; c < columnCount; ++c)
            chunk.addFloat(getValue(r, c));
}
