// The wrapper's GUI object: the plug-in's editor in the host's view.
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"

#include "Platform/VST2/AEffEditor.h"

#include <cmath>

namespace {

// A host coordinate as an editor coordinate: truncated and held to the
// 16-bit range (NaN reads as 0).
VstInt16 editorCoordinate(float v) {
    // NaN is the only value not equal to itself, which is how it is caught here. 12.9 becomes 12
    // and 40000 becomes 32767.
    if (!(v == v))
        return 0;
    if (v <= -32768.0f)
        return -32768;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<VstInt16>(v);
}

}  // namespace

using CustomView = ZODIRWrapperParameters::ZODIRWrapperCustomView;

// GetPlugInDescription registers this as the effect's GUI creator.
AAX_CEffectGUI* CustomView::Create() {
    return new CustomView();
}

CustomView::~ZODIRWrapperCustomView() {
    // Both the destructor and Uninitialize detach this view from its wrapper, so mGUI never keeps
    // pointing at a dead view. forgetGUI leaves another registered view untouched.
    if (mWrapper)
        mWrapper->forgetGUI(this);
    mWrapper = nullptr;
}

AAX_Result CustomView::Uninitialize() {
    AAX_Result result = AAX_CEffectGUI::Uninitialize();
    if (mWrapper)
        mWrapper->forgetGUI(this);
    mWrapper = nullptr;
    return result;
}

AEffEditor* CustomView::editor() const {
    return mWrapper ? mWrapper->pluginEditor() : nullptr;
}

void CustomView::CreateViewContainer() {
    // The wrapper is looked up again from the host's effect. mGUI is set only when the plug-in has
    // an editor; without one, no editor is opened.
    mWrapper = dynamic_cast<ZODIRWrapperParameters*>(Effect());
    AEffEditor* e = editor();
    if (!e)
        return;
    mWrapper->mGUI = this;
    e->open(EditorView() ? EditorView()->NativeView() : nullptr, nullptr);
}

void CustomView::DeleteViewContainer() {
    mWrapper = dynamic_cast<ZODIRWrapperParameters*>(Effect());
    if (!mWrapper)
        return;
    if (AEffEditor* e = editor())
        e->close();
    // The host takes the view away: the wrapper no longer reaches this object.
    mWrapper->forgetGUI(this);
}

AAX_Result CustomView::GetViewSize(AAX_Point* size) {
    AEffEditor* e = editor();
    if (!e)
        return kAAXErrorNullObject;
    ERect* r = nullptr;
    if (!e->getRect(&r) || !r)
        return kAAXErrorNullObject;
    if (!size)
        return kAAXErrorNullObject;
    // The editor rectangle gives a width and a height: left 10 and right 410 yields a horizontal
    // size of 400.
    size->horizontal = static_cast<float>(r->right - r->left);
    size->vertical = static_cast<float>(r->bottom - r->top);
    return kAAXSuccess;
}

AAX_Result CustomView::Draw(AAX_Rect* rect) {
    AEffEditor* e = editor();
    if (!e)
        return kAAXErrorNullObject;
    ERect area{0, 0, 0, 0};
    if (rect) {
        area.top = editorCoordinate(rect->top);
        area.left = editorCoordinate(rect->left);
        area.bottom = editorCoordinate(rect->height);
        area.right = editorCoordinate(rect->width);
    } else {
        ERect* r = nullptr;
        // Without a host rectangle, the editor's whole area from the origin is drawn.
        if (e->getRect(&r) && r) {
            area.bottom = static_cast<VstInt16>(r->bottom - r->top);
            area.right = static_cast<VstInt16>(r->right - r->left);
        }
    }
    e->draw(&area);
    return kAAXSuccess;
}

AAX_Result CustomView::TimerWakeup() {
    AEffEditor* e = editor();
    if (!e)
        return kAAXErrorNullObject;
    e->idle();
    // mWrapper is non-null here because editor() returns null without it. The host parameters are
    // rebuilt on this timer once the plug-in has flagged audioMasterUpdateDisplay.
    if (mWrapper->parametersChanged())
        mWrapper->updateParameters();
    return kAAXSuccess;
}
