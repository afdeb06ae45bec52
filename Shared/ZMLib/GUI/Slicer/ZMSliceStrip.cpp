/*
 * Shared base of both strips: it holds the sampler pointer, says whether there is a waveform area
 * to map positions to, and reports edits and drops to the listener.
 */
#include "Shared/ZMLib/GUI/Slicer/ZMSliceStrip.h"

ZMSliceStrip::ZMSliceStrip(const CRect& sizeArg, CControlListener* listenerArg, long tagArg, ZMFrame* frameArg,
                           ZMSliceSampler* samplerArg)
    : ZMControl(sizeArg, listenerArg, tagArg, frameArg),
      sampler(samplerArg) {}

bool ZMSliceStrip::usable() const {
    // With kZMStripSideMargin at 12, a strip needs to be more than 24 pixels wide; at 24 or less,
    // nothing is left between the margins.
    return sampler != nullptr && size.width() > 2 * kZMStripSideMargin;
}

void ZMSliceStrip::tell() {
    if (listener != nullptr)
        listener->valueChanged(this);
}

bool ZMSliceStrip::onDrop(CDragContainer* drag, const CPoint& where) {
    (void)where;
    if (!zmDropIntoSampler(sampler, drag))
        return false;
    // The listener is told once the drag held an item, whether or not the load itself succeeded.
    tell();
    return true;
}
