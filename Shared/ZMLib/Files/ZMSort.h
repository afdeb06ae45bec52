#pragma once
// The sort orders of preset files and folders, and the sorts that use them.
// The orders compare case-insensitively (A ... Z only) and bytewise as
// unsigned characters. Every sort is ZMMergeSort, which stays inside the
// list whatever an order answers: the file-name order is not consistent for
// every pair of names ('01a' and '1b' each sort before the other).
#include "Shared/ZMLib/Files/ZMDirHelper.h"

#include <string>
#include <vector>

// File-name order: embedded numbers compare by value, so 'Preset 2' sorts
// before 'Preset 10'; "_" compares like "0" and a blank sorts below digits.
// True when a sorts before b. A null text reads as empty. Any thread.
bool ZM_basenameCompareUp(const std::string& a, const std::string& b);
bool ZM_basenameCompareUp(const char* a, const char* b);

// Folder order: names holding "Orvane " (the maker's own folders) first,
// then by character with "_" compared like "0". True when a sorts before b.
// Any thread.
bool ZM_FolderCompareUp(const ZMDirHelper& a, const ZMDirHelper& b);
bool ZM_FolderCompareUp(const std::string& a, const std::string& b);

// As ZM_FolderCompareUp, but "_" is compared as itself. Any thread.
bool ZM_FolderCompareUpString(const std::string& a, const std::string& b);

// Sorts with ZM_basenameCompareUp; the array form does nothing for a null
// array or fewer than two names. Any thread.
void sortCaseInsensitive(std::vector<std::string>& names);
void sortCaseInsensitive(char** names, unsigned long count);

// Sorts entries by name with ZM_FolderCompareUp. Any thread.
void sortCaseInsensitiveFolders(std::vector<ZMDirHelper>& entries);

// Sorts with ZM_FolderCompareUpString. Any thread.
void sortCaseInsensitiveFoldersString(std::vector<std::string>& names);
