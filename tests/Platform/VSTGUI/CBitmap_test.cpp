/*
 * Tests CBitmap loading and drawing with pictures whose pixels encode an id and a row, so each
 * drawn pixel can be traced back to its source through decodePicturePixel. The ResourceFolder
 * fixture points the resource lookup at a fresh temporary folder and writes picture files into it.
 * The cases cover late-load flags, lookup by number and extension order, folder precedence,
 * decoding and the refusal of damaged or oversized data, raw copies, frame offsets in a strip and
 * the counting of overruns, clipping, transparency keys, alpha blending, and bitmaps built from
 * offscreen pictures.
 */
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include "tests/support/KitPictures.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// A private resource folder for the bitmaps of one test; the program's
// folders and $STEPCAIRN_RESOURCES are restored afterwards.
struct ResourceFolder : ::testing::Test {
    // Declared before savedFolders, so the folder exists before anything else is set up;
    // savedFolders copies the current list before the constructor body replaces it.
    TempDir dir;
    std::vector<std::string> savedFolders = CBitmap::getResourceFolders();
    ResourceFolder() {
        // Only the temporary folder is searched, and the resource environment variable is removed
        // so that no outside folder can supply a file.
        CBitmap::setResourceFolders({dir.path()});
        unsetenv("STEPCAIRN_RESOURCES");
    }
    // The saved folder list goes back, but the environment variable is not restored here.
    ~ResourceFolder() override { CBitmap::setResourceFolders(savedFolders); }
    void write(const std::string& name, PictureFormat format, int w, int h, int id = 1) {
        // An ASSERT inside this void helper only leaves the helper, so the test itself goes on.
        ASSERT_TRUE(writePicture(dir.file(name), format, w, h, picturePixels(id, w, h)));
    }
};

// The picture spot shown at (x, y) of an offscreen context.
PictureSpot spotAt(COffscreenContext& c, CCoord x, CCoord y) {
    // Alpha is dropped because the picture encoding uses only red, green and blue.
    const CColor p = c.getPixel(x, y);
    return decodePicturePixel(PicturePixel{p.red, p.green, p.blue});
}

// The points at which a bitmap might read its file, from construction to the first draw.
enum class Step { Construction, LoadIfLate, CheckInitialization, ForceLoad, FirstDraw };

TEST_F(ResourceFolder, LateFlagsDecideWhenTheFileIsRead) {
    // Number 3 resolves to the name bmp00003.
    write("bmp00003.png", PictureFormat::Png, 2, 2);
    struct Case {
        int late;
        Step step;
        bool loaded;
    };
    // Late 0 reads the file at construction; late 1 waits for loadIfLate; late 2 ignores
    // loadIfLate and loads only on checkInitialization, forceLoad or a draw.
    const Case cases[] = {
        {0, Step::Construction, true},        {1, Step::Construction, false},       {2, Step::Construction, false},
        {0, Step::LoadIfLate, true},          {1, Step::LoadIfLate, true},          {2, Step::LoadIfLate, false},
        {1, Step::CheckInitialization, true}, {2, Step::CheckInitialization, true}, {1, Step::ForceLoad, true},
        {2, Step::ForceLoad, true},           {1, Step::FirstDraw, true},           {2, Step::FirstDraw, true},
    };
    for (const Case& c : cases) {
        // These heap bitmaps are released through forget, not delete.
        CBitmap* b = new CBitmap(CResourceDescription(3L), c.late);
        COffscreenContext ctx(nullptr, 2, 2);
        switch (c.step) {
        case Step::Construction:
            break;
        case Step::LoadIfLate:
            b->loadIfLate();
            break;
        case Step::CheckInitialization:
            EXPECT_TRUE(b->checkInitialization());
            break;
        case Step::ForceLoad:
            b->forceLoad();
            break;
        case Step::FirstDraw:
            b->draw(&ctx, CRect(0, 0, 2, 2));
            // Pixel (0, 1) shows row 1 of picture 1, so the draw that loaded the file also drew
            // it.
            EXPECT_EQ((PictureSpot{1, 1}), spotAt(ctx, 0, 1));
            break;
        }
        EXPECT_EQ(c.loaded, b->isLoaded()) << "late " << c.late << " step " << static_cast<int>(c.step);
        // Width stays 0 while the file is unread.
        EXPECT_EQ(c.loaded ? 2 : 0, b->getWidth());
        b->forget();
    }
}

TEST_F(ResourceFolder, AMissingFileLeavesTheBitmapUnloadedUntilTheFileExists) {
    CBitmap* b = new CBitmap(CResourceDescription(5L), 2);
    // A failed check can be repeated, and it keeps failing while the file is missing.
    EXPECT_FALSE(b->checkInitialization());
    EXPECT_FALSE(b->checkInitialization());
    COffscreenContext ctx(nullptr, 3, 3, kBlackCColor, true);
    b->draw(&ctx, CRect(0, 0, 3, 3));
    EXPECT_EQ(kBlackCColor, ctx.getPixel(1, 1));  // nothing drawn
    // Once the file exists, the next draw tries again and loads it; number 5 is found as a .bmp.
    write("bmp00005.bmp", PictureFormat::Bmp24, 3, 3, 9);
    b->draw(&ctx, CRect(0, 0, 3, 3));
    EXPECT_TRUE(b->isLoaded());
    EXPECT_EQ((PictureSpot{9, 2}), spotAt(ctx, 1, 2));
    b->forget();
}

TEST_F(ResourceFolder, ANumberFindsItsFileTryingPngBmpJpgPictInOrderAndANameFindsItself) {
    struct Case {
        std::vector<std::string> present;  // written with widths 1, 2, 3 by extension
        long expectedWidth;                // 0: unloaded
    };
    // Each extension gets its own width, so the width tells which file was read: png before bmp
    // before jpg, while a lone .pict stays unloaded.
    const Case cases[] = {
        {{"jpg", "bmp", "png"}, 1}, {{"jpg", "bmp"}, 2}, {{"jpg"}, 3}, {{"pict"}, 0}, {{}, 0},
    };
    for (const Case& c : cases) {
        for (const char* ext : {"png", "bmp", "jpg", "pict"}) {
            // Files left from the previous case are removed first, so each case sees only its own.
            std::remove(dir.file(std::string("bmp00007.") + ext).c_str());
        }
        for (const std::string& ext : c.present) {
            if (ext == "png") {
                write("bmp00007.png", PictureFormat::Png, 1, 1);
            } else if (ext == "bmp") {
                write("bmp00007.bmp", PictureFormat::Bmp32, 2, 1);
            } else if (ext == "jpg") {
                write("bmp00007.jpg", PictureFormat::Jpeg, 3, 1);
            } else {
                write("bmp00007.pict", PictureFormat::Png, 4, 1);  // not a format the kit reads
            }
        }
        CBitmap* b = new CBitmap(CResourceDescription(7L));
        EXPECT_EQ(c.expectedWidth, b->getWidth()) << c.present.size();
        EXPECT_EQ(c.expectedWidth != 0, b->isLoaded());
        b->forget();
    }
    write("knob.png", PictureFormat::Png, 5, 2);
    // A name is looked up as written in the resource folders.
    CBitmap named(CResourceDescription("knob.png"));
    EXPECT_EQ(5, named.getWidth());
    // A name holding a parent-directory part is not loaded.
    CBitmap noFolders(CResourceDescription("../knob.png"));
    EXPECT_FALSE(noFolders.isLoaded());
}

// The environment's folder supplies the file only while the program's folder lacks it; width 6
// shows that the program's copy wins.
TEST_F(ResourceFolder, TheProgramsFoldersComeBeforeTheEnvironmentsFolder) {
    TempDir envDir;
    ASSERT_TRUE(writePicture(envDir.file("bmp00011.png"), PictureFormat::Png, 4, 4, picturePixels(2, 4, 4)));
    setenv("STEPCAIRN_RESOURCES", envDir.path().c_str(), 1);
    CBitmap fromEnv(CResourceDescription(11L));
    EXPECT_EQ(4, fromEnv.getWidth());
    write("bmp00011.png", PictureFormat::Png, 6, 6);
    CBitmap fromProgram(CResourceDescription(11L));
    EXPECT_EQ(6, fromProgram.getWidth());
    // The fixture does not restore this variable, so it is cleared here.
    unsetenv("STEPCAIRN_RESOURCES");
}

TEST(CBitmapDecoding, EveryFormatDecodesToItsPixels) {
    const int w = 5, h = 4;
    const std::vector<std::uint8_t> rgba = picturePixels(300, w, h);
    struct Case {
        PictureFormat format;
        // JPEG is lossy, so its bytes may differ by up to 12; the other formats must match
        // exactly.
        int tolerance;
    };
    const Case cases[] = {
        {PictureFormat::Png, 0}, {PictureFormat::Bmp24, 0}, {PictureFormat::Bmp32, 0}, {PictureFormat::Jpeg, 12}};
    for (const Case& c : cases) {
        const std::vector<unsigned char> file = encodePicture(c.format, w, h, rgba);
        // A bitmap built from null pixels with size 0 serves as an empty target for
        // loadFromMemory.
        CBitmap b(nullptr, 0, 0);
        ASSERT_TRUE(b.loadFromMemory(file.data(), file.size())) << static_cast<int>(c.format);
        ASSERT_EQ(w, b.getWidth());
        ASSERT_EQ(h, b.getHeight());
        // CopyRawData writes 4 bytes per pixel, w * h * 4 in all.
        std::vector<unsigned char> raw(w * h * 4);
        ASSERT_TRUE(b.CopyRawData(raw.data()));
        for (size_t i = 0; i < raw.size(); ++i) {
            EXPECT_NEAR(rgba[i], raw[i], c.tolerance) << static_cast<int>(c.format) << " byte " << i;
        }
    }
}

// Each input must be refused and leave the bitmap unloaded with width 0.
TEST(CBitmapDecoding, DamagedOrHugePicturesStayUnloaded) {
    const std::vector<unsigned char> png = encodePicture(PictureFormat::Png, 64, 64, picturePixels(1, 64, 64));
    ASSERT_GT(png.size(), 100u);
    const std::vector<unsigned char> cut(png.begin(), png.begin() + 100);
    // An empty image-data chunk before the picture's own: the decoder would
    // copy its nothing into a buffer it has not made yet.
    std::vector<unsigned char> emptyFirstData = png;
    const unsigned char idat[] = {'I', 'D', 'A', 'T'};
    // This finds the first image-data chunk type; inserting at type - 4 places the empty chunk
    // ahead of that chunk's length field.
    const auto type = std::search(emptyFirstData.begin(), emptyFirstData.end(), std::begin(idat), std::end(idat));
    ASSERT_NE(emptyFirstData.end(), type);
    // A chunk of length zero with the image-data type, followed by four more bytes.
    const unsigned char empty[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    emptyFirstData.insert(type - 4, std::begin(empty), std::end(empty));
    // A width of 16385 alone is refused, and so is a 16384 square, so the limit applies to each
    // side and to the total area.
    const std::vector<unsigned char> cases[] = {
        cut,
        emptyFirstData,
        bmpHeaderClaiming(100000, 100000),
        bmpHeaderClaiming(16385, 1),
        bmpHeaderClaiming(16384, 16384),  // 1 GiB of pixels
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
        {0x89, 'P', 'N', 'G'},
    };
    for (const auto& bytes : cases) {
        CBitmap b(nullptr, 0, 0);
        EXPECT_FALSE(b.loadFromMemory(bytes.data(), bytes.size())) << bytes.size();
        EXPECT_FALSE(b.isLoaded());
        EXPECT_EQ(0, b.getWidth());
    }
    CBitmap b(nullptr, 0, 0);
    // Null data is refused even when a size is given.
    EXPECT_FALSE(b.loadFromMemory(nullptr, 10));
}

TEST(CBitmapRawData, UnloadedAnswersFalseAndLoadedGivesPremultipliedRgba) {
    CBitmap unloaded(nullptr, 2, 1);
    std::array<unsigned char, 8> canary;
    canary.fill(0xAB);
    // An unloaded bitmap answers false and leaves all eight bytes of the canary as they were.
    EXPECT_FALSE(unloaded.CopyRawData(canary.data()));
    for (unsigned char v : canary) {
        EXPECT_EQ(0xAB, v);
    }
    // Two pixels: opaque red, and blue with alpha 128.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
    CBitmap b(pixels, 2, 1);
    EXPECT_FALSE(b.getNoAlpha());
    std::array<unsigned char, 8> out{};
    ASSERT_TRUE(b.CopyRawData(out.data()));
    // Colour is premultiplied by alpha: blue 255 * 128 / 255 = 128, while opaque red is unchanged.
    EXPECT_EQ((std::array<unsigned char, 8>{255, 0, 0, 255, 0, 0, 128, 128}), out);
}

// A strip of 4 frames of 3 x 5 pixels, one above the other; every pixel names
// its row of the strip.
struct Strip : ::testing::Test {
    // Each frame is 5 rows tall, so the strip is 20 rows.
    static constexpr int kPitch = 5;
    std::vector<std::uint8_t> rgba = picturePixels(42, 3, 4 * kPitch);
    CBitmap strip{rgba.data(), 3, 4 * kPitch};
    COffscreenContext ctx{nullptr, 10, 10, kBlackCColor, true};
    // The overrun count is global to CBitmap, so it is reset to start each test at zero.
    Strip() { CBitmap::resetOverrunCount(); }
};

TEST_F(Strip, DrawAtAFramesOffsetShowsThatFrame) {
    for (int n = 0; n < 4; ++n) {
        // An offset of (0, n * 5) selects frame n, drawn into the 3 x 5 area at (2, 1).
        strip.draw(&ctx, CRect(2, 1, 5, 6), CPoint(0, n * kPitch));
        for (int y = 0; y < kPitch; ++y) {
            EXPECT_EQ((PictureSpot{42, n * kPitch + y}), spotAt(ctx, 3, 1 + y)) << n;
        }
        EXPECT_EQ(kBlackCColor, ctx.getPixel(5, 3));  // right of the destination
        EXPECT_EQ(kBlackCColor, ctx.getPixel(3, 6));  // below it
    }
    EXPECT_EQ(0, CBitmap::overrunCount());
}

TEST_F(Strip, SourceRectsPastThePicturesEdgesDrawTheOverlapOnlyAndCount) {
    struct Case {
        CPoint offset;
        CPoint insideProbe;  // destination pixel showing the picture
        int row;
        CPoint outsideProbe;  // destination pixel past the picture: untouched
    };
    // Offset 18 covers rows 18 to 22, of which only 18 and 19 exist, so destination row 1 shows
    // row 19 and row 2 stays black; offset -2 puts source row 0 at destination row 2; x offset -1
    // puts column 0 at destination column 1; x offset 2 leaves only column 2, drawn at column 0;
    // row offset 100 overlaps nothing.
    const Case cases[] = {
        {CPoint(0, 4 * kPitch - 2), CPoint(0, 1), 4 * kPitch - 1, CPoint(0, 2)},  // a frame too far
        {CPoint(0, -2), CPoint(0, 2), 0, CPoint(0, 1)},                           // negative row offset
        {CPoint(-1, 0), CPoint(1, 0), 0, CPoint(0, 0)},                           // negative column offset
        {CPoint(2, 0), CPoint(0, 0), 0, CPoint(1, 0)},                            // past the right edge
        {CPoint(0, 100), CPoint(-1, -1), 0, CPoint(0, 0)},                        // no overlap at all
    };
    long expected = 0;
    for (const Case& c : cases) {
        COffscreenContext dest(nullptr, 3, 5, kBlackCColor, true);
        strip.draw(&dest, CRect(0, 0, 3, 5), c.offset);
        // Every case here reads past the picture, so each adds one overrun.
        ++expected;
#ifndef NDEBUG
        // The count is checked only in builds without NDEBUG.
        EXPECT_EQ(expected, CBitmap::overrunCount());
#endif
        // An insideProbe of -1 marks the case with no overlap, which has nothing to check.
        if (c.insideProbe.x >= 0) {
            EXPECT_EQ((PictureSpot{42, c.row}), spotAt(dest, c.insideProbe.x, c.insideProbe.y))
                << c.offset.x << "," << c.offset.y;
        }
        EXPECT_EQ(kBlackCColor, dest.getPixel(c.outsideProbe.x, c.outsideProbe.y)) << c.offset.x << "," << c.offset.y;
    }
}

TEST_F(Strip, TheClipAndTheContextOffsetHold) {
    ctx.setClipRect(CRect(0, 0, 4, 10));
    // The offset moves the 2..5 destination to columns 3..6, and the clip ends at 4, so only
    // column 3 is drawn.
    ctx.setOffset(CPoint(1, 0));
    strip.draw(&ctx, CRect(2, 0, 5, 5));
    EXPECT_EQ((PictureSpot{42, 2}), spotAt(ctx, 3, 2));
    // Column 4 lies inside the shifted destination but outside the clip.
    EXPECT_EQ(kBlackCColor, ctx.getPixel(4, 2));  // clipped
}

TEST(CBitmapBlending, TransparentKeepsTheDestinationUnderTheKeyAndAlphaBlendMixes) {
    const unsigned char pixels[] = {255, 255, 255, 255, 10, 200, 30, 255};
    CBitmap b(pixels, 2, 1);
    COffscreenContext ctx(nullptr, 2, 1, CColor{0, 0, 100, 255}, true);
    // With no key set, white is the transparent colour: the white pixel leaves the blue background
    // in place.
    b.drawTransparent(&ctx, CRect(0, 0, 2, 1));
    EXPECT_EQ((CColor{0, 0, 100, 255}), ctx.getPixel(0, 0));
    EXPECT_EQ((CColor{10, 200, 30, 255}), ctx.getPixel(1, 0));
    // Another key: now white is drawn and the other colour is left out.
    COffscreenContext other(nullptr, 2, 1, CColor{0, 0, 100, 255}, true);
    b.setTransparentColor(CColor{10, 200, 30, 255});
    b.drawTransparent(&other, CRect(0, 0, 2, 1));
    EXPECT_EQ(kWhiteCColor, other.getPixel(0, 0));
    EXPECT_EQ((CColor{0, 0, 100, 255}), other.getPixel(1, 0));

    COffscreenContext blend(nullptr, 2, 1, CColor{0, 0, 100, 255}, true);
    // Each colour channel becomes src * a + dst * (1 - a) with a = 128 / 255; for example blue is
    // 30 * 0.502 + 100 * 0.498, about 65.
    b.drawAlphaBlend(&blend, CRect(0, 0, 2, 1), CPoint(0, 0), 128);
    const CColor got = blend.getPixel(1, 0);
    const double a = 128 / 255.0;
    EXPECT_NEAR(10 * a, got.red, 1);
    EXPECT_NEAR(200 * a, got.green, 1);
    EXPECT_NEAR(30 * a + 100 * (1 - a), got.blue, 1);
    // The destination stays opaque after the blend.
    EXPECT_EQ(255, got.alpha);
}

TEST(CBitmapFromPicture, AnOffscreenPictureBecomesABitmap) {
    // The picture uses the other byte order (false), yet the bitmap copied from it draws the same
    // red and black.
    COffscreenContext pic(nullptr, 4, 4, kBlackCColor, false);
    pic.setFillColor(kRedCColor);
    pic.drawRect(CRect(1, 1, 3, 3), kDrawFilled);
    CBitmap b(pic);
    ASSERT_TRUE(b.isLoaded());
    COffscreenContext dest(nullptr, 4, 4, kWhiteCColor, true);
    b.draw(&dest, CRect(0, 0, 4, 4));
    EXPECT_EQ(kRedCColor, dest.getPixel(2, 2));
    EXPECT_EQ(kBlackCColor, dest.getPixel(0, 0));
}

}  // namespace
