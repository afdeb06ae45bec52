#pragma once
// The sort orders of preset files and folders, and the sorts that use them.
// The orders compare case-insensitively (A ... Z only) and bytewise as
// unsigned characters. Every sort is ZMMergeSort, which stays inside the
// list whatever an order answers: the file-name order is not consistent for
// every pair of names ('01a' and '1b' each sort before the other).
#include "Shared/ZMLib/Files/ZMDirHelper.h"

#include <string>
#include <vector>

// [any] File-name order: embedded numbers compare by value, so 'Preset 2' sorts
// before 'Preset 10'; "_" compares like "0" and a blank sorts below digits.
// True when a sorts before b. A null text reads as empty.
bool ZM_basenameCompareUp(const std::string& a, const std::string& b);
bool ZM_basenameCompareUp(const char* a, const char* b);

// [any] Folder order: names holding "Orvane " (the maker's own folders) first,
// then by character with "_" compared like "0". True when a sorts before b.
bool ZM_FolderCompareUp(const ZMDirHelper& a, const ZMDirHelper& b);
bool ZM_FolderCompareUp(const std::string& a, const std::string& b);

// [any] As ZM_FolderCompareUp, but "_" is compared as itself.
bool ZM_FolderCompareUpString(const std::string& a, const std::string& b);

// [any] Sorts with ZM_basenameCompareUp; the array form does nothing for a null
// array or fewer than two names.
void sortCaseInsensitive(std::vector<std::string>& names);
void sortCaseInsensitive(char** names, unsigned long count);

// [any] Sorts entries by name with ZM_FolderCompareUp.
void sortCaseInsensitiveFolders(std::vector<ZMDirHelper>& entries);

// [any] Sorts with ZM_FolderCompareUpString.
void sortCaseInsensitiveFoldersString(std::vector<std::string>& names);
