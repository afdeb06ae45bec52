#pragma once
// [main] The effect's list of host parameters, in the order they were added.
// The manager owns its parameters and gives each the host's automation
// delegate.
#include "Platform/AAX/AAX_CParameter.h"

#include <memory>
#include <vector>

class AAX_ParameterSet {
public:
    AAX_ParameterSet() = default;
    AAX_ParameterSet(const AAX_ParameterSet&) = delete;
    AAX_ParameterSet& operator=(const AAX_ParameterSet&) = delete;

    // [main] The delegate given to every parameter, present and future.
    void SetAutomation(AAX_IHostAutomation* delegate);

    // [main] Takes ownership of the parameter (also when it is refused): null
    // gives kAAXErrorNullObject, an id already present
    // kAAXErrorInvalidArgument.
    AAX_Result Adopt(AAX_Parameter* parameter);
    // [main]
    AAX_Result RemoveById(AAX_ParamId id);
    // [main]
    void RemoveAll();

    // [main]
    std::int32_t Count() const { return static_cast<std::int32_t>(parameters_.size()); }
    // [main] Null for an index outside the list or an unknown id.
    AAX_Parameter* At(std::int32_t index) const;
    AAX_Parameter* FindById(AAX_ParamId id) const;
    // [main] -1 for an unknown id.
    std::int32_t IndexOfId(AAX_ParamId id) const;

private:
    std::vector<std::unique_ptr<AAX_Parameter>> parameters_;
    AAX_IHostAutomation* delegate_ = nullptr;
};
