#pragma once
// Two level meters that show a level held in a float the owner updates:
// a bar of one-pixel lines running from yellow to red, and a picture meter
// that picks a frame of a film strip, reads and clears a peak-hold float
// shared with the producer, allows an overload range above full scale and
// lets the shown peak fall back slowly. A negative, NaN or infinite level
// counts as 0.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

class ZMLevelMeter : public ZMControl {
public:
    // [main] The level is the owner's; horizontal bars grow to the right,
    // others upward.
    ZMLevelMeter(CRect& size, CControlListener* listener, int tag, ZMFrame* frame, float* level, bool horizontal);
    ~ZMLevelMeter() override = default;

    // [main] The background colour, then the bar of the level's fourth root;
    // a level above 1 fills the control and stops at its edge.
    void draw(CDrawContext* context) override;
    // [main] Redraws when the level moved since it was drawn.
    void update(CDrawContext* context) override;

    // [any] The fourth root of a level; 0 for levels that are not finite
    // and above 0.
    static float fourthRoot(float level);

    CColor backgroundColour{0, 0, 0, 255};
    float* level;
    float shownLevel = -1.f;
    bool horizontal;
};

class ZMLevelMeterPic : public ZMControl {
public:
    // [main] The strip becomes the background (one reference kept); its
    // frames lie below each other, or side by side when horizontal is set.
    ZMLevelMeterPic(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* strip,
                    unsigned int frames, float* level);
    ~ZMLevelMeterPic() override = default;

    // [main] The frame of the held level, or of the falling peak.
    void draw(CDrawContext* context) override;
    // [main] Takes a new level when it would show another frame, clearing
    // the shared float.
    void update(CDrawContext* context) override;

    // [main] The shared peak-hold float (0 without one).
    virtual float getMaxValue();
    // [main] Clears the shared float.
    virtual void resetMaxValue();

    // [main] The strip frame a level shows (0 to 1.414 above full scale),
    // within the strip.
    int frameOf(float s) const;

    int lastFrame = -1;
    unsigned int stripFrames;
    unsigned int unityFrame;
    float peak = 0.f;
    float current = 0.f;
    float* level;
    bool horizontal = false;
};
