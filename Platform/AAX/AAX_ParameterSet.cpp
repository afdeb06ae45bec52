/*
 * Keeps the parameters as owning pointers in a vector, in the order they were adopted, and finds
 * them by comparing id texts one by one. Every lookup by id goes through IndexOfId, so a null or
 * unknown id becomes -1 and At turns that into null. The delegate is kept so that parameters
 * adopted later get it too.
 */
#include "Platform/AAX/AAX_ParameterSet.h"

#include <cstring>

void AAX_ParameterSet::SetAutomation(AAX_IHostAutomation* delegate) {
    delegate_ = delegate;
    for (auto& p : parameters_)
        p->SetAutomation(delegate_);
}

AAX_Result AAX_ParameterSet::Adopt(AAX_Parameter* parameter) {
    // Wrapping before any check means a refused parameter is deleted when this function returns.
    std::unique_ptr<AAX_Parameter> owned(parameter);
    if (!owned)
        return kAAXErrorNullObject;
    if (IndexOfId(owned->Id()) >= 0)
        return kAAXErrorInvalidArgument;
    owned->SetAutomation(delegate_);
    parameters_.push_back(std::move(owned));
    return kAAXSuccess;
}

AAX_Result AAX_ParameterSet::RemoveById(AAX_ParamId id) {
    std::int32_t index = IndexOfId(id);
    if (index < 0)
        return kAAXErrorUnknownParameter;
    // Erasing moves every later parameter down one place, so an index read before this call may
    // now name a different parameter.
    parameters_.erase(parameters_.begin() + index);
    return kAAXSuccess;
}

void AAX_ParameterSet::RemoveAll() {
    parameters_.clear();
}

AAX_Parameter* AAX_ParameterSet::At(std::int32_t index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return parameters_[static_cast<std::size_t>(index)].get();
}

AAX_Parameter* AAX_ParameterSet::FindById(AAX_ParamId id) const {
    return At(IndexOfId(id));
}

std::int32_t AAX_ParameterSet::IndexOfId(AAX_ParamId id) const {
    if (!id)
        return -1;
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (std::strcmp(parameters_[i]->Id(), id) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}
