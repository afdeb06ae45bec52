#pragma once
// Opening a file for reading only when it is a regular file. A path read
// from a preset, a program list, a ROM list or a drop may name a FIFO, a
// socket, a device or a folder: an ordinary open of a FIFO blocks until a
// writer comes (for ever, on a loading thread), and a device may never end.
// These helpers open without waiting (O_NONBLOCK), look at what was opened
// (fstat) and keep it only when it is a regular file, which reads as usual
// from then on. A symbolic link counts as what it leads to.
#include <cstdio>

// [any] A descriptor open for reading on the regular file at path, or -1
// (missing, unreadable, or not a regular file). The caller closes it.
int OSOpenRegularFile(const char* path);

// [any] The same as a binary stdio stream ("rb"), or null. The caller closes
// it with fclose.
std::FILE* OSOpenRegularFileStream(const char* path);
