#pragma once
// The 16 steps of one lane in the step grid: each step's object (a slice, a
// preset, a user slot, random, a tie or nothing) drawn from the lane's
// strips, edited by clicks with modifiers, held keys, drags and the lane's
// step value matrix. Each finished edit that changed the row becomes one
// undo command on the plug-in object's undo list.
//
// Step values: Slice 0 off, 1 to 16 a slice, 17 a random slice; the other
// lanes 0 off, 1 to 20 a preset, 21 to 24 user slots, 25 random, 26 tie.
//
// Threads: main thread; step values are single relaxed stores the audio
// thread reads at its next step.
#include "Shared/ZMLib/GUI/Lists/ZMListLineView.h"

class GW_Matrix;
class UndoManager;
class ZMCommandListLine;

class GW_StepObjectView : public ZMListLineView {
public:
    static constexpr int kSteps = 16;
    static constexpr int kStepPitch = 40;  // pixels from one step's square to the next
    static constexpr int kSquare = 37;
    static constexpr float kTie = 26.f;

    // [main] The base with its own pop-up; the bitmaps null until the grid
    // sets them; the matrix built for the lane with this view as listener.
    // The undo list and the held step key are taken from the editor found
    // through the frame (none without one).
    GW_StepObjectView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, int lane);
    // [main] Deletes the pending command; gives up the matrix (the frame
    // keeps it while it holds it).
    ~GW_StepObjectView() override;

    // [main] The objects of the 16 steps.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] The matrix's answer (27 counts as 0) or the base pop-up's pick;
    // either completes the pending command.
    void valueChanged(CControl* control) override;

    // [main] True while a step is pressed with the left button.
    static bool someOneMousing() { return m_s_Mousing; }

    // [main] The column a press at where hits; -1 none.
    int pressColumnAt(const CPoint& where) const;
    // [main] The column a release at where hits; -1 none.
    int releaseColumnAt(const CPoint& where) const;
    // [main] Where the matrix opens for a release at (x, y), kept inside the
    // frame.
    CRect matrixRectFor(CCoord x, CCoord y) const;

    CBitmap* objectStrip = nullptr;
    CBitmap* sliceWarning = nullptr;
    CBitmap* tieStart = nullptr;
    CBitmap* tieMiddle = nullptr;
    CBitmap* tieJoin = nullptr;
    CBitmap* tieEnd = nullptr;
    CBitmap* tieAlone = nullptr;
    int lane;
    GW_Matrix* matrix = nullptr;
    ZMCommandListLine* pendingCommand = nullptr;
    // Where finished edits go, and the editor's held step key (-1 none, 0 to
    // 3 for "1" to "4", 4 for "r"); both may be null.
    UndoManager* undoList = nullptr;
    const int* stepKeyMode = nullptr;

private:
    float cellValue(int column) const;
    void setCellValue(int column, float value);
    void takeSnapshot();
    void finishCommand();
    // The held step key's value for this lane, or 0 when none applies.
    float keyValue() const;
    int columnWidth() const;
    void openMatrix(const CPoint& where, int column);

    CPoint pressPoint;
    static bool m_s_Mousing;
};
