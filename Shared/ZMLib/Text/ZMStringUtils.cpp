/*
 * C-string and std::string helpers for comparing, copying, case mapping, escaping line breaks and
 * quotes, picking lines and replacing text. Null text inputs are read as "" through orEmpty. The
 * copy and escape functions write through BoundedWriter or an i + 1 < size loop, so output never
 * runs past the given size and is terminated whenever that size is above 0. The case-mapping
 * helpers return one of two static buffers, which the next call using the same buffer overwrites.
 */
#include "Shared/ZMLib/Text/ZMStringUtils.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// zm_toupper and zm_tolower share the first buffer; zm_toupper2 writes to the second, so its
// result survives one of those calls.
char s_textBuffer1[kZMTextBufferSize];
char s_textBuffer2[kZMTextBufferSize];

const char* orEmpty(const char* text) {
    return text ? text : "";
}

bool isVowel(char c) {
    switch (c) {
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
        return true;
    default:
        return false;
    }
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Copies text into one of the static buffers through a character mapping.
const char* mapIntoBuffer(char* buffer, const char* text, char (*map)(char)) {
    text = orEmpty(text);
    unsigned long i = 0;
    // Stops one short of the buffer size so the terminator fits; longer text is cut.
    for (; text[i] && i + 1 < kZMTextBufferSize; ++i)
        buffer[i] = map(text[i]);
    buffer[i] = '\0';
    return buffer;
}

// Writes whole units (one to three characters) into a bounded destination.
// A unit that does not fit, with the terminator after it, is not begun and
// ends the copy.
class BoundedWriter {
public:
    BoundedWriter(char* dst, unsigned long size) : dst_(dst), size_(dst ? size : 0) {}

    bool put(const char* unit, unsigned long n) {
        // Once a unit fails, every later put fails too, so no smaller unit is written after a
        // dropped one; n + 1 keeps a byte for the terminator.
        if (!ok_ || used_ + n + 1 > size_) {
            ok_ = false;
            return false;
        }
        std::memcpy(dst_ + used_, unit, n);
        used_ += n;
        return true;
    }
    bool put(char c) { return put(&c, 1); }

    // Terminates the copy; true when nothing was left out.
    bool finish() {
        // A null or zero-size destination gets no terminator and reports false.
        if (size_ > 0)
            dst_[used_] = '\0';
        return ok_ && size_ > 0;
    }

private:
    char* dst_;
    unsigned long size_;
    unsigned long used_ = 0;
    bool ok_ = true;
};

bool isBreakAt(const char* text, unsigned long i) {
    return text[i] == '\n' || (text[i] == '\\' && text[i + 1] == 'n');
}

}  // namespace

bool compareBegin(const char* text, const char* prefix) {
    text = orEmpty(text);
    prefix = orEmpty(prefix);
    const std::size_t p = std::strlen(prefix);
    // The prefix must be shorter than the text: ("ab", "ab") gives false, ("abc", "ab") true.
    return p < std::strlen(text) && std::strncmp(text, prefix, p) == 0;
}

bool containsStr(const char* text, const char* part) {
    text = orEmpty(text);
    part = orEmpty(part);
    if (!*part)
        return true;
    return std::strlen(part) < std::strlen(text) && std::strstr(text, part) != nullptr;
}

bool ZMStrCpy(char* dst, const char* src, unsigned long size) {
    if (!dst || size == 0)
        return false;
    if (!src) {
        dst[0] = '\0';
        return false;
    }
    unsigned long i = 0;
    for (; i + 1 < size && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
    // True only when all of src fitted: with size 4 and src "abcd", "abc" is written and src[3] is
    // 'd', so false.
    return src[i] == '\0';
}

void limitedStrCpy(char* dst, const char* src, unsigned n) {
    if (!dst || n == 0)
        return;
    ZMStrCpy(dst, src, n);
}

void zm_ToUpper(char* text) {
    if (!text)
        return;
    for (; *text; ++text)
        *text = upperAscii(*text);
}

std::string zm_ToUpper(const std::string& text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

const char* zm_toupper(const char* text) {
    return mapIntoBuffer(s_textBuffer1, text, upperAscii);
}

const char* zm_toupper2(const char* text) {
    return mapIntoBuffer(s_textBuffer2, text, upperAscii);
}

const char* zm_tolower(const char* text) {
    return mapIntoBuffer(s_textBuffer1, text, lowerAscii);
}

void capitalize(std::string& text) {
    bool atStart = true;
    for (char& c : text) {
        if (atStart)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Each character that follows whitespace is uppercased, so "a b" becomes "A B"; other
        // characters keep their case.
        atStart = std::isspace(static_cast<unsigned char>(c)) != 0;
    }
}

std::string removeVocals(const char* text) {
    text = orEmpty(text);
    std::string result;
    std::size_t n = 0;
    for (; text[n]; ++n) {
        if (!isVowel(text[n]))
            result += text[n];
    }
    if (n > 0 && isVowel(text[n - 1]))
        result += '\0';
    result += '0';
    return result;
}

bool ZMisalnum(unsigned char c) {
    // Bytes 192 to 255 also count as alphanumeric.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

bool alphanum_isdigit(char c) {
    return c >= '0' && c <= '9';
}

bool insertChar13(const char* src, char* dst, unsigned long dstSize) {
    src = orEmpty(src);
    BoundedWriter out(dst, dstSize);
    for (; *src; ++src) {
        // A line feed becomes CR LF as one unit: "a\n" needs 4 bytes, so with dstSize 3 only "a"
        // is written and false returned.
        const bool fitted = (*src == '\n') ? out.put("\r\n", 2) : out.put(*src);
        if (!fitted)
            break;
    }
    return out.finish();
}

bool eraseChar13(const char* src, char* dst, unsigned long dstSize) {
    src = orEmpty(src);
    BoundedWriter out(dst, dstSize);
    for (; *src; ++src) {
        if (*src != '\r' && !out.put(*src))
            break;
    }
    return out.finish();
}

bool changeChar10ToBreak(const char* src, char* dst, unsigned long dstSize) {
    src = orEmpty(src);
    BoundedWriter out(dst, dstSize);
    for (; *src; ++src) {
        const bool fitted = (*src == '\n') ? out.put("\\n", 2) : out.put(*src);
        if (!fitted)
            break;
    }
    return out.finish();
}

bool changeChar34Add92(const char* src, char* dst, unsigned long dstSize) {
    src = orEmpty(src);
    BoundedWriter out(dst, dstSize);
    for (; *src; ++src) {
        const bool fitted = (*src == '"') ? out.put("\\\"", 2) : out.put(*src);
        if (!fitted)
            break;
    }
    return out.finish();
}

void changeCharToJava(const char* src, char* dst) {
    if (!dst)
        return;
    src = orEmpty(src);
    unsigned long i = 0;
    // dst must hold kZMTextBufferSize bytes; spaces, brackets, commas, hyphens and semicolons
    // become underscores, other characters are lowercased.
    for (; src[i] && i + 1 < kZMTextBufferSize; ++i) {
        const char c = src[i];
        const bool underscore = c == ' ' || c == '(' || c == ')' || c == ',' || c == '-' || c == ';';
        dst[i] = underscore ? '_' : lowerAscii(c);
    }
    dst[i] = '\0';
}

int getnumLineBreaks(const char* text) {
    text = orEmpty(text);
    int lines = 1;
    for (unsigned long i = 0; text[i]; ++i) {
        if (text[i] == '\n') {
            ++lines;
        } else if (text[i] == '\\' && text[i + 1] == 'n') {
            ++lines;
            ++i;
        }
    }
    return lines;
}

bool getLine(unsigned n, char* line, const char* text, unsigned long lineSize) {
    text = orEmpty(text);
    unsigned current = 0;
    unsigned long used = 0;
    bool afterBreak = false;
    // Lines are split at the same break forms as getnumLineBreaks; only characters of line n are
    // copied, at most lineSize - 1 of them, and the walk ends at the break that closes line n.
    for (unsigned long i = 0; text[i];) {
        if (!afterBreak && isBreakAt(text, i)) {
            i += text[i] == '\n' ? 1 : 2;
            if (++current > n)
                break;
            afterBreak = true;
            continue;
        }
        afterBreak = false;
        if (current == n && line && used + 1 < lineSize)
            line[used++] = text[i];
        ++i;
    }
    if (line && lineSize > 0)
        line[used] = '\0';
    // True when at least n breaks came before the end, so that line n was reached.
    return current >= n;
}

bool exchangebracketcontent(char* text, int n, unsigned long textSize) {
    if (!text)
        return false;
    const std::size_t len = strnlen(text, textSize);
    const void* found = std::memchr(text, '[', len);
    if (!found)
        return false;
    const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    // snprintf ends the text after "]", so what followed the "[" is dropped: "a[3]b" with n = 7
    // becomes "a[7]".
    const int needed = std::snprintf(text + pos, textSize - pos, "[%d]", n);
    return needed >= 0 && static_cast<unsigned long>(needed) < textSize - pos;
}

bool stringexchange(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return false;
    bool replaced = false;
    for (std::string::size_type pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
        replaced = true;
    }
    return replaced;
}

bool replaceAll(std::string& text, const std::string& from, const std::string& to, unsigned long start) {
    if (from.empty() || start > text.size())
        return false;
    // Text before start is kept as is; pieces go into a new string that replaces text only if a
    // match was found. With start 2, "aXaXa" with "X" to "YY" gives "aXaYYa".
    std::string result(text, 0, start);
    bool replaced = false;
    std::string::size_type last = start;
    for (std::string::size_type pos = text.find(from, start); pos != std::string::npos; pos = text.find(from, last)) {
        result.append(text, last, pos - last);
        result += to;
        last = pos + from.size();
        replaced = true;
    }
    result.append(text, last, std::string::npos);
    if (replaced)
        text.swap(result);
    return replaced;
}

std::vector<std::string> ZM_split(const char* text, char separator) {
    text = orEmpty(text);
    std::vector<std::string> pieces;
    const char* begin = text;
    for (const char* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            // Every separator closes a piece, so "a,,b" gives "a", "", "b" and empty text gives
            // one empty piece.
            pieces.emplace_back(begin, p);
            if (*p == '\0')
                break;
            begin = p + 1;
        }
    }
    return pieces;
}
