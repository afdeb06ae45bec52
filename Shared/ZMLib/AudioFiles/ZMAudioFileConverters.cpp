// The sample converters of ZMAudioFileBase. Each runs over whole runs of
// 4, 8 or 16 samples with SSE2 where the machine has it and finishes the
// rest one sample at a time; both give the same value for every sample
// (integer samples convert exactly, the scale factors are powers of two, and
// the vector conversions round as the scalar ones do).
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZM_AUDIOFILE_SSE 1
#endif

namespace {

constexpr float k8Bit = 1.0f / 256.0f;
constexpr float k16Bit = 1.0f / 32768.0f;
constexpr float k24Bit = 1.0f / 8388608.0f;
constexpr float k32Bit = 1.0f / 2147483648.0f;

// One sample by the scalar rule, from its first byte.
inline float sample8(const unsigned char* p, bool unsignedBytes) {
    const int v = unsignedBytes ? static_cast<int>(*p) - 128 : static_cast<int>(static_cast<signed char>(*p));
    return static_cast<float>(v) * k8Bit;
}

inline float sample16(const unsigned char* p, bool big) {
    const unsigned u = big ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
    return static_cast<float>(static_cast<std::int16_t>(u)) * k16Bit;
}

inline std::int32_t int24(const unsigned char* p, bool big) {
    std::int32_t v = big ? (std::int32_t(p[0]) << 16 | std::int32_t(p[1]) << 8 | p[2])
                         : (std::int32_t(p[2]) << 16 | std::int32_t(p[1]) << 8 | p[0]);
    if (v > 0x7FFFFF)
        v -= 0x1000000;
    return v;
}

inline float sample24(const unsigned char* p, bool big) {
    return static_cast<float>(int24(p, big)) * k24Bit;
}

inline std::uint32_t bits32(const unsigned char* p, bool big) {
    return big ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
               : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}

inline float sample32(const unsigned char* p, bool big) {
    return static_cast<float>(static_cast<std::int32_t>(bits32(p, big))) * k32Bit;
}

inline float sample32Float(const unsigned char* p, bool big) {
    const std::uint32_t u = bits32(p, big);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

inline float sample64Float(const unsigned char* p, bool big) {
    const std::uint64_t hi = bits32(p + (big ? 0 : 4), big), lo = bits32(p + (big ? 4 : 0), big);
    const std::uint64_t u = hi << 32 | lo;
    double d;
    std::memcpy(&d, &u, 8);
    return static_cast<float>(d);
}

// Stores a mono run (both channels) or a stereo frame.
inline void putMono(float** ch, std::uint32_t at, float v) {
    ch[0][at] = v;
    ch[1][at] = v;
}

#if ZM_AUDIOFILE_SSE
inline __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i swap16(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
inline __m128i swap32(__m128i v) {
    v = swap16(v);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}
inline __m128i swap64(__m128i v) {
    v = swap16(v);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
}
// Sign-extends the low or the high four 16-bit lanes to 32 bits.
inline __m128i low16(__m128i v) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
inline __m128i high16(__m128i v) {
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}
inline __m128 scaled(__m128i v, float scale) {
    return _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(scale));
}
inline void storeMono(float** ch, std::uint32_t at, __m128 v) {
    _mm_storeu_ps(ch[0] + at, v);
    _mm_storeu_ps(ch[1] + at, v);
}
// Splits two runs of interleaved frames (L R L R) into four left and four right samples.
inline void storeStereo(float** ch, std::uint32_t at, __m128 a, __m128 b) {
    _mm_storeu_ps(ch[0] + at, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(ch[1] + at, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}
// Signed 8-bit lanes from the bytes (unsigned bytes with 128 as zero when asked).
inline __m128i signedBytes(__m128i v, bool unsignedBytes) {
    return unsignedBytes ? _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))) : v;
}
#endif

}  // namespace

std::uint32_t ZMAudioFileBase::readMono8Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                            std::uint32_t byteCount) const {
    const bool u = fileType == kZMAudioFileWAV;
    const std::uint32_t n = byteCount;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 16 <= n; i += 16) {
        const __m128i s = signedBytes(load(bytes + i), u);
        const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(s, s), 8), hi = _mm_srai_epi16(_mm_unpackhi_epi8(s, s), 8);
        storeMono(ch, pos + i, scaled(low16(lo), k8Bit));
        storeMono(ch, pos + i + 4, scaled(high16(lo), k8Bit));
        storeMono(ch, pos + i + 8, scaled(low16(hi), k8Bit));
        storeMono(ch, pos + i + 12, scaled(high16(hi), k8Bit));
    }
#endif
    for (; i < n; ++i)
        putMono(ch, pos + i, sample8(bytes + i, u));
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readStereo8Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                              std::uint32_t byteCount) const {
    const bool u = fileType == kZMAudioFileWAV;
    const std::uint32_t n = byteCount / 2;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 8 <= n; i += 8) {
        const __m128i s = signedBytes(load(bytes + 2 * i), u);
        const __m128i l = _mm_srai_epi16(_mm_slli_epi16(s, 8), 8), r = _mm_srai_epi16(s, 8);
        _mm_storeu_ps(ch[0] + pos + i, scaled(low16(l), k8Bit));
        _mm_storeu_ps(ch[0] + pos + i + 4, scaled(high16(l), k8Bit));
        _mm_storeu_ps(ch[1] + pos + i, scaled(low16(r), k8Bit));
        _mm_storeu_ps(ch[1] + pos + i + 4, scaled(high16(r), k8Bit));
    }
#endif
    for (; i < n; ++i) {
        ch[0][pos + i] = sample8(bytes + 2 * i, u);
        ch[1][pos + i] = sample8(bytes + 2 * i + 1, u);
    }
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readMono16Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                             std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 2;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 8 <= n; i += 8) {
        __m128i v = load(bytes + 2 * i);
        if (big)
            v = swap16(v);
        storeMono(ch, pos + i, scaled(low16(v), k16Bit));
        storeMono(ch, pos + i + 4, scaled(high16(v), k16Bit));
    }
#endif
    for (; i < n; ++i)
        putMono(ch, pos + i, sample16(bytes + 2 * i, big));
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readStereo16Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                               std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 4;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i v = load(bytes + 4 * i);
        if (big)
            v = swap16(v);
        _mm_storeu_ps(ch[0] + pos + i, scaled(_mm_srai_epi32(_mm_slli_epi32(v, 16), 16), k16Bit));
        _mm_storeu_ps(ch[1] + pos + i, scaled(_mm_srai_epi32(v, 16), k16Bit));
    }
#endif
    for (; i < n; ++i) {
        ch[0][pos + i] = sample16(bytes + 4 * i, big);
        ch[1][pos + i] = sample16(bytes + 4 * i + 2, big);
    }
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readMono24Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                             std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 3;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        const unsigned char* p = bytes + 3 * i;
        const __m128i v = _mm_setr_epi32(int24(p, big), int24(p + 3, big), int24(p + 6, big), int24(p + 9, big));
        storeMono(ch, pos + i, scaled(v, k24Bit));
    }
#endif
    for (; i < n; ++i)
        putMono(ch, pos + i, sample24(bytes + 3 * i, big));
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readStereo24Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                               std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 6;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        const unsigned char* p = bytes + 6 * i;
        const __m128i l = _mm_setr_epi32(int24(p, big), int24(p + 6, big), int24(p + 12, big), int24(p + 18, big));
        const __m128i r = _mm_setr_epi32(int24(p + 3, big), int24(p + 9, big), int24(p + 15, big), int24(p + 21, big));
        _mm_storeu_ps(ch[0] + pos + i, scaled(l, k24Bit));
        _mm_storeu_ps(ch[1] + pos + i, scaled(r, k24Bit));
    }
#endif
    for (; i < n; ++i) {
        ch[0][pos + i] = sample24(bytes + 6 * i, big);
        ch[1][pos + i] = sample24(bytes + 6 * i + 3, big);
    }
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readMono32Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                             std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 4;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i v = load(bytes + 4 * i);
        if (big)
            v = swap32(v);
        storeMono(ch, pos + i, scaled(v, k32Bit));
    }
#endif
    for (; i < n; ++i)
        putMono(ch, pos + i, sample32(bytes + 4 * i, big));
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readStereo32Bit(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                               std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 8;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i a = load(bytes + 8 * i), b = load(bytes + 8 * i + 16);
        if (big) {
            a = swap32(a);
            b = swap32(b);
        }
        storeStereo(ch, pos + i, scaled(a, k32Bit), scaled(b, k32Bit));
    }
#endif
    for (; i < n; ++i) {
        ch[0][pos + i] = sample32(bytes + 8 * i, big);
        ch[1][pos + i] = sample32(bytes + 8 * i + 4, big);
    }
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readMono32BitFloat(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                                  std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 4;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i v = load(bytes + 4 * i);
        if (big)
            v = swap32(v);
        storeMono(ch, pos + i, _mm_castsi128_ps(v));
    }
#endif
    for (; i < n; ++i)
        putMono(ch, pos + i, sample32Float(bytes + 4 * i, big));
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readStereo32BitFloat(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                                    std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 8;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i a = load(bytes + 8 * i), b = load(bytes + 8 * i + 16);
        if (big) {
            a = swap32(a);
            b = swap32(b);
        }
        storeStereo(ch, pos + i, _mm_castsi128_ps(a), _mm_castsi128_ps(b));
    }
#endif
    for (; i < n; ++i) {
        ch[0][pos + i] = sample32Float(bytes + 8 * i, big);
        ch[1][pos + i] = sample32Float(bytes + 8 * i + 4, big);
    }
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readMono64BitFloat(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                                  std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 8;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i a = load(bytes + 8 * i), b = load(bytes + 8 * i + 16);
        if (big) {
            a = swap64(a);
            b = swap64(b);
        }
        storeMono(ch, pos + i, _mm_movelh_ps(_mm_cvtpd_ps(_mm_castsi128_pd(a)), _mm_cvtpd_ps(_mm_castsi128_pd(b))));
    }
#endif
    for (; i < n; ++i)
        putMono(ch, pos + i, sample64Float(bytes + 8 * i, big));
    pos += n;
    return n;
}

std::uint32_t ZMAudioFileBase::readStereo64BitFloat(const unsigned char* bytes, float** ch, std::uint32_t& pos,
                                                    std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t n = byteCount / 16;
    std::uint32_t i = 0;
#if ZM_AUDIOFILE_SSE
    for (; i + 4 <= n; i += 4) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = load(bytes + 16 * i + 16 * k);
            if (big)
                v[k] = swap64(v[k]);
        }
        auto pair = [&](int k) { return _mm_cvtpd_ps(_mm_castsi128_pd(v[k])); };
        storeStereo(ch, pos + i, _mm_movelh_ps(pair(0), pair(1)), _mm_movelh_ps(pair(2), pair(3)));
    }
#endif
    for (; i < n; ++i) {
        ch[0][pos + i] = sample64Float(bytes + 16 * i, big);
        ch[1][pos + i] = sample64Float(bytes + 16 * i + 8, big);
    }
    pos += n;
    return n;
}
