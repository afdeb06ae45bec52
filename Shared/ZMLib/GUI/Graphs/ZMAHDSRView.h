#pragma once
// The second five-stage envelope picture: it fills its value row when one of
// the five values changes (polled on every idle tick) and renders the filled
// graph on every draw. Its renderer keeps the size it was built with. It
// remembers where a press landed (for an owner that edits the values) and
// can make a bitmap with pixel memory of its own.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <cstdint>

class ZMAHDSRView : public ZMControl {
public:
    // [main] No sources and a zeroed value row; the last argument has no effect.
    ZMAHDSRView(CRect& size, CControlListener* listener, int tag, ZMFrame* frame, bool unused);
    // [main] Forgets the bitmap and the owned object.
    ~ZMAHDSRView() override;

    // [main] Renders the value row in the filled style and copies it (the
    // first draw creates the surface, opaque black).
    void draw(CDrawContext* context) override;
    // [main] Visible, with attackSource set and the point in the view: keeps
    // the point and answers handled without move and up events; otherwise
    // not handled.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Handled.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Marks the view dirty; handled.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Fills the value row and marks the view dirty when a source changed.
    void update(CDrawContext* context) override;

    // [main] Takes the five values (unset sources keep theirs) and fills the
    // value row with the shape (no ramp for an attack under one column).
    void updateBuffer();
    // [main] A bitmap of the view's size with zeroed pixel memory of its own
    // and the transparent colour white with alpha 0, kept by the view (one
    // made before is forgotten); its memory, or null for an empty view.
    std::uint32_t* createOffScreen();
    // [main] An object the view keeps (one reference) and forgets with
    // itself; one set before is forgotten.
    void setOwnedObject(CBaseObject* object);

    CBitmap* offScreen = nullptr;
    CBaseObject* ownedObject = nullptr;
    ZMBufferDraw renderer;
    CPoint pressPoint;
    float* attackSource = nullptr;
    float* holdSource = nullptr;
    float* decaySource = nullptr;
    float* sustainSource = nullptr;
    float* releaseSource = nullptr;
    float cached[5] = {0.f, 0.f, 0.f, 0.f, 0.f};
};
