#pragma once
// Path and file-name helpers. "/" and "\" both separate path elements except
// where a function says otherwise. C strings are changed in place; a null
// pointer changes nothing and gives false (or an empty result).

#include <string>

// [any] The name of the folder that holds the path's last element: the text
// between the last and the second-to-last separator; the whole path when it has
// fewer than two ('/a/b/c.zmS' and '/a/b/' give 'b').
std::string getFolderName(const std::string& path);

// [any] The text from the last "." to the end, dot included; empty without ".".
std::string getFileExtension(const std::string& path);

// Maximum characters getfilename and getextension leave in the path.
constexpr unsigned long kZMFileNameMaxChars = 71;
constexpr unsigned long kZMExtensionMaxChars = 15;

// [any] path becomes its last element, cut before the first "." after its first
// character, at most kZMFileNameMaxChars characters.
void getfilename(char* path);

// [any] path becomes the text from its last "." on, dot included, at most
// kZMExtensionMaxChars characters; unchanged without ".".
void getextension(char* path);

// [any] path is cut right after its last separator at index 1 or more; without
// such a separator it becomes empty.
void getpathfromfilepath(char* path);

// [any] Cuts path at its last separator at index 1 or more (the separator goes
// too) and returns that index; 0 and unchanged without one.
int oneDirUp(char* path);

// [any] Appends "/" to a non-empty path that does not end with "/". pathSize is
// the capacity of path's buffer in bytes; true when it appended, false when
// there was no need or no room.
bool catseperatorifnotthere(char* path, unsigned long pathSize);

// [any] Removes one trailing "/"; true when it removed one.
bool killseperatorifhere(char* path);

// [any] Appends "." and ext unless path already ends with ext as
// compareextension compares. pathSize is the capacity of path's buffer; true
// when it appended, false when there was no need or no room (path then
// unchanged).
bool catextensionifnotthere(char* path, const char* ext, unsigned long pathSize);

// [any] True when name is at least as long as ext and its last characters equal
// ext's characters after ext's first one (ext's first character is not
// compared; an empty or null ext gives true).
bool compareextension(const char* name, const char* ext);

// [any] Walks back from the end of name comparing it with ext from ext's end
// (ext's first character is not compared; a null or empty ext compares
// nothing): false at a "/" or a differing character, true at the first "."
// found at index 2 or more.
bool hasExtension(const char* name, const char* ext);
