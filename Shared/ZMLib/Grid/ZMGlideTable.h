#pragma once
// A table of step values for a stepped curve: each step has a float value and
// a glide flag (0 or 1) telling whether the curve slides from this step to
// the next or jumps. The table keeps several rows (alternative patterns) of
// the same length. Which row an operation touches:
//
//   operation                                  values of   glide flags of
//   incValue, deIncValue, mutate               editRow     -
//   incBtnValue                                -           editRow
//   defaultize, randomize, left/rightShift     editRow     activeRow
//   paste                                      editRow     editRow
//   getYData                                   activeRow   -
//
// Steps and rows that do not exist are never touched. It saves itself into
// chunks and takes part in the global grid operations through its system
// information's module list.
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Grid/ZMGridSupport.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"

#include <cstdint>

class ZMSystemInfo;

class ZMGlideTable : public ZMChunkableClass, public ZMInitInterface {
public:
    // First word of a saved table; the version word follows.
    static constexpr int kChunkTag = 918221533;
    static constexpr int kChunkVersion = 1;
    // Results of read.
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 0;

    // [main] No steps and no rows until init. Registers with the system
    // information's module list unless notRegistered (or no system
    // information).
    explicit ZMGlideTable(ZMSystemInfo* systemInfo, bool notRegistered = false);
    // [main] Frees the rows; a registered table removes the first module list
    // entry equal to it.
    ~ZMGlideTable() override;
    ZMGlideTable(const ZMGlideTable&) = delete;
    ZMGlideTable& operator=(const ZMGlideTable&) = delete;

    // [main] Frees the rows, then takes the size with every value and flag 0.
    // False when the rows cannot be allocated: the table is then 0 x 0.
    bool init(std::uint64_t steps, std::uint64_t rows);
    // [main] Frees every row.
    void deInit();

    // [main] Value of editRow: 0 when it equals maxValue, else value + 1.
    void incValue(std::uint64_t step);
    // [main] Value of editRow: maxValue when it is 0 or less, else value - 1.
    void deIncValue(std::uint64_t step);
    // [main] Glide flag of editRow: 1 becomes 0, anything else 1.
    void incBtnValue(std::uint64_t step);
    // [main] Every non-zero value of editRow moved up by a random 0 to half of
    // maxValue - 1 (one draw each), wrapping to 1 from maxValue on.
    void mutate();
    // [main] Values of editRow and flags of activeRow 0.
    void defaultize();
    // [main] Per step a value of editRow and a flag of activeRow drawn from
    // ZMLIB::randStart: two draws, three when emptyChance is not 0 and the
    // first exceeds it.
    void randomize();
    // [main] to 0 stands for stepCount. The values of editRow from .. to - 1
    // rotate left by one; the flags of activeRow from .. to - 2 become 0, the
    // one at to - 1 stays.
    void leftShift(std::uint64_t from, std::uint64_t to);
    // [main] to 0 stands for stepCount. The values of editRow and the flags of
    // activeRow from .. to - 1 rotate right by one together.
    void rightShift(std::uint64_t from, std::uint64_t to);
    // [main] Copies the stepCount values of activeRow (nothing when it does
    // not exist).
    void getYData(float* out) const;
    // [main] A clone with the range on the glide-table clipboard under the
    // copy id (nothing without one).
    void copy(unsigned long from, unsigned long to);
    // [main] Range paste of the clone stored under the copy id: values and
    // flags of its editRow into this editRow.
    void paste(unsigned long from, unsigned long to);

    // [main] One step (0 for a step that does not exist).
    float getValue(std::uint64_t row, std::uint64_t step) const;
    std::uint64_t getGlide(std::uint64_t row, std::uint64_t step) const;
    // [main] Stores one step; nothing for a step that does not exist. A flag
    // other than 0 is stored as 1.
    void setValue(std::uint64_t row, std::uint64_t step, float value);
    void setGlide(std::uint64_t row, std::uint64_t step, std::uint64_t glide);

    // [main] Grid operations; doFullInit, doDimensionalMutate and
    // doDimensionalMorphReset keep the interface's (no effect).
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    void doDimensionalRandomize() override;
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override;
    void doDimensionalRightShift(unsigned long from, unsigned long to) override;
    // [main] A new unregistered table of the same size, values, flags,
    // editRow, init layer and copy ids (every other field at its construction
    // default), owned by the caller; null when it cannot be allocated.
    ZMInitInterface* createClone() override;

    // [main] Reads a saved table at the chunk's cursor: tag and version (any
    // value), rows, steps, edit row (not applied), maxValue, then a value and
    // a flag per step, row by row. Unless keep, the table takes the stored
    // size, maxValue and steps; values that are not finite become 0, flags
    // other than 0 and 1 become 0. keep consumes the stored block and changes
    // nothing. Answers kReadOk, or kReadRefused (table unchanged) for negative
    // counts, a side above kGridMaxReadSide, more steps than words left, a
    // read past the end or rows that cannot be allocated.
    int read(ZMChunk& chunk, bool keep) override;
    // [main] Appends tag, version, rows, steps, editRow, maxValue truncated
    // and every step's value and flag, row by row.
    void write(ZMChunk& chunk) override;

    ZMSystemInfo* systemInfo;
    std::uint64_t stepCount = 0;
    std::uint64_t rowCount = 0;
    float maxValue = 1.0f;           // largest value of the increment operations
    std::uint64_t editRow = 0;       // row edited by the view and most operations
    std::int64_t highlightStep = 0;  // position mark set by an owner
    std::uint64_t activeRow = 0;     // row of getYData and of the drawn curve
    float emptyChance = 0.0f;        // randomiser threshold
    bool notRegistered;

private:
    void pasteFrom(const ZMInitInterface* stored, unsigned long from, unsigned long to);

    ZMAlignedBlocks<float> values;          // rowCount blocks of stepCount values
    ZMAlignedBlocks<std::uint64_t> glides;  // rowCount blocks of stepCount flags
};
