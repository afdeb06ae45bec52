/*
 * Checks addresses, records each accepted one in a process-wide list, and while launching is on
 * starts xdg-open for it without waiting. The list and the two flags are file-level state shared
 * by every call. Refusals and start failures are reported through osShowNotice. setLaunching
 * clears the missing-opener flag, so the not-found notice appears at most once for each time
 * launching is switched on.
 */
#include "Platform/OS/OSDocumentOpen.h"

#include "Platform/OS/OSChildProcess.h"
#include "Platform/OS/OSMessageSink.h"
#include "Platform/OS/OSUtf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kNoticeTitle = "open";

// A function-local static, built on first call and kept for the life of the process.
std::vector<std::string>& requestList() {
    static std::vector<std::string> list;
    return list;
}

bool s_launching = false;
bool s_openerMissingTold = false;

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Lowers only ASCII A to Z and compares with a lower-case prefix, so "HTTPS:" matches
        // "https:".
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The address as one printable line: control characters (and, in text that
// is not UTF-8, every byte above 127) as \xNN.
std::string printable(const std::string& address) {
    const bool utf8 = osIsValidUtf8(address);
    std::string shown;
    for (unsigned char c : address) {
        // Example: a tab becomes "\x09"; in text that is not UTF-8 the byte 0xe9 becomes "\xe9",
        // while in valid UTF-8 it is kept.
        if (c < 0x20 || c == 0x7f || (!utf8 && c >= 0x80)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace

bool OSDocumentOpen::isOpenable(const std::string& address) {
    if (address.empty())
        return false;
    // Any control character refuses the address, so what is recorded and passed on stays one line.
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    // A leading "/" is an absolute path; a leading "-" never passes, because no listed scheme
    // starts with it.
    if (address[0] == '/')
        return true;
    // Schemes compare without case, so "Mailto:x" passes, while "ftp:x" or "foo/bar" do not.
    for (const char* scheme : {"http:", "https:", "file:", "mailto:"}) {
        if (startsWithNoCase(address, scheme))
            return true;
    }
    return false;
}

bool OSDocumentOpen::open(const std::string& address) {
    if (address.empty())
        return false;
    if (!isOpenable(address)) {
        std::string line = "'";
        line += printable(address);
        line += "' was not opened: only absolute paths and http, https, file and mailto addresses are";
        osShowNotice(kNoticeTitle, line);
        return false;
    }
    // Recorded before launching is checked, so requests holds every accepted address whether or
    // not xdg-open is started.
    requestList().push_back(address);
    if (!s_launching)
        return true;
    // The address is xdg-open's only argument; it starts with "/" or a scheme, so it cannot be
    // read as an option.
    const int error = OSChildProcess::start({"xdg-open", address});
    if (error == 0)
        return true;
    // Other start errors are told every time; a missing xdg-open is told once until launching is
    // switched on again.
    if (error != ENOENT) {
        osShowNotice(kNoticeTitle, "xdg-open could not be started (" + std::string(std::strerror(error)) + ")");
    } else if (!s_openerMissingTold) {
        s_openerMissingTold = true;
        osShowNotice(kNoticeTitle,
                     "xdg-open was not found: install the Debian package xdg-utils to open folders and links");
    }
    return false;
}

void OSDocumentOpen::setLaunching(bool on) {
    // A missing xdg-open is told once for each time launching starts.
    if (on && !s_launching)
        s_openerMissingTold = false;
    s_launching = on;
}

bool OSDocumentOpen::isLaunching() {
    return s_launching;
}

const std::vector<std::string>& OSDocumentOpen::requests() {
    return requestList();
}

void OSDocumentOpen::clearRequests() {
    requestList().clear();
}
