/*
 * Keeps a filled five-stage envelope picture in step with five watched values. On each idle tick,
 * update compares every source with its cached copy. The first difference makes updateBuffer read
 * all five and refill the renderer's value row, then marks the view dirty. Draw then renders that
 * row and copies it out. A press inside the view only records its point. The view also keeps a
 * bitmap and an owned object, and releases both with itself.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMAHDSRView.h"

#include "Shared/ZMLib/GUI/Graphs/ZMEnvelopeView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMGraphSources.h"

using zmgraph::readSource;
using zmgraph::sourceChanged;

// The last argument is ignored. The renderer is sized once from the construction rect, and its
// draw buffer is allocated here only.
ZMAHDSRView::ZMAHDSRView(CRect& size, CControlListener* listener, int tag, ZMFrame* frame, bool unused)
    : ZMControl(size, listener, tag, frame),
      renderer(size) {
    (void)unused;
    renderer.allocDrawBuffer();
}

// Drops the one reference held for each object: the bitmap comes from createOffScreen, the other
// object from setOwnedObject.
ZMAHDSRView::~ZMAHDSRView() {
    if (offScreen != nullptr) {
        offScreen->forget();
    }
    if (ownedObject != nullptr) {
        ownedObject->forget();
    }
}

void ZMAHDSRView::updateBuffer() {
    // The order attack, hold, decay, sustain, release must match the indices of cached. A null
    // source leaves its cached value in place.
    float* const sources[5] = {attackSource, holdSource, decaySource, sustainSource, releaseSource};
    for (int i = 0; i < 5; ++i) {
        if (sources[i] != nullptr) {
            cached[i] = readSource(sources[i]);
        }
    }
    // The renderer keeps its construction size: its width is the view's
    // as built, and the one its value row holds.
    zmFillEnvelopeShape(renderer.values.get(), renderer.width(), cached, ZMEnvelopeRamp::NoneUnderOneColumn);
}

void ZMAHDSRView::update(CDrawContext* context) {
    (void)context;
    if (!isVisible()) {
        return;
    }
    const float* const sources[5] = {attackSource, holdSource, decaySource, sustainSource, releaseSource};
    for (int i = 0; i < 5; ++i) {
        // Stops at the first change: updateBuffer rereads all five, so the row is refilled at most
        // once per tick.
        if (sourceChanged(sources[i], cached[i])) {
            updateBuffer();
            setDirty(true);
            return;
        }
    }
}

void ZMAHDSRView::draw(CDrawContext* context) {
    if (isVisible()) {
        renderer.bufferDrawFillRaw(0);
        renderer.pixelBuffer->draw(context, renderer.rect, CPoint(0, 0));
    }
}

CMouseEventResult ZMAHDSRView::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (isVisible() && attackSource != nullptr && size.pointInsideWithEdges(where)) {
        pressPoint = where;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult ZMAHDSRView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventHandled;
}

CMouseEventResult ZMAHDSRView::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    setDirty(true);
    return kMouseEventHandled;
}

std::uint32_t* ZMAHDSRView::createOffScreen() {
    // The old bitmap is released before the new one is tried, so a failed allocation leaves
    // offScreen null.
    if (offScreen != nullptr) {
        offScreen->forget();
        offScreen = nullptr;
    }
    auto* bitmap = new CBitmap(CPoint(size.width(), size.height()));
    if (bitmap->getMemory() == nullptr) {
        bitmap->forget();
        return nullptr;
    }
    bitmap->setTransparentColor(CColor{255, 255, 255, 0});
    offScreen = bitmap;
    return reinterpret_cast<std::uint32_t*>(bitmap->getMemory());
}

void ZMAHDSRView::setOwnedObject(CBaseObject* object) {
    // Setting the same object again keeps its reference; any other object replaces it and releases
    // the old one.
    if (ownedObject != nullptr && ownedObject != object) {
        ownedObject->forget();
    }
    ownedObject = object;
}
