#pragma once
// A line of multi-state buttons, one per column, each a whole number from 0
// to maxValue stored as a float (on/off switches for maxValue 1). The line
// keeps several rows (alternative patterns) of the same length and works on
// currentRow. Its saved block has the layout of the step lists (tag
// 91851533), so that either reads the other's: word 5 is maxValue here and
// the list size there.
//
// Buttons and rows that do not exist are never touched. It saves itself into
// chunks and takes part in the global grid operations through its system
// information's module list.
//
// Threads: the editor's main thread only.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Grid/ZMGridSupport.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"

#include <cstdint>

class ZMSystemInfo;

class ZMBtnLine : public ZMChunkableClass, public ZMInitInterface {
public:
    // First word of a saved line (the step lists' tag); the version follows.
    static constexpr int kChunkTag = 91851533;
    static constexpr int kChunkVersion = 1;
    // Results of read.
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 0;

    // [main] 0 x 0 until init. Registers with the system information's module
    // list unless notRegistered (or no system information).
    explicit ZMBtnLine(ZMSystemInfo* systemInfo, bool notRegistered = false);
    // [main] Frees the rows; a registered line removes the first module list
    // entry equal to it.
    ~ZMBtnLine() override;
    ZMBtnLine(const ZMBtnLine&) = delete;
    ZMBtnLine& operator=(const ZMBtnLine&) = delete;

    // [main] Takes the size and fills every button with defaultValue; nothing
    // happens when the size is unchanged and the rows exist. False when the
    // rows cannot be allocated: the line is then 0 x 0.
    bool init(std::uint64_t columns, std::uint64_t rows);
    // [main] Frees every row; init of the same size allocates again.
    void deInit();

    // [main] Button + 1 while below maxValue, else 0.
    void incValue(std::uint64_t column);
    // [main] maxValue when the button is 0 or less, else button - 1.
    void deIncValue(std::uint64_t column);
    // [main] Every button = defaultValue; with alternateInit, even buttons
    // 1 - defaultValue and odd ones defaultValue.
    void defaultize();
    // [main] Every button drawn from ZMLIB::randStart, one draw each (two when
    // emptyChance is not 0 and the first exceeds it).
    void randomize();
    // [main] Every non-zero button moved up by a random 0 to half of
    // maxValue - 1 (one draw each), wrapping to 1 from maxValue on.
    void mutate();
    // [main] to 0 stands for columnCount: buttons from .. to - 1 rotate one
    // place left (from goes to to - 1) or right (to - 1 goes to from).
    void leftShift(std::uint64_t from, std::uint64_t to);
    void rightShift(std::uint64_t from, std::uint64_t to);
    // [main] A clone with the range on the button-line clipboard under the
    // copy id (nothing without one).
    void copy(unsigned long from, unsigned long to);
    // [main] Range paste of the clone stored under the copy id: buttons of
    // its currentRow into this currentRow.
    void paste(unsigned long from, unsigned long to);

    // [main] One button (0 for a button that does not exist).
    float getValue(std::uint64_t row, std::uint64_t column) const;
    // [main] Stores one button; nothing for a button that does not exist.
    void setValue(std::uint64_t row, std::uint64_t column, float value);

    // [main] Grid operations; doDimensionalMutate and doDimensionalMorphReset
    // keep the interface's (no effect).
    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long from, unsigned long to) override;
    void doDimensionalPaste(unsigned long from, unsigned long to) override;
    void doDimensionalRandomize() override;
    void doDimensionalLeftShift(unsigned long from, unsigned long to) override;
    void doDimensionalRightShift(unsigned long from, unsigned long to) override;
    // [main] A new unregistered line of the same size, buttons, currentRow,
    // init layer and copy ids (every other field at its construction
    // default), owned by the caller; null when it cannot be allocated.
    ZMInitInterface* createClone() override;

    // [main] Reads a saved line at the chunk's cursor: tag and version (any
    // value), rows R, columns C, current row (not applied), maxValue, then
    // R x C values row by row. Unless keep, an unlocked line takes the size
    // C x R and maxValue; values inside the line's size are stored, the others
    // dropped, and values that are not finite become defaultValue. keep
    // consumes the block and changes nothing. Answers kReadOk, or kReadRefused
    // (line unchanged) for negative counts, a side above kGridMaxReadSide,
    // more values than words left, a read past the end or rows that cannot be
    // allocated.
    int read(ZMChunk& chunk, bool keep) override;
    // [main] Appends tag, version, rows, columns, currentRow, maxValue
    // truncated and every button row by row.
    void write(ZMChunk& chunk) override;

    ZMSystemInfo* systemInfo;
    std::uint64_t columnCount = 0;  // buttons per row
    std::uint64_t rowCount = 0;
    float maxValue = 1.0f;           // largest button value
    std::uint64_t currentRow = 0;    // the row every operation and the view use
    std::int64_t highlightStep = 0;  // position mark set by an owner
    float emptyChance = 0.0f;        // randomiser threshold
    float defaultValue = 0.0f;       // value of initialising
    bool alternateInit = false;      // initialising writes an alternating pattern
    bool sizeLock = false;           // read keeps the current size
    bool notRegistered;

private:
    float* currentCells() const { return rows.block(currentRow); }
    void pasteFrom(const ZMInitInterface* stored, unsigned long from, unsigned long to);

    ZMAlignedBlocks<float> rows;  // rowCount blocks of columnCount buttons
    bool allocated = false;       // init or read has made the rows
};
