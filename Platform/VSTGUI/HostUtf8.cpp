/*
 * Decodes and encodes UTF-8 strictly: invalid bytes are dropped when decoding, and character
 * boundaries are found by stepping over continuation bytes, which needs text that is already
 * valid, as HostTextField's content is.
 */
#include "Platform/VSTGUI/HostUtf8.h"

namespace VSTGUI {

namespace {

bool continuation(unsigned char b) {
    // Continuation bytes are 10xxxxxx.
    return (b & 0xC0) == 0x80;
}

// The character at bytes[i] and its length; length 0 when the bytes there
// are no valid character.
std::int32_t decode(const char* bytes, std::size_t size, std::size_t i, std::size_t& length) {
    length = 0;
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 0;
    std::int32_t c = 0;
    std::int32_t least = 0;
    if (b < 0x80) {
        length = 1;
        return b;
    }
    // Lead bytes C0 and C1 are skipped because they could only start overlong two-byte forms; F5
    // and above would exceed U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid.
    if (size - i < n) {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const auto cb = static_cast<unsigned char>(bytes[i + k]);
        if (!continuation(cb)) {
            return 0;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    // least rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and values past
    // U+10FFFF are rejected too.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    length = n;
    return c;
}

}  // namespace

bool typableCharacter(std::int32_t c) {
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

std::string utf8Of(std::int32_t c) {
    std::string out;
    // Casting a negative value to unsigned makes it larger than 0x10FFFF, so it falls through
    // every branch and the result is empty.
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            return out;
        }
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

std::vector<std::int32_t> utf8Characters(const char* bytes, std::size_t size) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < size;) {
        std::size_t length = 0;
        const std::int32_t c = decode(bytes, size, i, length);
        if (length == 0) {
            // Skipping one byte and trying again lets decoding pick up at the next valid lead
            // byte.
            ++i;
            continue;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

bool utf8Valid(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        decode(text.data(), text.size(), i, length);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::size_t utf8Next(const std::string& text, std::size_t i) {
    if (i >= text.size()) {
        return text.size();
    }
    ++i;
    // Passes over the continuation bytes of the current character.
    while (i < text.size() && continuation(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

std::size_t utf8Previous(const std::string& text, std::size_t i) {
    if (i == 0) {
        return 0;
    }
    // An offset past the end is clamped, so stepping back from it gives the start of the last
    // character.
    if (i > text.size()) {
        i = text.size();
    }
    --i;
    while (i > 0 && continuation(static_cast<unsigned char>(text[i]))) {
        --i;
    }
    return i;
}

std::int32_t utf8At(const std::string& text, std::size_t i) {
    if (i >= text.size()) {
        return 0;
    }
    std::size_t length = 0;
    const std::int32_t c = decode(text.data(), text.size(), i, length);
    // An invalid character gives 0 as well, so 0 also stands for NUL.
    return length == 0 ? 0 : c;
}

}  // namespace VSTGUI
