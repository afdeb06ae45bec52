#pragma once
// The strip above the step grid: the bar's input as the Slice lane records
// it (640 peak columns, 40 per step), an overlay picture on top, and marks:
// the slice the hovered Slice step plays, or, while the user-edit panel is
// open, the steps of its lane that play the edited user slot. While the host
// plays the strip redraws at every idle tick, so the waveform follows the
// recording; while stopped it keeps its picture.
//
// Threads: main thread; the peaks and the play flag are written by the
// audio thread and read here as relaxed loads.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMGridwarpEngine;
class ZMSystemInfo;

class ZMPPQVisualizer : public ZMControl {
public:
    static constexpr int kColumns = 640;
    static constexpr int kStepPixels = 40;
    static constexpr CColor kLineColour{255, 251, 239, 255};

    // [main] No highlight; the editor sets the members below.
    ZMPPQVisualizer(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame);

    // [main] Centre line, peak columns, overlay, then the marks.
    void draw(CDrawContext* context) override;
    // [main] With a context draws at once; without one (the idle tick) marks
    // the view dirty while the host plays.
    void update(CDrawContext* context) override;

    // [main] The step grid's hover: slice position 0 to 15, -1 none; marks
    // the view dirty when it changes.
    void setHighlightedSlice(int slice);

    ZMSystemInfo* systemInfo = nullptr;
    ZMGridwarpEngine* engine = nullptr;
    CBitmap* overlay = nullptr;    // drawn over the whole view
    CBitmap* selection = nullptr;  // 41-pixel frames: 0 a slice, u + 1 a step of user lane u
    float* peaks = nullptr;        // kColumns values, 0 to 0.97
    int highlightedSlice = -1;
    int stepCount = 16;

private:
    void drawMark(CDrawContext* context, int position, int frame);
};
