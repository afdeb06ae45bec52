/*
 * Keeps, for each column, one selected row and one counter in two float vectors of columnCount x
 * layerCount entries, and only resetArrays replaces them. Both init with new counts and every read
 * go through it, so they restart every selection at 0 and every counter at 1. Clicks reach the
 * state through setValue and incValue, which index column x alone. The saved block carries the
 * four counts but none of the array contents.
 */
#include "Shared/ZMLib/Grid/ZMDataMatrixMonoFloat.h"

#include "Shared/ZMLib/Grid/ZMGridSupport.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <exception>
#include <limits>

ZMDataMatrixMonoFloat::ZMDataMatrixMonoFloat(ZMSystemInfo* info, bool notRegisteredArg)
    : ZMDataMatrixBase(info),
      notRegistered(notRegisteredArg) {
    // The defaults give 16 entries in each array. If this fails, both stay empty and every column
    // access answers 0.
    resetArrays(columnCount * layerCount);
    if (systemInfo && !notRegistered)
        systemInfo->addInitModule(static_cast<ZMInitInterface*>(this));
}

ZMDataMatrixMonoFloat::~ZMDataMatrixMonoFloat() {
    if (systemInfo && !notRegistered)
        systemInfo->removeInitModule(static_cast<ZMInitInterface*>(this));
}

// Both vectors are built before either swap, so a failed allocation leaves the old arrays in place
// and answers false.
bool ZMDataMatrixMonoFloat::resetArrays(std::uint64_t entries) {
    try {
        std::vector<float> rows(entries, 0.0f);
        std::vector<float> counters(entries, 1.0f);
        selectedRow.swap(rows);
        counter.swap(counters);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool ZMDataMatrixMonoFloat::init(std::uint64_t columns, std::uint64_t rows, std::uint64_t layers,
                                 std::uint64_t values) {
    if (columns == columnCount && rows == rowCount && layers == layerCount && values == valueCount)
        return true;
    // Dividing avoids wrap-around. Were kMaxEntries 10, with 3 layers, 10 / 3 = 3 columns pass (9
    // entries) and 4 are refused (12). With 0 layers there are no entries to bound.
    if (layers != 0 && columns > kMaxEntries / layers)
        return false;
    if (!resetArrays(columns * layers))
        return false;
    // The counts change only once the arrays exist, so a false answer leaves the matrix unchanged.
    columnCount = columns;
    rowCount = rows;
    layerCount = layers;
    valueCount = values;
    return true;
}

unsigned long ZMDataMatrixMonoFloat::getValueAnimationState(unsigned long, unsigned long) const {
    return 0;
}

void ZMDataMatrixMonoFloat::setValue(unsigned long x, unsigned long, int value) {
    if (x < columnCount && x < selectedRow.size())
        selectedRow[x] = static_cast<float>(value);
}

int ZMDataMatrixMonoFloat::incValue(unsigned long x, unsigned long y) {
    if (x >= columnCount || x >= selectedRow.size() || y >= rowCount)
        return 0;
    if (selectedRow[x] != static_cast<float>(y)) {
        selectedRow[x] = static_cast<float>(y);
        return zmTruncatedInt(counter[x]);
    }
    counter[x] += 1.0f;
    // With valueCount 4, clicks on the selected row give 2, 3, then 1 again. With valueCount 2 the
    // counter stays 1.
    if (counter[x] >= static_cast<float>(valueCount))
        counter[x] = 1.0f;
    return zmTruncatedInt(counter[x]);
}

void ZMDataMatrixMonoFloat::swapValues(unsigned long, unsigned long, unsigned long, unsigned long) {}

float ZMDataMatrixMonoFloat::getSelectedRow(unsigned long x) const {
    return x < columnCount && x < selectedRow.size() ? selectedRow[x] : 0.0f;
}

float ZMDataMatrixMonoFloat::getCounter(unsigned long x) const {
    return x < columnCount && x < counter.size() ? counter[x] : 0.0f;
}

int ZMDataMatrixMonoFloat::read(ZMChunk& chunk, bool) {
    int header[6];  // tag, version, columns, rows, layers, value count
    if (!zmReadInts(chunk, header, 6))
        return kReadRefused;
    const int columns = header[2], rows = header[3], layers = header[4], values = header[5];
    // The block holds no cells: only the entries of the arrays are bounded.
    if (values < 0 || !zmGridCountsFit({columns, rows, layers}, 0, std::numeric_limits<std::uint64_t>::max())
        || !zmGridCountsFit({columns, layers}, 1, kMaxEntries))
        return kReadRefused;
    // The arrays are replaced before any count changes, so a refusal leaves the matrix unchanged.
    if (!resetArrays(static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(layers)))
        return kReadRefused;
    columnCount = static_cast<std::uint64_t>(columns);
    rowCount = static_cast<std::uint64_t>(rows);
    layerCount = static_cast<std::uint64_t>(layers);
    valueCount = static_cast<std::uint64_t>(values);
    return kReadOk;
}

void ZMDataMatrixMonoFloat::write(ZMChunk& chunk) {
    zmWriteInts(chunk, {kChunkTag, kChunkVersion, zmClampedInt(columnCount), zmClampedInt(rowCount),
                        zmClampedInt(layerCount), zmClampedInt(valueCount)});
}
