#pragma once
// The effect's list of host parameters, in the order they were added. The
// manager owns its parameters and gives each the host's automation delegate.
// Main thread only.
#include "Platform/AAX/AAX_CParameter.h"

#include <memory>
#include <vector>

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    // The delegate given to every parameter, present and future. Main thread.
    void Initialize(AAX_IAutomationDelegate* delegate);

    // Takes ownership of the parameter (also when it is refused): null gives
    // AAX_ERROR_NULL_OBJECT, an id already present AAX_ERROR_INVALID_ARGUMENT.
    // Main thread.
    AAX_Result AddParameter(AAX_IParameter* parameter);
    // Main thread.
    AAX_Result RemoveParameterByID(AAX_CParamID id);
    // Main thread.
    void RemoveAllParameters();

    // Main thread.
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(parameters_.size()); }
    // Null for an index outside the list or an unknown id. Main thread.
    AAX_IParameter* GetParameter(std::int32_t index) const;
    AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
    // -1 for an unknown id. Main thread.
    std::int32_t GetParameterIndex(AAX_CParamID id) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters_;
    AAX_IAutomationDelegate* delegate_ = nullptr;
};
