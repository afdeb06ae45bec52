#pragma once
// The per-user preferences store: keys with values, kept per application
// identifier in one file, "<identifier>.prefs", in $XDG_CONFIG_HOME (when set
// to an absolute path) or else in $HOME/.config. Values are texts (numbers
// are stored as their decimal text) or raw data; the file records which, so
// that data is never read as text or as a number.
//
// Every read loads the file again and every change is written through at
// once (to a temporary file renamed over the old one), so all instances and
// processes see a change at their next read; storing a value that is
// already there writes nothing. A file that is truncated or not
// in the store's format reads as empty; the first change after that keeps
// it as "<file>.damaged" beside the new one and says so in one line on
// standard error, so a user's settings are never lost silently (a file that
// exists but cannot be read is never replaced). Calls are serialised inside the
// process; any thread may call, the product calls from the main thread.
#include <optional>
#include <string>

class OSPreferences {
public:
    enum class Kind { text, data };

    struct Value {
        Kind kind = Kind::text;
        std::string bytes;
        bool operator==(const Value&) const = default;
    };

    // [any] The folder the store files live in; empty when neither variable
    // gives one.
    static std::string storeFolder();

    // [any] The file of an identifier; empty when there is no store folder or
    // the identifier cannot name a file (empty, ".", "..", or holding "/").
    static std::string storePath(const std::string& identifier);

    // [any] The value of key, nothing when it is missing or there is no store.
    static std::optional<Value> copyValue(const std::string& identifier, const std::string& key);

    // [any] Stores the value and writes the store at once, creating the store
    // folder (owner-only) when missing; an equal value already stored writes
    // nothing. False when the file could not be written; the old file then
    // stays.
    static bool setValue(const std::string& identifier, const std::string& key, const Value& value);

    // [any] Removes key and writes the store at once. True when the key is
    // absent afterwards.
    static bool removeValue(const std::string& identifier, const std::string& key);

    // [any] The value of key as an integer: a text that is a decimal number
    // (optional sign, digits only) within the range of int. Nothing for a
    // missing key, data, or any other text.
    static std::optional<int> integerValue(const std::string& identifier, const std::string& key);

    // Largest store file that is read; a bigger one reads as empty.
    static constexpr long kMaxFileBytes = 16L * 1024 * 1024;
};
