/*
 * Formats printf-style text into an 8192-byte stack buffer and hands it to the platform's notice
 * or OK/Cancel alert, titled with ZMLIB::applicationName. ZMMSGBOX holds a process-wide flag while
 * it formats and shows, and clears it on both normal return and exception. ZMMSGBOXOKAY uses the
 * same formatting without that flag.
 */
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include "Platform/OS/OSMessageSink.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kMessageBufferBytes = 8192;

// Set while a ZMMSGBOX formats or shows its text.
std::atomic<bool> g_msgBoxActive{false};

// A null format or a vsnprintf encoding error leaves an empty text. Longer output is cut to 8191
// characters plus the terminator.
void formatInto(char (&buffer)[kMessageBufferBytes], const char* format, va_list args) {
    buffer[0] = '\0';
    if (format == nullptr)
        return;
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0)
        buffer[0] = '\0';
}

}  // namespace

void ZMMSGBOX(const char* format, ...) {
    // exchange returns the earlier value, so a nested or concurrent call sees true and returns
    // without showing anything.
    if (g_msgBoxActive.exchange(true))
        return;
    char buffer[kMessageBufferBytes];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    try {
        MBREAKT(buffer);
    } catch (...) {
        // Clearing the flag before rethrowing keeps one failed show from silencing every later
        // ZMMSGBOX.
        g_msgBoxActive.store(false);
        throw;
    }
    g_msgBoxActive.store(false);
}

void MBREAKT(const char* text) {
    osShowNotice(ZMLIB::applicationName, text ? text : "");
}

int MBREAKABORT(const char* text) {
    // Every result other than Cancel maps to 1.
    return osShowOkCancelAlert(ZMLIB::applicationName, text ? text : "") == OSAlertResult::Cancel ? 0 : 1;
}

bool ZMMSGBOXOKAY(const char* format, ...) {
    char buffer[kMessageBufferBytes];
    va_list args;
    va_start(args, format);
    formatInto(buffer, format, args);
    va_end(args);
    return MBREAKABORT(buffer) == 1;
}
