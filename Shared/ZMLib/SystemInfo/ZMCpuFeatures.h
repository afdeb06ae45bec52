#pragma once
// Processor features that DSP code may use behind a run-time check: code
// built for the x86-64 baseline keeps a second form of a hot loop compiled
// for AVX (ZM_TARGET_AVX on its function) and chooses it when
// ZMCpuHasAvx() says the processor and the system support AVX (AVX2 forms,
// ZM_TARGET_AVX2, behind ZMCpuHasAvx2()). Every form must give the same
// output.
//
// [any] Allocates nothing.

// 1 where the compiler can build functions for AVX (GCC and Clang on
// x86-64), else 0.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ZM_AVX_BUILDS 1
#define ZM_TARGET_AVX __attribute__((target("avx")))
#define ZM_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ZM_AVX_BUILDS 0
#define ZM_TARGET_AVX
#define ZM_TARGET_AVX2
#endif

// Whether AVX code may run here (always false where it cannot be built).
inline bool ZMCpuHasAvx() {
#if ZM_AVX_BUILDS
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

// Whether AVX2 code may run here (always false where it cannot be built).
inline bool ZMCpuHasAvx2() {
#if ZM_AVX_BUILDS
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
