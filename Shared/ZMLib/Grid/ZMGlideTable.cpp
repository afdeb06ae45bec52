/*
 * Keeps two grids of the same shape, float step values and 0/1 glide flags, each row held in a
 * ZMAlignedBlocks. Both grids are sized by init or by read. Every editing call picks editRow or
 * activeRow and reaches cells through cell() and block(), which return null for a missing row or
 * step, so out-of-range calls do nothing. Only a table built without notRegistered joins the
 * system information's module list, and only that table leaves it again. copy and paste go through
 * static clipboard helpers keyed by copyId and dimensionalCopyId. read builds fresh grids and
 * swaps them in only after the whole block has parsed.
 */
#include "Shared/ZMLib/Grid/ZMGlideTable.h"

#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <exception>
#include <vector>

ZMGlideTable::ZMGlideTable(ZMSystemInfo* info, bool notRegisteredArg)
    : systemInfo(info),
      notRegistered(notRegisteredArg) {
    // createClone passes notRegistered true, so clones never enter the module list.
    if (systemInfo && !notRegistered)
        systemInfo->addInitModule(static_cast<ZMInitInterface*>(this));
}

ZMGlideTable::~ZMGlideTable() {
    // This uses the constructor's condition, so the destructor removes only an entry the
    // constructor added.
    if (systemInfo && !notRegistered)
        systemInfo->removeInitModule(static_cast<ZMInitInterface*>(this));
}

bool ZMGlideTable::init(std::uint64_t steps, std::uint64_t rows) {
    deInit();
    // If the value grid allocates but the flag grid fails, the values still hold blocks, which is
    // why deInit runs again. init(16, 4) gives 4 blocks of 16 values and 4 of 16 flags. init(0, 4)
    // succeeds with rowCount 4 but no blocks, so every accessor then returns null.
    if (!values.allocate(rows, steps, 0.0f) || !glides.allocate(rows, steps, 0)) {
        deInit();
        stepCount = rowCount = 0;
        return false;
    }
    stepCount = steps;
    rowCount = rows;
    return true;
}

void ZMGlideTable::deInit() {
    values.release();
    glides.release();
}

float ZMGlideTable::getValue(std::uint64_t row, std::uint64_t step) const {
    // cell() is null for a missing row or step, so such reads give 0 rather than touching memory.
    const float* value = values.cell(row, step);
    return value ? *value : 0.0f;
}

std::uint64_t ZMGlideTable::getGlide(std::uint64_t row, std::uint64_t step) const {
    const std::uint64_t* glide = glides.cell(row, step);
    return glide ? *glide : 0;
}

void ZMGlideTable::setValue(std::uint64_t row, std::uint64_t step, float value) {
    if (float* cell = values.cell(row, step))
        *cell = value;
}

void ZMGlideTable::setGlide(std::uint64_t row, std::uint64_t step, std::uint64_t glide) {
    if (std::uint64_t* cell = glides.cell(row, step))
        *cell = glide != 0 ? 1 : 0;
}

void ZMGlideTable::incValue(std::uint64_t step) {
    if (float* value = values.cell(editRow, step))
        *value = *value == maxValue ? 0.0f : *value + 1.0f;
}

void ZMGlideTable::deIncValue(std::uint64_t step) {
    if (float* value = values.cell(editRow, step))
        *value = *value <= 0.0f ? maxValue : *value - 1.0f;
}

void ZMGlideTable::incBtnValue(std::uint64_t step) {
    if (std::uint64_t* glide = glides.cell(editRow, step))
        *glide = *glide == 1 ? 0 : 1;
}

void ZMGlideTable::mutate() {
    float* row = values.block(editRow);
    if (!row)
        return;
    // Steps at 0 stay empty. Each non-zero step takes one generator draw, in step order.
    for (std::uint64_t i = 0; i < stepCount; ++i)
        if (row[i] != 0.0f)
            row[i] = zmMutatedValue(row[i], maxValue);
}

void ZMGlideTable::defaultize() {
    if (float* row = values.block(editRow))
        std::fill(row, row + stepCount, 0.0f);
    // When activeRow differs from editRow, these flags belong to another row than the values just
    // cleared.
    if (std::uint64_t* flags = glides.block(activeRow))
        std::fill(flags, flags + stepCount, 0);
}

void ZMGlideTable::doDimensionalInit() {
    defaultize();
}

void ZMGlideTable::randomize() {
    float* row = values.block(editRow);
    std::uint64_t* flags = glides.block(activeRow);
    // The loop runs when either row exists. The draws happen for every step either way, so the
    // shared generator advances the same amount whichever row is missing.
    if (!row && !flags)
        return;
    for (std::uint64_t i = 0; i < stepCount; ++i) {
        const int value = zmRandomCell(emptyChance, maxValue);
        if (row)
            row[i] = static_cast<float>(value);
        // The flag's draw follows the value's one or two draws in the shared sequence.
        const bool glide = ZMLIB::getRandValue(0) > emptyChance;
        if (flags)
            flags[i] = glide ? 1 : 0;
    }
}

void ZMGlideTable::doDimensionalRandomize() {
    randomize();
}

void ZMGlideTable::leftShift(std::uint64_t from, std::uint64_t to) {
    // With stepCount 8, leftShift(2, 0) works on steps 2 to 7.
    if (to == 0)
        to = stepCount;
    if (from >= to || to > stepCount)
        return;
    if (float* row = values.block(editRow))
        std::rotate(row + from, row + from + 1, row + to);
    if (std::uint64_t* flags = glides.block(activeRow))
        std::fill(flags + from, flags + to - 1, 0);
}

void ZMGlideTable::rightShift(std::uint64_t from, std::uint64_t to) {
    if (to == 0)
        to = stepCount;
    if (from >= to || to > stepCount)
        return;
    if (float* row = values.block(editRow))
        std::rotate(row + from, row + to - 1, row + to);
    if (std::uint64_t* flags = glides.block(activeRow))
        std::rotate(flags + from, flags + to - 1, flags + to);
}

void ZMGlideTable::doDimensionalLeftShift(unsigned long from, unsigned long to) {
    leftShift(from, to);
}

void ZMGlideTable::doDimensionalRightShift(unsigned long from, unsigned long to) {
    rightShift(from, to);
}

void ZMGlideTable::getYData(float* out) const {
    // out must have room for stepCount floats.
    const float* row = values.block(activeRow);
    if (row && out)
        std::copy(row, row + stepCount, out);
}

void ZMGlideTable::copy(unsigned long from, unsigned long to) {
    if (copyId != kNoCopyId)
        s_glidetabletableCopyHelper.doCopy(this, from, to);
}

void ZMGlideTable::doDimensionalCopy(unsigned long from, unsigned long to) {
    if (dimensionalCopyId != kNoCopyId)
        s_glidetableDimensionalCopyHelper.doDimensionalCopy(this, from, to);
}

void ZMGlideTable::paste(unsigned long from, unsigned long to) {
    if (copyId != kNoCopyId)
        pasteFrom(s_glidetabletableCopyHelper.findCopy(copyId), from, to);
}

void ZMGlideTable::doDimensionalPaste(unsigned long from, unsigned long to) {
    if (dimensionalCopyId != kNoCopyId)
        pasteFrom(s_glidetableDimensionalCopyHelper.findDimensionalCopy(dimensionalCopyId), from, to);
}

void ZMGlideTable::pasteFrom(const ZMInitInterface* stored, unsigned long from, unsigned long to) {
    // A stored clone of another type under the same id fails the cast, and paste then does
    // nothing.
    const auto* clone = dynamic_cast<const ZMGlideTable*>(stored);
    if (!clone || !values.block(editRow) || !clone->values.block(clone->editRow))
        return;
    // The clone's stepCount bounds the source range. With a copied range 0 to 2 pasted into 0 to
    // 6, the sources are 0, 1, 0, 1, 0, 1.
    zmRangePaste(from, to, stepCount, clone->copiedFrom, clone->copiedTo, clone->stepCount,
                 [&](std::uint64_t d, std::uint64_t s) {
                     // setValue and setGlide check the destination step, and setGlide stores any
                     // non-zero flag as 1.
                     setValue(editRow, d, clone->getValue(clone->editRow, s));
                     setGlide(editRow, d, clone->getGlide(clone->editRow, s));
                 });
}

ZMInitInterface* ZMGlideTable::createClone() {
    // Unregistered, so deleting the clone leaves the module list alone.
    auto* clone = new ZMGlideTable(systemInfo, true);
    if (!clone->init(stepCount, rowCount)) {
        delete clone;
        return nullptr;
    }
    // values.count() is 0 when either side is 0, so the loop then copies nothing.
    for (std::uint64_t r = 0; r < values.count(); ++r) {
        std::copy(values.block(r), values.block(r) + stepCount, clone->values.block(r));
        std::copy(glides.block(r), glides.block(r) + stepCount, clone->glides.block(r));
    }
    clone->editRow = editRow;
    clone->setInitLayer(static_cast<unsigned long>(initLayer));
    clone->copyId = copyId;
    clone->dimensionalCopyId = dimensionalCopyId;
    return clone;
}

int ZMGlideTable::read(ZMChunk& chunk, bool keep) {
    int header[6];  // tag, version, rows, steps, edit row, maxValue
    // Six header words. The tag and version are consumed but not compared.
    if (!zmReadInts(chunk, header, 6))
        return kReadRefused;
    const int rows = header[2], steps = header[3];
    // Each step takes two words, a value and a flag. zmGridCountsFit bounds each side by
    // kGridMaxReadSide and rows × steps × 2 by the words left, so 4 rows of 16 steps need 128
    // words.
    if (!zmGridCountsFit({rows, steps}, 2, chunk.wordsLeft()))
        return kReadRefused;
    const auto newRows = static_cast<std::uint64_t>(rows);
    const auto newSteps = static_cast<std::uint64_t>(steps);
    // Both sides are at most 2^20, so the product is at most 2^40 and cannot overflow.
    const std::uint64_t pairs = newRows * newSteps;

    // The stored pairs are consumed whatever the table's own size, so that the
    // next reader of the chunk starts right after the block.
    if (keep) {
        // The block is consumed as 2 × pairs words, the same count that zmGridCountsFit checked.
        for (std::uint64_t i = 0; i < 2 * pairs; ++i)
            chunk.getInt();
        return chunk.hasOverrun() ? kReadRefused : kReadOk;
    }

    ZMAlignedBlocks<float> freshValues;
    ZMAlignedBlocks<std::uint64_t> freshGlides;
    // Fresh grids keep the current table intact if allocation or parsing fails.
    if (!freshValues.allocate(newRows, newSteps, 0.0f) || !freshGlides.allocate(newRows, newSteps, 0))
        return kReadRefused;
    for (std::uint64_t r = 0; r < newRows; ++r) {
        for (std::uint64_t i = 0; i < newSteps; ++i) {
            const float value = chunk.getFloat();
            // Only a stored 1 counts as a glide; 2, -1 and other values become 0.
            const int glide = chunk.getInt();
            *freshValues.cell(r, i) = zmFiniteOr(value, 0.0f);
            *freshGlides.cell(r, i) = glide == 1 ? 1 : 0;
        }
    }
    // Reads past the end do not stop the loop, so the overrun is judged once here. A refused read
    // drops the fresh grids, whose destructors free them.
    if (chunk.hasOverrun())
        return kReadRefused;
    // After the swap, the old blocks sit in the fresh objects and are freed when those go out of
    // scope.
    values.swap(freshValues);
    glides.swap(freshGlides);
    rowCount = newRows;
    stepCount = newSteps;
    // The stored edit row, header[4], is never applied.
    maxValue = static_cast<float>(header[5]);
    return kReadOk;
}

void ZMGlideTable::write(ZMChunk& chunk) {
    // The header order matches what read expects. zmClampedInt keeps counts above the int range at
    // the largest int.
    zmWriteInts(chunk, {kChunkTag, kChunkVersion, zmClampedInt(rowCount), zmClampedInt(stepCount),
                        zmClampedInt(editRow), zmTruncatedInt(maxValue)});
    for (std::uint64_t r = 0; r < rowCount; ++r) {
        for (std::uint64_t i = 0; i < stepCount; ++i) {
            // getValue and getGlide give 0 for steps without cells, so rowCount × stepCount pairs
            // are written even when no blocks exist.
            chunk.addFloat(getValue(r, i));
            chunk.addInt(static_cast<int>(getGlide(r, i)));
        }
    }
}
