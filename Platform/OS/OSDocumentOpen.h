#pragma once
// Opening a document, folder or web address with the application the
// desktop has for it. Only absolute paths and http, https, file and mailto
// addresses are opened; anything else (a leading "-", a control character,
// another scheme, a relative path) is refused with one notice line.
//
// Every accepted request is recorded, in order, so that whoever drives the
// process (a test, a headless run) can read it. While launching is on (the
// window of `stepcairn edit`), an accepted request is also handed to
// xdg-open as its one argument, with posix_spawnp and no shell; the opener
// is not waited for, and its end is collected by OSChildProcess::reapStarted.
#include <string>
#include <vector>

class OSDocumentOpen {
public:
    // [main] Opens (records, and while launching starts xdg-open with) the
    // address; false when it was refused or xdg-open could not be started.
    // An empty address is refused without a notice.
    static bool open(const std::string& address);
    // [any] Whether open takes the address.
    static bool isOpenable(const std::string& address);

    // [main] Hands accepted requests to xdg-open while on (off by default).
    // A missing xdg-open is told in one notice each time it is switched on.
    static void setLaunching(bool on);
    static bool isLaunching();

    // [main] The addresses accepted so far, oldest first.
    static const std::vector<std::string>& requests();
    // [main] Forgets every recorded request.
    static void clearRequests();
};
