#pragma once
// Preferences of the running application, under the identifier made from the
// library-wide application name (ZMLIB::applicationName, read again on every
// call), and the recent-file lists kept there. The operations behave as the
// ZMRegistry operations of the same name. Main thread.
#include <string>
#include <vector>

// Main thread.
bool getkeyvalue(const char* key, char* out);
// Main thread.
bool getkeyvalue(const char* key, int* out);
// Main thread.
bool getkeyvalue(const char* key, unsigned char** data, unsigned* length);
// The integer value of key; 0 when it is missing or no integer. Main thread.
int getkeyvalue(const char* key);

// Main thread.
bool setkeyvalue(const char* key, const char* value);
// Main thread.
bool setkeyvalue(const char* key, int value);
// Main thread.
bool setkeyvalue(const char* key, const unsigned char* data, unsigned length);

// A recent-file list named prefix is kept under the keys prefix + "0",
// prefix + "1", ... (index in decimal), entry 0 the most recent.

// Appends the entries 0 ... count - 1 that exist, in key order (missing keys
// are skipped). False only for a null prefix or list. Main thread.
bool getZMRecentList(const char* prefix, std::vector<std::string>* list, int count);

// Puts path in front: finds the highest index from count down to 0 whose
// entry equals path (count when none does), moves each existing entry below
// it up by one, and stores path as entry 0. A null prefix or path does
// nothing. Main thread.
void setRecentEntry(const char* prefix, char* path, int count);
