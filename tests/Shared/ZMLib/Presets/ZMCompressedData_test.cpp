/*
 * Checks compress_memory, the two uncompress functions and ZMCompressedData against zlib itself.
 * compress_memory must produce exactly the bytes that compress2 makes at level 9, and both
 * decoders must restore the input or report failure. Round trips cover sizes on either side of
 * 8192 and up to 300000, each with incompressible and compressible data, and the fixed seeds give
 * every run the same bytes. Failure cases cover broken streams, an output one byte too small and
 * null pointers. unCompress must give back nothing unless the stored size comes out exactly.
 */
#include "Shared/ZMLib/Presets/ZMCompressedData.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Random bytes, or (compressible) random bytes from a small alphabet.
Bytes randomBytes(std::size_t n, unsigned seed, bool compressible) {
    // Seeding with the caller's value makes every run produce the same bytes, so a failing size
    // can be reproduced.
    std::mt19937 rng(seed);
    Bytes b(n);
    for (unsigned char& c : b)
        c = static_cast<unsigned char>(compressible ? 'a' + rng() % 4 : rng());
    return b;
}

// What zlib's own one-call compressor makes at level 9 (15 window bits,
// memory level 8, default strategy).
Bytes referenceStream(const Bytes& in) {
    // compressBound gives the worst-case output size, so compress2 cannot run out of room. On
    // return size holds the real length, and the resize trims the vector to it.
    uLongf size = compressBound(in.size());
    Bytes out(size);
    // This is EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value. A failure is recorded and the test carries on.
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, in.data(), in.size(), 9));
    out.resize(size);
    return out;
}

}  // namespace

TEST(ZMCompression, RandomDataRoundTripsAsZlibLevel9Streams) {
    // 0 and 1 test the edges, and 8191 to 8193 straddle 8192.
    const std::size_t sizes[] = {0, 1, 3, 8191, 8192, 8193, 100000, 300000};
    // The seed rises with every case, so each of the sixteen inputs is drawn from its own seed.
    unsigned seed = 1;
    for (std::size_t n : sizes) {
        for (bool compressible : {false, true}) {
            const Bytes in = randomBytes(n, seed++, compressible);
            Bytes packed = {1, 2, 3};  // replaced, not appended to
            ASSERT_TRUE(compress_memory(in.data(), in.size(), packed)) << n;
            // Matching the reference proves that the level, window and strategy settings equal
            // zlib's one-call settings, not merely that the data round-trips.
            EXPECT_EQ(referenceStream(in), packed) << n << (compressible ? " compressible" : " random");
            ASSERT_GE(packed.size(), 2u);
            EXPECT_EQ(0x78, packed[0]);  // deflate, 15 window bits
            EXPECT_EQ(0xDA, packed[1]);  // maximum compression

            // The output is 16 bytes larger than needed and filled with 0xEE, so any write past n
            // would show up in out[n].
            Bytes out(n + 16, 0xEE);
            EXPECT_EQ(n, uncompress_Memory(packed, out.data(), static_cast<unsigned>(out.size())));
            EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin())) << n;
            EXPECT_EQ(0xEE, out[n]);
            // The array form gets exactly n bytes of room, which shows that an exact fit is
            // accepted.
            EXPECT_EQ(n, uncompress_MemoryArray(packed.data(), static_cast<unsigned>(packed.size()), out.data(),
                                                static_cast<unsigned>(n)));

            ZMCompressedData data;
            ASSERT_TRUE(data.compress(in.data(), in.size()));
            EXPECT_EQ(n, data.size);
            // The returned buffer is taken over by a unique_ptr<unsigned char[]>, so it is
            // released with delete[] at the end of each iteration.
            std::unique_ptr<unsigned char[]> back(data.unCompress());
            if (n == 0) {
                EXPECT_EQ(nullptr, back);  // a size of 0 gives nothing
            } else {
                ASSERT_NE(nullptr, back);
                EXPECT_TRUE(std::equal(in.begin(), in.end(), back.get())) << n;
            }
        }
    }
}

TEST(ZMCompression, BadInputGivesAllBitsSet) {
    // 5000 compressible bytes give a stream long enough to cut in half and to damage in its
    // middle.
    const Bytes in = randomBytes(5000, 7, true);
    Bytes packed;
    ASSERT_TRUE(compress_memory(in.data(), in.size(), packed));
    Bytes out(in.size());
    const unsigned cap = static_cast<unsigned>(out.size());

    struct Case {
        const char* what;
        Bytes stream;
        unsigned capacity;
    };
    Bytes damaged = packed;
    // Flipping every bit of the middle byte changes the stream, so decoding must fail.
    damaged[packed.size() / 2] ^= 0xFF;
    Bytes badHeader = packed;
    badHeader[0] = 0x00;
    // Each case must fail in both decoders: empty input, half a stream, a stream missing its last
    // four bytes (the Adler-32 trailer, so its end is never reached), one damaged byte, a spoiled
    // header, and room for one byte less than the data needs.
    const Case cases[] = {
        {"empty input", {}, cap},
        {"cut stream", Bytes(packed.begin(), packed.begin() + packed.size() / 2), cap},
        {"stream without its end", Bytes(packed.begin(), packed.end() - 4), cap},
        {"damaged stream", damaged, cap},
        {"no zlib header", badHeader, cap},
        {"too small an output", packed, cap - 1},
    };
    for (const Case& c : cases) {
        // The vector form is compared with the literal all-bits-set value, and the array form with
        // kZMUncompressFailed.
        EXPECT_EQ(0xFFFFFFFFu, uncompress_Memory(c.stream, out.data(), c.capacity)) << c.what;
        EXPECT_EQ(kZMUncompressFailed, uncompress_MemoryArray(c.stream.data(), static_cast<unsigned>(c.stream.size()),
                                                              out.data(), c.capacity))
            << c.what;
    }
    // A null input or a null output must fail even though a nonzero length or capacity is passed.
    EXPECT_EQ(kZMUncompressFailed, uncompress_MemoryArray(nullptr, 10, out.data(), cap));
    EXPECT_EQ(kZMUncompressFailed,
              uncompress_MemoryArray(packed.data(), static_cast<unsigned>(packed.size()), nullptr, cap));

    // A null source must empty the output vector as well as return false, so the stale {9} must
    // not survive.
    Bytes unchanged = {9};
    EXPECT_FALSE(compress_memory(nullptr, 4, unchanged));
    EXPECT_TRUE(unchanged.empty());
}

TEST(ZMCompression, UnCompressGivesNothingUnlessTheStoredSizeComesOut) {
    const Bytes in = randomBytes(20000, 3, true);
    ZMCompressedData data;
    ASSERT_TRUE(data.compress(in.data(), in.size()));
    struct Case {
        const char* what;
        std::uint32_t size;
        bool whole;
    };
    // Only the exact stored size succeeds. One byte short, one 4-byte word over, half and zero all
    // give null.
    const Case cases[] = {
        {"stored size", 20000, true},
        {"one byte less", 19999, false},
        {"one word more", 20004, false},
        {"half", 10000, false},
        {"zero", 0, false},
    };
    for (const Case& c : cases) {
        // Only the copy's size is changed, so each case starts from the correctly compressed data.
        ZMCompressedData copy = data;
        copy.size = c.size;
        std::unique_ptr<unsigned char[]> out(copy.unCompress());
        EXPECT_EQ(c.whole, out != nullptr) << c.what;
    }
    ZMCompressedData noBytes = data;
    // Clearing just the byte vector while the size is kept still gives null, and isEmpty then
    // reports true.
    noBytes.data.clear();
    EXPECT_EQ(nullptr, noBytes.unCompress());
    EXPECT_TRUE(noBytes.isEmpty());
    // clear() empties the whole object, after which unCompress gives null.
    data.clear();
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(nullptr, data.unCompress());
}
