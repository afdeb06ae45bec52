/*
 * Wraps zlib for whole memory blocks. compress_memory deflates a buffer into a growing vector,
 * piece by piece. The two uncompress functions inflate a complete stream into a caller buffer in
 * one call. ZMCompressedData pairs a stream with its original size. It keeps both only when
 * compression succeeded, and it inflates only when the output comes back at exactly that size.
 */
#include "Shared/ZMLib/Presets/ZMCompressedData.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr int kLevel = 9;
constexpr int kWindowBits = 15;
// 15 window bits give a 32 KB window with the zlib header and trailer, and memory level 8 is
// zlib's default.
constexpr int kMemoryLevel = 8;
// Output is staged in this stack buffer and appended to out each time deflate returns.
constexpr std::size_t kPieceBytes = 8192;

}  // namespace

bool compress_memory(const void* data, unsigned long length, std::vector<unsigned char>& out) {
    out.clear();
    if (data == nullptr && length > 0)
        return false;

    z_stream stream{};
    // deflateInit2_ with the library's own version text, which zlib checks
    // against the one it was built as.
    if (deflateInit2_(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                      static_cast<int>(sizeof(z_stream)))
        != Z_OK)
        return false;

    unsigned char piece[kPieceBytes];
    const auto* next = static_cast<const unsigned char*>(data);
    unsigned long left = length;
    bool ok = true;
    int status = Z_OK;
    // Feed the input (in parts that fit zlib's counters) without flushing,
    // then finish; every output piece is appended as it fills.
    do {
        // avail_in is a uInt, so input longer than UINT_MAX goes in several parts. A new part is
        // loaded only once zlib has used up the previous one.
        if (stream.avail_in == 0 && left > 0) {
            const unsigned long part = std::min<unsigned long>(left, UINT_MAX);
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(part);
            next += part;
            left -= part;
        }
        // Z_FINISH is requested only once the last part is loaded. deflate then keeps returning
        // until Z_STREAM_END, with a fresh piece each time. A zero length finishes at once and
        // still yields a valid, non-empty stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_out = piece;
        stream.avail_out = static_cast<uInt>(kPieceBytes);
        status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) {
            ok = false;
            break;
        }
        out.insert(out.end(), piece, piece + (kPieceBytes - stream.avail_out));
    } while (status != Z_STREAM_END);
    // Runs on both paths, to free zlib's internal state.
    deflateEnd(&stream);
    if (!ok)
        out.clear();
    return ok;
}

unsigned int uncompress_MemoryArray(const unsigned char* in, unsigned int length, unsigned char* out,
                                    unsigned int capacity) {
    if (in == nullptr || length == 0 || (out == nullptr && capacity > 0))
        return kZMUncompressFailed;
    z_stream stream{};
    if (inflateInit2_(&stream, kWindowBits, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK)
        return kZMUncompressFailed;
    // Gives zlib a non-null output pointer when out is null; capacity is then 0, so nothing is
    // written there.
    unsigned char none = 0;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = length;
    stream.next_out = out != nullptr ? out : &none;
    stream.avail_out = capacity;
    // A single finishing call. When the output does not fit, inflate stops short of Z_STREAM_END,
    // so 1000 inflated bytes into a 999-byte buffer fail.
    const int status = inflate(&stream, Z_FINISH);
    const unsigned long produced = stream.total_out;
    inflateEnd(&stream);
    // A count equal to the failure value is rejected too, so a real result can never be mistaken
    // for it.
    if (status != Z_STREAM_END || produced >= kZMUncompressFailed)
        return kZMUncompressFailed;
    return static_cast<unsigned int>(produced);
}

unsigned int uncompress_Memory(const std::vector<unsigned char>& in, unsigned char* out, unsigned int capacity) {
    // The length parameter below is an unsigned int, so larger vectors are refused rather than
    // truncated.
    if (in.empty() || in.size() > UINT_MAX)
        return kZMUncompressFailed;
    return uncompress_MemoryArray(in.data(), static_cast<unsigned int>(in.size()), out, capacity);
}

bool ZMCompressedData::compress(const void* bytes, unsigned long length) {
    // Clearing first means a failed call leaves the block empty, with size 0 and no data.
    clear();
    if (length > UINT32_MAX || !compress_memory(bytes, length, data)) {
        clear();
        return false;
    }
    size = static_cast<std::uint32_t>(length);
    return true;
}

unsigned char* ZMCompressedData::unCompress() const {
    if (isEmpty())
        return nullptr;
    // The nothrow form makes an allocation failure return null instead of throwing.
    unsigned char* bytes = new (std::nothrow) unsigned char[size];
    if (bytes == nullptr)
        return nullptr;
    // A stream that inflates to any other length is discarded, so callers get either exactly size
    // bytes or null.
    if (uncompress_Memory(data, bytes, size) != size) {
        delete[] bytes;
        return nullptr;
    }
    return bytes;
}

void ZMCompressedData::clear() {
    size = 0;
    data.clear();
}
