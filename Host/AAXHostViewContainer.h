#pragma once
// The host's window area for one instance's editor. There is no window system
// here: the native view is a placeholder address the editor may open on, and
// size requests are recorded (or refused, for tests). Main thread only.
#include "Platform/AAX/AAX_IViewContainer.h"

class AAXHostViewContainer final : public AAX_IViewContainer {
public:
    void* GetPtr() override { return &nativeView_; }
    AAX_Result SetViewSize(const AAX_Point& size) override
    {
        if (refuseResize_)
            return AAX_ERROR_REFUSED;
        size_ = size;
        ++resizeCount_;
        return AAX_SUCCESS;
    }

    const AAX_Point& size() const { return size_; }
    int resizeCount() const { return resizeCount_; }
    void refuseResize(bool refuse) { refuseResize_ = refuse; }

private:
    struct NativeView {
        int placeholder = 0;
    } nativeView_;
    AAX_Point size_;
    int resizeCount_ = 0;
    bool refuseResize_ = false;
};
