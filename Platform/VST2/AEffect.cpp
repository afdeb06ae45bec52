/*
 * strnlen reads at most maxChars bytes, so the buffer needs maxChars + 1 bytes for the terminator.
 */
#include "Platform/VST2/AEffect.h"

#include <cstring>

void vstStrncpy(char* buffer, const char* text, std::size_t maxChars) {
    if (!buffer)
        return;
    const std::size_t n = text ? ::strnlen(text, maxChars) : 0;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}
