#pragma once
// A step list: a grid of rows x columns cells, each a float holding an index
// into a list of `listSize` choices. The engine keeps one per lane (one row
// of 16 columns). The list saves itself into chunks and takes part in the
// global grid operations (initialise, copy, paste, randomise, shift) as a
// ZMInitInterface; the editor steps, shifts, randomises and mutates its edit
// row.
//
// Rows and columns that do not exist are never touched: every operation on
// an edit row or play row at or beyond `rows`, or on a column at or beyond
// `columns`, changes nothing.
//
// Threads: sizes change (init, deInit, read) only while the audio thread
// does not read the list: on the main thread under the plug-in's lock, or on
// the audio thread itself when it loads a MIDI program slot. Cells are written by
// the editor while the audio thread reads them; every cell access is a
// relaxed atomic load or store, so a reader sees each cell either before or
// after a write, never torn.
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Services/ZMInitInterface.h"

#include <cstdint>
#include <vector>

class ZMSystemInfo;

class ZMListLine : public ZMChunkableClass, public ZMInitInterface {
public:
    // First word of a saved list; the version word follows.
    static constexpr int kChunkTag = 91851533;
    static constexpr int kChunkVersion = 1;
    // Results of read.
    static constexpr int kReadOk = 1;
    static constexpr int kReadRefused = 0;
    // A saved list with more rows or columns than this is refused.
    static constexpr unsigned long kMaxReadSide = 1ul << 20;

    // [main] Defaults: no cells, 0 x 0, list size 1. The owner then calls init
    // and registers the list with its system information.
    explicit ZMListLine(ZMSystemInfo* systemInfo);
    // [main] Frees the cells; a list that is not a clone removes the first
    // entry pointing to it from its system information's module list.
    ~ZMListLine() override;
    ZMListLine(const ZMListLine&) = delete;
    ZMListLine& operator=(const ZMListLine&) = delete;

    // [main] Takes the size and fills every cell with defaultValue; nothing
    // happens when the size is unchanged and the cells exist. False when the
    // cells cannot be allocated: the list is then empty (0 x 0).
    bool init(unsigned long columns, unsigned long rows);
    // [main] Frees the cells; the sizes stay, so that init of the same size
    // allocates again. Until then no cell exists.
    void deInit();

    // [main] Grid operations.
    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned long first, unsigned long end) override;
    void doDimensionalPaste(unsigned long first, unsigned long end) override;
    void doDimensionalRandomize() override;
    void doDimensionalLeftShift(unsigned long first, unsigned long end) override;
    void doDimensionalRightShift(unsigned long first, unsigned long end) override;
    // [main] A new list (isClone set, same system information, size, cells,
    // edit row, init layer and copy ids; every other field at its default),
    // owned by the caller and not registered.
    ZMInitInterface* createClone() override;

    // [main] Every cell of the edit row = defaultValue.
    void defaultize();
    // [main] New values for the edit row, drawn from ZMLIB::randStart (written
    // back after the row): probability 0 uniform (first and last choices at
    // half weight); -1 never the first or last choice; p otherwise the chance
    // of the default value.
    void randomize();
    // [main] Moves every non-zero cell of the edit row up by a random 0 to half
    // of the choices, wrapping past the last choice to 1.
    void mutate();
    // [main] Cell + 1, 0 from listSize on.
    void incValue(unsigned long column);
    // [main] Cell - 1, from 0 or below to listSize - 1.
    void deIncValue(unsigned long column);
    // [main] incValue (downShift) or deIncValue (upShift) on every column in
    // [first, end).
    void downShift(unsigned long first, unsigned long end);
    void upShift(unsigned long first, unsigned long end);
    // [main] end 0 means columns - 1: cells first + 1 .. end - 1 move one place
    // left and the old cell first goes to end - 1.
    void leftShift(unsigned long first, unsigned long end);
    // [main] end 0 means columns: cells first .. end - 2 move one place right
    // and the old cell end - 1 goes to first.
    void rightShift(unsigned long first, unsigned long end);
    // [main] Puts a clone with the range on the step-list clipboard under the
    // copy id (nothing without one).
    void copy(unsigned long first, unsigned long end);
    // [main] Pastes the clone stored under the copy id over [first, end) of the
    // edit row (first = end: the whole row), repeating the clone's copied
    // range.
    void paste(unsigned long first, unsigned long end);

    // [audio, main] The audio thread for a MIDI program slot. Reads a saved
    // list at the chunk's cursor: tag and version (any value), rows R, columns
    // C, edit row and list size (both dropped), then R x C values row by row.
    // Unless skipValues, an unlocked list takes the size C x R, a locked one
    // keeps its size and takes the overlapping cells; values that are not
    // finite become defaultValue. skipValues consumes the block and changes
    // nothing. Answers kReadOk, or kReadRefused for negative counts, more
    // values than words left, a read past the end or cells that cannot be
    // allocated; the list is then unchanged. More than kMaxReadSide rows or
    // columns are refused as well.
    int read(ZMChunk& chunk, bool skipValues) override;
    // [main] Appends tag, version, rows, columns, edit row, list size truncated
    // and every cell row by row.
    void write(ZMChunk& chunk) override;

    // [audio] Copies the columns values of the play row to destination (nothing
    // when the play row does not exist).
    void getYData(float* destination) const;

    // [any] One cell; defaultValue for a cell that does not exist.
    float getValue(unsigned long row, unsigned long column) const;
    // [main] Stores one cell; nothing for a cell that does not exist.
    void setValue(unsigned long row, unsigned long column, float value);
    // [any] Whether the cells of the row exist.
    bool rowExists(unsigned long row) const;

    bool isClone = false;
    ZMSystemInfo* systemInfo;
    unsigned long columns = 0;
    unsigned long rows = 0;
    float listSize = 1.0f;          // choices per cell
    std::int64_t markedColumn = 0;  // column a view may highlight
    unsigned long editRow = 0;      // row of init, randomise, mutate, stepping, shifts, paste
    unsigned long playRow = 0;      // row of getYData
    float randomProbability = 0.0f;
    float defaultValue = 0.0f;  // value of an empty cell
    bool sizeLocked = false;    // read may not change the size

private:
    void pasteFrom(const ZMInitInterface* stored, unsigned long first, unsigned long end);
    float* rowPtr(unsigned long row);
    const float* rowPtr(unsigned long row) const;
    float* editCells() { return rowPtr(editRow); }
    void freeCells();
    static void freeRows(std::vector<float*>& rowBlocks);
    // New rows of columns x rows cells filled with defaultValue; false (and
    // nothing allocated) when that fails.
    bool allocateRows(std::vector<float*>& rowBlocks, unsigned long newColumns, unsigned long newRows) const;

    // One 16-byte aligned block of `columns` floats per row; empty while no
    // cell exists (also for 0 rows or 0 columns).
    std::vector<float*> cells;
    bool allocated = false;  // init has sized the cells since the last deInit
};
