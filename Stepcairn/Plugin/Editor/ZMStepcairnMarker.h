#pragma once
// The play-position marker over the step grid: a 2-pixel bar standing at
// the step position of the 16-step bar, at the left edge while the
// sequence is stopped.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class QXSystemInfo;

class ZMStepcairnMarker : public ZMControl {
public:
    // [main] The marker's picture is background.
    ZMStepcairnMarker(CRect rect, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* background,
                      QXSystemInfo* info);

    // [main] Takes the play position (quarter notes x steps per quarter,
    // 0 while stopped) and is dirty when its x moved.
    void update(CDrawContext* context) override;
    // [main] The picture in (x, top, x + 2, bottom).
    void draw(CDrawContext* context) override;

    // [any] x for a position p in steps: left + width / 16 x (int(p) mod 16
    // plus the fraction), truncated; exact for positions past any int.
    static long xFor(const CRect& rect, double p);

    long x = -1;
    QXSystemInfo* info;
};
