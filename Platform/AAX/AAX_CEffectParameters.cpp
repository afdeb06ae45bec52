/*
 * Base behaviour of the parameter side: queries resolve ids through the parameter manager and
 * answer with the stored value or its description, the plug-in's own requests go to the host's
 * automation delegate, host updates store into the manager and mark packets for DeliverPackets,
 * and the chunk calls know no chunk. Each call that takes an output pointer checks it first, so a
 * null output gives kAAXErrorNullObject before any id is looked at.
 */
#include "Platform/AAX/AAX_CEffectParameters.h"

#include <cmath>

AAX_Result AAX_CEffectParameters::InitializeWithHost(AAX_IHostController* controller) {
    if (!controller)
        return kAAXErrorNullObject;
    // Order matters: the controller, transport, automation delegate and packet dispatcher are all
    // in place before EffectInit runs, and the controller stays kept even when EffectInit fails.
    controller_ = controller;
    transport_ = controller->FindTransport();
    mParameters.SetAutomation(controller->FindAutomation());
    mPackets.Attach(controller, &mParameters);
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::ParameterCount(std::int32_t* count) const {
    if (!count)
        return kAAXErrorNullObject;
    *count = mParameters.Count();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::MasterBypassId(std::string* id) const {
    if (!id)
        return kAAXErrorNullObject;
    *id = kAAXMasterBypassId;
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterIdAt(std::int32_t index, std::string* id) const {
    if (!id)
        return kAAXErrorNullObject;
    // The lookup is by position in the manager; an index outside it yields null and so
    // kAAXErrorUnknownParameter.
    const AAX_Parameter* p = mParameters.At(index);
    if (!p)
        return kAAXErrorUnknownParameter;
    *id = p->Id();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterName(AAX_ParamId id, std::string* name) const {
    if (!name)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    *name = p->Name();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterValue(AAX_ParamId id, double* value) const {
    if (!value)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    *value = p->NormalizedValue();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterDefault(AAX_ParamId id, double* value) const {
    if (!value)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    *value = p->NormalizedDefault();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterSteps(AAX_ParamId id, std::int32_t* steps) const {
    if (!steps)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    *steps = static_cast<std::int32_t>(p->StepCount());
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterKind(AAX_ParamId id, AAX_ParameterKind* type) const {
    if (!type)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    *type = p->Kind();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterIsAutomatable(AAX_ParamId id, bool* automatable) const {
    if (!automatable)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    *automatable = p->IsAutomatable();
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::ParameterText(AAX_ParamId id, std::string* text) const {
    if (!text)
        return kAAXErrorNullObject;
    const AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    // A parameter that cannot format its value gives kAAXErrorInvalidArgument rather than an
    // unknown-parameter error.
    return p->ValueText(text) ? kAAXSuccess : kAAXErrorInvalidArgument;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_ParamId id, double value) {
    // A null id is refused before the value is even checked.
    if (!id)
        return kAAXErrorNullObject;
    if (!std::isfinite(value))
        return kAAXErrorInvalidArgument;
    // The delegate is looked up from the controller on every request, so a controller without
    // automation gives kAAXErrorNullObject.
    AAX_IHostAutomation* delegate = controller_ ? controller_->FindAutomation() : nullptr;
    if (!delegate)
        return kAAXErrorNullObject;
    // The value is clamped to 0..1 after the finiteness check: 1.3 is requested as 1.0 and -0.2 as
    // 0.0. The parameter's stored value is not changed here.
    return delegate->RequestValue(id, value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_ParamId id) {
    if (!id)
        return kAAXErrorNullObject;
    AAX_IHostAutomation* delegate = controller_ ? controller_->FindAutomation() : nullptr;
    return delegate ? delegate->RequestTouch(id) : kAAXErrorNullObject;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_ParamId id) {
    if (!id)
        return kAAXErrorNullObject;
    AAX_IHostAutomation* delegate = controller_ ? controller_->FindAutomation() : nullptr;
    return delegate ? delegate->RequestRelease(id) : kAAXErrorNullObject;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_ParamId id, double value, AAX_UpdateSource) {
    // Unlike the request path, this stores the value unclamped and ignores the source; an unknown
    // id is reported before a non-finite value.
    AAX_Parameter* p = mParameters.FindById(id);
    if (!p)
        return kAAXErrorUnknownParameter;
    if (!std::isfinite(value))
        return kAAXErrorInvalidArgument;
    p->StoreNormalizedValue(value);
    // This only marks the packets; nothing is posted until DeliverPackets.
    mPackets.MarkChanged(id);
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::DeliverPackets() {
    return mPackets.DeliverChanged();
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
    if (!count)
        return kAAXErrorNullObject;
    *count = 0;
    return kAAXSuccess;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_TypeId* id) const {
    // The base knows no chunk for any id or index, so a given output is left untouched; only a
    // null output changes the error to kAAXErrorNullObject.
    return id ? kAAXErrorUnknownChunk : kAAXErrorNullObject;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_TypeId, std::uint32_t* size) {
    return size ? kAAXErrorUnknownChunk : kAAXErrorNullObject;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_TypeId, AAX_SPlugInChunk* chunk) {
    return chunk ? kAAXErrorUnknownChunk : kAAXErrorNullObject;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_TypeId, const AAX_SPlugInChunk* chunk) {
    return chunk ? kAAXErrorUnknownChunk : kAAXErrorNullObject;
}
