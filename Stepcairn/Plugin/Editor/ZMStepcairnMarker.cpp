/*
 * Moves the play-position marker across the step grid. update reads the host's shared play
 * position, maps it to an x with xFor, and marks the control dirty only when x changes. draw then
 * paints a 2-pixel slice of the picture at that x. x starts at -1, so nothing is drawn before the
 * first update.
 */
#include "Stepcairn/Plugin/Editor/ZMStepcairnMarker.h"

#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Stepcairn/Plugin/UniClient/ZMSharedValue.h"

#include <cmath>

ZMStepcairnMarker::ZMStepcairnMarker(CRect rect, CControlListener* listener, int tag, ZMFrame* frame,
                                     CBitmap* background, QXSystemInfo* info)
    : ZMControl(rect, listener, tag, frame, background),
      info(info) {}

long ZMStepcairnMarker::xFor(const CRect& rect, double p) {
    // A NaN or infinite position puts the marker at the left edge.
    if (!std::isfinite(p))
        p = 0.0;
    // The remainder is taken in double: a long session's position never
    // passes through an int.
    const double whole = std::trunc(p);
    // With a 640-wide rect at left 0, p = 37.5 gives step 5 + 0.5 = 5.5, so x = 640 × 0.0625 × 5.5
    // = 220.
    const double step = std::fmod(whole, 16.0) + (p - whole);
    return static_cast<long>(rect.left + (rect.right - rect.left) * 0.0625 * step);
}

void ZMStepcairnMarker::update(CDrawContext* context) {
    if (info != nullptr) {
        // Multiplying by isPlaying makes p 0 while the sequence is stopped.
        const double p = shared(info->ppqPos) * static_cast<double>(shared(info->tempoFactor))
                         * static_cast<double>(shared(info->isPlaying));
        const long nx = xFor(size, p);
        if (nx != x) {
            x = nx;
            setDirty(true);
            invalid();
        }
    }
    ZMControl::update(context);
}

void ZMStepcairnMarker::draw(CDrawContext* context) {
    if (!isVisible() || context == nullptr)
        return;
    if (background != nullptr && x >= 0)
        background->draw(context, CRect(x, size.top, x + 2, size.bottom), CPoint(0, 0));
    setDirty(false);
}
