#include "Platform/OS/OSPreferences.h"

#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSUserFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

// File format, one record a line, each ending with a line feed:
//   "stepcairn-preferences 1"
//   "t" TAB key TAB value      a text value
//   "d" TAB key TAB hex        a data value, two hex digits a byte
//   "end" TAB count            the number of value lines; the last line
// Keys and texts escape every byte below 0x20, 0x7f and "\" as "\xHH", so a
// field holds no tab or line break.

namespace {

using Store = std::map<std::string, OSPreferences::Value>;

constexpr std::string_view kHeader = "stepcairn-preferences 1";

std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

const char kHex[] = "0123456789abcdef";

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendHexByte(std::string& out, unsigned char c) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

void appendEscaped(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '\\') {
            out += "\\x";
            appendHexByte(out, c);
        } else {
            out += ch;
        }
    }
}

bool unescape(std::string_view field, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        if (c != '\\') {
            out += field[i];
            continue;
        }
        if (field.size() - i < 4 || field[i + 1] != 'x')
            return false;
        const int hi = hexDigit(field[i + 2]), lo = hexDigit(field[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

bool unhex(std::string_view field, std::string& out) {
    out.clear();
    if (field.size() % 2)
        return false;
    for (std::size_t i = 0; i < field.size(); i += 2) {
        const int hi = hexDigit(field[i]), lo = hexDigit(field[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Decimal digits only, no sign, no leading blanks; false past max.
bool parseCount(std::string_view text, unsigned long max, unsigned long& value) {
    if (text.empty() || text.size() > 12)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value <= max;
}

// Parses a whole file; false (and an empty store) when it is not one the
// store wrote whole.
bool parse(std::string_view text, Store& store) {
    store.clear();
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return false;  // cut inside a line
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines.front() != kHeader)
        return false;

    std::string key, bytes;
    for (std::size_t n = 1; n + 1 < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
            store.clear();
            return false;
        }
        const std::string_view kind = line.substr(0, tab1);
        const std::string_view keyField = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string_view valueField = line.substr(tab2 + 1);
        OSPreferences::Value value;
        bool ok = unescape(keyField, key);
        if (kind == "t") {
            value.kind = OSPreferences::Kind::text;
            ok = ok && unescape(valueField, bytes);
        } else if (kind == "d") {
            value.kind = OSPreferences::Kind::data;
            ok = ok && unhex(valueField, bytes);
        } else {
            ok = false;
        }
        if (!ok || store.count(key)) {
            store.clear();
            return false;
        }
        value.bytes = bytes;
        store.emplace(key, std::move(value));
    }

    const std::string_view last = lines.back();
    unsigned long count = 0;
    if (last.substr(0, 4) != "end\t" || !parseCount(last.substr(4), ULONG_MAX / 10, count) || count != store.size()) {
        store.clear();
        return false;
    }
    return true;
}

std::string serialise(const Store& store) {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, value] : store) {
        out += value.kind == OSPreferences::Kind::data ? "d\t" : "t\t";
        appendEscaped(out, key);
        out += '\t';
        if (value.kind == OSPreferences::Kind::data)
            for (const char c : value.bytes)
                appendHexByte(out, static_cast<unsigned char>(c));
        else
            appendEscaped(out, value.bytes);
        out += '\n';
    }
    out += "end\t" + std::to_string(store.size()) + "\n";
    return out;
}

enum class Loaded { ok, missing, damaged, unreadable };

// Reads the store file into store (empty unless ok): missing, unreadable
// (it could not be opened or read), or damaged (oversized, or not the
// store's format).
Loaded load(const std::string& path, Store& store) {
    store.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno == ENOENT ? Loaded::missing : Loaded::unreadable;
    std::string text;
    char chunk[4096];
    std::size_t got;
    bool tooBig = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (text.size() + got > static_cast<std::size_t>(OSPreferences::kMaxFileBytes)) {
            tooBig = true;
            break;
        }
        text.append(chunk, got);
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError)
        return Loaded::unreadable;
    if (tooBig || !parse(text, store))
        return Loaded::damaged;
    return Loaded::ok;
}

Store load(const std::string& path) {
    Store store;
    load(path, store);
    return store;
}

// Moves a damaged store file aside as "<file>.damaged" (or ".damaged.2" and
// up when that is taken) and says so in one line on standard error. False
// when it could not be moved; the caller then leaves it alone.
bool keepDamaged(const std::string& path) {
    std::string kept = path + ".damaged";
    struct stat st;
    for (int n = 2; ::lstat(kept.c_str(), &st) == 0; ++n) {
        if (n > 99)
            return false;
        kept = path + ".damaged." + std::to_string(n);
    }
    if (std::rename(path.c_str(), kept.c_str()) != 0)
        return false;
    std::fprintf(stderr, "preferences: '%s' could not be read; it is kept as '%s' and a new file is started\n",
                 path.c_str(), kept.c_str());
    return true;
}

// The store to change: the file's, or an empty one where the file is missing
// or was damaged (and is now kept aside). False when the file is there but
// cannot be read, so that writing would lose it.
bool loadForChange(const std::string& path, Store& store) {
    switch (load(path, store)) {
    case Loaded::ok:
    case Loaded::missing:
        return true;
    case Loaded::damaged:
        return keepDamaged(path);
    case Loaded::unreadable:
        return false;
    }
    return false;
}

// Creates folder and its missing parents with owner-only permissions.
bool makeFolders(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t sep = folder.find_last_of('/');
    if (sep != std::string::npos && sep > 0 && !makeFolders(folder.substr(0, sep)))
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool save(const std::string& path, const Store& store) {
    const std::size_t sep = path.find_last_of('/');
    if (sep == std::string::npos || !makeFolders(path.substr(0, sep)))
        return false;
    const std::string text = serialise(store);
    OSAtomicFileWriter writer;
    if (!writer.open(path))
        return false;
    if (!writer.write(text.data(), text.size()))
        return false;
    return writer.commit();
}

}  // namespace

std::string OSPreferences::storeFolder() {
    return osXdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string OSPreferences::storePath(const std::string& identifier) {
    if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos
        || identifier.find('\0') != std::string::npos)
        return std::string();
    const std::string folder = storeFolder();
    if (folder.empty())
        return folder;
    return (folder == "/" ? folder : folder + "/") + identifier + ".prefs";
}

std::optional<OSPreferences::Value> OSPreferences::copyValue(const std::string& identifier, const std::string& key) {
    const std::string path = storePath(identifier);
    if (path.empty())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(storeMutex());
    Store store = load(path);
    const auto it = store.find(key);
    if (it == store.end())
        return std::nullopt;
    return std::move(it->second);
}

bool OSPreferences::setValue(const std::string& identifier, const std::string& key, const Value& value) {
    const std::string path = storePath(identifier);
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(storeMutex());
    Store store;
    if (!loadForChange(path, store))
        return false;
    // A value that is already stored leaves the file as it is.
    const auto it = store.find(key);
    if (it != store.end() && it->second == value)
        return true;
    store[key] = value;
    return save(path, store);
}

bool OSPreferences::removeValue(const std::string& identifier, const std::string& key) {
    const std::string path = storePath(identifier);
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(storeMutex());
    Store store;
    if (!loadForChange(path, store))
        return false;
    if (store.erase(key) == 0)
        return true;
    return save(path, store);
}

std::optional<int> OSPreferences::integerValue(const std::string& identifier, const std::string& key) {
    const std::optional<Value> value = copyValue(identifier, key);
    if (!value || value->kind != Kind::text)
        return std::nullopt;
    const std::string& text = value->bytes;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    const long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN)
        return std::nullopt;
    return static_cast<int>(result);
}
