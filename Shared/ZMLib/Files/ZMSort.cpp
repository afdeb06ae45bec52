/*
 * Implements the two name orders declared alongside and the sorts that use them; no function keeps
 * state. basenameLess walks two names in step, comparing runs of digits by value through
 * compareNumbers and other bytes after mapping '_' to '0' and A-Z to lower case. folderLess puts
 * names holding a fixed marker text first, then compares bytes, with the '_' mapping as an option.
 * The public comparators only pick a helper and that option, and every sort passes one of them to
 * ZMMergeSort in a lambda.
 */
#include "Shared/ZMLib/Files/ZMSort.h"

#include "Shared/ZMLib/Files/ZMMergeSort.h"

#include <cstddef>
#include <string_view>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

unsigned char mapUnderscore(char c) {
    return lower(c == '_' ? '0' : c);
}

// Compares two runs of decimal digits by value, however long they are:
// -1, 0 or 1.
int compareNumbers(std::string_view a, std::string_view b) {
    // Leading zeros are dropped, so "007" equals "7", and a run of only zeros becomes empty and
    // equals any other such run. After that the longer run is the larger number, and runs of equal
    // length compare as text, which for digits is numeric order.
    while (!a.empty() && a.front() == '0')
        a.remove_prefix(1);
    while (!b.empty() && b.front() == '0')
        b.remove_prefix(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool basenameLess(std::string_view a, std::string_view b) {
    const std::size_t la = a.size(), lb = b.size();
    const std::size_t n = la < lb ? la : lb;
    std::size_t i = 0;
    while (i < n) {
        if (isDigit(a[i]) && isDigit(b[i])) {
            std::size_t ea = i, eb = i;
            while (ea < la && isDigit(a[ea]))
                ++ea;
            while (eb < lb && isDigit(b[eb]))
                ++eb;
            const int c = compareNumbers(a.substr(i, ea - i), b.substr(i, eb - i));
            // Once b's run reaches the end of the shorter name, the result is settled here: by
            // value, else the shorter name first. Example: 'Preset 2' against 'Preset 10' compares
            // "2" with "10"; the shorter run is smaller, so the result is true.
            if (eb >= n)
                return c != 0 ? c < 0 : la < lb;
            if (c != 0)
                return c < 0;
            // Equal values: go on where b's run ends, in both names.
            i = eb;
            continue;
        }
        // Reached when at least one of the two bytes is not a digit. A blank (0x20) maps below the
        // digits, and '_' becomes '0' before lowering, so 'a_b' and 'a0b' tie here.
        const unsigned char ma = mapUnderscore(a[i]), mb = mapUnderscore(b[i]);
        if (ma != mb)
            return ma < mb;
        ++i;
    }
    return la < lb;
}

bool isMakers(std::string_view name) {
    return name.find("Orvane ") != std::string_view::npos;
}

bool folderLess(std::string_view a, std::string_view b, bool underscoreAsZero) {
    const bool makerA = isMakers(a), makerB = isMakers(b);
    if (makerA != makerB)
        return makerA;
    // Looping over b and testing a's length first keeps both indexes in range. A proper prefix of
    // b sorts first; equal names, or b a prefix of a, give false. Names that both hold or both
    // lack the marker text reach this byte comparison.
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i >= a.size())
            return true;
        const unsigned char ma = underscoreAsZero ? mapUnderscore(a[i]) : lower(a[i]);
        const unsigned char mb = underscoreAsZero ? mapUnderscore(b[i]) : lower(b[i]);
        if (ma != mb)
            return ma < mb;
    }
    return false;
}

std::string_view view(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

}  // namespace

bool ZM_basenameCompareUp(const std::string& a, const std::string& b) {
    return basenameLess(a, b);
}

bool ZM_basenameCompareUp(const char* a, const char* b) {
    return basenameLess(view(a), view(b));
}

bool ZM_FolderCompareUp(const ZMDirHelper& a, const ZMDirHelper& b) {
    return folderLess(a.name, b.name, true);
}

bool ZM_FolderCompareUp(const std::string& a, const std::string& b) {
    return folderLess(a, b, true);
}

bool ZM_FolderCompareUpString(const std::string& a, const std::string& b) {
    return folderLess(a, b, false);
}

void sortCaseInsensitive(std::vector<std::string>& names) {
    ZMMergeSort(names, [](const std::string& a, const std::string& b) { return basenameLess(a, b); });
}

void sortCaseInsensitive(char** names, unsigned long count) {
    if (!names || count < 2)
        return;
    ZMMergeSort(names, count, [](const char* a, const char* b) { return basenameLess(view(a), view(b)); });
}

void sortCaseInsensitiveFolders(std::vector<ZMDirHelper>& entries) {
    ZMMergeSort(entries, [](const ZMDirHelper& a, const ZMDirHelper& b) { return folderLess(a.name, b.name, true); });
}

void sortCaseInsensitiveFoldersString(std::vector<std::string>& names) {
    ZMMergeSort(names, [](const std::string& a, const std::string& b) { return folderLess(a, b, false); });
}
