/*
 * Base editor lifecycle: initialisation keeps the host objects, and SetEditorView swaps containers
 * around the plug-in's hooks; the base reports a zero view size and draws nothing.
 */
#include "Platform/AAX/AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::InitializeWithHost(AAX_IHostController* controller, AAX_CEffectParameters* effect) {
    if (!controller)
        return kAAXErrorNullObject;
    controller_ = controller;
    effect_ = effect;
    CreateViewContents();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
    // Going through SetEditorView lets DeleteViewContainer still reach the container.
    if (container_)
        SetEditorView(nullptr);
    controller_ = nullptr;
    effect_ = nullptr;
    return kAAXSuccess;
}

AAX_Result AAX_CEffectGUI::SetEditorView(AAX_IEditorView* container) {
    if (container == container_)
        return kAAXSuccess;
    if (container_) {
        DeleteViewContainer();
        container_ = nullptr;
    }
    if (container) {
        // Stored before the hook, so EditorView() returns it inside CreateViewContainer.
        container_ = container;
        CreateViewContainer();
    }
    return kAAXSuccess;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* size) {
    if (!size)
        return kAAXErrorNullObject;
    *size = AAX_Point{};
    return kAAXSuccess;
}

AAX_Result AAX_CEffectGUI::Draw(AAX_Rect*) {
    return kAAXSuccess;
}
