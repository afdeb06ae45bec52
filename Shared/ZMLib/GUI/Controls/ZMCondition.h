#pragma once
// A yes-or-no question a widget asks at every idle tick (a display asks one
// whether to refresh its text), and the one the library offers: whether a
// given view is visible.
#include "Platform/VSTGUI/CView.h"

class ZMCondition {
public:
    virtual ~ZMCondition() = default;
    // [main]
    virtual bool isTrue() = 0;
    // [main] Asks the condition to refresh what it watches; nothing by default.
    virtual void forceUpdate() {}
};

class ZMViewVisibleCondition : public ZMCondition {
public:
    // [main] The view is not owned and must outlive the condition; none answers false.
    explicit ZMViewVisibleCondition(VSTGUI::CView* view) : view(view) {}
    // [main]
    bool isTrue() override { return view != nullptr && view->isVisible(); }
    // [main] Nothing to refresh: the view is asked at every isTrue.
    void forceUpdate() override {}

    VSTGUI::CView* view;
};
