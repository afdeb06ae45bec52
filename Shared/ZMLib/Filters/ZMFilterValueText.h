#pragma once
// Value texts of the filter modules in percent: p printed with "%3.0f %%"
// when |p| >= 100, "%2.1f %%" when |p| >= 10, else "%1.2f %%".
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include <cmath>

// [main] The text of p into out (kZMValueTextSize bytes).
inline void filterPercentText(float p, char* out) {
    const float size = std::fabs(p);
    if (size >= 100.0f)
        ZMFormatValueText(out, "%3.0f %%", static_cast<double>(p));
    else if (size >= 10.0f)
        ZMFormatValueText(out, "%2.1f %%", static_cast<double>(p));
    else
        ZMFormatValueText(out, "%1.2f %%", static_cast<double>(p));
}
