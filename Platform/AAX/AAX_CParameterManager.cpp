/*
 * Owns the parameters in a vector, in the order they were added, and finds them by a linear strcmp
 * over their identifiers. Each added parameter gets the current automation delegate, and
 * Initialize hands a new delegate to those already present, so Initialize may come before or after
 * AddParameter.
 */
#include "Platform/AAX/AAX_CParameterManager.h"

#include <cstring>

void AAX_CParameterManager::Initialize(AAX_IAutomationDelegate* delegate)
{
    delegate_ = delegate;
    for (auto& p : parameters_)
        p->SetAutomationDelegate(delegate_);
}

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    // Wrapping the pointer before any check means a refused parameter is deleted too.
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned)
        return AAX_ERROR_NULL_OBJECT;
    // Duplicate identifiers are refused, so an id lookup always finds at most one parameter.
    if (GetParameterIndex(owned->Identifier()) >= 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    owned->SetAutomationDelegate(delegate_);
    parameters_.push_back(std::move(owned));
    return AAX_SUCCESS;
}

AAX_Result AAX_CParameterManager::RemoveParameterByID(AAX_CParamID id)
{
    std::int32_t index = GetParameterIndex(id);
    if (index < 0)
        return AAX_ERROR_UNKNOWN_PARAMETER;
    // Destroys the parameter and shifts every later index down by one, so indices taken earlier go
    // stale.
    parameters_.erase(parameters_.begin() + index);
    return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters()
{
    parameters_.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return parameters_[static_cast<std::size_t>(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const
{
    // A null or unknown id gives -1, which GetParameter turns into null.
    return GetParameter(GetParameterIndex(id));
}

std::int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const
{
    if (!id)
        return -1;
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (std::strcmp(parameters_[i]->Identifier(), id) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}
