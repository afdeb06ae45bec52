#pragma once
// The slice sampler's panel: the overview strip (tag 0, 31 pixels high) on
// top and the detail strip (tag 1, 93 pixels high) 32 pixels below its top,
// both as wide as the panel and reporting to it. An edit in one strip
// brings the other up to date: moved markers render the overview again, a
// moved range outdates the detail. A file dropped on the panel, or chosen
// in its open dialog, loads into the current layer. An invisible panel
// draws nothing and takes no mouse.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

class ZMAudioSliceView;
class ZMAudioZoomView;
class ZMSliceSampler;

class ZMSliceSamplerView : public ZMViewContainer, public CControlListener {
public:
    static constexpr CCoord kOverviewHeight = 31;
    static constexpr CCoord kDetailTop = 32;
    static constexpr CCoord kDetailHeight = 93;

    // [main] The sampler is not owned; the strips are the panel's children.
    ZMSliceSamplerView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame,
                       ZMSliceSampler* sampler);
    ~ZMSliceSamplerView() override;

    // [main] The container's, while the panel is visible.
    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    // [main] The container's, inside the panel while it is visible.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Loads the drag's first item as a path into the current layer;
    // false without an item.
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // [main] The container's move; the mouseable area is the rect grown by
    // the mouse margins.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] Visibility and mouse together.
    void setVisible(bool state) override;
    // [main] A strip's edit: tag 1 renders the overview again, tag 0
    // outdates the detail.
    void valueChanged(CControl* control) override;
    // [main] The open dialog over the audio types, starting at the folder
    // of the preference "audiofilepath" (which keeps the chosen folder); a
    // chosen file loads into the current layer. True when a file loaded.
    bool doFileLoadDialog();

    ZMSliceSampler* sampler;
    ZMAudioSliceView* detail;
    ZMAudioZoomView* overview;
};
