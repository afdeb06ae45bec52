#include "Shared/ZMLib/Effects/ZMValueText.h"

#include "Shared/ZMLib/DSP/ZMGuard.h"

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
    const int wanted = std::vsnprintf(out, kZMValueTextSize, format, args);
    va_end(args);
    if (wanted < 0) {
        out[0] = '\0';
        return 0;
    }
    const int limit = static_cast<int>(kZMValueTextSize) - 1;
    return wanted < limit ? wanted : limit;
}
