// The sample converters of ZMAudioFileBase. Each runs over whole runs of
// 4, 8 or 16 samples with SSE2 where the machine has it and finishes the
// rest one sample at a time; both give the same value for every sample
// (integer samples convert exactly, the scale factors are powers of two, and
// the vector conversions round as the scalar ones do).
#include "Shared/ZMLib/AudioFiles/ZMAudioFileBase.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
// Decided when compiling, not at run time: without an SSE2 target ZM_VECTOR becomes nullptr and
// every converter runs only its per-sample lambda.
#define ZM_AUDIOFILE_SSE 1
#endif

namespace {

// Powers of two, so scaling is exact: 16-bit -32768 gives -1.0 and 32767 gives 0.99997; 8-bit uses
// 1/256, so its samples span -0.5 to 127/256.
constexpr float k8Bit = 1.0f / 256.0f;
constexpr float k16Bit = 1.0f / 32768.0f;
constexpr float k24Bit = 1.0f / 8388608.0f;
constexpr float k32Bit = 1.0f / 2147483648.0f;

// One sample by the scalar rule, from its first byte.
inline float sample8(const unsigned char* p, bool unsignedBytes) {
    // WAV bytes are offset binary: 0x80 gives 0, 0x00 gives -128 (-0.5), 0xFF gives 127; other
    // files read the byte as signed, so 0xFF gives -1.
    const int v = unsignedBytes ? static_cast<int>(*p) - 128 : static_cast<int>(static_cast<signed char>(*p));
    return static_cast<float>(v) * k8Bit;
}

inline float sample16(const unsigned char* p, bool big) {
    // Little-endian takes p[1] as the high byte: bytes 00 80 give 0x8000, which the int16 cast
    // turns into -32768, that is -1.0.
    const unsigned u = big ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
    return static_cast<float>(static_cast<std::int16_t>(u)) * k16Bit;
}

inline std::int32_t int24(const unsigned char* p, bool big) {
    std::int32_t v = big ? (std::int32_t(p[0]) << 16 | std::int32_t(p[1]) << 8 | p[2])
                         : (std::int32_t(p[2]) << 16 | std::int32_t(p[1]) << 8 | p[0]);
    // Sign-extends the 24-bit value: 0xFFFFFF becomes -1 and 0x800000 becomes -8388608, which
    // scales to -1.0.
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
    // The int-to-float cast keeps 24 significant bits, so 0x7FFFFFFF becomes 2147483648.0f and
    // scales to exactly 1.0; the vector path's _mm_cvtepi32_ps rounds under the same current
    // rounding mode.
    return static_cast<float>(static_cast<std::int32_t>(bits32(p, big))) * k32Bit;
}

inline float sample32Float(const unsigned char* p, bool big) {
    const std::uint32_t u = bits32(p, big);
    float f;
    // memcpy reinterprets the assembled bits as a float without any conversion, so NaN and
    // infinity pass through unchanged.
    std::memcpy(&f, &u, 4);
    return f;
}

inline float sample64Float(const unsigned char* p, bool big) {
    // The high word is the first four bytes when big and the last four when little; each half is
    // read in the file's order before they are joined.
    const std::uint64_t hi = bits32(p + (big ? 0 : 4), big), lo = bits32(p + (big ? 4 : 0), big);
    const std::uint64_t u = hi << 32 | lo;
    double d;
    std::memcpy(&d, &u, 8);
    return static_cast<float>(d);
}

// Stores a mono sample (into both channels) or a stereo frame.
inline void putMono(float** ch, std::uint32_t at, float v) {
    // Mono copies the sample into both channels; when both pointers name one buffer the second
    // store repeats the first.
    ch[0][at] = v;
    ch[1][at] = v;
}
inline void putStereo(float** ch, std::uint32_t at, float l, float r) {
    ch[0][at] = l;
    ch[1][at] = r;
}

// Converts n frames: runs of Step frames through vector(i) where the machine
// has vectors, the rest one frame at a time through scalar(i); advances pos.
template <std::uint32_t Step, class Vector, class Scalar>
std::uint32_t runFrames(std::uint32_t n, std::uint32_t& pos, Vector vector, Scalar scalar) {
    // Vector steps run only while a whole Step fits: n = 11 with Step 4 runs vector(0), vector(4),
    // then scalar(8) to scalar(10).
    std::uint32_t i = 0;
    // if constexpr drops the vector loop at compile time when ZM_VECTOR gave nullptr, since Vector
    // is then std::nullptr_t.
    if constexpr (!std::is_null_pointer_v<Vector>)
        for (; i + Step <= n; i += Step)
            vector(i);
    for (; i < n; ++i)
        scalar(i);
    // pos moves once by all n frames; the lambdas index from the caller's copy of the starting
    // position, not from pos.
    pos += n;
    return n;
}

#if ZM_AUDIOFILE_SSE
inline __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Lanes of 16, 32 or 64 bits in host order, from most significant byte first when big.
inline __m128i order16(__m128i v, bool big) {
    // Swaps the two bytes of every 16-bit lane, because the unaligned load puts the first byte of
    // each lane low.
    return big ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
}
inline __m128i order32(__m128i v, bool big) {
    if (!big)
        return v;
    // After the byte swap, exchanging the 16-bit halves of each 32-bit lane completes the
    // reversal: file bytes b0 b1 b2 b3 become a value with b0 most significant.
    v = order16(v, true);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}
inline __m128i order64(__m128i v, bool big) {
    if (!big)
        return v;
    // Byte swap, then reversing the four 16-bit words of each 64-bit half, reverses all eight
    // bytes of each double.
    v = order16(v, true);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
}
// Two 64-bit floats of the bytes, rounded to the low two floats.
inline __m128 pair64(const unsigned char* p, bool big) {
    // _mm_cvtpd_ps leaves the two floats in the low lanes and zeroes the high ones; callers join
    // two pairs with _mm_movelh_ps.
    return _mm_cvtpd_ps(_mm_castsi128_pd(order64(load(p), big)));
}
// Sign-extends the low or the high four 16-bit lanes to 32 bits.
inline __m128i low16(__m128i v) {
    // Unpacking a vector with itself copies each 16-bit lane into both halves of a 32-bit lane;
    // the arithmetic shift by 16 leaves it sign-extended, so 0x8000 becomes -32768.
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
inline __m128i high16(__m128i v) {
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}
inline __m128 scaled(__m128i v, float scale) {
    // Exact for samples of up to 24 bits; 32-bit samples round as the scalar cast does.
    return _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(scale));
}
inline void storeMono(float** ch, std::uint32_t at, __m128 v) {
    _mm_storeu_ps(ch[0] + at, v);
    _mm_storeu_ps(ch[1] + at, v);
}
// Splits two runs of interleaved frames (L R L R) into four left and four right samples.
inline void storeStereo(float** ch, std::uint32_t at, __m128 a, __m128 b) {
    // a holds L0 R0 L1 R1 and b L2 R2 L3 R3: pattern (2,0,2,0) picks a[0], a[2], b[0], b[2], which
    // is L0 to L3; (3,1,3,1) gives R0 to R3.
    _mm_storeu_ps(ch[0] + at, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(ch[1] + at, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}
// Signed 8-bit lanes from the bytes (unsigned bytes with 128 as zero when asked).
inline __m128i signedBytes(__m128i v, bool unsignedBytes) {
    // XOR with 0x80 matches the scalar subtraction of 128 read as signed: 0x00 becomes -128, 0x80
    // becomes 0, 0xFF becomes 127.
    return unsignedBytes ? _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))) : v;
}
// The vector step of a converter (nothing without vectors).
#define ZM_VECTOR(...) [&](std::uint32_t i) __VA_ARGS__
#else
#define ZM_VECTOR(...) nullptr
#endif

}  // namespace

// One byte per frame, so byteCount is the frame count; each vector step widens 16 bytes to 16-bit
// lanes (unpack with itself, shift right 8), then to 32-bit lanes, storing four runs of four
// samples.
std::uint32_t ZMAudioFileBase::readMono8Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                            std::uint32_t byteCount) const {
    // The offset-binary rule follows fileType alone; an AIFF file's 8-bit samples take the signed
    // path.
    const bool u = fileType == kZMAudioFileWAV;
    const std::uint32_t at = pos;
    return runFrames<16>(byteCount, pos, ZM_VECTOR({
                             const __m128i s = signedBytes(load(b + i), u);
                             const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(s, s), 8);
                             const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(s, s), 8);
                             storeMono(ch, at + i, scaled(low16(lo), k8Bit));
                             storeMono(ch, at + i + 4, scaled(high16(lo), k8Bit));
                             storeMono(ch, at + i + 8, scaled(low16(hi), k8Bit));
                             storeMono(ch, at + i + 12, scaled(high16(hi), k8Bit));
                         }),
                         [&](std::uint32_t i) { putMono(ch, at + i, sample8(b + i, u)); });
}

std::uint32_t ZMAudioFileBase::readStereo8Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                              std::uint32_t byteCount) const {
    const bool u = fileType == kZMAudioFileWAV;
    const std::uint32_t at = pos;
    // Each 16-bit lane holds one frame with the left byte low: shifting left then arithmetically
    // right by 8 sign-extends the left sample, shifting right by 8 gives the right one; 16 bytes
    // make 8 frames.
    return runFrames<8>(
        byteCount / 2, pos, ZM_VECTOR({
            const __m128i s = signedBytes(load(b + 2 * i), u);
            const __m128i l = _mm_srai_epi16(_mm_slli_epi16(s, 8), 8), r = _mm_srai_epi16(s, 8);
            _mm_storeu_ps(ch[0] + at + i, scaled(low16(l), k8Bit));
            _mm_storeu_ps(ch[0] + at + i + 4, scaled(high16(l), k8Bit));
            _mm_storeu_ps(ch[1] + at + i, scaled(low16(r), k8Bit));
            _mm_storeu_ps(ch[1] + at + i + 4, scaled(high16(r), k8Bit));
        }),
        [&](std::uint32_t i) { putStereo(ch, at + i, sample8(b + 2 * i, u), sample8(b + 2 * i + 1, u)); });
}

std::uint32_t ZMAudioFileBase::readMono16Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                             std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // byteCount / 2 drops an odd trailing byte; each vector step converts 8 samples from 16 bytes.
    return runFrames<8>(byteCount / 2, pos, ZM_VECTOR({
                            const __m128i v = order16(load(b + 2 * i), big);
                            storeMono(ch, at + i, scaled(low16(v), k16Bit));
                            storeMono(ch, at + i + 4, scaled(high16(v), k16Bit));
                        }),
                        [&](std::uint32_t i) { putMono(ch, at + i, sample16(b + 2 * i, big)); });
}

std::uint32_t ZMAudioFileBase::readStereo16Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                               std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // After order16 each 32-bit lane is one frame with the left sample in its low half: shifting
    // left 16 then right 16 sign-extends it, shifting right 16 gives the right sample.
    return runFrames<4>(
        byteCount / 4, pos, ZM_VECTOR({
            const __m128i v = order16(load(b + 4 * i), big);
            _mm_storeu_ps(ch[0] + at + i, scaled(_mm_srai_epi32(_mm_slli_epi32(v, 16), 16), k16Bit));
            _mm_storeu_ps(ch[1] + at + i, scaled(_mm_srai_epi32(v, 16), k16Bit));
        }),
        [&](std::uint32_t i) { putStereo(ch, at + i, sample16(b + 4 * i, big), sample16(b + 4 * i + 2, big)); });
}

std::uint32_t ZMAudioFileBase::readMono24Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                             std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // With no 24-bit lane loads, each vector step assembles four samples through int24 and only
    // the scaling is vectorized; byteCount / 3 drops a partial trailing sample.
    return runFrames<4>(byteCount / 3, pos, ZM_VECTOR({
                            const unsigned char* p = b + 3 * i;
                            const __m128i v =
                                _mm_setr_epi32(int24(p, big), int24(p + 3, big), int24(p + 6, big), int24(p + 9, big));
                            storeMono(ch, at + i, scaled(v, k24Bit));
                        }),
                        [&](std::uint32_t i) { putMono(ch, at + i, sample24(b + 3 * i, big)); });
}

std::uint32_t ZMAudioFileBase::readStereo24Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                               std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // Frames are 6 bytes: left samples start at offsets 0, 6, 12 and 18 of the step and right ones
    // 3 bytes later.
    return runFrames<4>(
        byteCount / 6, pos, ZM_VECTOR({
            const unsigned char* p = b + 6 * i;
            const __m128i l = _mm_setr_epi32(int24(p, big), int24(p + 6, big), int24(p + 12, big), int24(p + 18, big));
            const __m128i r =
                _mm_setr_epi32(int24(p + 3, big), int24(p + 9, big), int24(p + 15, big), int24(p + 21, big));
            _mm_storeu_ps(ch[0] + at + i, scaled(l, k24Bit));
            _mm_storeu_ps(ch[1] + at + i, scaled(r, k24Bit));
        }),
        [&](std::uint32_t i) { putStereo(ch, at + i, sample24(b + 6 * i, big), sample24(b + 6 * i + 3, big)); });
}

std::uint32_t ZMAudioFileBase::readMono32Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                             std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // order32 puts each sample in host order, then the 2^-31 scale maps -2147483648 to -1.0.
    return runFrames<4>(byteCount / 4, pos,
                        ZM_VECTOR({ storeMono(ch, at + i, scaled(order32(load(b + 4 * i), big), k32Bit)); }),
                        [&](std::uint32_t i) { putMono(ch, at + i, sample32(b + 4 * i, big)); });
}

std::uint32_t ZMAudioFileBase::readStereo32Bit(const unsigned char* b, float** ch, std::uint32_t& pos,
                                               std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // Two 16-byte loads hold four interleaved frames, which storeStereo splits into four left and
    // four right samples.
    return runFrames<4>(
        byteCount / 8, pos, ZM_VECTOR({
            storeStereo(ch, at + i, scaled(order32(load(b + 8 * i), big), k32Bit),
                        scaled(order32(load(b + 8 * i + 16), big), k32Bit));
        }),
        [&](std::uint32_t i) { putStereo(ch, at + i, sample32(b + 8 * i, big), sample32(b + 8 * i + 4, big)); });
}

std::uint32_t ZMAudioFileBase::readMono32BitFloat(const unsigned char* b, float** ch, std::uint32_t& pos,
                                                  std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // The cast only reinterprets the lanes, matching the scalar memcpy bit for bit.
    return runFrames<4>(byteCount / 4, pos,
                        ZM_VECTOR({ storeMono(ch, at + i, _mm_castsi128_ps(order32(load(b + 4 * i), big))); }),
                        [&](std::uint32_t i) { putMono(ch, at + i, sample32Float(b + 4 * i, big)); });
}

std::uint32_t ZMAudioFileBase::readStereo32BitFloat(const unsigned char* b, float** ch, std::uint32_t& pos,
                                                    std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    return runFrames<4>(byteCount / 8, pos, ZM_VECTOR({
                            storeStereo(ch, at + i, _mm_castsi128_ps(order32(load(b + 8 * i), big)),
                                        _mm_castsi128_ps(order32(load(b + 8 * i + 16), big)));
                        }),
                        [&](std::uint32_t i) {
                            putStereo(ch, at + i, sample32Float(b + 8 * i, big), sample32Float(b + 8 * i + 4, big));
                        });
}

std::uint32_t ZMAudioFileBase::readMono64BitFloat(const unsigned char* b, float** ch, std::uint32_t& pos,
                                                  std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // Each step reads 32 bytes: two pair64 calls give two floats each, and _mm_movelh_ps joins
    // them into four mono samples.
    return runFrames<4>(byteCount / 8, pos, ZM_VECTOR({
                            const unsigned char* p = b + 8 * i;
                            storeMono(ch, at + i, _mm_movelh_ps(pair64(p, big), pair64(p + 16, big)));
                        }),
                        [&](std::uint32_t i) { putMono(ch, at + i, sample64Float(b + 8 * i, big)); });
}

std::uint32_t ZMAudioFileBase::readStereo64BitFloat(const unsigned char* b, float** ch, std::uint32_t& pos,
                                                    std::uint32_t byteCount) const {
    const bool big = bigEndian != 0;
    const std::uint32_t at = pos;
    // 64 bytes per step: each joined vector holds L R L R of two frames, which storeStereo splits
    // into left and right.
    return runFrames<4>(byteCount / 16, pos, ZM_VECTOR({
                            const unsigned char* p = b + 16 * i;
                            storeStereo(ch, at + i, _mm_movelh_ps(pair64(p, big), pair64(p + 16, big)),
                                        _mm_movelh_ps(pair64(p + 32, big), pair64(p + 48, big)));
                        }),
                        [&](std::uint32_t i) {
                            putStereo(ch, at + i, sample64Float(b + 16 * i, big), sample64Float(b + 16 * i + 8, big));
                        });
}
