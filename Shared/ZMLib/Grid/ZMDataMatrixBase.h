#pragma once
// The face of a data matrix that its view edits: a grid of columns x rows
// small whole numbers on each of several layers, every access on the current
// layer. The view knows a matrix only through this face; what a click does is
// chosen by editMode, how cells are drawn by drawMode.
//
// Cells that do not exist (an x, y or current layer outside the matrix) are
// never touched: they read 0 and writes to them are ignored, since the view
// passes mouse positions.
//
// Threads: the editor's main thread only.
#include <cstdint>

class ZMSystemInfo;

class ZMDataMatrixBase {
public:
    // Values of editMode: what a click in the view does.
    enum EditMode : std::uint64_t { kPickAndPaint = 0, kDragToMove = 1, kCycle = 2, kCycleThenMove = 3 };
    // Values of drawMode: how the view draws cell frames.
    enum DrawMode : std::uint64_t { kDrawOpaque = 0, kDrawTransparent = 1, kDrawAlphaBlend = 2 };

    // [main] The defaults of a new poly matrix (16 x 1 x 1, cycle editing).
    explicit ZMDataMatrixBase(ZMSystemInfo* systemInfoArg) : systemInfo(systemInfoArg) {}
    // [main]
    virtual ~ZMDataMatrixBase() = default;
    ZMDataMatrixBase(const ZMDataMatrixBase&) = delete;
    ZMDataMatrixBase& operator=(const ZMDataMatrixBase&) = delete;

    // [main] The frame the view draws for cell (x, y): the cell's value
    // truncated (0 draws nothing).
    virtual unsigned long getValueAnimationState(unsigned long x, unsigned long y) const = 0;
    // [main] Stores v in cell (x, y).
    virtual void setValue(unsigned long x, unsigned long y, int value) = 0;
    // [main] Steps cell (x, y) up; answers its new value.
    virtual int incValue(unsigned long x, unsigned long y) = 0;
    // [main] Steps cell (x, y) down; answers its new value. Here: 0, nothing
    // changes.
    virtual int deIncValue(unsigned long /*x*/, unsigned long /*y*/) { return 0; }
    // [main] Exchanges two cells.
    virtual void swapValues(unsigned long x1, unsigned long y1, unsigned long x2, unsigned long y2) = 0;
    // [main] Alpha of draw mode kDrawAlphaBlend.
    virtual std::uint8_t getAlphaDrawValue() const { return 128; }

    std::uint64_t editMode = kCycle;
    std::uint64_t drawMode = kDrawOpaque;
    std::uint64_t columnCount = 16;  // x
    std::uint64_t rowCount = 1;      // y: values per column
    std::uint64_t layerCount = 1;
    std::uint64_t currentLayer = 0;  // the layer every access, edit and draw uses
    float emptyChance = 0.0f;        // a first random draw not above it leaves the cell 0
    float defaultValue = 0.0f;       // the value of initialising
    ZMSystemInfo* systemInfo;
};
