#pragma once
// Opening a document or folder with the application the desktop has for it.
// This system starts no other program and never goes through a shell: a
// request is recorded, in order, and whoever drives the process (the
// command-line host, a test) reads the record.
#include <string>
#include <vector>

class OSDocumentOpen {
public:
    // Records the request; false (nothing recorded) for an empty path.
    // Main thread.
    static bool open(const std::string& path);

    // The paths asked for so far, oldest first. Main thread.
    static const std::vector<std::string>& requests();
    // Forgets every recorded request. Main thread.
    static void clearRequests();
};
