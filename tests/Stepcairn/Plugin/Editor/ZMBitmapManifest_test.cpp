// The picture table and the two picture sets the build draws from it
// (build/<tree>/pictures): names in number order, sizes and frame layouts,
// file formats, the identifiable pixels, the styled look and determinism.
#include "Stepcairn/Plugin/Editor/ZMBitmapManifest.h"

#include "Platform/VSTGUI/CBitmap.h"
#include "Stepcairn/Plugin/Effects/ZMMotionTables.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The build writes the styled and identifiable sets here, with contact_sheet.png beside them.
const std::string kPictures = std::string(STEPCAIRN_BINARY_DIR) + "/pictures";
const std::string kStyled = kPictures + "/styled";
const std::string kIdentifiable = kPictures + "/identifiable";

// Little-endian 32-bit value at byte offset at; at + 3 must lie inside b. For example, bytes 0x36,
// 0, 0, 0 give 54.
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Big-endian counterpart, the byte order PNG uses for the IHDR width and height.
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// What a picture file's header says.
struct FileHeader {
    bool png = false, bmp = false;
    int width = 0, height = 0;
    bool bmp32Uncompressed = false, bottomUp = false;
};

// Reads up to 54 bytes. Fewer than 33, or an unknown signature, leaves every field false or 0. A
// PNG needs its 8-byte signature and IHDR at offset 12, with width and height read at 16 and 20. A
// BMP needs all 54 bytes, with width at 18 and height at 22.
FileHeader readHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b(54);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    FileHeader h;
    if (in.gcount() < 33)
        return h;
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(b.data(), kPng, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
        h.png = true;
        h.width = static_cast<int>(be32(b, 16));
        h.height = static_cast<int>(be32(b, 20));
    } else if (b[0] == 'B' && b[1] == 'M' && in.gcount() == 54) {
        h.bmp = true;
        h.width = static_cast<int>(le32(b, 18));
        const auto rawHeight = static_cast<std::int32_t>(le32(b, 22));
        // A negative BMP height means rows are stored top down, and a positive one bottom up, the
        // order Picture::rows relies on.
        h.height = rawHeight < 0 ? -rawHeight : rawHeight;
        h.bottomUp = rawHeight > 0;
        // Bits per pixel (the 16-bit field at 28) must be 32, and compression (at 30) must be 0.
        h.bmp32Uncompressed = (b[28] | (b[29] << 8)) == 32 && le32(b, 30) == 0;
    }
    return h;
}

std::set<std::string> folderNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A picture of one set: a PNG decoded through the kit (premultiplied R, G,
// B, A rows from the top), a BMP read as the file stores it (B, G, R, A rows
// from the bottom), so that the large strips are checked without decoding.
struct Picture {
    int width = 0, height = 0;
    bool bmp = false;
    std::vector<std::uint8_t> bytes;
    // Four bytes per pixel in both kinds and no row padding, which a 32-bit BMP row never needs.
    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * 4; }
    // The stored bytes of rows first to first + count - 1, in one run.
    const std::uint8_t* rows(int first, int count, std::size_t& length) const {
        length = rowBytes() * static_cast<std::size_t>(count);
        // BMP rows are stored last first, so the run starts at stored row height - first - count.
        // With height 10, first 2 and count 3 that is stored rows 5 to 7, holding picture rows 4
        // down to 2. The 54 skips the BMP headers.
        const int start = bmp ? height - first - count : first;
        return bytes.data() + (bmp ? 54 : 0) + rowBytes() * static_cast<std::size_t>(start);
    }
    // R, G, B, A of one pixel.
    std::array<std::uint8_t, 4> at(int x, int y) const {
        std::size_t length = 0;
        // A run of one row is just row y, so the pixel lies 4 × x bytes into it.
        const std::uint8_t* p = rows(y, 1, length) + 4 * static_cast<std::size_t>(x);
        if (bmp)
            return {p[2], p[1], p[0], p[3]};
        return {p[0], p[1], p[2], p[3]};
    }
};

// A BMP is taken raw, header included. Its width and height are zeroed unless it is 32-bit
// uncompressed and exactly 54 bytes plus its rows. A PNG is decoded through CBitmap, which leaves
// folder set as the kit's only resource folder afterwards.
Picture load(const std::string& folder, const ZMPictureInfo& info) {
    Picture d;
    if (zmPictureIsBmp(info)) {
        const FileHeader h = readHeader(folder + "/" + info.name);
        d.bytes = testsupport::readFileBytes(folder + "/" + info.name);
        d.bmp = true;
        d.width = h.width;
        d.height = h.height;
        if (!h.bmp32Uncompressed || d.bytes.size() != 54 + d.rowBytes() * static_cast<std::size_t>(d.height))
            d.width = d.height = 0;
        return d;
    }
    VSTGUI::CBitmap::setResourceFolders({folder});
    VSTGUI::CBitmap bitmap(VSTGUI::CResourceDescription(info.name), 0);
    // A PNG that fails to load gives an empty picture with height 0, which the callers' height
    // assertions catch.
    if (!bitmap.isLoaded())
        return d;
    d.width = static_cast<int>(bitmap.getWidth());
    d.height = static_cast<int>(bitmap.getHeight());
    d.bytes.resize(d.rowBytes() * static_cast<std::size_t>(d.height));
    // Copies width × height × 4 bytes into the buffer sized just above.
    bitmap.CopyRawData(d.bytes.data());
    return d;
}

// Position in the table counted from the first number, the form in which decodePicturePixel
// reports a picture.
int index(int id) {
    return id - kZMFirstPictureId;
}

// Integer weights of 0.3, 0.6 and 0.1: white gives 255 and pure blue gives 25.
int luminance(const std::array<std::uint8_t, 4>& px) {
    return (3 * px[0] + 6 * px[1] + px[2]) / 10;
}

// A motion curve's icon as a 37-pixel square of a picture shows it: its
// pixels, and the plotted line's mean row in its first and last column (the
// line: the brightest pixels inside the square's rim).
struct CurveIcon {
    std::vector<std::array<std::uint8_t, 4>> pixels;
    double leftRow = 0, rightRow = 0;
};

// Scans the 37-pixel square at (left, top). The brightest luminance is taken only inside the
// 4-pixel rim, so a border cannot count as the line. In each of the 29 inner columns, pixels at
// 70% of that brightness or more form the line, and their mean row is kept. Rows are picture rows,
// not offsets within the icon. Columns without line pixels are dropped, and both ends stay 0 if
// every column is dropped.
CurveIcon curveIcon(const Picture& p, int left, int top) {
    constexpr int kSide = 37, kRim = 4;
    CurveIcon icon;
    int brightest = 0;
    for (int y = top; y < top + kSide; ++y)
        for (int x = left; x < left + kSide; ++x) {
            icon.pixels.push_back(p.at(x, y));
            if (x >= left + kRim && x < left + kSide - kRim && y >= top + kRim && y < top + kSide - kRim)
                brightest = std::max(brightest, luminance(p.at(x, y)));
        }
    std::vector<double> columns;  // the line's mean row, column by column
    for (int x = left + kRim; x < left + kSide - kRim; ++x) {
        double sum = 0;
        int n = 0;
        for (int y = top + kRim; y < top + kSide - kRim; ++y)
            if (luminance(p.at(x, y)) * 10 >= brightest * 7) {
                sum += y;
                ++n;
            }
        if (n > 0)
            columns.push_back(sum / n);
    }
    if (!columns.empty()) {
        icon.leftRow = columns.front();
        icon.rightRow = columns.back();
    }
    return icon;
}

}  // namespace

// Spot checks spread across the table, then numbers outside it, then duplicate names.
TEST(BitmapManifest, NamesStandAtTheirNumbers) {
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {1000, "about_manual_trgbtn@1x.bmp"},
        {1002, "background@1x.bmp"},
        {1012, "dialog_divider_line_6x3@1x.png"},
        {1027, "footer_warning_sign_2states@1x.png"},
        {1033, "global_dropdown_arrow_btn_slice@1x.png"},
        {1052, "grid_abdunklung@1x.png"},
        {1061, "grid_input_wave_selection@1x.png"},
        {1063, "grid_lines_bg_dco_ani@1x.bmp"},
        {1115, "grid_slice_active_17@1x.bmp"},
        {1157, "matrix_mo_selection_dco_rnd_del@1x.png"},
        {1160, "matrix_mo_selection_dco_u@1x.png"},
        {1167, "menu_mix_fader_101@1x.png"},
        {1175, "popup_settings_fader_100@1x.png"},
        {1176, "popup_settings_tab_chaos@1x.png"},
        {1179, "rndmenu_dice1_btn@1x.png"},
        {1239, "uds_env_follower_pfeil_dco_5ani@1x.png"},
        {1246, "uds_frame_dco_5ani@1x.bmp"},
        {1248, "uds_knob_big_bipolardot_dco_5ani@1x.png"},
        {1249, "uds_knob_big_env_199@1x.bmp"},
        {1254, "uds_knob_small_bipolardot_dco_5ani@1x.png"},
        {1259, "uds_knob_small_loop_199@1x.bmp"},
        {1260, "uds_motion_env_01_110steps@1x.bmp"},
        {1359, "uds_motion_loop_20_110steps@1x.bmp"},
        {1360, "uds_motion_screenbox_dco_5ani@1x.bmp"},
        {1375, "uds_slotselect_bgs_5dco_ani@1x.bmp"},
        {1395, "uds_tab_u4_btn_loop@1x.png"},
    };
    for (const auto& c : cases) {
        const ZMPictureInfo* info = zmPictureInfo(c.id);
        ASSERT_NE(nullptr, info) << c.id;
        EXPECT_STREQ(c.name, info->name) << c.id;
    }
    for (int id : {999, 1396, -1, 0})
        EXPECT_EQ(nullptr, zmPictureInfo(id)) << id;

    // A set drops duplicates, so fewer names than kZMPictureCount means two rows share a name.
    std::set<std::string> names;
    for (int i = 0; i < kZMPictureCount; ++i)
        names.insert(zmPictureTable()[i].name);
    EXPECT_EQ(static_cast<std::size_t>(kZMPictureCount), names.size()) << "a name stands twice";
}

// pitch is the row step from one frame to the next, and frames is their count. For 1167: 126 wide,
// 101 frames of 19 rows, 19 × 101 = 1919.
TEST(BitmapManifest, SizesAndFrameLayoutsAreThoseTheViewsRead) {
    struct Case {
        std::vector<int> ids;
        int width, height, pitch, frames;
    };
    auto range = [](int first, int last) {
        std::vector<int> ids;
        for (int id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    };
    std::vector<int> mixFaders = range(1128, 1133);
    mixFaders.push_back(1167);
    std::vector<int> miniFaders = range(1134, 1138);
    miniFaders.push_back(1140);
    std::vector<int> objectStrips = range(1054, 1057);
    objectStrips.push_back(1065);
    const Case cases[] = {
        {{1002, 1003}, 1024, 640, 640, 1},
        {{1001}, 141, 54, 18, 3},  // a web button tall enough for its label
        {mixFaders, 126, 1919, 19, 101},
        {miniFaders, 17, 459, 9, 51},
        {{1139}, 21, 114, 19, 6},
        {{1141}, 20, 60, 10, 6},
        {{1063}, 886, 300, 50, 6},
        {{1058}, 41, 492, 41, 12},
        {{1062}, 41, 246, 41, 6},
        {{1064}, 9, 222, 37, 6},
        {objectStrips, 37, 925, 37, 25},
        {{1115}, 37, 629, 37, 17},
        {{1114}, 37, 592, 37, 16},
        {range(1116, 1120), 37, 185, 37, 5},
        {range(1249, 1253), 71, 14129, 71, 199},
        {range(1255, 1259), 39, 7761, 39, 199},
        {range(1240, 1244), 23, 3250, 65, 50},
        {{1260, 1265, 1270, 1359}, 68, 6050, 55, 110},
        {{1266, 1269, 1286, 1306, 1329, 1346}, 68, 12100, 110, 110},
        {{1360, 1361}, 70, 285, 57, 5},
        {{1239}, 22, 55, 11, 5},
        {{1246}, 716, 1550, 310, 5},
        {{1375}, 197, 1000, 200, 5},
        {range(1179, 1184), 17, 85, 17, 5},
        {{1164}, 17, 102, 17, 6},
        {{1016}, 55, 108, 18, 6},
        {{1012}, 6, 3, 3, 1},
        {{1169}, 20, 42, 21, 2},
        {{1052}, 916, 444, 444, 1},
    };
    for (const Case& c : cases) {
        for (int id : c.ids) {
            const ZMPictureInfo& info = *zmPictureInfo(id);
            EXPECT_EQ(c.width, info.width) << id;
            EXPECT_EQ(c.height, info.height) << id;
            EXPECT_EQ(c.pitch, info.pitch) << id;
            EXPECT_EQ(c.frames, info.frames) << id;
        }
    }
    // Every row says where its size comes from, and a nine-slice edge is at
    // least one pixel along the run it tiles.
    for (int i = 0; i < kZMPictureCount; ++i) {
        const ZMPictureInfo& info = zmPictureTable()[i];
        EXPECT_GT(std::strlen(info.source), 10u) << info.name;
        EXPECT_GE(info.width, 1) << info.name;
        EXPECT_GE(info.height, 1) << info.name;
        // The last frame must start inside the picture, so a shorter last frame is allowed. For
        // 1167: 19 × 100 + 1 = 1901 ≤ 1919.
        EXPECT_LE(info.pitch * (info.frames - 1) + 1, info.height) << info.name;
    }
}

// Each case fits row divided by pitch, rounded down: 1167 row 950 gives 950 / 19 = 50, and 1253
// row 14128 gives 198 with pitch 71. Row 1919 equals 1167's height, and row -1 lies before it, so
// neither has a frame; 999 has no picture.
TEST(BitmapManifest, SourceRowsMapToFrames) {
    const struct {
        int id, row;
        std::optional<int> frame;
    } cases[] = {
        {1167, 950, 50},          {1167, 0, 0},           {1167, 1918, 100},
        {1253, 14128, 198},       {1342, 5995, 109},      {1266, 6050, 55},
        {1266, 12099, 109},       {1002, 639, 0},         {1167, 1919, std::nullopt},
        {1167, -1, std::nullopt}, {999, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame, zmPictureFrameOfRow(c.id, c.row)) << c.id << " row " << c.row;
}

// Each folder holds exactly the table's names. A BMP row must be a 32-bit, uncompressed, bottom-up
// BMP, any other row a PNG, and the header size must equal the row's.
TEST(BitmapManifest, BothSetsHoldEveryPictureInTheFormatAndSizeOfItsRow) {
    std::set<std::string> names;
    for (int i = 0; i < kZMPictureCount; ++i)
        names.insert(zmPictureTable()[i].name);
    for (const std::string& folder : {kStyled, kIdentifiable}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::is_directory(folder)) << "the build draws the pictures";
        EXPECT_EQ(names, folderNames(folder));
        for (int i = 0; i < kZMPictureCount; ++i) {
            const ZMPictureInfo& info = zmPictureTable()[i];
            const FileHeader h = readHeader(folder + "/" + info.name);
            if (zmPictureIsBmp(info)) {
                EXPECT_TRUE(h.bmp && h.bmp32Uncompressed && h.bottomUp) << info.name;
            } else {
                EXPECT_TRUE(h.png) << info.name;
            }
            EXPECT_EQ(info.width, h.width) << info.name;
            EXPECT_EQ(info.height, h.height) << info.name;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(kPictures + "/contact_sheet.png"));
    EXPECT_TRUE(readHeader(kPictures + "/contact_sheet.png").png);
}

TEST(BitmapManifest, BmpRowsAreStoredFromTheBottomUp) {
    // The first stored row of an identifiable BMP names the picture's last row.
    const ZMPictureInfo& info = *zmPictureInfo(1253);
    std::ifstream in(kIdentifiable + "/" + info.name, std::ios::binary);
    in.seekg(54);
    unsigned char bgra[4] = {};
    in.read(reinterpret_cast<char*>(bgra), 4);
    const testsupport::PictureSpot spot = testsupport::decodePicturePixel({bgra[2], bgra[1], bgra[0]});
    EXPECT_EQ(index(1253), spot.id);
    EXPECT_EQ(info.height - 1, spot.row);
}

TEST(BitmapManifest, IdentifiablePixelsNameTheirPictureRowAndFrame) {
    const struct {
        int id, row, frame;
    } probes[] = {{1167, 950, 50}, {1253, 14128, 198}, {1342, 5995, 109}, {1000, 0, 0}, {1395, 461, 5}};
    // Each probe reads the middle column of one row: the colour decodes to index and row, and that
    // row must fall in the expected frame, for example 1395 row 461 in frame 5.
    for (const auto& p : probes) {
        const Picture d = load(kIdentifiable, *zmPictureInfo(p.id));
        // Also stops a BMP whose header failed its check, since it loads with height 0.
        ASSERT_GT(d.height, p.row) << p.id;
        const auto px = d.at(d.width / 2, p.row);
        const testsupport::PictureSpot spot = testsupport::decodePicturePixel({px[0], px[1], px[2]});
        EXPECT_EQ(index(p.id), spot.id);
        EXPECT_EQ(p.row, spot.row);
        EXPECT_EQ(p.frame, zmPictureFrameOfRow(kZMFirstPictureId + spot.id, spot.row));
    }
}

// Checks the left, middle and right column of every row. A drawn pixel must be opaque, not white,
// and decode to (index, row). In the overlays only the first and last rows are drawn; every row
// between must be fully transparent.
TEST(BitmapManifest, EveryIdentifiableRowNamesItselfAndOverlaysLetTheirInsideThrough) {
    const std::set<int> overlays = {1052, 1060, 1139, 1361};
    for (int i = 0; i < kZMPictureCount; ++i) {
        const int id = kZMFirstPictureId + i;
        const ZMPictureInfo& info = *zmPictureInfo(id);
        const Picture d = load(kIdentifiable, info);
        ASSERT_EQ(info.height, d.height) << info.name;
        const bool overlay = overlays.count(id) != 0;
        for (int y = 0; y < d.height; ++y) {
            for (int x : {0, d.width / 2, d.width - 1}) {
                const auto px = d.at(x, y);
                const bool clear = overlay && y != 0 && y != d.height - 1;
                const bool right = clear ? px[3] == 0
                                         : px[3] == 255 && !(px[0] == 255 && px[1] == 255 && px[2] == 255)
                                               && testsupport::decodePicturePixel({px[0], px[1], px[2]})
                                                      == testsupport::PictureSpot{i, y};
                // Checked without an assertion per pixel: the loop visits every row.
                if (!right)
                    FAIL() << info.name << " row " << y << " x " << x << ": " << int(px[0]) << ", " << int(px[1])
                           << ", " << int(px[2]) << ", " << int(px[3]);
            }
        }
    }
}

// Two colours means some pixel's four bytes differ from the first pixel's. Each frame is then
// compared with the one before over count rows, where count = min(pitch, height - f × pitch) trims
// a short last frame. BMP runs are compared as stored, which does not change whether they differ.
TEST(BitmapManifest, StyledPicturesHaveTwoColoursAndNeighbouringFramesDiffer) {
    for (int i = 0; i < kZMPictureCount; ++i) {
        const ZMPictureInfo& info = zmPictureTable()[i];
        const Picture d = load(kStyled, info);
        ASSERT_EQ(info.width, d.width) << info.name;
        ASSERT_EQ(info.height, d.height) << info.name;
        std::size_t length = 0;
        const std::uint8_t* all = d.rows(0, d.height, length);
        bool twoColours = false;
        for (std::size_t k = 4; k < length && !twoColours; k += 4)
            twoColours = std::memcmp(all + k, all, 4) != 0;
        EXPECT_TRUE(twoColours) << info.name;
        for (int f = 1; f < info.frames; ++f) {
            const int count = std::min(info.pitch, info.height - f * info.pitch);
            std::size_t n = 0;
            const std::uint8_t* before = d.rows((f - 1) * info.pitch, count, n);
            const std::uint8_t* after = d.rows(f * info.pitch, count, n);
            EXPECT_NE(0, std::memcmp(before, after, n)) << info.name << " frames " << f - 1 << ", " << f;
        }
    }
}

TEST(BitmapManifest, DrawingAgainGivesTheSameBytes) {
    // One picture of every look, drawn again into a folder of the test's own.
    testsupport::TempDir dir;
    const std::vector<int> ids = {1000, 1002, 1003, 1004, 1012, 1016, 1052, 1053, 1059, 1063, 1066, 1115, 1128,
                                  1134, 1139, 1154, 1167, 1179, 1240, 1249, 1260, 1266, 1360, 1361, 1375};
    // picture_gen takes an output folder and a list of numbers. It must exit with 0 and write both
    // sets under that folder, each file byte for byte equal to the build's.
    std::string command = std::string(STEPCAIRN_BINARY_DIR) + "/tools/picture_gen '" + dir.path() + "/again'";
    for (int id : ids) {
        command += ' ';
        command += std::to_string(id);
    }
    ASSERT_EQ(0, std::system(command.c_str()));
    for (int id : ids) {
        const ZMPictureInfo& info = *zmPictureInfo(id);
        for (const char* set : {"styled", "identifiable"}) {
            const auto built = testsupport::readFileBytes(kPictures + "/" + set + "/" + info.name);
            const auto again = testsupport::readFileBytes(dir.path() + "/again/" + set + "/" + info.name);
            EXPECT_FALSE(built.empty()) << info.name;
            EXPECT_TRUE(built == again) << set << "/" << info.name;
        }
    }
}

TEST(BitmapManifest, EveryButtonTabSwitchAndLaneSelectSaysWhatItDoes) {
    // Buttons, tabs and switches by their look or their name's role word;
    // the lane selects of the grid rows name their lane.
    for (int i = 0; i < kZMPictureCount; ++i) {
        // A row counts as a control by its look (Trigger, Toggle or Dice) or by "btn" or "_tab_"
        // in its name, and every control needs a mark.
        const ZMPictureInfo& info = zmPictureTable()[i];
        const std::string name = info.name;
        const bool control = info.look == ZMPictureLook::Trigger || info.look == ZMPictureLook::Toggle
                             || info.look == ZMPictureLook::Dice || name.find("btn") != std::string::npos
                             || name.find("_tab_") != std::string::npos;
        if (control) {
            EXPECT_NE(ZMPictureMark::None, info.mark) << name;
        }
        if (info.mark == ZMPictureMark::Word) {
            EXPECT_GT(std::strlen(info.word), 0u) << name;
        }
        // rfind starting at position 0 matches only the prefix.
        if (name.rfind("grid_uds_trgrbtn_", 0) == 0) {
            EXPECT_EQ(ZMPictureMark::LaneName, info.mark) << name;
        }
    }
    for (int id : {1054, 1055, 1056, 1057, 1065, 1114, 1115})
        EXPECT_EQ(ZMPictureMark::StepValues, zmPictureInfo(id)->mark) << id;
    EXPECT_EQ(ZMPictureMark::LaneName, zmPictureInfo(1063)->mark) << "the rows' handles name their lanes";
}

// Two scales. Slices: 0 is OFF, 1 to 16 are numbers, 17 is RND. Otherwise: 0 is OFF, numbers run
// up to 20, 21 to 24 are U1 to U4, 25 is RND and 26 is TIE. Values past either end, or negative,
// give an empty label.
TEST(BitmapManifest, StepValueLabelsAreThoseOfTheMatrix) {
    const struct {
        bool slice;
        int value;
        const char* label;
    } cases[] = {
        {true, 0, "OFF"},   {true, 1, "1"},     {true, 16, "16"},  {true, 17, "RND"}, {true, 18, ""},
        {true, -1, ""},     {false, 0, "OFF"},  {false, 20, "20"}, {false, 21, "U1"}, {false, 24, "U4"},
        {false, 25, "RND"}, {false, 26, "TIE"}, {false, 27, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.label, zmStepValueLabel(c.slice, c.value)) << c.slice << " " << c.value;
}

TEST(BitmapManifest, PicturesThatDifferOnlyInTheirMarkLookDifferent) {
    // Rows of one look, size, layout and lane (undo and redo, copy and
    // paste, the slot tabs U1 to U4, the previous and next arrows) are told
    // apart by their marks alone: each draws a picture of its own.
    struct Key {
        ZMPictureLook look;
        int width, height, pitch, frames, lane;
        bool operator<(const Key& o) const {
            return std::tie(look, width, height, pitch, frames, lane)
                   < std::tie(o.look, o.width, o.height, o.pitch, o.frames, o.lane);
        }
    };
    // Rows with a mark are grouped by look, size, layout and lane (-1 where none). Within each
    // group, every pair whose mark or word differs must load to different styled bytes.
    std::map<Key, std::vector<int>> groups;
    for (int i = 0; i < kZMPictureCount; ++i) {
        const ZMPictureInfo& info = zmPictureTable()[i];
        if (info.mark == ZMPictureMark::None)
            continue;
        groups[Key{info.look, info.width, info.height, info.pitch, info.frames, zmPictureLane(info).value_or(-1)}]
            .push_back(kZMFirstPictureId + i);
    }
    int compared = 0;
    for (const auto& [key, ids] : groups) {
        for (std::size_t a = 0; a < ids.size(); ++a) {
            for (std::size_t b = a + 1; b < ids.size(); ++b) {
                const ZMPictureInfo& first = *zmPictureInfo(ids[a]);
                const ZMPictureInfo& second = *zmPictureInfo(ids[b]);
                // Same mark and same word: nothing tells them apart, so the pair is skipped.
                if (first.mark == second.mark && std::string_view(first.word) == second.word)
                    continue;
                const Picture p = load(kStyled, first), q = load(kStyled, second);
                ASSERT_EQ(p.bytes.size(), q.bytes.size()) << first.name;
                EXPECT_NE(p.bytes, q.bytes) << first.name << " and " << second.name << " look the same";
                ++compared;
            }
        }
    }
    // At least one pair must have been compared, so an empty grouping cannot pass.
    EXPECT_GT(compared, 0);
}

TEST(BitmapManifest, TheMotionPickersIconsPlotTheEnginesCurves) {
    // The picker's picture holds, in each lane's 200-pixel frame, curve k
    // (0 to 19) in the 37-pixel square at (40 (k mod 5), 40 (k div 5)); each
    // lane's mark of the chosen curve holds curve n in frame n. Each icon
    // follows its curve as a run reads it: a curve that ends well above its
    // start is drawn higher at the right, a unipolar one that ends where it
    // starts level; two curves that differ draw different icons.
    struct Strip {
        int id;
        int frames;
        int pitch;
        bool grid;  // the picker's picture: all curves in one frame
    };
    // 1375 holds all 20 curves in each 200-row frame, one frame per lane; each of the others holds
    // one curve per 37-row frame.
    const Strip strips[] = {{1375, 5, 200, true},  {1369, 20, 37, false}, {1370, 20, 37, false},
                            {1371, 20, 37, false}, {1372, 20, 37, false}, {1374, 20, 37, false}};
    // Largest gap between two curves over 65 evenly spaced points from 0 to 1.
    auto curveSpread = [](int a, int b) {
        float spread = 0.f;
        for (int i = 0; i <= 64; ++i)
            spread = std::max(spread, std::fabs(motionCurveAt(a, i / 64.0) - motionCurveAt(b, i / 64.0)));
        return spread;
    };
    for (const Strip& strip : strips) {
        const ZMPictureInfo& info = *zmPictureInfo(strip.id);
        const Picture p = load(kStyled, info);
        ASSERT_EQ(info.height, p.height) << info.name;
        // A strip with one curve per frame is scanned once; the picker's picture is scanned frame
        // by frame.
        for (int frame = 0; frame < (strip.grid ? strip.frames : 1); ++frame) {
            std::vector<CurveIcon> icons;
            for (int k = 0; k < kNumMotionCurves; ++k) {
                // Grid curve k sits in column k mod 5 and row k div 5, 40 pixels apart. Curve 7 in
                // frame 2 is at (80, 440).
                const int left = strip.grid ? 40 * (k % 5) : 0;
                const int top = strip.grid ? strip.pitch * frame + 40 * (k / 5) : strip.pitch * k;
                icons.push_back(curveIcon(p, left, top));
                const CurveIcon& icon = icons.back();
                // rise is the end value minus the start. A higher line has a smaller row, so a
                // rise above 0.5 needs the right end more than 8 rows above the left.
                const float rise = motionCurveAt(k, 1.0) - motionCurveAt(k, 0.0);
                SCOPED_TRACE(std::string(info.name) + " frame " + std::to_string(frame) + " curve "
                             + std::to_string(k + 1));
                if (rise > 0.5f) {
                    EXPECT_LT(icon.rightRow, icon.leftRow - 8);
                } else if (std::fabs(rise) < 0.15f && motiondatabipo[k] == 0) {
                    EXPECT_NEAR(icon.rightRow, icon.leftRow, 2.0);
                }
            }
            for (int a = 0; a < kNumMotionCurves; ++a)
                for (int b = a + 1; b < kNumMotionCurves; ++b)
                    if (curveSpread(a, b) > 0.25f) {
                        EXPECT_NE(icons[static_cast<std::size_t>(a)].pixels, icons[static_cast<std::size_t>(b)].pixels)
                            << info.name << " frame " << frame << ": curves " << a + 1 << " and " << b + 1;
                    }
        }
    }
}

// Frame by frame, the four corner pixels must be fully transparent and the centre pixel fully
// opaque. bottom is the frame's last row, cut off at the picture's height.
TEST(BitmapManifest, StepCellsTiesDiceAndKnobsAreClearOutsideTheirShapes) {
    // They are drawn over the lanes' coloured rows and panels: the corners
    // of every frame let the row through, the middle is drawn.
    for (int i = 0; i < kZMPictureCount; ++i) {
        const ZMPictureInfo& info = zmPictureTable()[i];
        const bool onRows = info.look == ZMPictureLook::ObjectStrip || info.look == ZMPictureLook::Dice
                            || info.look == ZMPictureLook::Knob || info.mark == ZMPictureMark::Tie;
        if (!onRows)
            continue;
        const Picture p = load(kStyled, info);
        ASSERT_EQ(info.height, p.height) << info.name;
        for (int f = 0; f < info.frames; ++f) {
            const int top = f * info.pitch, bottom = std::min(info.height, top + info.pitch) - 1;
            const bool clear = p.at(0, top)[3] == 0 && p.at(info.width - 1, top)[3] == 0 && p.at(0, bottom)[3] == 0
                               && p.at(info.width - 1, bottom)[3] == 0;
            const bool drawn = p.at(info.width / 2, (top + bottom) / 2)[3] == 255;
            if (!clear || !drawn)
                FAIL() << info.name << " frame " << f << (clear ? ": its middle is not drawn" : ": a corner is drawn");
        }
    }
}
