#pragma once
// UTF-8 for the host view's text: strict decoding (overlong forms,
// surrogates and values past U+10FFFF are invalid) and the character
// boundaries of text that is known to be valid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VSTGUI {

// [any] The UTF-8 bytes of one character; empty for a surrogate or a value
// past U+10FFFF.
std::string utf8Of(std::int32_t c);
// [any] Whether a character is typed as text: a Unicode scalar value that
// is no control character (C0, DEL, C1).
bool typableCharacter(std::int32_t c);
// [any] The characters of UTF-8 bytes, each invalid byte skipped.
std::vector<std::int32_t> utf8Characters(const char* bytes, std::size_t size);
inline std::vector<std::int32_t> utf8Characters(const std::string& text) {
    return utf8Characters(text.data(), text.size());
}
// [any] Whether bytes are valid UTF-8 throughout.
bool utf8Valid(const std::string& text);
// [any] The start of the character after (before) the one at byte i of
// valid text; the size (0) at the end (start).
std::size_t utf8Next(const std::string& text, std::size_t i);
std::size_t utf8Previous(const std::string& text, std::size_t i);
// [any] The character starting at byte i of valid text (0 past the end).
std::int32_t utf8At(const std::string& text, std::size_t i);

}  // namespace VSTGUI
