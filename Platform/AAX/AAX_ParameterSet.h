#pragma once
// The effect's list of host parameters, in the order they were added. The
// manager owns its parameters and gives each the host's automation delegate.
// Main thread only.
#include "Platform/AAX/AAX_CParameter.h"

#include <memory>
#include <vector>

class AAX_ParameterSet {
public:
    AAX_ParameterSet() = default;
    AAX_ParameterSet(const AAX_ParameterSet&) = delete;
    AAX_ParameterSet& operator=(const AAX_ParameterSet&) = delete;

    // The delegate given to every parameter, present and future. Main thread.
    void SetAutomation(AAX_IHostAutomation* delegate);

    // Takes ownership of the parameter (also when it is refused): null gives
    // kAAXErrorNullObject, an id already present kAAXErrorInvalidArgument.
    // Main thread.
    AAX_Result Adopt(AAX_Parameter* parameter);
    // Main thread.
    AAX_Result RemoveById(AAX_ParamId id);
    // Main thread.
    void RemoveAll();

    // Main thread.
    std::int32_t Count() const { return static_cast<std::int32_t>(parameters_.size()); }
    // Null for an index outside the list or an unknown id. Main thread.
    AAX_Parameter* At(std::int32_t index) const;
    AAX_Parameter* FindById(AAX_ParamId id) const;
    // -1 for an unknown id. Main thread.
    std::int32_t IndexOfId(AAX_ParamId id) const;

private:
    std::vector<std::unique_ptr<AAX_Parameter>> parameters_;
    AAX_IHostAutomation* delegate_ = nullptr;
};
