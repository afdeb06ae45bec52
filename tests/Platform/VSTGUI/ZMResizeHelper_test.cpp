// Zoom state: labels, nearest factor, stepping, width matching and what a
// stored preference restores.
#include "Platform/VSTGUI/ZMResizeHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

using namespace VSTGUI;

namespace {

struct MemoryStore : ZMZoomPreferenceStore {
    int getZoomValue(const char* key) override { return values.count(key) ? values[key] : 0; }
    void setZoomValue(const char* key, int value) override { values[key] = value; }
    std::map<std::string, int> values;
};

struct ScreenSize {
    ScreenSize(int w, int h) { setMainScreenSize(w, h); }
    ~ScreenSize() { setMainScreenSize(1920, 1080); }
};

TEST(ZMResizeHelper, LabelsRead90To200PercentInSinglePrecision) {
    ZMResizeHelper zoom;
    ASSERT_EQ(12u, zoom.labels.size());
    EXPECT_EQ("90 %", zoom.labels.front());
    EXPECT_EQ("100 %", zoom.labels[1]);
    EXPECT_EQ("110 %", zoom.labels[2]);
    EXPECT_EQ("200 %", zoom.labels.back());
    EXPECT_EQ("0%", zoom.getStringForIndex(12));
    EXPECT_EQ(0.f, zoom.getFactorScaleforIndex(12));
    EXPECT_EQ((std::vector<std::string>{"", "Not Supported", ""}), zoom.getStringVec());
}

TEST(ZMResizeHelper, NearestFactorSteppingAndWidthMatch) {
    MemoryStore store;
    ZMResizeHelper zoom;
    zoom.zoomEnabled = true;
    zoom.setPreferenceStore(&store);
    zoom.setOriginalWidthHeight(1024, 640);
    // Between two factors the nearer one; at equal distance the earlier.
    zoom.setScaleFactor(1.14f);
    EXPECT_EQ("110 %", zoom.currentLabel);
    zoom.setScaleFactor(1.25f);
    EXPECT_EQ(3u, zoom.getCurrentScaleIndex());
    zoom.setScaleFactor(2.0f);
    EXPECT_EQ(0.f, zoom.scaleUpDown(true));
    zoom.setScaleFactor(0.9f);
    EXPECT_EQ(0.f, zoom.scaleUpDown(false));
    EXPECT_FLOAT_EQ(1.0f, zoom.scaleUpDown(true));
    EXPECT_EQ(921, zoom.scaledWidth);
    EXPECT_EQ(90, store.values["resizefactor1"]);
    EXPECT_FLOAT_EQ(1.1f, zoom.getFactorForWidth(1124, 20));
    EXPECT_EQ(0.f, zoom.getFactorForWidth(1060, 20));
}

TEST(ZMResizeHelper, WideEditorsUseHalfTheDefaultFactorAndItsOwnKey) {
    MemoryStore store;
    ZMResizeHelper zoom;
    zoom.zoomEnabled = true;
    zoom.setPreferenceStore(&store);
    zoom.setOriginalWidthHeight(1600, 900);
    EXPECT_FLOAT_EQ(0.5f, zoom.getDefaultScaleFactor());
    EXPECT_EQ(800, zoom.scaledWidth);
    EXPECT_EQ(50, store.values["resizefactor0"]);
}

TEST(ZMResizeHelper, RestoresAStoredScaleThatIsListedAndFits) {
    struct Case {
        int stored;
        int screenWidth;
        int screenHeight;
        int restoredPercent;
    };
    const Case cases[] = {
        {150, 1920, 1080, 150}, {150, 1280, 800, 100},  {0, 1920, 1080, 100},      {-50, 1920, 1080, 100},
        {1, 1920, 1080, 100},   {300, 4000, 3000, 100}, {100000, 9999, 9999, 100}, {200, 2048, 1280, 200},
    };
    for (const Case& c : cases) {
        ScreenSize screen(c.screenWidth, c.screenHeight);
        MemoryStore store;
        if (c.stored != 0) {
            store.values["resizefactor1"] = c.stored;
        }
        ZMResizeHelper zoom;
        zoom.zoomEnabled = true;
        zoom.setPreferenceStore(&store);
        zoom.setOriginalWidthHeight(1024, 640);
        EXPECT_EQ(c.restoredPercent, static_cast<int>(std::lround(zoom.scale * 100))) << c.stored;
        EXPECT_GT(zoom.scaledWidth, 0) << c.stored;
        EXPECT_EQ(c.restoredPercent, store.values["resizefactor1"]) << c.stored;
    }
}

TEST(ZMResizeHelper, DisabledZoomAndBadFactorsChangeNothing) {
    MemoryStore store;
    ZMResizeHelper zoom;
    zoom.setPreferenceStore(&store);
    zoom.setOriginalWidthHeight(1024, 640);
    zoom.setScaleFactor(1.5f);
    EXPECT_EQ(1024, zoom.scaledWidth);
    zoom.zoomEnabled = true;
    zoom.setScaleFactor(0.f);
    zoom.setScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1024, zoom.scaledWidth);
    EXPECT_TRUE(store.values.empty());
}

}  // namespace
