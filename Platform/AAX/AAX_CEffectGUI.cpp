#include "Platform/AAX/AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller, AAX_CEffectParameters* effect)
{
    if (!controller)
        return AAX_ERROR_NULL_OBJECT;
    controller_ = controller;
    effect_ = effect;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    if (container_)
        SetViewContainer(nullptr);
    controller_ = nullptr;
    effect_ = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container == container_)
        return AAX_SUCCESS;
    if (container_) {
        DeleteViewContainer();
        container_ = nullptr;
    }
    if (container) {
        container_ = container;
        CreateViewContainer();
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* size)
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point{};
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Draw(AAX_Rect*)
{
    return AAX_SUCCESS;
}
