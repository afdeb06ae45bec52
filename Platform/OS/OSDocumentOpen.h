#pragma once
// Opening a document or folder with the application the desktop has for it.
// This system starts no other program and never goes through a shell: a
// request is recorded, in order, and whoever drives the process (the
// command-line host, a test) reads the record.
#include <string>
#include <vector>

class OSDocumentOpen {
public:
    // [main] Records the request; false (nothing recorded) for an empty path.
    static bool open(const std::string& path);

    // [main] The paths asked for so far, oldest first.
    static const std::vector<std::string>& requests();
    // [main] Forgets every recorded request.
    static void clearRequests();
};
