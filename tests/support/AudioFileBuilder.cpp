/*
 * Builds test audio files and the values a reader should decode from them, byte by byte.
 * sampleBytes takes each sample's bits from sampleBits, which returns edge values first and then
 * values from a seeded generator, and put writes them in the chosen byte order. expectedSample and
 * expectedChannels read those bytes back as floats. The chunk-body helpers produce "fmt ", "COMM"
 * and "SSND" contents. AudioFileBuilder keeps a 12-byte head and the appended chunks apart and
 * fills in the container size only when bytes() assembles them.
 */
#include "tests/support/AudioFileBuilder.h"

#include "tests/support/TempDir.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace testsupport {

namespace {

// Writes the low `bytes` bytes of value; for example 0x0102 over 2 bytes gives 02 01 little-endian
// and 01 02 big-endian.
void put(Bytes& out, std::uint64_t value, int bytes, ByteOrder order) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (bytes - 1 - i);
        out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
    }
}

// Always writes exactly four bytes: "ab" becomes 'a','b',' ',' ' and longer ids are cut to their
// first four characters.
void putId(Bytes& out, const std::string& id) {
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(i < id.size() ? id[i] : ' '));
}

// Reads bytes back with the same shift rule as put, so get(put(x)) returns x masked to that width.
std::uint64_t get(const unsigned char* p, int bytes, ByteOrder order) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = order == ByteOrder::Little ? 8 * i : 8 * (bytes - 1 - i);
        v |= std::uint64_t{p[i]} << shift;
    }
    return v;
}

// A linear congruential step that wraps modulo 2^32, so one seed always yields the same sequence.
std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

// The raw bits of sample k of a layout: extremes first, then pseudo-random.
std::uint64_t sampleBits(const SampleLayout& layout, std::uint32_t k, std::uint32_t& state) {
    // Both draws happen for every sample, edge values included, so the state advances two steps
    // per sample and the random value at index k depends only on seed and k.
    const std::uint64_t r = std::uint64_t{nextRandom(state)} << 32 | nextRandom(state);
    if (layout.isFloat && layout.bits == 32) {
        static const float special[] = {1.0f,
                                        -1.0f,
                                        0.0f,
                                        -0.0f,
                                        1.0e-40f,
                                        1.5f,
                                        -7.25f,
                                        std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN()};
        // Random floats come from 3000001 evenly spaced values between -1.5 and 1.5, which covers
        // values beyond full scale.
        float f = k < std::size(special) ? special[k] : static_cast<float>((r % 3000001) / 1000000.0 - 1.5);
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    if (layout.isFloat) {
        static const double special[] = {1.0,
                                         -1.0,
                                         0.0,
                                         -0.0,
                                         1.0e-310,
                                         1.0e300,
                                         0.1,
                                         -1.0000000596046448,
                                         std::numeric_limits<double>::quiet_NaN()};
        // The same idea at nanosecond steps: -1.5 to 1.5 in 1e-9 increments.
        double d = k < std::size(special) ? special[k] : (r % 3000000001ull) / 1.0e9 - 1.5;
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        return u;
    }
    const int bits = layout.bits;
    // Shifting a 64-bit 1 by 64 is undefined, so 64 bits gets an all-ones mask directly. For 16
    // bits, mask is 0xFFFF and top is 0x8000, so the edge values are 0x7FFF, 0x8000, 0, 1 and
    // 0xFFFF.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    const std::uint64_t top = std::uint64_t{1} << (bits - 1);
    // Two's complement values: largest, smallest, 0, 1, -1.
    const std::uint64_t special[] = {top - 1, top, 0, 1, mask};
    return k < std::size(special) ? special[k] : r & mask;
}

}  // namespace

std::string SampleLayout::name() const {
    return std::string(channels == 1 ? "mono_" : "stereo_") + std::to_string(bits) + "bit" + (isFloat ? "_float" : "");
}

const std::vector<SampleLayout>& allSampleLayouts() {
    static const std::vector<SampleLayout> layouts = {
        {1, 1, 8, false},   {2, 1, 16, false}, {3, 1, 24, false},  {4, 1, 32, false}, {5, 1, 32, true},
        {6, 1, 64, false},  {7, 1, 64, true},  {8, 2, 8, false},   {9, 2, 16, false}, {10, 2, 24, false},
        {11, 2, 32, false}, {12, 2, 32, true}, {13, 2, 64, false}, {14, 2, 64, true},
    };
    return layouts;
}

const SampleLayout& sampleLayout(int format) {
    // Format numbers are 1-based, and the table is stored in format order, so format n sits at
    // index n - 1.
    if (format < 1 || format > 14)
        throw std::out_of_range("sample layouts are numbered 1 to 14");
    return allSampleLayouts()[static_cast<std::size_t>(format - 1)];
}

Bytes sampleBytes(const SampleLayout& layout, std::uint32_t frames, ByteOrder order, std::uint32_t seed) {
    Bytes out;
    out.reserve(std::size_t{frames} * layout.frameBytes());
    std::uint32_t state = seed;
    // Samples are interleaved, so a stereo frame takes indices 2i (left) and 2i + 1 (right) from
    // the same sequence.
    const std::uint32_t samples = frames * static_cast<std::uint32_t>(layout.channels);
    for (std::uint32_t k = 0; k < samples; ++k)
        put(out, sampleBits(layout, k, state), layout.bits / 8, order);
    return out;
}

float expectedSample(const SampleLayout& layout, const unsigned char* p, ByteOrder order, bool unsigned8) {
    const std::uint64_t u = get(p, layout.bits / 8, order);
    switch (layout.bits) {
    case 8:
        return static_cast<float>(
            (unsigned8 ? static_cast<int>(u) - 128 : static_cast<int>(static_cast<std::int8_t>(u))) / 256.0);
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(u) / 32768.0);
    case 24: {
        // Sign-extends 24 bits by hand: 0xFFFFFF becomes -1, which maps to -1/8388608.
        const long long v = u >= 0x800000 ? static_cast<long long>(u) - 0x1000000 : static_cast<long long>(u);
        return static_cast<float>(static_cast<double>(v) / 8388608.0);
    }
    case 32: {
        if (layout.isFloat) {
            const auto bits = static_cast<std::uint32_t>(u);
            float f;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        return static_cast<float>(static_cast<std::int32_t>(u) / 2147483648.0);
    }
    default: {
        // Only 64-bit layouts reach here; 64-bit integers have no defined float value, so they
        // give 0.
        if (!layout.isFloat)
            return 0.0f;
        double d;
        std::memcpy(&d, &u, 8);
        return static_cast<float>(d);
    }
    }
}

void expectedChannels(const SampleLayout& layout, const Bytes& data, ByteOrder order, bool unsigned8,
                      std::vector<float>& left, std::vector<float>& right) {
    // Only whole frames are converted, so trailing bytes shorter than a frame are dropped. A mono
    // sample is copied into both channels.
    const std::size_t frameBytes = layout.frameBytes(), sampleBytes = frameBytes / layout.channels;
    const std::size_t frames = data.size() / frameBytes;
    left.resize(frames);
    right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const unsigned char* p = data.data() + i * frameBytes;
        left[i] = expectedSample(layout, p, order, unsigned8);
        right[i] = layout.channels == 2 ? expectedSample(layout, p + sampleBytes, order, unsigned8) : left[i];
    }
}

Bytes wavFmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign,
                 std::uint16_t bits) {
    Bytes b;
    put(b, tag, 2, ByteOrder::Little);
    put(b, channels, 2, ByteOrder::Little);
    put(b, rate, 4, ByteOrder::Little);
    // Byte rate is rate × blockAlign, for example 44100 × 4 = 176400. It is computed in 64 bits
    // and then truncated to the 4-byte field.
    put(b, std::uint64_t{rate} * blockAlign, 4, ByteOrder::Little);
    put(b, blockAlign, 2, ByteOrder::Little);
    put(b, bits, 2, ByteOrder::Little);
    return b;
}

Bytes wavExtensibleFmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign, std::uint16_t bits,
                           std::uint16_t subTag) {
    Bytes b = wavFmtBody(0xFFFE, channels, rate, blockAlign, bits);
    // 22 extension bytes follow: 2 for valid bits, 4 for the channel mask and 16 for the
    // sub-format GUID.
    put(b, 22, 2, ByteOrder::Little);    // extension size
    put(b, bits, 2, ByteOrder::Little);  // valid bits
    put(b, 0, 4, ByteOrder::Little);     // channel mask
    // The sub-format GUID: the tag, then the rest of the standard GUID.
    put(b, subTag, 2, ByteOrder::Little);
    const unsigned char rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), rest, rest + 14);
    return b;
}

Bytes extended80(double value) {
    Bytes b(10, 0);
    // Zero, infinity and NaN all come out as ten zero bytes.
    if (value == 0.0 || !std::isfinite(value))
        return b;
    const bool negative = value < 0.0;
    int e = 0;
    const double m = std::frexp(std::fabs(value), &e);  // value = m * 2^e, m in [0.5, 1)
    // frexp gives a mantissa in [0.5, 1), so the unbiased exponent is e - 1. For 44100, m ≈ 0.6729
    // and e = 16, so the biased exponent is 15 + 16383 = 0x400E.
    const auto exponent = static_cast<std::uint16_t>(e - 1 + 16383);
    // m × 2^64 always has its top bit set, which supplies the explicit integer bit this format
    // stores.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
    b[0] = static_cast<unsigned char>((negative ? 0x80 : 0) | (exponent >> 8));
    b[1] = static_cast<unsigned char>(exponent & 0xFF);
    for (int i = 0; i < 8; ++i)
        b[2 + i] = static_cast<unsigned char>(mantissa >> (56 - 8 * i));
    return b;
}

Bytes aiffCommBody(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, double rate,
                   const char* compression, std::size_t pad) {
    Bytes b;
    put(b, channels, 2, ByteOrder::Big);
    put(b, frames, 4, ByteOrder::Big);
    put(b, bits, 2, ByteOrder::Big);
    const Bytes r = extended80(rate);
    b.insert(b.end(), r.begin(), r.end());
    // Without a compression type the body is 2 + 4 + 2 + 10 = 18 bytes; a type adds 4.
    if (compression)
        putId(b, compression);
    b.insert(b.end(), pad, 0);
    return b;
}

Bytes aiffSsndBody(const Bytes& samples, std::uint32_t offset) {
    Bytes b;
    put(b, offset, 4, ByteOrder::Big);
    // The second field is the block size and is always zero here. The offset then counts the zero
    // bytes placed before the samples.
    put(b, 0, 4, ByteOrder::Big);
    b.insert(b.end(), offset, 0);
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

AudioFileBuilder::AudioFileBuilder(Form form) : form_(form) {
    formType(form == Wav ? "WAVE" : form == Aiff ? "AIFF" : "AIFC");
}

AudioFileBuilder& AudioFileBuilder::formType(const std::string& type) {
    // Rebuilds the head with a zero size placeholder and clears headSet_, so a formType call after
    // head() lets bytes() compute the size again.
    head_.clear();
    putId(head_, form_ == Wav ? "RIFF" : "FORM");
    put(head_, 0, 4, ByteOrder::Little);
    putId(head_, type);
    headSet_ = false;
    return *this;
}

AudioFileBuilder& AudioFileBuilder::containerSize(std::uint32_t size) {
    sizeSet_ = true;
    size_ = size;
    return *this;
}

AudioFileBuilder& AudioFileBuilder::head(const Bytes& twelveBytes) {
    head_ = twelveBytes;
    // Short input is zero-padded and long input is cut, so the head is always 12 bytes. Because
    // headSet_ is set, bytes() leaves it untouched and ignores containerSize.
    head_.resize(12, 0);
    headSet_ = true;
    return *this;
}

AudioFileBuilder& AudioFileBuilder::chunk(const std::string& id, const Bytes& body) {
    chunkClaiming(id, body, static_cast<std::uint32_t>(body.size()));
    // The pad byte is appended to the chunk but not counted in its size field.
    if (body.size() % 2 == 1)
        body_.push_back(0);
    return *this;
}

AudioFileBuilder& AudioFileBuilder::chunkClaiming(const std::string& id, const Bytes& body, std::uint32_t size) {
    putId(body_, id);
    // chunkClaiming never pads, so a body of odd length leaves the next chunk unaligned.
    put(body_, size, 4, form_ == Wav ? ByteOrder::Little : ByteOrder::Big);
    body_.insert(body_.end(), body.begin(), body.end());
    return *this;
}

AudioFileBuilder& AudioFileBuilder::raw(const Bytes& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes AudioFileBuilder::bytes() const {
    Bytes out = head_;
    if (!headSet_) {
        // The head is 12 bytes, so 4 + body size equals the file length - 8. For example, a single
        // empty chunk (8 bytes) gives a size of 12.
        const auto size = sizeSet_ ? size_ : static_cast<std::uint32_t>(4 + body_.size());
        Bytes field;
        put(field, size, 4, form_ == Wav ? ByteOrder::Little : ByteOrder::Big);
        // The size goes in bytes 4 to 7, between the "RIFF"/"FORM" id and the form type.
        std::copy(field.begin(), field.end(), out.begin() + 4);
    }
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

void AudioFileBuilder::write(const std::string& path) const {
    writeFileBytes(path, bytes());
}

Bytes wavFile(const SampleLayout& layout, const Bytes& samples, std::uint32_t rate) {
    const auto align = static_cast<std::uint16_t>(layout.frameBytes());
    return AudioFileBuilder(AudioFileBuilder::Wav)
        .chunk("fmt ", wavFmtBody(layout.isFloat ? 3 : 1, static_cast<std::uint16_t>(layout.channels), rate, align,
                                  static_cast<std::uint16_t>(layout.bits)))
        .chunk("data", samples)
        .bytes();
}

Bytes aiffFile(const SampleLayout& layout, const Bytes& samples, std::uint32_t rate, AiffForm form) {
    // Frames are counted by integer division, so any partial trailing frame is left out of the
    // "COMM" frame count but its bytes are still written in "SSND".
    const auto frames = static_cast<std::uint32_t>(samples.size() / layout.frameBytes());
    const auto channels = static_cast<std::uint16_t>(layout.channels);
    const auto bits = static_cast<std::uint16_t>(layout.bits);
    // Float layouts need an "AIFC" form because plain AIFF has no way to name a float compression
    // type.
    const bool aifc = form == AiffForm::Sowt || layout.isFloat;
    const char* compression = form == AiffForm::Sowt ? "sowt"
                              : layout.isFloat       ? (bits == 32 ? "fl32" : "fl64")
                                                     : nullptr;
    return AudioFileBuilder(aifc ? AudioFileBuilder::Aifc : AudioFileBuilder::Aiff)
        .chunk("COMM", aiffCommBody(channels, frames, bits, rate, compression))
        .chunk("SSND", aiffSsndBody(samples))
        .bytes();
}

}  // namespace testsupport
