#pragma once
// Envelope files (".zme"): the whole chunk as little-endian 32-bit words, 11 +
// 3n of them: total words, the preset version, 0.0 (tempo), 0.0 (sample
// rate), the format id 26101977, then the envelope record. The editor, the
// corpus test and the fuzz target all go through these functions.
//
// Loading refuses files over 64 KiB or under 4 bytes unread, an unaccepted
// format id and a damaged record, each with "\t This is no valid %s
// format!", and leaves the envelope unchanged. Saving goes through the
// atomic file writer: any failure shows "saving failed" and keeps the old
// file byte for byte.
// Everything here runs on the editor's thread.
#include <cstdint>

class ZMChunk;
class ZMFlexEnvelope;

constexpr const char* kFlexEnvelopeExtension = "zme";
constexpr std::uint64_t kFlexEnvelopeFileMaxBytes = 64 * 1024;

// [main] Makes chunk the whole file form of envelope (two-pass write, header
// with tempo and sample rate 0.0). False when the block cannot be allocated.
bool writeFlexEnvelopeChunk(const ZMFlexEnvelope& envelope, ZMChunk& chunk);

// [main] Reads a whole file form (header from word 0, then the record).
// False, with the envelope unchanged, for an unaccepted format id or a
// refused record; the invalid-format message is shown unless quiet.
bool readFlexEnvelopeChunk(ZMFlexEnvelope& envelope, ZMChunk& chunk, bool quiet);

// [main] Writes the file form to path; "saving failed" and false on any failure.
bool saveFlexEnvelopeFile(const ZMFlexEnvelope& envelope, const char* path);

// [main] Reads the file at path into envelope. False, with the envelope
// unchanged, for a path shorter than 2 characters, a file that cannot be
// read, one over 64 KiB or under 4 bytes, or one refused by
// readFlexEnvelopeChunk.
bool loadFlexEnvelopeFile(ZMFlexEnvelope& envelope, const char* path);
