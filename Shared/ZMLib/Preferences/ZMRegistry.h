#pragma once
// Access to the per-user preferences of one application identifier: the
// maker's reverse-domain prefix, ".", and a product name. Keys and text
// values must be well-formed UTF-8 (the platform's string conversion); a key
// or text that is not fails the call. Texts are stored as text, integers as
// their decimal text, byte blocks as data.
//
// [main] Every change is written to the store at once, so other instances
// see it at their next read.
#include <cstddef>
#include <string>

// The maker's reverse-domain prefix of every identifier.
constexpr const char* kZMPreferencesDomain = "com.orvaneaudio";
// The buffer an identifier is formatted into, terminator included.
constexpr std::size_t kZMIdentifierSize = 264;
// The buffer a text value is read into: at most 511 bytes and a zero.
constexpr std::size_t kZMPreferenceTextSize = 512;

class ZMRegistry {
public:
    // [main] Opens the identifier of productName (null reads as empty); the
    // second argument is not used.
    explicit ZMRegistry(const char* productName, const char* unused = nullptr);
    ~ZMRegistry();
    ZMRegistry(const ZMRegistry&) = delete;
    ZMRegistry& operator=(const ZMRegistry&) = delete;

    // [any] "com.orvaneaudio." + productName, cut to kZMIdentifierSize - 1
    // bytes.
    static std::string makeIdentifier(const char* productName);

    // [any] The identifier; empty when the name is no valid text.
    const std::string& identifier() const { return identifier_; }

    // [main] Copies the text value of key into out (kZMPreferenceTextSize
    // bytes): at most 511 bytes, never ending inside a character, and a zero.
    // True when the key exists as text; else out is unchanged.
    bool getkeyvalue(const char* key, char* out);

    // [main] True when the key exists as an integer (a decimal text); then
    // writes it to out, else leaves out unchanged.
    bool getkeyvalue(const char* key, int* out);

    // [main] True when the key exists as data; then sets *length and *data: a
    // new byte array with a copy (owned by the caller, free with delete[]) or
    // null for an empty block. Else both are unchanged.
    bool getkeyvalue(const char* key, unsigned char** data, unsigned* length);

    // [main] Store a text, an integer (as its decimal text) or a byte block.
    // True when the store was written.
    bool setkeyvalue(const char* key, const char* value);
    bool setkeyvalue(const char* key, int value);
    bool setkeyvalue(const char* key, const unsigned char* data, unsigned length);

private:
    std::string identifier_;  // empty when the name is no valid text
};
