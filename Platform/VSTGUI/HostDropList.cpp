/*
 * Splits a dropped URI list into lines and turns each local file URL into a file item. A host part
 * is accepted only when empty or "localhost". Percent escapes are decoded, and the path is cut at
 * a query or fragment. A text drop becomes a single text item cut at the first zero byte.
 */
#include "Platform/VSTGUI/HostDropList.h"

#include <cstring>

namespace VSTGUI {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only the text is folded to lowercase, so prefix must already be lowercase.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The local path of one file URL; false for anything else.
bool filePath(const std::string& url, std::string& path) {
    if (!startsWithNoCase(url, "file://"))
        return false;
    std::string rest = url.substr(7);
    // An authority names the host: only none or this machine's.
    if (rest.empty() || rest[0] != '/') {
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos)
            return false;
        const std::string host = rest.substr(0, slash);
        if (host != "localhost")
            return false;
        rest = rest.substr(slash);
    }
    path.clear();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (rest.size() - i < 3)
                return false;
            const int hi = hexValue(rest[i + 1]);
            const int lo = hexValue(rest[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            c = static_cast<char>(hi * 16 + lo);
            // An encoded zero byte (%00) refuses the whole URL rather than shortening the path.
            if (c == '\0')
                return false;
            i += 2;
        } else if (c == '?' || c == '#') {
            break;
        }
        path += c;
        // Checked after each character, so a path of 4096 decoded bytes or more is refused.
        if (path.size() > kHostMaxDropPath)
            return false;
    }
    return !path.empty();
}

}  // namespace

HostDropItems parseUriList(const char* data, std::size_t size) {
    HostDropItems items;
    if (data == nullptr)
        return items;
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        // Lines end at LF, CR or a zero byte. CR LF leaves an empty line between them, which the
        // empty check skips.
        while (end < size && data[end] != '\n' && data[end] != '\r' && data[end] != '\0')
            ++end;
        const std::string line(data + start, end - start);
        std::string path;
        if (!line.empty() && line[0] != '#' && filePath(line, path))
            items.emplace_back(CDragContainer::kFile, std::move(path));
        // Steps past the terminator; the last line needs none, since the loop stops at size.
        start = end + 1;
    }
    return items;
}

HostDropItems textDropItems(const char* data, std::size_t size) {
    HostDropItems items;
    std::size_t n = 0;
    // Stops at size or the first zero byte; null data gives one empty text item.
    while (data != nullptr && n < size && data[n] != '\0')
        ++n;
    items.emplace_back(CDragContainer::kText, std::string(data != nullptr ? data : "", n));
    return items;
}

}  // namespace VSTGUI
