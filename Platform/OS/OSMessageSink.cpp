/*
 * Keeps the current sink in an atomic pointer and falls back to a static standard-error sink when
 * none is installed. osShowNotice and osShowOkCancelAlert check that both strings are valid UTF-8
 * before handing them to the current sink.
 */
#include "Platform/OS/OSMessageSink.h"

#include "Platform/OS/OSUtf8.h"

#include <atomic>
#include <cstdio>

namespace {

OSStderrMessageSink& stderrSink() {
    static OSStderrMessageSink sink;
    return sink;
}

std::atomic<OSMessageSink*> g_installed{nullptr};

// Lengths are passed explicitly because a string_view need not end in a null; title "open" and
// text "x" print "open: x".
void printLine(std::string_view title, std::string_view text, const char* suffix) {
    std::fprintf(stderr, "%.*s: %.*s%s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
                 text.data(), suffix);
    // Flushed at once, so each line appears as soon as it is written.
    std::fflush(stderr);
}

}  // namespace

OSMessageSink& OSMessageSink::current() {
    OSMessageSink* s = g_installed.load(std::memory_order_acquire);
    // A null pointer means no sink is installed.
    return s ? *s : stderrSink();
}

OSMessageSink* OSMessageSink::install(OSMessageSink* sink) {
    return g_installed.exchange(sink, std::memory_order_acq_rel);
}

void OSStderrMessageSink::notice(std::string_view title, std::string_view text) {
    printLine(title, text, "");
}

OSAlertAnswer OSStderrMessageSink::alert(std::string_view title, std::string_view text) {
    // The suffix shows both buttons and the chosen one, e.g. "t: q [OK] / Cancel: Cancel".
    printLine(title, text, answer_ == OSAlertAnswer::OK ? " [OK] / Cancel: OK" : " [OK] / Cancel: Cancel");
    return answer_;
}

bool osShowNotice(std::string_view title, std::string_view text) {
    // Invalid UTF-8 in either string reaches no sink at all.
    if (!osIsValidUtf8(title) || !osIsValidUtf8(text))
        return false;
    OSMessageSink::current().notice(title, text);
    return true;
}

OSAlertResult osShowOkCancelAlert(std::string_view title, std::string_view text) {
    if (!osIsValidUtf8(title) || !osIsValidUtf8(text))
        return OSAlertResult::NotShown;
    return OSMessageSink::current().alert(title, text) == OSAlertAnswer::OK ? OSAlertResult::OK : OSAlertResult::Cancel;
}
