#pragma once
// The silent guard of a DSP entry point against a caller that breaks its
// contract (null buffers, a negative count):
//
//   ZM_GUARD(!left || !right);            // in a function returning void
//   ZM_GUARD_RETURN(!left || !right, 0);  // in one returning a value
//
// When the condition holds the function returns at once, in every build.
// Builds with assertions (the test builds: NDEBUG not defined) also count
// the hit and keep its file and line, so that a test sees a caller that
// passed bad buffers instead of a silent block of dry signal.
//
// Threads: any; recording is lock-free and allocates nothing.

struct ZMGuardSite {
    const char* file;  // __FILE__ of the guard, or null before the first hit
    int line;
};

// [any] Guard hits since load or the last zmGuardReset. Always 0 in builds
// without assertions.
unsigned long zmGuardHits();
// [any] The site of the last hit.
ZMGuardSite zmGuardLastSite();
// [any] Clears the count and the site.
void zmGuardReset();
// [any] Records one hit (the macros call it).
void zmGuardRecord(const char* file, int line);

#ifdef NDEBUG
#define ZM_GUARD_NOTE() ((void)0)
#else
#define ZM_GUARD_NOTE() zmGuardRecord(__FILE__, __LINE__)
#endif

#define ZM_GUARD(condition)                                                                                            \
    do {                                                                                                               \
        if (condition) {                                                                                               \
            ZM_GUARD_NOTE();                                                                                           \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

#define ZM_GUARD_RETURN(condition, value)                                                                              \
    do {                                                                                                               \
        if (condition) {                                                                                               \
            ZM_GUARD_NOTE();                                                                                           \
            return value;                                                                                              \
        }                                                                                                              \
    } while (0)
