#pragma once
// The picture control: one bitmap, or a second one while the pointer is
// over it, moved, stretched, re-cut and faded by floats other objects own
// and followed at every idle tick. By default it takes no clicks; made
// clickable it swallows them so the views behind do not get them.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <cstdint>

class ZMImage : public ZMControl {
public:
    // [main] Without a bitmap the hover bitmap is the picture. Not mouse-enabled.
    ZMImage(CRect size, CControlListener* listener, int tag, ZMFrame* frame, CBitmap* bitmap, CBitmap* hoverBitmap);
    ~ZMImage() override = default;

    // [any] The shared float holding 0 that switches a binding off.
    static float* getZeroFloat();

    // [main] Applies the external floats to the rect, source offset and alpha.
    void updateExternScaleAndOffset();

    // [main]
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] The hover picture; an image that has hover information of its
    // own (a clickable one, which the pointer can reach) also arms its show
    // and hide as every control does.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    void update(CDrawContext* context) override;
    void setViewAndMouseSize(const CRect& rect) override;
    void moveHomeRect(const CRect& rect) override { homeRect = rect; }
    CRect getHomeRect() const override { return homeRect; }

    CBitmap* bitmap;
    CBitmap* hoverBitmap;
    float* externOffsetX = getZeroFloat();
    float* externOffsetY = getZeroFloat();
    float lastOffsetX = 0.f;
    float lastOffsetY = 0.f;
    float lastAlpha = 0.f;
    float* externScaleX = getZeroFloat();
    float* externScaleY = getZeroFloat();
    float* externSourceX = getZeroFloat();
    float* externSourceY = getZeroFloat();
    float lastScaleX = 0.f;
    float lastScaleY = 0.f;
    std::int64_t sourceX = 0;
    std::int64_t sourceY = 0;
    std::int32_t tileStep = 0;
    float* externAlpha = nullptr;
    CRect homeRect;
    bool hover = false;
    bool clickable = false;
    bool frozen = false;

private:
    void drawPicture(CDrawContext* context, const CRect* clip);
};
