#pragma once
// [main] Preferences of the running application, under the identifier made from
// the library-wide application name (ZMLIB::applicationName, read again on
// every call), and the recent-file lists kept there. The operations behave as
// the ZMRegistry operations of the same name.
#include <string>
#include <vector>

// [main]
bool getkeyvalue(const char* key, char* out);
// [main]
bool getkeyvalue(const char* key, int* out);
// [main]
bool getkeyvalue(const char* key, unsigned char** data, unsigned* length);
// [main] The integer value of key; 0 when it is missing or no integer.
int getkeyvalue(const char* key);

// [main]
bool setkeyvalue(const char* key, const char* value);
// [main]
bool setkeyvalue(const char* key, int value);
// [main]
bool setkeyvalue(const char* key, const unsigned char* data, unsigned length);

// A recent-file list named prefix is kept under the keys prefix + "0",
// prefix + "1", ... (index in decimal), entry 0 the most recent.

// [main] Appends the entries 0 ... count - 1 that exist, in key order (missing
// keys are skipped). False only for a null prefix or list.
bool getZMRecentList(const char* prefix, std::vector<std::string>* list, int count);

// [main] Puts path in front: finds the highest index from count down to 0 whose
// entry equals path (count when none does), moves each existing entry below it
// up by one, and stores path as entry 0. A null prefix or path does nothing.
void setRecentEntry(const char* prefix, char* path, int count);
