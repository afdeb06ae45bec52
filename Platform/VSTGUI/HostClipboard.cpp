/*
 * Turns pasted bytes into one line of printable text. It also implements the in-memory clipboard,
 * which stores both selections and answers every request at once from a single process-wide
 * instance.
 */
#include "Platform/VSTGUI/HostClipboard.h"

#include "Platform/VSTGUI/HostUtf8.h"

namespace VSTGUI {

std::string sanitisePastedText(const char* bytes, std::size_t size) {
    std::string out;
    if (bytes == nullptr) {
        return out;
    }
    const std::size_t read = size < kMaxPasteBytes ? size : kMaxPasteBytes;
    bool afterCarriageReturn = false;
    for (std::int32_t c : utf8Characters(bytes, read)) {
        // An LF right after a CR is skipped, so CR LF becomes one space: "a\r\nb" gives "a b",
        // while "a\n\nb" gives "a  b".
        const bool lineFeedOfPair = c == '\n' && afterCarriageReturn;
        afterCarriageReturn = c == '\r';
        if (lineFeedOfPair) {
            continue;
        }
        if (c == '\r' || c == '\n' || c == '\t') {
            out += ' ';
        } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) {
            out += utf8Of(c);
        }
    }
    return out;
}

void HostMemoryClipboard::offer(HostSelection which, const std::string& utf8) {
    setText(which, utf8);
}

bool HostMemoryClipboard::request(HostSelection which, unsigned serial, std::string& bytes) {
    (void)serial;
    bytes = text(which);
    return true;
}

HostMemoryClipboard& hostMemoryClipboard() {
    static HostMemoryClipboard clipboard;
    return clipboard;
}

}  // namespace VSTGUI
