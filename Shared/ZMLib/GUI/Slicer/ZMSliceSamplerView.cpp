/*
 * Builds the overview and detail strips as the panel's own children, with the panel as the
 * listener of both, and passes drawing and clicks to the container only while the panel is
 * visible. valueChanged tells the strips apart by their tags and has the other strip render again.
 * Drops and the open dialog load a file into the sampler and mark the whole panel dirty, so both
 * strips repaint.
 */
#include "Shared/ZMLib/GUI/Slicer/ZMSliceSamplerView.h"

#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Slicer/ZMAudioSliceView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMAudioZoomView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceStrip.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"

#include <string>

namespace {

// valueChanged tells the two strips apart only by these tags, so each must stay distinct.
constexpr long kOverviewTag = 0;
constexpr long kDetailTag = 1;

}  // namespace

ZMSliceSamplerView::ZMSliceSamplerView(const CRect& sizeArg, CControlListener* listenerArg, long tagArg,
                                       ZMFrame* frameArg, ZMSliceSampler* samplerArg)
    : ZMViewContainer(sizeArg, listenerArg, static_cast<int>(tagArg), frameArg),
      sampler(samplerArg) {
    const CCoord w = sizeArg.width();
    // Both strips span the panel's width; the overview sits at the top, and the detail is placed
    // kDetailTop pixels down so the two don't overlap.
    overview = new ZMAudioZoomView(CRect(0, 0, w, kOverviewHeight), this, kOverviewTag, frameArg, samplerArg);
    addControl(overview, 0, 0);
    detail = new ZMAudioSliceView(CRect(0, 0, w, kDetailHeight), this, kDetailTag, frameArg, samplerArg);
    addControl(detail, 0, static_cast<int>(kDetailTop));
}

ZMSliceSamplerView::~ZMSliceSamplerView() = default;

void ZMSliceSamplerView::draw(CDrawContext* context) {
    if (isVisible())
        ZMViewContainer::draw(context);
}

void ZMSliceSamplerView::update(CDrawContext* context) {
    if (isVisible())
        ZMViewContainer::update(context);
}

CMouseEventResult ZMSliceSamplerView::onMouseDown(CPoint& where, const long& buttons) {
    // A press outside the panel's own rect is left for other views, even when the mouseable area
    // around it is larger.
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    return ZMViewContainer::onMouseDown(where, buttons);
}

bool ZMSliceSamplerView::onDrop(CDragContainer* drag, const CPoint& where) {
    (void)where;
    // Nothing is marked dirty when the drag held no item.
    if (!zmDropIntoSampler(sampler, drag))
        return false;
    setDirty(true);
    return true;
}

void ZMSliceSamplerView::setViewSize(const CRect& rect, bool invalidate) {
    ZMViewContainer::setViewSize(rect, invalidate);
    // The margins are read in the order left, top, right, bottom and grow the rect outward, so
    // clicks just outside the panel can still reach it.
    mouseableArea = CRect(rect.left - mouseMargins[0], rect.top - mouseMargins[1], rect.right + mouseMargins[2],
                          rect.bottom + mouseMargins[3]);
}

void ZMSliceSamplerView::setVisible(bool state) {
    ZMViewContainer::setVisible(state);
    // Keeps mouse handling in step with visibility, so a hidden panel takes no clicks.
    setMouseEnabled(state);
}

void ZMSliceSamplerView::valueChanged(CControl* control) {
    if (control == nullptr)
        return;
    // A detail edit moves markers, which the overview draws, so the overview renders again; an
    // overview edit moves the range that the detail shows.
    if (control->getTag() == kDetailTag)
        overview->preDraw();
    else if (control->getTag() == kOverviewTag)
        detail->preDraw();
    // Marks the panel dirty after either strip's edit so the container redraws both.
    setDirty(true);
}

bool ZMSliceSamplerView::doFileLoadDialog() {
    if (sampler == nullptr)
        return false;
    // The dialog gets the frame's effect as its parent when there is a frame, and none otherwise.
    ZMFileChooser chooser(frame != nullptr ? frame->frameEffect : nullptr);
    chooser.addAudioTypes();
    std::string path;
    if (!chooser.load(path, "audiofilepath"))
        return false;
    // The false argument loads without restoring, which leaves an undo entry.
    const bool loaded = sampler->loadFile(path.c_str(), false, -1);
    // The panel is marked dirty even when the load fails.
    setDirty(true);
    return loaded;
}
