/*
 * Checks font descriptions and text drawn on the drawing context. It covers which installed face
 * each family name and style resolves to, string widths with letter spacing and size overrides,
 * font metrics, a frame's baseline mode, and the clipping and alignment of strings. Text is drawn
 * white on black and found through inkRows, which treats a bright red channel as ink.
 */
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CFontDesc.h"
#include "Platform/VSTGUI/CFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CFontDesc, TheProductsFontNamesResolveToTheInstalledFonts) {
    struct Case {
        const char* name;
        int style;
        const char* face;
        const char* postScript;
    };
    const Case cases[] = {
        {"NettoOffc", kNormalFace, "DejaVuSansCondensed", "DejaVuSansCondensed"},
        {"NettoOffc", kBoldFace, "DejaVuSansCondensed-Bold", "DejaVuSansCondensed-Bold"},
        {"CourierNew", kNormalFace, "LiberationMono-Regular", "LiberationMono"},
        {"ArialMT", kNormalFace, "LiberationSans-Regular", "LiberationSans"},
        {"", kNormalFace, "DejaVuSans", "DejaVuSans"},
        {"NoSuchFamily", kNormalFace, "DejaVuSans", "DejaVuSans"},
    };
    // An empty name and an unknown family both fall back to the same face as the default normal
    // and system fonts.
    for (const Case& c : cases) {
        CFontDesc f(c.name, 10, c.style);
        EXPECT_EQ(c.face, f.getFaceName()) << c.name << " " << c.style;
        EXPECT_EQ(c.postScript, f.getPostScriptName()) << c.name << " " << c.style;
    }
    EXPECT_EQ("DejaVuSans", kNormalFont()->getFaceName());
    EXPECT_EQ("DejaVuSans", kSystemFont()->getFaceName());
}

TEST(CFontDesc, WidthsAreWholePixelsAndLetterSpacingAddsToEveryCharacter) {
    CDrawContext measure(nullptr, 1, 1);
    CFontDesc mono("CourierNew", 10);
    measure.setFont(&mono);
    // The monospaced family advances 6 pixels per character at size 10, so five characters are 30.
    // A spacing of 1 then adds one pixel per character, the last included, giving 35.
    EXPECT_EQ(30, measure.getStringWidth("MMMMM"));
    measure.setFontSpace(1.f);
    EXPECT_EQ(35, measure.getStringWidth("MMMMM"));
    EXPECT_EQ(0, measure.getStringWidth(""));
    // Size and style given to setFont replace the description's.
    measure.setFontSpace(0.f);
    // Size 20 doubles the advance to 12 pixels, 60 for five characters, although the description
    // itself says 10.
    measure.setFont(&mono, 20);
    EXPECT_EQ(60, measure.getStringWidth("MMMMM"));

    const CFontDesc sans("NettoOffc", 12);
    EXPECT_GT(sans.getCapHeight(), 7.0);
    EXPECT_LT(sans.getCapHeight(), 10.0);
    EXPECT_GT(sans.getDescent(), 1.0);
    EXPECT_GT(sans.getAscent(), sans.getCapHeight());
}

// The first and last rows holding ink in column range [x0, x1).
std::pair<int, int> inkRows(COffscreenContext& c, int x0, int x1, int h) {
    // Both stay -1 when no pixel in the range is bright, which the tests read as no ink.
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (c.getPixel(x, y).red > 128) {
                if (first < 0) {
                    first = y;
                }
                last = y;
                // Only the first bright pixel of a row matters, so the scan moves on to the next
                // row.
                break;
            }
        }
    }
    return {first, last};
}

TEST(TextDrawing, TheBaselineFlagPutsTheBaselineAtTopPlusSizeAndCentringOtherwise) {
    CFrame* frame = new CFrame(CRect(0, 0, 100, 40));
    CFontDesc sans("NettoOffc", 12);
    for (bool baseline : {true, false}) {
        // Each setting gets a new context built on the frame after the flag has changed.
        frame->setTextBaseline(baseline);
        COffscreenContext c(frame, 100, 40, kBlackCColor, true);
        c.setFont(&sans);
        c.setFontColor(kWhiteCColor);
        // Size 12 with the rect's top at 0: in baseline mode the baseline lies on row 12, below
        // the rect's bottom at 10, so the text must not be cut off at the rect.
        c.drawString("H", CRect(0, 0, 100, 10), kLeftText);
        const auto [first, last] = inkRows(c, 0, 20, 40);
        if (baseline) {
            EXPECT_EQ(11, last);  // the baseline is row 12: ink ends on the row above it
            EXPECT_GT(last, 9);   // not clipped at the rect's bottom
        } else {
            ASSERT_GE(first, 0);
            // Centred in rows 0 to 9 means the ink's midpoint lies near 4.5, so first plus last
            // lies near 9.
            EXPECT_NEAR(9.0, first + last, 1.0);  // centred in rows 0 to 9
        }
    }
    frame->forget();
}

TEST(TextDrawing, StringsAreClippedToTheirRectAndAligned) {
    COffscreenContext c(nullptr, 100, 20, kBlackCColor, true);
    CFontDesc mono("CourierNew", 10);
    c.setFont(&mono);
    c.setFontColor(kWhiteCColor);
    // Ten characters are 60 wide but the rect is 20, so everything outside columns 10 to 29 must
    // stay black.
    c.drawString("MMMMMMMMMM", CRect(10, 0, 30, 20), kLeftText);
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(kBlackCColor, c.getPixel(9, y));
        EXPECT_EQ(kBlackCColor, c.getPixel(30, y));
    }
    EXPECT_NE(-1, inkRows(c, 10, 30, 20).first);

    // "MMMMM" is 30 wide: right alignment ends it at the rect's right edge,
    // centring puts 5 pixels either side of a 40-pixel rect.
    struct Case {
        CHoriTxtAlign align;
        int inkFrom, inkTo;  // columns holding the ink lie within these
    };
    // Rect 40 to 80 and text 30 wide: left gives 40-70, centre 45-75, right 50-80. The third check
    // below requires ink in the first three columns, so the text must start there and not merely
    // lie within the bounds.
    const Case cases[] = {{kLeftText, 40, 70}, {kCenterText, 45, 75}, {kRightText, 50, 80}};
    for (const Case& cs : cases) {
        COffscreenContext a(nullptr, 100, 20, kBlackCColor, true);
        a.setFont(&mono);
        a.setFontColor(kWhiteCColor);
        a.drawString("MMMMM", CRect(40, 0, 80, 20), cs.align);
        EXPECT_EQ(-1, inkRows(a, 0, cs.inkFrom, 20).first) << cs.align;
        EXPECT_EQ(-1, inkRows(a, cs.inkTo, 100, 20).first) << cs.align;
        EXPECT_NE(-1, inkRows(a, cs.inkFrom, cs.inkFrom + 3, 20).first) << cs.align;
    }
}

}  // namespace
