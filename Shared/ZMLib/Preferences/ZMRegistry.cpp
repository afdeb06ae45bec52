/*
 * Preference access for one identifier: the constructor builds and checks the identifier once, and
 * every getter and setter checks its key and texts before reaching OSPreferences, returning false
 * without touching its outputs otherwise.
 */
#include "Shared/ZMLib/Preferences/ZMRegistry.h"

#include "Platform/OS/OSPreferences.h"
#include "Platform/OS/OSUtf8.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

bool validKey(const char* key) {
    return key && osIsValidUtf8(key);
}

}  // namespace

ZMRegistry::ZMRegistry(const char* productName, const char* unused) {
    (void)unused;
    const std::string identifier = makeIdentifier(productName);
    // An identifier that is not valid UTF-8, such as one cut inside a multi-byte character by
    // makeIdentifier's buffer, stays empty, and every later call then returns false.
    if (osIsValidUtf8(identifier))
        identifier_ = identifier;
}

ZMRegistry::~ZMRegistry() = default;

std::string ZMRegistry::makeIdentifier(const char* productName) {
    char buffer[kZMIdentifierSize];
    // snprintf cuts the result to kZMIdentifierSize - 1 bytes instead of writing past the buffer.
    std::snprintf(buffer, sizeof buffer, "%s.%s", kZMPreferencesDomain, productName ? productName : "");
    return buffer;
}

bool ZMRegistry::getkeyvalue(const char* key, char* out) {
    if (!out || !validKey(key) || identifier_.empty())
        return false;
    const std::optional<OSPreferences::Value> value = OSPreferences::copyValue(identifier_, key);
    if (!value || value->kind != OSPreferences::Kind::text || !osIsValidUtf8(value->bytes))
        return false;
    // A zero byte ends a C text; a stored text never holds one, but the file
    // is outside data.
    std::size_t n = ::strnlen(value->bytes.c_str(), value->bytes.size());
    // Cut at 511 bytes; when byte 511 continues a character, step back to that character's lead
    // byte. Example: a two-byte character at bytes 510 and 511 gives n = 510.
    if (n > kZMPreferenceTextSize - 1) {
        n = kZMPreferenceTextSize - 1;
        while (n > 0 && (static_cast<unsigned char>(value->bytes[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, value->bytes.data(), n);
    out[n] = '\0';
    return true;
}

bool ZMRegistry::getkeyvalue(const char* key, int* out) {
    if (!out || !validKey(key) || identifier_.empty())
        return false;
    const std::optional<int> value = OSPreferences::integerValue(identifier_, key);
    if (!value)
        return false;
    *out = *value;
    return true;
}

bool ZMRegistry::getkeyvalue(const char* key, unsigned char** data, unsigned* length) {
    if (!data || !length || !validKey(key) || identifier_.empty())
        return false;
    const std::optional<OSPreferences::Value> value = OSPreferences::copyValue(identifier_, key);
    // Blocks longer than 0xFFFFFFFF bytes are refused so the size fits in length.
    if (!value || value->kind != OSPreferences::Kind::data || value->bytes.size() > 0xFFFFFFFFu)
        return false;
    *length = static_cast<unsigned>(value->bytes.size());
    // An empty block yields a null pointer with length 0, so the caller has nothing to delete.
    if (value->bytes.empty()) {
        *data = nullptr;
    } else {
        *data = new unsigned char[value->bytes.size()];
        std::memcpy(*data, value->bytes.data(), value->bytes.size());
    }
    return true;
}

bool ZMRegistry::setkeyvalue(const char* key, const char* value) {
    if (!value || !validKey(key) || identifier_.empty() || !osIsValidUtf8(value))
        return false;
    return OSPreferences::setValue(identifier_, key, {OSPreferences::Kind::text, value});
}

bool ZMRegistry::setkeyvalue(const char* key, int value) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    // Sixteen bytes hold any 32-bit int, the longest being "-2147483648" at 11 characters; the
    // check only catches a failed format.
    if (n <= 0 || n >= static_cast<int>(sizeof text))
        return false;
    return setkeyvalue(key, text);
}

bool ZMRegistry::setkeyvalue(const char* key, const unsigned char* data, unsigned length) {
    // A null pointer is accepted only with length 0, which stores an empty data block.
    if ((!data && length) || !validKey(key) || identifier_.empty())
        return false;
    OSPreferences::Value stored{OSPreferences::Kind::data, std::string()};
    if (length)
        stored.bytes.assign(reinterpret_cast<const char*>(data), length);
    return OSPreferences::setValue(identifier_, key, stored);
}
