/*
 * Tests for ZMChunkNKS, which writes and reads NKS files: a RIFF file tagged NIKS holding NISI
 * sound info, NICA controller pages, a PLID plugin id and a PCHK chunk with the plugin's state.
 * The helpers below build the expected bytes by hand so they can be compared with what toBinary
 * and writeNKS produce. The tests also check reading back, writes that fail, damaged input and
 * special files that must not block the reader.
 */
#include "Shared/ZMLib/PresetDatabase/ZMChunkNKS.h"

#include "tests/support/FileFaults.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

// Writes a one-byte prefix of 0xA0 ORed with the length, then the characters without a terminator.
// The length only stays intact in the prefix while it is below 32, and every text used here is
// shorter.
Bytes str(const std::string& s) {
    Bytes b(s.size() + 1);
    b[0] = static_cast<unsigned char>(0xA0 | s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

// Joins byte lists in the order given.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Copies what toBinary puts in the out buffer, then frees it with delete[], since the caller owns
// that buffer.
Bytes nisi(const zmnks::SoundInfoChunk& info) {
    unsigned char* out = nullptr;
    const std::uint32_t n = ZMChunkNKS::toBinary(info, &out);
    Bytes b(out, out + n);
    delete[] out;
    return b;
}

Bytes nica(const std::vector<zmnks::ParameterAssignment>& parameters) {
    unsigned char* out = nullptr;
    const std::uint32_t n = ZMChunkNKS::toBinary(parameters, &out);
    Bytes b(out, out + n);
    delete[] out;
    return b;
}

// Writes the least significant byte first, so le(7) gives {7, 0, 0, 0}.
Bytes le(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

// The size field counts the four bytes of the version word (le(1)) plus the payload, but not the
// pad byte added after an odd payload. For a payload of {7, 8, 9} the size field is 7, and the
// chunk takes 8 + 4 + 3 + 1 = 16 bytes.
Bytes chunk(const char* id, const Bytes& payload) {
    Bytes b(id, id + 4);
    for (const Bytes& p : {le(static_cast<std::uint32_t>(payload.size() + 4)), le(1), payload})
        b.insert(b.end(), p.begin(), p.end());
    if (payload.size() % 2 == 1)
        b.push_back(0);
    return b;
}

// The RIFF size is everything after the 8-byte RIFF header: the NIKS tag and every chunk, pad
// bytes included.
Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body{'N', 'I', 'K', 'S'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return cat({{'R', 'I', 'F', 'F'}, le(static_cast<std::uint32_t>(body.size())), body});
}

// A page filler entry.
const Bytes kFiller = cat({{0x82}, str("autoname"), {0xC3}, str("vflag"), {0xC2}});

}  // namespace

// Only the name, vendor and device type are set here, so the map holds those three entries plus
// bankchain, which is written even when it is empty. Setting the rest brings the count to nine,
// and the entries come out in a fixed order that is not the order they were set in.
TEST(ChunkNKS, SoundInfoHoldsOnlyTheEntriesThatAreSet) {
    zmnks::SoundInfoChunk info;
    info.name = "Pad";
    info.vendor = "Orvane";
    info.deviceType = "FX";
    EXPECT_EQ(cat({{0x84},
                   str("name"),
                   str("Pad"),
                   str("vendor"),
                   str("Orvane"),
                   str("deviceType"),
                   str("FX"),
                   str("bankchain"),
                   {0x90}}),
              nisi(info));

    info.author = "Ann";
    info.comment = "c";
    info.uuid = "u-1";
    info.bankchain = {"Stepcairn"};
    // One type with one subtype is written as two arrays: the type alone, then the type paired
    // with its subtype.
    info.types = {{"Pads", {"Warm"}}};
    info.modes = {"Slow"};
    EXPECT_EQ(cat({{0x89},           str("author"), str("Ann"),    str("name"),      str("Pad"),
                   str("comment"),   str("c"),      str("vendor"), str("Orvane"),    str("deviceType"),
                   str("FX"),        str("uuid"),   str("u-1"),    str("bankchain"), {0x91},
                   str("Stepcairn"), str("types"),  {0x92, 0x91},  str("Pads"),      {0x92},
                   str("Pads"),      str("Warm"),   str("modes"),  {0x91},           str("Slow")}),
              nisi(info));
}

// No assignments give an empty page list under the "ni8" key.
TEST(ChunkNKS, ControllerPagesHoldEightEntries) {
    EXPECT_EQ(cat({{0x81}, str("ni8"), {0x90}}), nica({}));

    zmnks::ParameterAssignment a;
    a.id = 200;
    a.name = "Mix";
    a.autoname = false;
    a.vflag = true;
    const Bytes entryA =
        cat({{0x84}, str("autoname"), {0xC2}, str("id"), {0xCC, 0xC8}, str("name"), str("Mix"), str("vflag"), {0xC3}});
    zmnks::ParameterAssignment b = a;
    b.id = 300;
    b.section = "Main";
    const Bytes entryB = cat({{0x85},
                              str("autoname"),
                              {0xC2},
                              str("id"),
                              {0xCD, 0x01, 0x2C},
                              str("name"),
                              str("Mix"),
                              str("section"),
                              str("Main"),
                              str("vflag"),
                              {0xC3}});
    // Two assignments fill one page of eight: two entries, then six filler entries.
    EXPECT_EQ(
        cat({{0x81}, str("ni8"), {0x91, 0x98}, entryA, entryB, kFiller, kFiller, kFiller, kFiller, kFiller, kFiller}),
        nica({a, b}));

    // Eight assignments fill exactly one page with no filler, while nine start a second page
    // holding one entry and seven fillers.
    std::vector<zmnks::ParameterAssignment> eight(8, a), nine(9, a);
    Bytes page{0x98};
    for (int i = 0; i < 8; ++i)
        page.insert(page.end(), entryA.begin(), entryA.end());
    EXPECT_EQ(cat({{0x81}, str("ni8"), {0x91}, page}), nica(eight));
    EXPECT_EQ(cat({{0x81},
                   str("ni8"),
                   {0x92},
                   page,
                   {0x98},
                   entryA,
                   kFiller,
                   kFiller,
                   kFiller,
                   kFiller,
                   kFiller,
                   kFiller,
                   kFiller}),
              nica(nine));
}

// The expected file is the four chunks in order NISI, NICA, PLID, PCHK, with the state bytes as
// the PCHK payload. The odd three-byte state gets a pad byte that the chunk size leaves out.
TEST(ChunkNKS, TheFileHoldsFourChunksWithPadBytesCountedInTheRiffOnly) {
    testsupport::TempDir dir;
    const unsigned char state[3] = {7, 8, 9};
    ZMChunkNKS nks(state, 3, 0x5A4D5343);
    nks.info.name = "Pad";
    nks.info.vendor = "Orvane";
    nks.info.deviceType = "FX";
    const std::string path = dir.file("Pad.nksf");
    ASSERT_TRUE(nks.writeNKS(path.c_str()));
    // The PLID payload holds the number given to the constructor, written with its most
    // significant byte first.
    const Bytes plid = cat({{0x81}, str("VST.magic"), {0xCE, 0x5A, 0x4D, 0x53, 0x43}});
    EXPECT_EQ(
        riff({chunk("NISI", nisi(nks.info)), chunk("NICA", nica({})), chunk("PLID", plid), chunk("PCHK", {7, 8, 9})}),
        testsupport::readFileBytes(path));

    // With no state, getChunk reports nothing and leaves the pointer null.
    ZMChunkNKS empty(nullptr, 0, 1);
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    EXPECT_FALSE(empty.getChunk(&data, &size));
    EXPECT_EQ(nullptr, data);
    ASSERT_TRUE(empty.writeNKS(path.c_str()));
    const Bytes bytes = testsupport::readFileBytes(path);
    // The file still ends with a PCHK chunk, but its size field is 4 and it holds only the version
    // word.
    EXPECT_EQ(cat({{'P', 'C', 'H', 'K'}, le(4), le(1)}), Bytes(bytes.end() - 12, bytes.end()));

    const Bytes old{'o', 'l', 'd'};
    // A failed write, close or rename must each leave the file at the path with its old bytes, not
    // a partly written new file.
    for (const OSFileFaultPlan& plan :
         {testsupport::ScopedFileFaults::failWrite(2), testsupport::ScopedFileFaults::failClose(),
          testsupport::ScopedFileFaults::failRename()}) {
        testsupport::writeFileBytes(path, old);
        testsupport::ScopedFileFaults faults(plan);
        EXPECT_FALSE(nks.writeNKS(path.c_str()));
        EXPECT_EQ(old, testsupport::readFileBytes(path));
    }
}

// The state and every info field written are read back from the file by the constructor that takes
// a path.
TEST(ChunkNKS, AWrittenFileReadsBack) {
    testsupport::TempDir dir;
    const unsigned char state[4] = {1, 2, 3, 4};
    ZMChunkNKS out(state, 4, 9);
    out.info = {
        "Ann",           "Pad", "soft", "Orvane", "FX", "id-7", {"Stepcairn", "Factory"}, {{"Pads", {"s1", "s2"}}},
        {"Slow", "Wide"}};
    const std::string path = dir.file("Pad.nksf");
    ASSERT_TRUE(out.writeNKS(path.c_str()));

    // Reading prints to stdout, and the printed text includes the preset name.
    testing::internal::CaptureStdout();
    ZMChunkNKS in(path.c_str(), 9);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Pad"));
    EXPECT_EQ("Ann", in.info.author);
    EXPECT_EQ("Pad", in.info.name);
    EXPECT_EQ("soft", in.info.comment);
    EXPECT_EQ("Orvane", in.info.vendor);
    EXPECT_EQ("FX", in.info.deviceType);
    EXPECT_EQ("id-7", in.info.uuid);
    EXPECT_EQ(out.info.bankchain, in.info.bankchain);
    EXPECT_EQ(out.info.modes, in.info.modes);
    // The single type with two subtypes reads back as three entries: the type alone, then one
    // entry for each subtype.
    ASSERT_EQ(3u, in.info.types.size());
    EXPECT_EQ((std::vector<std::string>{}), in.info.types[0].subtypes);
    EXPECT_EQ((std::vector<std::string>{"s1"}), in.info.types[1].subtypes);
    EXPECT_EQ((std::vector<std::string>{"s2"}), in.info.types[2].subtypes);
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(in.getChunk(&data, &size));
    EXPECT_EQ((Bytes{1, 2, 3, 4}), Bytes(data, data + size));

    // setChunk frees the chunk read and never frees the one given (ASan).
    in.setChunk(state, 4);
    ASSERT_TRUE(in.getChunk(&data, &size));
    // getChunk then hands back the given pointer itself, not a copy.
    EXPECT_EQ(state, data);
}

// Damaged input ends reading without an error being raised, keeping whatever was read before the
// damage.
TEST(ChunkNKS, DamagedFilesEndReadingQuietly) {
    testsupport::TempDir dir;
    const std::string path = dir.file("bad.nksf");
    const Bytes goodInfo = cat({{0x81}, str("name"), str("Good")});
    const auto read = [&](const Bytes& bytes) {
        testsupport::writeFileBytes(path, bytes);
        testing::internal::CaptureStdout();
        auto nks = std::make_unique<ZMChunkNKS>(path.c_str(), 1);
        testing::internal::GetCapturedStdout();
        return nks;
    };
    // The size field is set freely, but only two payload bytes follow the version word.
    const auto sized = [](std::uint32_t size) { return cat({{'P', 'C', 'H', 'K'}, le(size), le(1), {1, 2}}); };
    // Sizes of 0 and 3 are smaller than the version word, 0xFFFFFFFF overflows when added to the
    // read offset, and 100 runs past the end of the file. In each case the NISI chunk before is
    // kept and no state is taken.
    for (std::uint32_t size : {0u, 3u, 0xFFFFFFFFu, 100u}) {
        auto nks = read(riff({chunk("NISI", goodInfo), sized(size)}));
        EXPECT_EQ("Good", nks->info.name) << size;
        const unsigned char* data = nullptr;
        std::uint32_t n = 0;
        EXPECT_FALSE(nks->getChunk(&data, &n)) << size;
    }
    struct Case {
        const char* what;
        Bytes payload;
    };
    const Case cases[] = {
        {"root is an array", cat({{0x91}, str("name")})},
        {"name is an integer", cat({{0x81}, str("name"), {0x05}})},
        {"types holds an empty array", cat({{0x81}, str("types"), {0x91, 0x90}})},
        {"does not unpack", {0xDA, 0xFF}},
    };
    // Any of these faults discards the whole sound info: the name stays empty and no types are
    // added.
    for (const Case& c : cases) {
        auto nks = read(riff({chunk("NISI", c.payload)}));
        EXPECT_EQ("", nks->info.name) << c.what;
        EXPECT_TRUE(nks->info.types.empty()) << c.what;
    }
    // When PCHK appears twice, the last one wins.
    auto twice = read(riff({chunk("PCHK", {1}), chunk("PCHK", {2, 3})}));
    const unsigned char* data = nullptr;
    std::uint32_t n = 0;
    ASSERT_TRUE(twice->getChunk(&data, &n));
    EXPECT_EQ((Bytes{2, 3}), Bytes(data, data + n));
    // A file of three bytes, too short even for the RIFF header, gives no state.
    EXPECT_FALSE(read({'R', 'I', 'F'})->getChunk(&data, &n));
}

// A FIFO, socket, device or folder named as an NKS file reads as nothing, at
// once.
TEST(ChunkNKS, WhatIsNoRegularFileReadsAsNothing) {
    // returnsWithoutBlocking guards against the read waiting forever on the FIFO.
    testsupport::TempDir dir;
    testsupport::SpecialFiles special(dir.path(), ".nksf");
    for (const std::string& path : special.paths()) {
        const auto read = [&] {
            ZMChunkNKS nks(path.c_str(), 1);
            EXPECT_EQ("", nks.info.name) << path;
            const unsigned char* data = nullptr;
            std::uint32_t n = 0;
            EXPECT_FALSE(nks.getChunk(&data, &n)) << path;
        };
        EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, read)) << path;
    }
}
