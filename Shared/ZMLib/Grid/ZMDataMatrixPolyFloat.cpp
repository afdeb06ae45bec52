/*
 * Stores a layered grid of whole-number cells in aligned blocks: each column of each layer is one
 * block of rowCount floats. All per-cell and per-column work goes through columnPtr. It answers
 * null outside the shape or on a layer outside the matrix, and every operation treats null as
 * "skip". init and read are the only places that allocate, and both swap in a fresh block set only
 * when the shape changes. copy, paste and their dimensional forms send clones of this class
 * through the clipboard helpers, chosen by the copy ids, and pasteFrom maps their columns back
 * into the current layer.
 */
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"

#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <exception>
#include <vector>

ZMDataMatrixPolyFloat::ZMDataMatrixPolyFloat(ZMSystemInfo* info, bool notRegisteredArg)
    : ZMDataMatrixBase(info),
      notRegistered(notRegisteredArg) {
    if (systemInfo && !notRegistered)
        systemInfo->addInitModule(static_cast<ZMInitInterface*>(this));
}

ZMDataMatrixPolyFloat::~ZMDataMatrixPolyFloat() {
    if (systemInfo && !notRegistered)
        systemInfo->removeInitModule(static_cast<ZMInitInterface*>(this));
}

bool ZMDataMatrixPolyFloat::init(std::uint64_t columns, std::uint64_t rows, std::uint64_t layers,
                                 std::uint64_t values) {
    // The cells must exist as well as match, so a matrix whose allocation failed is tried again
    // even for the same counts.
    if (allocated && columns == columnCount && rows == rowCount && layers == layerCount && values == valueCount)
        return true;
    valueCount = values;
    // The division keeps columns x layers from wrapping before it becomes the block count. With 0
    // layers there are no blocks and no check.
    const bool fits = layers == 0 || columns <= std::numeric_limits<std::uint64_t>::max() / layers;
    if (!fits || !cells.allocate(columns * layers, rows, defaultValue)) {
        // A failed init leaves the shape empty, so columnPtr answers null for every column and all
        // cell operations do nothing.
        columnCount = rowCount = layerCount = 0;
        allocated = false;
        return false;
    }
    columnCount = columns;
    rowCount = rows;
    layerCount = layers;
    allocated = true;
    return true;
}

float* ZMDataMatrixPolyFloat::columnPtr(std::uint64_t x, std::uint64_t layer) const {
    if (x >= columnCount || layer >= layerCount)
        return nullptr;
    // Layers are stored one after another. With 16 columns, layer 2 and column 3 are block 2 x 16
    // + 3 = 35.
    return cells.block(layer * columnCount + x);
}

float* ZMDataMatrixPolyFloat::cellPtr(std::uint64_t x, std::uint64_t y) const {
    float* column = columnPtr(x);
    return column && y < rowCount ? column + y : nullptr;
}

const float* ZMDataMatrixPolyFloat::columnCells(std::uint64_t x, std::uint64_t layer) const {
    return columnPtr(x, layer);
}

float ZMDataMatrixPolyFloat::getCell(unsigned long x, unsigned long y) const {
    const float* cell = cellPtr(x, y);
    return cell ? *cell : 0.0f;
}

unsigned long ZMDataMatrixPolyFloat::getValueAnimationState(unsigned long x, unsigned long y) const {
    return zmTruncatedUnsigned(getCell(x, y));
}

void ZMDataMatrixPolyFloat::setValue(unsigned long x, unsigned long y, int value) {
    if (float* cell = cellPtr(x, y))
        *cell = static_cast<float>(value);
}

int ZMDataMatrixPolyFloat::incValue(unsigned long x, unsigned long y) {
    float* cell = cellPtr(x, y);
    if (!cell)
        return 0;
    *cell += 1.0f;
    // With valueCount 3, cell 2 steps to 3, reaches the count and wraps to 0.
    if (*cell >= static_cast<float>(valueCount))
        *cell = 0.0f;
    return zmTruncatedInt(*cell);
}

int ZMDataMatrixPolyFloat::deIncValue(unsigned long x, unsigned long y) {
    float* cell = cellPtr(x, y);
    if (!cell)
        return 0;
    *cell -= 1.0f;
    // With valueCount 3, cell 0 steps to -1 and wraps to 2. A valueCount of 0 keeps the cell at 0.
    if (*cell < 0.0f)
        *cell = valueCount == 0 ? 0.0f : static_cast<float>(valueCount - 1);
    return zmTruncatedInt(*cell);
}

void ZMDataMatrixPolyFloat::swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) {
    float* a = cellPtr(x1, y1);
    float* b = cellPtr(x2, y2);
    if (a && b)
        std::swap(*a, *b);
}

void ZMDataMatrixPolyFloat::defaultize() {
    // The default is truncated once, so 2.7 fills every cell of the current layer with 2.
    const int value = zmTruncatedInt(defaultValue);
    for (std::uint64_t x = 0; x < columnCount; ++x)
        for (std::uint64_t y = 0; y < rowCount; ++y)
            setValue(x, y, value);
}

void ZMDataMatrixPolyFloat::doDimensionalInit() {
    defaultize();
}

void ZMDataMatrixPolyFloat::randomize() {
    // Column 0 is null when there are no columns, the current layer is outside the matrix or there
    // are no cells, and then no draw is made.
    if (!columnPtr(0))
        return;
    // The span is the largest cell value, valueCount - 1, and 0 when the count is 0.
    const float span = valueCount == 0 ? 0.0f : static_cast<float>(valueCount - 1);
    for (std::uint64_t x = 0; x < columnCount; ++x)
        for (std::uint64_t y = 0; y < rowCount; ++y)
            setValue(x, y, zmRandomCell(emptyChance, span));
}

void ZMDataMatrixPolyFloat::doDimensionalRandomize() {
    randomize();
}

void ZMDataMatrixPolyFloat::storeTruncated(float* cell, float value) const {
    *cell = static_cast<float>(zmTruncatedInt(value));
}

// Column from is saved before the loop overwrites it. Columns 2 .. 4 holding A, B, C with from 2
// and to 5 become B, C, A. Moved values are truncated to whole numbers.
void ZMDataMatrixPolyFloat::leftShift(unsigned long from, unsigned long to) {
    if (to == 0)
        to = columnCount;
    if (from >= to || to > columnCount || !columnPtr(from))
        return;
    std::vector<float> wrapped(columnPtr(from), columnPtr(from) + rowCount);
    for (std::uint64_t x = from + 1; x < to; ++x)
        for (std::uint64_t y = 0; y < rowCount; ++y)
            storeTruncated(columnPtr(x - 1) + y, columnPtr(x)[y]);
    for (std::uint64_t y = 0; y < rowCount; ++y)
        storeTruncated(columnPtr(to - 1) + y, wrapped[y]);
}

// Column to - 1 is saved first and the loop runs downward, so no source is overwritten before it
// is read. A, B, C become C, A, B.
void ZMDataMatrixPolyFloat::rightShift(unsigned long from, unsigned long to) {
    if (to == 0)
        to = columnCount;
    if (from >= to || to > columnCount || !columnPtr(from))
        return;
    std::vector<float> wrapped(columnPtr(to - 1), columnPtr(to - 1) + rowCount);
    for (std::uint64_t x = to - 1; x > from; --x)
        for (std::uint64_t y = 0; y < rowCount; ++y)
            storeTruncated(columnPtr(x) + y, columnPtr(x - 1)[y]);
    for (std::uint64_t y = 0; y < rowCount; ++y)
        storeTruncated(columnPtr(from) + y, wrapped[y]);
}

void ZMDataMatrixPolyFloat::doDimensionalLeftShift(unsigned long from, unsigned long to) {
    leftShift(from, to);
}

void ZMDataMatrixPolyFloat::doDimensionalRightShift(unsigned long from, unsigned long to) {
    rightShift(from, to);
}

void ZMDataMatrixPolyFloat::copy(unsigned long from, unsigned long to) {
    if (copyId != kNoCopyId)
        s_datamatrixCopyHelper.doCopy(this, from, to);
}

void ZMDataMatrixPolyFloat::doDimensionalCopy(unsigned long from, unsigned long to) {
    if (dimensionalCopyId != kNoCopyId)
        s_datamatrixDimensionalCopyHelper.doDimensionalCopy(this, from, to);
}

void ZMDataMatrixPolyFloat::paste(unsigned long from, unsigned long to) {
    if (copyId != kNoCopyId)
        pasteFrom(s_datamatrixCopyHelper.findCopy(copyId), from, to);
}

void ZMDataMatrixPolyFloat::doDimensionalPaste(unsigned long from, unsigned long to) {
    if (dimensionalCopyId != kNoCopyId)
        pasteFrom(s_datamatrixDimensionalCopyHelper.findDimensionalCopy(dimensionalCopyId), from, to);
}

void ZMDataMatrixPolyFloat::pasteFrom(const ZMInitInterface* stored, unsigned long from, unsigned long to) {
    // Only a clone of this class, and not this matrix itself, is pasted; anything else found under
    // the id is ignored.
    const auto* clone = dynamic_cast<const ZMDataMatrixPolyFloat*>(stored);
    if (!clone || clone == this)
        return;
    // Shapes may differ: the source column is one of the clone's columns, and
    // each column copies the rows both have.
    const std::uint64_t rows = std::min(rowCount, clone->rowCount);
    // zmRangePaste pairs destination column d with source column s from the clone's copied range.
    // Rows beyond the shorter matrix keep their values: with 8 rows here and 4 in the clone, rows
    // 4 .. 7 stay as they were.
    zmRangePaste(from, to, columnCount, clone->copiedFrom, clone->copiedTo, clone->columnCount,
                 [&](std::uint64_t d, std::uint64_t s) {
                     float* destination = columnPtr(d);
                     const float* source = clone->columnPtr(s);
                     if (destination && source)
                         std::copy(source, source + rows, destination);
                 });
}

ZMInitInterface* ZMDataMatrixPolyFloat::createClone() {
    // The clone is unregistered, so it stays out of the global grid operations it is made for. Its
    // allocated flag starts false, so init always builds its cells.
    auto* clone = new ZMDataMatrixPolyFloat(systemInfo, true);
    if (!clone->init(columnCount, rowCount, layerCount, valueCount)) {
        delete clone;
        return nullptr;
    }
    for (std::uint64_t i = 0; i < cells.count(); ++i)
        std::copy(cells.block(i), cells.block(i) + rowCount, clone->cells.block(i));
    // The current layer is set only after init, because paste reads the clone's columns on this
    // layer.
    clone->currentLayer = currentLayer;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyId = copyId;
    clone->dimensionalCopyId = dimensionalCopyId;
    return clone;
}

int ZMDataMatrixPolyFloat::read(ZMChunk& chunk, bool) {
    int header[6];  // tag, version, columns, rows, layers, value count
    if (!zmReadInts(chunk, header, 6))
        return kReadRefused;
    const int columns = header[2], rows = header[3], layers = header[4], values = header[5];
    // The cell blocks are bounded on their own: with 0 rows there are no
    // values to hold the count of blocks to the words left.
    if (values < 0 || !zmGridCountsFit({columns, rows, layers}, 1, chunk.wordsLeft())
        || !zmGridCountsFit({columns, layers}, 1, kGridMaxReadSide))
        return kReadRefused;
    const auto newColumns = static_cast<std::uint64_t>(columns);
    const auto newRows = static_cast<std::uint64_t>(rows);
    const auto newLayers = static_cast<std::uint64_t>(layers);
    const std::uint64_t blocks = newColumns * newLayers;

    // The whole block is read before anything changes.
    std::vector<float> scratch;
    try {
        // Reading into scratch first means a short or overrun chunk is refused with every cell and
        // count unchanged.
        scratch.resize(blocks * newRows);
    } catch (const std::exception&) {
        return kReadRefused;
    }
    for (float& value : scratch)
        value = zmFiniteOr(chunk.getFloat(), defaultValue);
    if (chunk.hasOverrun())
        return kReadRefused;

    const bool sameShape = allocated && newColumns == columnCount && newRows == rowCount && newLayers == layerCount;
    // A new block set is built aside and swapped in only on success, so a failed allocation also
    // leaves the matrix unchanged.
    if (!sameShape) {
        ZMAlignedBlocks<float> fresh;
        if (!fresh.allocate(blocks, newRows, defaultValue))
            return kReadRefused;
        cells.swap(fresh);
        columnCount = newColumns;
        rowCount = newRows;
        layerCount = newLayers;
        allocated = true;
    }
    // valueCount is taken only once the read can no longer be refused.
    valueCount = static_cast<std::uint64_t>(values);
    // Block i takes scratch values i x rows to (i + 1) x rows - 1. With 4 rows, block 2 takes
    // values 8 .. 11.
    for (std::uint64_t i = 0; i < cells.count(); ++i)
        std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(i * newRows),
                  scratch.begin() + static_cast<std::ptrdiff_t>((i + 1) * newRows), cells.block(i));
    return kReadOk;
}

void ZMDataMatrixPolyFloat::write(ZMChunk& chunk) {
    zmWriteInts(chunk, {kChunkTag, kChunkVersion, zmClampedInt(columnCount), zmClampedInt(rowCount),
                        zmClampedInt(layerCount), zmClampedInt(valueCount)});
    // Before init the cells do not exist yet: they are written as the value
    // init would give them.
    for (std::uint64_t i = 0; i < columnCount * layerCount; ++i) {
        // Blocks go out in index order, each layer's columns in turn, the same order read fills
        // them.
        const float* block = cells.block(i);
        for (std::uint64_t y = 0; y < rowCount; ++y)
            chunk.addFloat(block ? block[y] : defaultValue);
    }
}
