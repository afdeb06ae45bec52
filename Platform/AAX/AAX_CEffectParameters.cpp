#include "Platform/AAX/AAX_CEffectParameters.h"

#include <cmath>

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    if (!controller)
        return AAX_ERROR_NULL_OBJECT;
    controller_ = controller;
    transport_ = controller->GetTransport();
    mParameterManager.Initialize(controller->GetAutomationDelegate());
    mPacketDispatcher.Initialize(controller, &mParameterManager);
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(std::string* id) const
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    *id = AAX_MASTER_BYPASS_ID;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t index, std::string* id) const
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameter(index);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *id = p->Identifier();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, std::string* name) const
{
    if (!name)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *name = p->Name();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
    if (!value)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *value = p->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
    if (!value)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *value = p->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const
{
    if (!steps)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *steps = static_cast<std::int32_t>(p->GetNumberOfSteps());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type) const
{
    if (!type)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *type = p->GetType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const
{
    if (!automatable)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    *automatable = p->Automatable();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, std::string* text) const
{
    if (!text)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    return p->GetValueString(text) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    if (!std::isfinite(value))
        return AAX_ERROR_INVALID_ARGUMENT;
    AAX_IAutomationDelegate* delegate = controller_ ? controller_->GetAutomationDelegate() : nullptr;
    if (!delegate)
        return AAX_ERROR_NULL_OBJECT;
    return delegate->PostSetValueRequest(id, value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IAutomationDelegate* delegate = controller_ ? controller_->GetAutomationDelegate() : nullptr;
    return delegate ? delegate->PostTouchRequest(id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    AAX_IAutomationDelegate* delegate = controller_ ? controller_->GetAutomationDelegate() : nullptr;
    return delegate ? delegate->PostReleaseRequest(id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
    AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    if (!p)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    if (!std::isfinite(value))
        return AAX_ERROR_INVALID_ARGUMENT;
    p->UpdateNormalizedValue(value);
    mPacketDispatcher.SetDirty(id);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    return mPacketDispatcher.Dispatch();
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID* id) const
{
    return id ? AAX_ERROR_UNKNOWN_CHUNK : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::uint32_t* size)
{
    return size ? AAX_ERROR_UNKNOWN_CHUNK : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk* chunk)
{
    return chunk ? AAX_ERROR_UNKNOWN_CHUNK : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk* chunk)
{
    return chunk ? AAX_ERROR_UNKNOWN_CHUNK : AAX_ERROR_NULL_OBJECT;
}
