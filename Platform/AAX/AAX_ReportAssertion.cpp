/*
 * Keeps the installed handler in one atomic pointer, with null standing for the default, so a
 * report from any thread uses whichever handler the latest exchange left there.
 */
#include "Platform/AAX/AAX_ReportAssertion.h"

#include <atomic>
#include <cstdio>

namespace {

void defaultHandler(const char* file, int line, const char* expression) {
    // A null file or expression prints as "?" so printf never gets a null string.
    std::fprintf(stderr, "assertion failed: %s:%d: %s\n", file ? file : "?", line, expression ? expression : "?");
}

std::atomic<AAX_AssertionHandler> s_handler{nullptr};

}  // namespace

void AAX_ReportAssertion(const char* file, int line, const char* expression) {
    AAX_AssertionHandler handler = s_handler.load(std::memory_order_acquire);
    (handler ? handler : &defaultHandler)(file, line, expression);
}

AAX_AssertionHandler AAX_SetAssertionHandler(AAX_AssertionHandler handler) {
    return s_handler.exchange(handler, std::memory_order_acq_rel);
}
