#pragma once
// [audio] Scoped flush-to-zero / denormals-are-zero for the audio path: set for
// the guard's lifetime, the previous floating-point control state restored
// after.
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

class ZMDenormalGuard {
public:
    ZMDenormalGuard() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
        unsigned long v = saved_ | (1UL << 24);
        __asm__ __volatile__("msr fpcr, %0" : : "r"(v));
#endif
    }
    ~ZMDenormalGuard() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved_);
#elif defined(__aarch64__)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
    }
    ZMDenormalGuard(const ZMDenormalGuard&) = delete;
    ZMDenormalGuard& operator=(const ZMDenormalGuard&) = delete;

    // True when the calling thread currently flushes denormals (for tests).
    static bool active() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
        return (_mm_getcsr() & (kFlushToZero | kDenormalsAreZero)) == (kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
        unsigned long v;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
        return (v & (1UL << 24)) != 0;
#else
        return false;
#endif
    }

private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned int kFlushToZero = 0x8000;
    static constexpr unsigned int kDenormalsAreZero = 0x0040;
    unsigned int saved_ = 0;
#else
    unsigned long saved_ = 0;
#endif
};
