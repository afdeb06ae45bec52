#pragma once
// Strict UTF-8 check used wherever text is handed to the platform's string
// conversion: a text that fails it cannot be shown.
#include <string_view>

// [any] True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence).
bool osIsValidUtf8(std::string_view text) noexcept;
