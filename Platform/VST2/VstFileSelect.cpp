/*
 * Fills the fixed-size text fields of the file-type and file-selection records. Each text is cut
 * to its array minus one byte and always terminated.
 */
#include "Platform/VST2/VstFileSelect.h"

#include <cstring>

namespace {

template <std::size_t N>
void copyCut(char (&field)[N], const char* text) {
    // A null text reads as empty. For example, with N 8 and a 10-character text, 7 bytes are
    // copied and field[7] becomes the terminator.
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > N - 1)
        n = N - 1;
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

}  // namespace

void vstFileTypeSet(VstFileType& type, const char* name, const char* macType, const char* dosType,
                    const char* unixType) {
    // Clearing the whole record leaves both MIME fields empty.
    std::memset(&type, 0, sizeof type);
    copyCut(type.name, name);
    copyCut(type.macType, macType);
    copyCut(type.dosType, dosType);
    copyCut(type.unixType, unixType);
}

void vstFileSelectSetTitle(VstFileSelect& select, const char* title) {
    copyCut(select.title, title);
}
