// The tag cloud's layouts: where the list layout puts the centre tag and its
// rows, how a row takes records, the spread into free margins, and the
// spiral's size classes and its end when a ring has no room.
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"

#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::ProbeGlyphFont;
using Record = ZMPresetTagCloud::ZMTagInfoToDraw;

namespace {

// Tags named as given, the first carried by the most presets (all counts
// distinct, so the layouts' order is the list's), in a cloud with no
// browser; class fonts 8, 10, 12, 14 and 16 pixels high.
struct LayoutRig {
    explicit LayoutRig(const std::vector<std::string>& names, CRect view = CRect(0, 0, 400, 200))
        : cloud(new ZMPresetTagCloud(view, nullptr, 14, rig.frame, &storage, nullptr)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            ZMTagEntry e;
            e.name = names[i];
            e.presetIndices.resize(names.size() - i);
            storage.tagList.push_back(e);
        }
        storage.tagCount = static_cast<std::uint32_t>(names.size());
        cloud->initalSetup();
        cloud->applyFilter();
    }
    ~LayoutRig() { cloud->forget(); }
    void bitmapFonts() {
        cloud->selectedFontLarge = &fonts[4].font;
        cloud->selectedFont = &fonts[3].font;
        cloud->setCloudPicFont(&fonts[0].font, &fonts[1].font, &fonts[2].font, &fonts[3].font, &fonts[4].font);
    }
    // Vector text heights; no class font, so every text is 15 pixels a character.
    void vectorFonts(int s0, int s1, int s2, int s3, int s4) {
        cloud->setFont_Col_Sizes(&kitFont, kBlackCColor, s0, s1, s2, s3, s4);
    }
    const CRect& rect(std::size_t tag) const { return cloud->tags[tag].rect; }
    int sizeClass(std::size_t tag) const {
        for (const Record& r : cloud->drawList) {
            if (static_cast<std::size_t>(r.infoIndex) == tag) {
                return r.sizeClass;
            }
        }
        return -1;
    }
    static std::vector<std::string> twelveCharacterNames(int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            names.push_back("TWELVECHAR" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        }
        return names;
    }
    static int probeWidth(const std::string& text) {
        int w = 0;
        for (char c : text) {
            w += testsupport::probeGlyphWidth(c - 32);
        }
        return w;
    }

    testsupport::FrameRig rig;
    ZMPresetStorage storage;
    ProbeGlyphFont fonts[5] = {ProbeGlyphFont(8), ProbeGlyphFont(10), ProbeGlyphFont(12), ProbeGlyphFont(14),
                               ProbeGlyphFont(16)};
    CFontDesc kitFont{"NettoOffc", 10};
    ZMPresetTagCloud* cloud;
};

TEST(ZMPresetTagCloudLayout, CentreTagSitsAboveTheMiddle) {
    struct Case {
        const char* what;
        bool bitmap;
        bool largeFont;
        int width;
    };
    const Case cases[] = {{"bitmap", true, true, LayoutRig::probeWidth("CENTRE")},
                          {"bitmap, no selected font", true, false, 90},
                          {"vector", false, false, 90}};
    for (const Case& c : cases) {
        LayoutRig r({"CENTRE", "OTHER"});
        c.bitmap ? r.bitmapFonts() : r.vectorFonts(8, 10, 12, 14, 16);
        if (!c.largeFont) {
            r.cloud->selectedFontLarge = nullptr;
        }
        r.cloud->setupListView();
        const int x = 200 - c.width / 2;
        EXPECT_EQ(CRect(x, 84, x + c.width, 100), r.rect(0)) << c.what;
        EXPECT_EQ(4, r.sizeClass(0)) << c.what;
    }
}

TEST(ZMPresetTagCloudLayout, RowsSitAtFixedOffsetsAroundTheCentre) {
    // 180-pixel texts: one record a row. class, left, top, height by record.
    struct Place {
        int sizeClass, left, top, height;
    };
    const Place places[] = {
        {4, 110, 84, 16},  {3, 110, 44, 14},  {3, 110, 128, 14},  // centre, class-3 rows
        {2, -70, 90, 12},  {2, 290, 90, 12},                      // side tags
        {2, 110, 10, 12},  {2, 110, 170, 12},                     // class-2 rows
        {1, 110, 30, 12},  {1, 110, 156, 12},                     // class 1, class-2 height
        {0, 110, 72, 12},  {0, 110, 116, 12}, {0, 110, -2, 12},  {0, 110, 190, 12},
        {0, 110, -14, 12}, {0, 110, 202, 12}, {0, 110, -26, 12}, {0, 110, 214, 12},
    };
    LayoutRig r(LayoutRig::twelveCharacterNames(20));
    r.vectorFonts(8, 10, 12, 14, 16);
    r.cloud->setupListView();
    for (std::size_t i = 0; i < std::size(places); ++i) {
        const Place& p = places[i];
        EXPECT_EQ(p.sizeClass, r.sizeClass(i)) << i;
        EXPECT_EQ(CRect(p.left, p.top, p.left + 180, p.top + p.height), r.rect(i)) << i;
    }
    for (std::size_t i = std::size(places); i < 20; ++i) {  // past the eighth class-0 row
        EXPECT_EQ(0, r.sizeClass(i)) << i;
        EXPECT_EQ(CRect(200, 100, 200, 100), r.rect(i)) << i;
        EXPECT_EQ(CRect(200, 100, 200, 100), r.cloud->tags[i].previousRect) << i;
    }
}

TEST(ZMPresetTagCloudLayout, RowsAreCentredAndTakeRecordsWhileTheyFit) {
    // A 300-wide cloud: class-3 rows take up to 170 pixels. "AB" fits the
    // first row, the 180-pixel text ends it, fits no class-3 row and becomes
    // the next step's left side tag.
    LayoutRig r({"CENTRE", "AB", "TWELVECHARSX", "CD", "EF"}, CRect(0, 0, 300, 200));
    r.vectorFonts(8, 10, 12, 14, 16);
    r.cloud->setupListView();
    EXPECT_EQ(CRect(105, 84, 195, 100), r.rect(0));
    EXPECT_EQ(CRect(135, 44, 165, 58), r.rect(1));
    EXPECT_EQ(3, r.sizeClass(1));
    EXPECT_EQ(CRect(-75, 90, 105, 102), r.rect(2));
    EXPECT_EQ(2, r.sizeClass(2));
    EXPECT_EQ(CRect(195, 90, 225, 102), r.rect(3));
    EXPECT_EQ(CRect(135, 10, 165, 22), r.rect(4));  // the class-2 row above
}

TEST(ZMPresetTagCloudLayout, CollectTagsStopsOnTheLastRecordTaken) {
    struct Case {
        int limit;
        std::size_t taken;
        int rest;
        std::ptrdiff_t restsOn;  // index of the iterator afterwards; 4 = end
    };
    // Widths from record 1 on: 45, 60, 75.
    const Case cases[] = {{200, 3, 20, 4}, {110, 2, 5, 2}, {106, 2, 1, 2}, {45, 0, 45, 0}, {46, 1, 1, 1}};
    for (const Case& c : cases) {
        LayoutRig r({"AB", "ABC", "ABCD", "ABCDE"});
        r.vectorFonts(8, 10, 12, 14, 16);
        std::vector<Record> row{Record{}};  // cleared first
        auto it = r.cloud->drawList.begin() + 1;
        EXPECT_EQ(c.rest, r.cloud->collectTags(row, it, r.cloud->drawList.end(), c.limit, nullptr)) << c.limit;
        EXPECT_EQ(c.taken, row.size()) << c.limit;
        EXPECT_EQ(c.restsOn, it - r.cloud->drawList.begin()) << c.limit;
        if (c.taken > 0) {
            EXPECT_EQ(45, r.rect(1).right) << c.limit;  // the width, stored for the row placement
        }
    }
    // With a font, its widths.
    LayoutRig r({"AB", "ABC"});
    r.bitmapFonts();
    std::vector<Record> row;
    auto it = r.cloud->drawList.begin() + 1;
    EXPECT_EQ(100 - LayoutRig::probeWidth("ABC"),
              r.cloud->collectTags(row, it, r.cloud->drawList.end(), 100, &r.fonts[0].font));
}

TEST(ZMPresetTagCloudLayout, SelectedRecordsComeFirst) {
    LayoutRig r({"HEAVY", "MIDDLE", "LIGHT", "LIGHTER"});
    r.bitmapFonts();
    r.storage.tagList[2].selected = 1;
    r.storage.tagList[3].selected = 1;
    r.cloud->selectedTagCount = 2;
    r.cloud->setupListView();
    std::vector<int> order;
    for (const Record& rec : r.cloud->drawList) {
        order.push_back(rec.infoIndex);
    }
    EXPECT_EQ((std::vector<int>{2, 3, 0, 1}), order);
    EXPECT_EQ(4, r.sizeClass(2));
    EXPECT_EQ(84, r.rect(2).top);
}

TEST(ZMPresetTagCloudLayout, LevelsFollowHeightsNotClasses) {
    // Class 4 as high as class 3: every step is a centre tag and a class-3 row.
    LayoutRig r(LayoutRig::twelveCharacterNames(6));
    r.vectorFonts(8, 10, 12, 14, 14);
    r.cloud->setupListView();
    for (std::size_t i = 0; i < 6; ++i) {
        const bool centre = i % 2 == 0;
        EXPECT_EQ(centre ? 4 : 3, r.sizeClass(i)) << i;
        EXPECT_EQ(centre ? CRect(110, 84, 290, 98) : CRect(110, 44, 290, 58), r.rect(i)) << i;
    }
}

TEST(ZMPresetTagCloudLayout, InvisibleTagsCollapseToTheCentre) {
    LayoutRig r({"ONE", "TWO", "THREE", "FOUR"});
    r.bitmapFonts();
    r.cloud->tags[2].visible = false;
    r.cloud->setupListView();
    EXPECT_EQ(CRect(200, 100, 200, 100), r.rect(2));
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_FALSE(r.rect(i).isEmpty()) << i;
    }
}

TEST(ZMPresetTagCloudLayout, ExpandSpreadsIntoMarginsWiderThanFivePixels) {
    struct Case {
        const char* what;
        std::vector<CRect> before, after;
    };
    const Case cases[] = {
        {"5-pixel margins", {CRect(5, 5, 395, 195)}, {CRect(5, 5, 395, 195)}},
        {"no margins", {CRect(0, 0, 400, 200)}, {CRect(0, 0, 400, 200)}},
        // Left margin 40: steps of 2 at band boundaries 190, 180, ... 10; the
        // record nearer the centre passes five of them before it is left of
        // the next.
        {"left", {CRect(40, 95, 60, 105), CRect(150, 95, 170, 105)}, {CRect(2, 95, 22, 105), CRect(140, 95, 160, 105)}},
        {"left, stopped a pixel from the edge", {CRect(6, 95, 26, 105)}, {CRect(1, 95, 21, 105)}},
        {"right", {CRect(340, 95, 360, 105)}, {CRect(378, 95, 398, 105)}},
        {"top", {CRect(190, 40, 210, 50)}, {CRect(190, 2, 210, 12)}},
        {"bottom", {CRect(190, 150, 210, 160)}, {CRect(190, 188, 210, 198)}},
    };
    for (const Case& c : cases) {
        LayoutRig r(std::vector<std::string>(c.before.size(), "TAG"));
        r.vectorFonts(8, 10, 12, 14, 16);
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            r.cloud->tags[i].rect = c.before[i];
        }
        r.cloud->tryToExpand();
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(c.after[i], r.rect(i)) << c.what << " " << i;
        }
    }
}

TEST(ZMPresetTagCloudLayout, SpiralClassesStepDownByQuota) {
    struct Case {
        int records;
        std::vector<int> classes;  // in placing order
    };
    std::vector<int> twenty = {4, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0};
    const Case cases[] = {{20, twenty}, {51, std::vector<int>(51, 4)}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < c.records; ++i) {
            names.push_back("T" + std::to_string(10 + i));
        }
        LayoutRig r(names, CRect(0, 0, 1200, 900));
        r.bitmapFonts();
        r.cloud->setupTextSpiral();
        for (int i = 0; i < c.records; ++i) {
            EXPECT_EQ(c.classes[static_cast<std::size_t>(i)], r.sizeClass(static_cast<std::size_t>(i)))
                << c.records << " " << i;
            EXPECT_FALSE(r.rect(static_cast<std::size_t>(i)).isEmpty()) << c.records << " " << i;
        }
        // The heaviest in the middle, in class 4's font.
        const int w = LayoutRig::probeWidth(names[0]) + 5;
        EXPECT_EQ(CRect(600 - w / 2, 442, 600 - w / 2 + w, 458), r.rect(0)) << c.records;
    }
}

TEST(ZMPresetTagCloudLayout, SpiralEndsWhenARingHasNoRoom) {
    // Texts of 23 and 29 pixels in a cloud 20 pixels wide: the rings soon
    // place nothing more; the records left go to the centre point.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("AB" + std::to_string(i));
    }
    LayoutRig r(names, CRect(0, 0, 20, 100));
    ProbeGlyphFont wide(10);
    std::fill(std::begin(wide.font.widths), std::end(wide.font.widths), static_cast<unsigned char>(6));
    r.cloud->layoutMode = 2;  // no list layout in between
    r.cloud->setCloudPicFont(&wide.font, &wide.font, &wide.font, &wide.font, &wide.font);
    r.cloud->setupTextSpiral();
    for (std::size_t i = 0; i < 12; ++i) {
        if (i < 10) {
            EXPECT_FALSE(r.rect(i).isEmpty()) << i;
        } else {
            EXPECT_EQ(CRect(10, 50, 10, 50), r.rect(i)) << i;
            EXPECT_EQ(0, r.sizeClass(i)) << i;
        }
    }
}

TEST(ZMPresetTagCloudLayout, WalkThatCannotProgressCollapsesTheRest) {
    // Classes 1 and 0 equally high keep the walk between them; 180-pixel
    // texts fit none of their 120-pixel rows.
    LayoutRig r(LayoutRig::twelveCharacterNames(6), CRect(0, 0, 200, 200));
    r.vectorFonts(8, 8, 12, 14, 16);
    r.cloud->setupListView();
    EXPECT_EQ(4, r.sizeClass(0));
    EXPECT_EQ(CRect(-170, 90, 10, 102), r.rect(1));  // the side tags
    EXPECT_EQ(CRect(190, 90, 370, 102), r.rect(2));
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(CRect(100, 100, 100, 100), r.rect(i)) << i;
    }
}

}  // namespace
