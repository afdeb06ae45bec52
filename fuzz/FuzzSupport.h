#pragma once
// What every fuzz target shares: one process-wide environment (private user
// folders, the product's application values, a recording message sink, a
// run loop and a host callback), scratch files, chunks made from the input,
// and the check that stops the run on a broken promise.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/UniClientHarness.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// Built at the first call, kept to the end of the process. The recorded
// messages are cleared at every call, so that they do not pile up.
testsupport::UniClientEnvironment& environment();

// Writes the bytes to name in the scratch folder (below folder when given,
// which is created) and answers the file's path. The same name is reused by
// every input.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size,
                             const std::string& folder = "");

// A memory chunk that owns a copy of the input's whole words, cursor 0.
void fillChunk(ZMChunk& chunk, const std::uint8_t* data, std::size_t size);

// The words another writer's write() appends, by the two-pass write.
using testsupport::writtenWords;

// Stops the process with the message when the condition does not hold: the
// fuzzer reports it as a crash and keeps the input.
void require(bool condition, const char* what);

// Reads a little-endian value from the input at offset (0 past its end).
std::uint32_t wordAt(const std::uint8_t* data, std::size_t size, std::size_t offset);

}  // namespace fuzzsupport

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
