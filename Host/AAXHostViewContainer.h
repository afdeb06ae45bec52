#pragma once
// [main] The host's window area for one instance's editor. There is no window
// system here: the native view is a placeholder address the editor may open on,
// and size requests are recorded (or refused, for tests).
#include "Platform/AAX/AAX_IEditorView.h"

class AAXHostViewContainer final : public AAX_IEditorView {
public:
    // [main]
    void* NativeView() override { return &nativeView_; }
    // [main]
    AAX_Result RequestSize(const AAX_Point& size) override {
        if (refuseResize_)
            return kAAXErrorRefused;
        size_ = size;
        ++resizeCount_;
        return kAAXSuccess;
    }

    // [main]
    const AAX_Point& size() const { return size_; }
    int resizeCount() const { return resizeCount_; }
    void refuseResize(bool refuse) { refuseResize_ = refuse; }

private:
    struct Placeholder {
        int unused = 0;
    } nativeView_;
    AAX_Point size_;
    int resizeCount_ = 0;
    bool refuseResize_ = false;
};
