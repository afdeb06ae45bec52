// The tag cloud: the names it shows, the AND filter and the counts it draws
// with, the result list's selection through a filter change, clicks and
// double clicks, the move animation and the hover flicker as drawn.
#include "Shared/ZMLib/GUI/Browser/ZMPresetTagCloud.h"

#include "tests/Shared/ZMLib/GUI/Browser/BrowserRig.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using browsertest::BrowserRig;
using testsupport::ProbeGlyphFont;
using testsupport::spotAt;

namespace {

using Counts = std::map<std::string, std::int64_t>;

// Six presets: P0 {AIR, BASS}, P1 {AIR, BASS, CHORD}, P2 {AIR, CHORD}, P3
// {BASS}, P4 {AIR, AIR, BASS, DARK} (AIR twice), P5 without tags. The empty tag "" stands for the missing ones.
// A cloud of 400 x 200 at (10, 10) over a result list, class fonts 8 to 16
// pixels high.
struct CloudRig : BrowserRig {
    // The defaults give tag counts of AIR 4, BASS 4, CHORD 2 and DARK 1, and P5 has no tag at all.
    explicit CloudRig(const std::vector<std::vector<std::string>>& tags = {{"AIR", "BASS"},
                                                                           {"AIR", "BASS", "CHORD"},
                                                                           {"AIR", "CHORD"},
                                                                           {"BASS"},
                                                                           {"AIR", "AIR", "BASS", "DARK"},
                                                                           {}}) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            add({"P" + std::to_string(i), "ME", 0, "Factory", tags[i]});
        }
        // The tag lists are built from the presets' tags and must exist before the cloud reads
        // them in initalSetup.
        storage.buildTagLists();
        // The result list sits beside the cloud and starts with all six presets, so the tests can
        // watch the filter shrink that result.
        results = resultList(CRect(420, 0, 590, 280));
        results->setResult(nullptr);
        cloud = new ZMPresetTagCloud(CRect(10, 10, 410, 210), &counter, 14, rig.frame, &storage, &state);
        rig.frame->addView(cloud);
        // The cloud builds one record per storage tag before the filter runs; the tests below read
        // tag rects right after construction, so a layout must have taken place by the end of this
        // constructor.
        cloud->initalSetup();
        cloud->applyFilter();
        cloud->selectedFontLarge = &fonts[4].font;
        cloud->selectedFont = &fonts[3].font;
        cloud->setCloudPicFont(&fonts[0].font, &fonts[1].font, &fonts[2].font, &fonts[3].font, &fonts[4].font);
    }
    // On a miss the lookup logs a failure and returns the first entry, so callers still get a
    // reference to something.
    ZMTagEntry& entry(const std::string& name) {
        for (ZMTagEntry& e : storage.tagList) {
            if (e.name == name) {
                return e;
            }
        }
        ADD_FAILURE() << "no tag " << name;
        return storage.tagList.front();
    }
    const ZMTagInfo& info(const std::string& name) const {
        for (const ZMTagInfo& t : cloud->tags) {
            // Records carry shortened display names, so the lookup goes through tagIndex to the
            // storage name.
            if (storage.tagList[static_cast<std::size_t>(t.tagIndex)].name == name) {
                return t;
            }
        }
        ADD_FAILURE() << "no record " << name;
        return cloud->tags.front();
    }
    CMouseEventResult click(const std::string& name, long buttons = kLButton) {
        const CRect r = info(name).rect;
        // One pixel inside the record's top-left corner is enough to hit the tag.
        CPoint p(r.left + 1, r.top + 1);
        return cloud->onMouseDown(p, buttons);
    }
    // Storage names of the drawn, visible records with their counts.
    Counts drawnCounts() const {
        Counts c;
        for (const auto& record : cloud->drawList) {
            const ZMTagInfo& t = cloud->tags[static_cast<std::size_t>(record.infoIndex)];
            // Hidden records are left out, so a tag hidden by the filter drops out of the map
            // entirely.
            if (t.visible) {
                c[storage.tagList[static_cast<std::size_t>(t.tagIndex)].name] = record.count;
            }
        }
        return c;
    }
    std::vector<std::uint32_t> sortedResult() const {
        std::vector<std::uint32_t> r = storage.result;
        // The result follows the list's sort, so a sorted copy lets tests compare it as a set.
        std::sort(r.begin(), r.end());
        return r;
    }

    ProbeGlyphFont fonts[5] = {ProbeGlyphFont(8), ProbeGlyphFont(10), ProbeGlyphFont(12), ProbeGlyphFont(14),
                               ProbeGlyphFont(16)};
    ZMPresetResultList* results;
    ZMPresetTagCloud* cloud;
};

TEST(ZMPresetTagCloud, ShownNamesAreCutOrStandForTheirCount) {
    BrowserRig r;
    struct Case {
        std::string name;
        int presets;
        std::string shown;
    };
    // A name over 12 characters is cut to 11 plus a dot, and a name shorter than two characters
    // shows its preset count instead.
    const Case cases[] = {{"SIXTEENCHARSLONG", 3, "SIXTEENCHAR."},
                          {"TWELVECHARSX", 2, "TWELVECHARSX"},
                          {"X", 7, "7"},
                          {"", 12, "12"},
                          {"AB", 1, "AB"}};
    for (const Case& c : cases) {
        ZMTagEntry e;
        e.name = c.name;
        for (int p = 0; p < c.presets; ++p) {
            e.presetIndices.push_back(static_cast<std::uint32_t>(p));
        }
        r.storage.tagList.push_back(e);
        ++r.storage.tagCount;
    }
    // This cloud has no callback and no browser state, so only the tag records get built.
    ZMPresetTagCloud cloud(CRect(0, 0, 400, 200), nullptr, 14, r.rig.frame, &r.storage, nullptr);
    cloud.initalSetup();
    ASSERT_EQ(std::size(cases), cloud.tags.size());
    for (std::size_t i = 0; i < cloud.tags.size(); ++i) {
        EXPECT_EQ(cases[i].shown, cloud.tags[i].name) << cases[i].name;
        EXPECT_EQ(cases[i].presets, cloud.tags[i].count);
        EXPECT_EQ(static_cast<std::int32_t>(i), cloud.tags[i].tagIndex);
        EXPECT_TRUE(cloud.tags[i].visible);
    }
}

TEST(ZMPresetTagCloud, SelectedTagsFilterWithAndAndWeightTheTagsFound) {
    struct Case {
        std::vector<std::string> selected;
        std::vector<std::uint32_t> result;
        Counts drawn;  // by storage name; "" counts the missing tags of the result
    };
    // With nothing selected the counts are each tag's preset count; with a selection they run over
    // the result per occurrence, so P4's doubled AIR gives 5, and the empty tag's 5 is the missing
    // tags of P0, P1, P2 and P4, 2 + 1 + 2 + 0.
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}, {{"AIR", 4}, {"BASS", 4}, {"", 5}, {"CHORD", 2}, {"DARK", 1}}},
        {{"AIR"}, {0, 1, 2, 4}, {{"AIR", 5}, {"BASS", 3}, {"", 5}, {"CHORD", 2}, {"DARK", 1}}},  // P4 adds 2
        {{"AIR", "BASS"}, {0, 1, 4}, {{"AIR", 4}, {"BASS", 3}, {"", 3}, {"CHORD", 1}, {"DARK", 1}}},
        {{"AIR", "DARK"}, {4}, {{"AIR", 2}, {"BASS", 1}, {"DARK", 1}}},  // no empty tag: hidden
        {{"CHORD", "DARK"}, {}, {}},
    };
    for (const Case& c : cases) {
        CloudRig r;
        for (const std::string& tag : c.selected) {
            // Tags are selected straight in storage, and applyFilter then has to pick them up.
            r.entry(tag).selected = 1;
        }
        r.cloud->applyFilter();
        EXPECT_EQ(c.result, r.sortedResult()) << c.selected.size();
        EXPECT_EQ(c.drawn, r.drawnCounts()) << c.selected.size();
        EXPECT_EQ(static_cast<std::int32_t>(c.selected.size()), r.cloud->selectedTagCount);
    }
}

TEST(ZMPresetTagCloud, TagsWithoutPresetsAreHiddenAndCannotStaySelected) {
    CloudRig r;
    // The fields are the name, no preset indices and a selected flag of 1.
    r.storage.tagList.push_back(ZMTagEntry{"GONE", {}, 1});  // selected, no presets
    ++r.storage.tagCount;
    // A second setup makes the cloud give the appended entry a record of its own.
    r.cloud->initalSetup();
    r.cloud->applyFilter();
    r.cloud->updateCloud();
    EXPECT_EQ(0, r.storage.tagList.back().selected);
    EXPECT_EQ(0, r.cloud->selectedTagCount);
    EXPECT_FALSE(r.cloud->tags.back().visible);
    // The GONE record takes no place in the draw list.
    EXPECT_EQ(5u, r.cloud->drawList.size());  // the five tags with presets
    EXPECT_EQ(6u, r.storage.result.size());
}

TEST(ZMPresetTagCloud, ClickTogglesATagAndUnselectingRestoresEverything) {
    CloudRig r;
    EXPECT_EQ(kMouseEventHandled, r.click("AIR"));
    EXPECT_EQ(1, r.entry("AIR").selected);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 4}), r.sortedResult());
    EXPECT_EQ(kMouseEventHandled, r.click("BASS"));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 4}), r.sortedResult());
    EXPECT_EQ(kMouseEventHandled, r.click("AIR"));
    // Clicking both tags again clears the filter, so the full result and all five drawn tags come
    // back.
    EXPECT_EQ(kMouseEventHandled, r.click("BASS"));
    EXPECT_EQ(6u, r.storage.result.size());
    EXPECT_EQ(5u, r.drawnCounts().size());
    // Outside every tag, outside the view, or with the mouse disabled: not handled.
    CPoint corner(11, 11), outside(500, 500);
    EXPECT_EQ(kMouseEventNotHandled, r.cloud->onMouseDown(corner, kLButton));
    EXPECT_EQ(kMouseEventNotHandled, r.cloud->onMouseDown(outside, kLButton));
    r.cloud->setMouseEnabled(false);
    EXPECT_EQ(kMouseEventNotHandled, r.click("AIR"));
    EXPECT_EQ(0, r.entry("AIR").selected);
}

TEST(ZMPresetTagCloud, TagsCollapsedToTheCentreAreNeitherClickedNorHovered) {
    // 300 presets with four tags each, all their own except "ZZ", which the
    // last 100 carry: the list layout has room for far fewer than these 1101
    // tags and collapses the rest, still visible, to a point at the cloud's
    // centre, and most tags come before "ZZ", the centre tag, in the list.
    std::vector<std::vector<std::string>> tags;
    // Presets 200 to 299 carry ZZ first and then three tags of their own; the rest carry four, so
    // 800 + 300 + 1 = 1101 tags.
    for (int i = 0; i < 300; ++i) {
        tags.emplace_back();
        if (i >= 200) {
            tags.back().push_back("ZZ");
        }
        for (const char* group : {"A", "B", "C", "D"}) {
            if (tags.back().size() < 4) {
                char own[8];
                std::snprintf(own, sizeof own, "%s%03d", group, i);
                tags.back().push_back(own);
            }
        }
    }
    CloudRig r(tags);
    std::vector<std::string> collapsed;
    for (const ZMTagInfo& t : r.cloud->tags) {
        // A collapsed record is still visible but has an empty rect, a point at the centre.
        if (t.visible && t.rect.isEmpty()) {
            collapsed.push_back(t.name);
        }
    }
    ASSERT_FALSE(collapsed.empty());
    const CPoint centre = r.info(collapsed.front()).rect.getTopLeft();

    // Hover is worked out on the frame tick, so the pointer is placed first and the clock is
    // advanced after.
    r.pointer(centre);
    r.rig.tickAt(1000);
    for (const std::string& name : collapsed) {
        EXPECT_NE(r.info(name).tagIndex, r.cloud->hoverTag) << name;
    }
    CPoint p = centre;
    r.cloud->onMouseDown(p, kLButton);
    for (const std::string& name : collapsed) {
        EXPECT_EQ(0, r.entry(name).selected) << name;
    }
    // A click at the centre selects no collapsed tag, so the filter does not narrow the result to
    // a single preset.
    EXPECT_LT(1u, r.storage.result.size());
}

TEST(ZMPresetTagCloud, ResultSelectionSurvivesOnlyWhileInTheResult) {
    struct Case {
        std::uint32_t chosen;  // the preset selected in the result list
        const char* tag;       // then selected in the cloud
        bool kept;
    };
    // P4 carries DARK and P1 carries CHORD, so both stay in the result; P3 has no CHORD and P5 has
    // no tags, so their selection goes.
    const Case cases[] = {{4, "DARK", true}, {1, "CHORD", true}, {3, "CHORD", false}, {5, "AIR", false}};
    for (const Case& c : cases) {
        CloudRig r;
        const auto& res = r.storage.result;
        // The selection is the chosen preset's place in the current sorted result.
        r.storage.selectedPosition =
            static_cast<std::int32_t>(std::find(res.begin(), res.end(), c.chosen) - res.begin());
        r.click(c.tag);
        if (c.kept) {
            ASSERT_GE(r.storage.selectedPosition, 0) << c.tag;
            EXPECT_EQ(c.chosen, res[static_cast<std::size_t>(r.storage.selectedPosition)]) << c.tag;
        } else {
            EXPECT_EQ(-1, r.storage.selectedPosition) << c.tag;
        }
    }
}

TEST(ZMPresetTagCloud, DoubleClickSwitchesTheLayoutModeOnly) {
    CloudRig r;
    r.click("AIR");
    const auto result = r.storage.result;
    // Each double click flips the layout mode between 0 and 1 and leaves the selection and the
    // result as they were.
    for (int expected : {1, 0, 1}) {
        CPoint p(20, 20);
        EXPECT_EQ(kMouseEventHandled, r.cloud->onMouseDown(p, kLButton | kDoubleClick));
        EXPECT_EQ(expected, r.cloud->layoutMode);
        EXPECT_EQ(result, r.storage.result);
        EXPECT_EQ(1, r.entry("AIR").selected);
    }
    // Other layout modes relayout nothing after a click.
    r.cloud->layoutMode = 2;
    const CRect before = r.info("BASS").rect;
    r.click("BASS");
    EXPECT_EQ(before, r.info("BASS").rect);
}

TEST(ZMPresetTagCloud, FiveSelectedTagsAreAllRecorded) {
    BrowserRig r;
    for (int i = 0; i < 3; ++i) {
        r.add({"P" + std::to_string(i), "ME", 0, "F", {"T1", "T2", "T3", "T4"}});
    }
    r.add({"Q", "ME", 0, "F", {"T5", "T1", "T2", "T3"}});
    r.storage.presets[0].tag = "T5";  // P0 carries T1, T2, T3 and T5 only
    r.storage.buildTagLists();
    ZMPresetTagCloud cloud(CRect(0, 0, 400, 200), nullptr, 14, r.rig.frame, &r.storage, &r.state);
    cloud.initalSetup();
    // No preset carries all five tags, so the result empties, and the test checks only that the
    // selection list records all five.
    for (ZMTagEntry& e : r.storage.tagList) {
        e.selected = 1;
    }
    cloud.applyFilter();
    EXPECT_EQ(5, cloud.selectedTagCount);
    EXPECT_EQ(5u, cloud.selectedTags.size());
    std::vector<std::string> names;
    for (std::int32_t k : cloud.selectedTags) {
        names.push_back(r.storage.tagList[static_cast<std::size_t>(k)].name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"T1", "T2", "T3", "T4", "T5"}), names);
}

// The top-left pixel of a record's first two glyphs, as a probe font draws them.
void expectTextAt(COffscreenContext& image, const std::string& text, int cell, CCoord x, CCoord y) {
    // A probe glyph k draws from row k * cell of its strip, so both its id and its source row
    // identify it.
    const int k0 = text[0] - 32, k1 = text[1] - 32;
    const int w0 = testsupport::probeGlyphWidth(k0);
    EXPECT_EQ((testsupport::PictureSpot{k0, k0 * cell}), spotAt(image, x, y)) << text;
    // The first glyph's last column and the second's first column pin where one glyph ends and the
    // next begins.
    EXPECT_EQ((testsupport::PictureSpot{k0, k0 * cell}), spotAt(image, x + w0 - 1, y)) << text;
    EXPECT_EQ((testsupport::PictureSpot{k1, k1 * cell}), spotAt(image, x + w0, y)) << text;
}

TEST(ZMPresetTagCloud, ClickAnimatesTagsFromTheirOldPlaces) {
    CloudRig r;
    r.click("DARK");
    // A click starts the move animation at 19.
    EXPECT_EQ(19, r.cloud->animationCounter);
    r.click("DARK");  // unselected again: every tag moves back
    ASSERT_EQ(19, r.cloud->animationCounter);
    // The tag moved farthest in both directions.
    const ZMPresetTagCloud::ZMTagInfoToDraw* moved = nullptr;
    double far = 0;
    for (const auto& record : r.cloud->drawList) {
        const ZMTagInfo& t = r.cloud->tags[static_cast<std::size_t>(record.infoIndex)];
        const double d =
            std::min(std::abs(t.previousRect.left - t.rect.left), std::abs(t.previousRect.top - t.rect.top));
        // At least two characters are needed, because expectTextAt reads two glyphs.
        if (t.name.size() >= 2 && d > far) {
            far = d;
            moved = &record;
        }
    }
    ASSERT_NE(nullptr, moved);
    // A move of 8 pixels or more makes the midway place differ from both ends.
    ASSERT_GE(far, 8);
    const ZMTagInfo& t = r.cloud->tags[static_cast<std::size_t>(moved->infoIndex)];
    const int cell = r.fonts[moved->sizeClass].font.cellHeight;
    for (int i = 0; i < 9; ++i) {
        r.cloud->update(nullptr);
    }
    ASSERT_EQ(10, r.cloud->animationCounter);
    // The factor is close to 1/19, so ratio is 10/19 and its cube about 0.146; a 40-pixel offset
    // then draws trunc(5.8) = 5 pixels from the new rect.
    const float ratio = 10 * 0.05263158f;
    const float f = ratio * ratio * ratio;
    const CCoord x = t.rect.left + std::trunc((t.previousRect.left - t.rect.left) * f);
    const CCoord y = t.rect.top + std::trunc((t.previousRect.top - t.rect.top) * f);
    {
        COffscreenContext image(nullptr, 600, 700, kWhiteCColor);
        r.cloud->draw(&image);
        expectTextAt(image, t.name, cell, x, y);
    }
    // Ten more updates bring the counter from 10 to 0, and a further update leaves it at 0.
    for (int i = 0; i < 10; ++i) {
        r.cloud->update(nullptr);
    }
    EXPECT_EQ(0, r.cloud->animationCounter);
    r.cloud->update(nullptr);
    EXPECT_EQ(0, r.cloud->animationCounter);
    COffscreenContext image(nullptr, 600, 700, kWhiteCColor);
    r.cloud->draw(&image);
    expectTextAt(image, t.name, cell, t.rect.left, t.rect.top);
}

TEST(ZMPresetTagCloud, HoveredTagFlickersWithTheFrameClock) {
    CloudRig r;
    const ZMTagInfo& b = r.info("BASS");
    r.pointer(CPoint(b.rect.left + 1, b.rect.top + 1));
    r.rig.tickAt(1234);
    EXPECT_EQ(b.tagIndex, r.cloud->hoverTag);
    // The phase is derived from the tick at 1234.
    EXPECT_EQ(3, r.cloud->hoverPhase);
    // Drawn as its class font blends it at 255 - 30.
    const auto& record = *std::find_if(r.cloud->drawList.begin(), r.cloud->drawList.end(), [&](const auto& d) {
        return r.cloud->tags[d.infoIndex].tagIndex == b.tagIndex;
    });
    COffscreenContext drawn(nullptr, 600, 700, kBlackCColor), expected(nullptr, 600, 700, kBlackCColor);
    r.cloud->draw(&drawn);
    r.fonts[record.sizeClass].font.drawAlphaBlend(&expected, b.rect, b.name.c_str(), 225, false, true);
    // Only the row at top + 2, across the tag's width, is compared.
    for (CCoord x = b.rect.left; x < b.rect.right; ++x) {
        ASSERT_EQ(expected.getPixel(x, b.rect.top + 2), drawn.getPixel(x, b.rect.top + 2)) << x;
    }
    // Off every tag: no hovered tag.
    r.pointer(CPoint(11, 11));
    r.rig.tickAt(1300);
    EXPECT_EQ(-1, r.cloud->hoverTag);
}

TEST(ZMPresetTagCloud, NothingIsLaidOutUntilEveryClassFontIsSet) {
    CloudRig r;
    ZMPresetTagCloud cloud(CRect(0, 0, 400, 200), nullptr, 14, r.rig.frame, &r.storage, nullptr);
    cloud.initalSetup();
    cloud.applyFilter();
    // With the class 1 font missing, layout is refused and every rect stays the default CRect().
    cloud.setCloudPicFont(&r.fonts[0].font, nullptr, &r.fonts[2].font, &r.fonts[3].font, &r.fonts[4].font);
    cloud.setupTextSpiral();
    for (const ZMTagInfo& t : cloud.tags) {
        EXPECT_EQ(CRect(), t.rect) << t.name;
    }
    COffscreenContext image(nullptr, 400, 200, kWhiteCColor);
    cloud.draw(&image);  // nothing to draw with for class 1: no crash
}

TEST(ZMPresetTagCloud, SelectedTagsWearTheirCaps) {
    // Probe caps: small 4 x 12 (ids 900, 901), large 6 x 18 (902, 903).
    using testsupport::PictureSpot;
    struct Case {
        const char* what;
        int sizeClass;
        int browserStyle;
        CRect tag;
        int leftId;
        CRect left;   // where the left cap lands
        CRect right;  // where the right cap lands
    };
    // Small caps 12 high on a 14-pixel tag are centred one pixel down in style 0 and sit flush at
    // the top in style 1; large caps 18 high start at the tag's top and pass its 16-pixel bottom.
    const Case cases[] = {
        {"class 3", 3, 0, CRect(100, 50, 130, 64), 900, CRect(96, 51, 100, 63), CRect(130, 51, 134, 63)},
        {"class 3, style 1", 3, 1, CRect(100, 50, 130, 64), 900, CRect(96, 50, 100, 62), CRect(130, 50, 134, 62)},
        {"class 4", 4, 0, CRect(100, 50, 130, 66), 902, CRect(94, 50, 100, 68), CRect(130, 50, 136, 68)},
        // The left cap clipped at the view's edge: the right cap as narrow.
        {"clipped", 3, 0, CRect(12, 50, 40, 64), 900, CRect(10, 51, 12, 63), CRect(40, 51, 42, 63)},
    };
    for (const Case& c : cases) {
        CloudRig r;
        auto caps = {testsupport::probeStrip(900, 4, 12), testsupport::probeStrip(901, 4, 12),
                     testsupport::probeStrip(902, 6, 18), testsupport::probeStrip(903, 6, 18)};
        std::vector<CBitmap*> pics;
        for (const auto& p : caps) {
            pics.push_back(p.get());
        }
        r.cloud->capLeft = pics[0];
        r.cloud->capRight = pics[1];
        r.cloud->capLeftLarge = pics[2];
        r.cloud->capRightLarge = pics[3];
        r.state.browserStyle = c.browserStyle;
        // The click selects DARK, so its caps get drawn.
        r.click("DARK");
        // With the animation stopped, each tag draws at its rect and not on its way there.
        r.cloud->animationCounter = 0;
        for (auto& record : r.cloud->drawList) {
            ZMTagInfo& t = r.cloud->tags[static_cast<std::size_t>(record.infoIndex)];
            if (r.storage.tagList[static_cast<std::size_t>(t.tagIndex)].name == "DARK") {
                t.rect = c.tag;
                record.sizeClass = c.sizeClass;
            } else {
                // The other tags are hidden so that no other drawing lands where the caps are
                // checked.
                t.visible = false;
            }
        }
        COffscreenContext image(nullptr, 600, 700, kWhiteCColor);
        r.cloud->draw(&image);
        const int rows = static_cast<int>(c.left.height());
        // A spot gives the strip id and the source row, so the top-left is row 0 and the
        // bottom-right row rows - 1.
        EXPECT_EQ((PictureSpot{c.leftId, 0}), spotAt(image, c.left.left, c.left.top)) << c.what;
        EXPECT_EQ((PictureSpot{c.leftId, rows - 1}), spotAt(image, c.left.right - 1, c.left.bottom - 1)) << c.what;
        // White pixels beside the caps read as id -1, which shows the caps are not wider than
        // expected.
        EXPECT_EQ(-1, spotAt(image, c.left.left - 1, c.left.top).id) << c.what;
        EXPECT_EQ((PictureSpot{c.leftId + 1, 0}), spotAt(image, c.right.left, c.right.top)) << c.what;
        EXPECT_EQ((PictureSpot{c.leftId + 1, rows - 1}), spotAt(image, c.right.right - 1, c.right.bottom - 1))
            << c.what;
        EXPECT_EQ(-1, spotAt(image, c.right.right, c.right.top).id) << c.what;
        EXPECT_EQ(-1, spotAt(image, c.right.left, c.right.bottom).id) << c.what;
    }
}

TEST(ZMPresetTagCloud, SelectedTagWithoutItsFontKeepsTheClassFont) {
    struct Case {
        bool selectedFont;
        int cell;  // of the font that draws it
    };
    for (const Case c : {Case{true, 10}, Case{false, 14}}) {
        CloudRig r;
        // The selected font is fonts[1], 10 high; without it the class 3 font, fonts[3] with a
        // cell of 14, draws the tag.
        r.cloud->selectedFont = c.selectedFont ? &r.fonts[1].font : nullptr;
        r.click("DARK");
        r.cloud->animationCounter = 0;
        for (auto& record : r.cloud->drawList) {
            ZMTagInfo& t = r.cloud->tags[static_cast<std::size_t>(record.infoIndex)];
            const bool dark = r.storage.tagList[static_cast<std::size_t>(t.tagIndex)].name == "DARK";
            t.visible = dark;
            if (dark) {
                t.rect = CRect(100, 50, 200, 64);
                record.sizeClass = 3;
            }
        }
        COffscreenContext image(nullptr, 600, 700, kWhiteCColor);
        r.cloud->draw(&image);  // no caps set: none drawn
        expectTextAt(image, "DARK", c.cell, 100, 50);
        // Without caps nothing is drawn left of the tag.
        EXPECT_EQ(-1, spotAt(image, 99, 52).id);
    }
}

}  // namespace
