#pragma once
// [main] The host's window area for one instance's editor. Its native view
// is a VSTGUI::HostNativeParent: headless by default (the editor draws into
// an image), or a window's parent when the host shows one (useParent). A
// size request resizes the parent (a window keeps its top-left corner); a
// test may make it refuse.
#include "Platform/AAX/AAX_IEditorView.h"
#include "Platform/VSTGUI/HostView.h"

class AAXHostViewContainer final : public AAX_IEditorView {
public:
    // [main]
    void* NativeView() override { return parent_; }
    // [main]
    AAX_Result RequestSize(const AAX_Point& size) override {
        if (refuseResize_)
            return kAAXErrorRefused;
        size_ = size;
        ++resizeCount_;
        const int w = size.horizontal > 0.0f && size.horizontal < 65536.0f ? static_cast<int>(size.horizontal) : 0;
        const int h = size.vertical > 0.0f && size.vertical < 65536.0f ? static_cast<int>(size.vertical) : 0;
        if (parent_->resize)
            parent_->resize(w, h);
        parent_->width = w;
        parent_->height = h;
        return kAAXSuccess;
    }

    // [main] Shows the editor on another parent (not owned; null: the
    // headless one again). Set it before the editor opens.
    void useParent(VSTGUI::HostNativeParent* parent) { parent_ = parent ? parent : &headless_; }
    VSTGUI::HostNativeParent& parent() { return *parent_; }

    // [main]
    const AAX_Point& size() const { return size_; }
    int resizeCount() const { return resizeCount_; }
    void refuseResize(bool refuse) { refuseResize_ = refuse; }

private:
    VSTGUI::HostNativeParent headless_;
    VSTGUI::HostNativeParent* parent_ = &headless_;
    AAX_Point size_;
    int resizeCount_ = 0;
    bool refuseResize_ = false;
};
