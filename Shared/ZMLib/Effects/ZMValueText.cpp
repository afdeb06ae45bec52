/*
 * Formats parameter value texts into fixed buffers of kZMValueTextSize bytes; ZMPercentText picks
 * its format by magnitude and leaves all writing to ZMFormatValueText.
 */
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

int ZMFormatValueText(char* out, const char* format, ...) {
    ZM_GUARD_RETURN(!out, 0);
    if (!format) {
        out[0] = '\0';
        return 0;
    }
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would have had, which can exceed what fits.
    const int wanted = std::vsnprintf(out, kZMValueTextSize, format, args);
    va_end(args);
    if (wanted < 0) {
        out[0] = '\0';
        return 0;
    }
    const int limit = static_cast<int>(kZMValueTextSize) - 1;
    // Example: a 40-character text stores 31 characters and returns 31.
    return wanted < limit ? wanted : limit;
}

void ZMPercentText(float p, char* out) {
    const float size = std::fabs(p);
    if (size >= 100.0f)
        ZMFormatValueText(out, "%3.0f %%", static_cast<double>(p));
    else if (size >= 10.0f)
        ZMFormatValueText(out, "%2.1f %%", static_cast<double>(p));
    else
        ZMFormatValueText(out, "%1.2f %%", static_cast<double>(p));
}
