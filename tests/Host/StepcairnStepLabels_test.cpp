// What the step grid shows through `stepcairn snapshot` in a fresh process:
// every step cell carries its value's label in plain text, large enough to
// read and inside its cell.
#include "Host/HostStateFile.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/SnapshotRuns.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A PNG read back through the kit, pixel by pixel.
class Png {
public:
    explicit Png(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto* bitmap = new VSTGUI::CBitmap(nullptr, 0, 0);
        if (bitmap->loadFromMemory(bytes.data(), bytes.size())) {
            image = std::make_unique<VSTGUI::COffscreenContext>(nullptr, bitmap->getWidth(), bitmap->getHeight());
            bitmap->draw(image.get(), VSTGUI::CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()));
        }
        bitmap->forget();
    }
    bool loaded() const { return image != nullptr; }
    VSTGUI::CColor at(int x, int y) const { return image->getPixel(x, y); }

private:
    std::unique_ptr<VSTGUI::COffscreenContext> image;
};

// The 37 x 37 square of step `step` in grid row `row` of the unscaled editor.
struct Cell {
    int x, y;
};
constexpr int kCellSize = 37;

Cell cellOf(int row, int step) {
    return Cell{226 + 40 * step, 260 + 50 * row};
}

bool sameCell(const Png& png, Cell a, Cell b) {
    for (int dy = 0; dy < kCellSize; ++dy) {
        for (int dx = 0; dx < kCellSize; ++dx) {
            if (png.at(a.x + dx, a.y + dy) != png.at(b.x + dx, b.y + dy))
                return false;
        }
    }
    return true;
}

// The box of the label's ink inside a cell: the pixels much brighter than
// the cell's own face (read near its top-left corner, inside the rim),
// searched in the cell less a 4-pixel margin.
struct Ink {
    int left = 1000, top = 1000, right = -1, bottom = -1;
    bool found() const { return right >= 0; }
    int height() const { return bottom - top + 1; }
};

Ink inkOf(const Png& png, Cell c) {
    auto level = [](VSTGUI::CColor p) { return std::max({int(p.red), int(p.green), int(p.blue)}); };
    const int face = level(png.at(c.x + 5, c.y + 5));
    constexpr int kMargin = 4;
    Ink ink;
    for (int y = c.y + kMargin; y < c.y + kCellSize - kMargin; ++y) {
        for (int x = c.x + kMargin; x < c.x + kCellSize - kMargin; ++x) {
            if (level(png.at(x, y)) > face + 90) {
                ink.left = std::min(ink.left, x - c.x);
                ink.right = std::max(ink.right, x - c.x);
                ink.top = std::min(ink.top, y - c.y);
                ink.bottom = std::max(ink.bottom, y - c.y);
            }
        }
    }
    return ink;
}

}  // namespace

TEST(StepLabelsScript, StepCellsShowTheirValuesAsReadableText) {
    testsupport::UniClientEnvironment env;
    const std::string start = env.folders.scratch() + "/start.state";
    const std::string picture = env.folders.scratch() + "/grid.png";
    const std::string script = env.folders.scratch() + "/script.txt";
    {
        // The lanes in their first order (row r shows lane r). Slice: random,
        // 16, off; Loop: 7, 8, off, U2, random, tie.
        auto client = testsupport::makeUniClient();
        auto& slice = client->engine.stepLists[ZMGridwarpEngine::kSlice];
        auto& loop = client->engine.stepLists[ZMGridwarpEngine::kLoop];
        for (unsigned long i = 0; i < 16; ++i) {
            slice.setValue(0, i, 0.f);
            loop.setValue(0, i, 0.f);
        }
        const float sliceValues[] = {17, 16};
        const float loopValues[] = {7, 8, 0, 22, 25, 26};
        for (unsigned long i = 0; i < std::size(sliceValues); ++i)
            slice.setValue(0, i, sliceValues[i]);
        for (unsigned long i = 0; i < std::size(loopValues); ++i)
            loop.setValue(0, i, loopValues[i]);
        void* data = nullptr;
        const VstInt32 size = client->getChunk(&data, false);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::string error;
        ASSERT_TRUE(HostStateFile::write(start, std::vector<std::uint8_t>(bytes, bytes + size), &error)) << error;
        std::ofstream(script) << "wait 60\n";
    }
    ASSERT_EQ(0, testsupport::runStepcairn(
                     {"snapshot", "--load-state", start, "--script", script, "--out", picture, "--zoom", "1"}));
    const Png png(picture);
    ASSERT_TRUE(png.loaded());

    const struct {
        const char* what;
        Cell cell, other, empty;
        int minHeight;  // of the ink: 9-pixel capitals, 7 where the cell is too narrow
    } cases[] = {
        {"slice RND", cellOf(0, 0), cellOf(0, 1), cellOf(0, 2), 7},
        {"slice 16", cellOf(0, 1), cellOf(0, 0), cellOf(0, 2), 9},
        {"loop 7", cellOf(1, 0), cellOf(1, 1), cellOf(1, 2), 9},
        {"loop 8", cellOf(1, 1), cellOf(1, 0), cellOf(1, 2), 9},
        {"loop U2", cellOf(1, 3), cellOf(1, 1), cellOf(1, 2), 9},
        {"loop RND", cellOf(1, 4), cellOf(1, 3), cellOf(1, 2), 7},
        {"loop TIE", cellOf(1, 5), cellOf(1, 4), cellOf(1, 2), 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(sameCell(png, c.cell, c.other)) << "two values look alike";
        EXPECT_FALSE(sameCell(png, c.cell, c.empty)) << "the value is not drawn";
        const Ink ink = inkOf(png, c.cell);
        ASSERT_TRUE(ink.found()) << "no label";
        // Capitals and figures tall enough to read, with a clear pixel
        // inside the 4-pixel margin on every side: the whole label stands
        // in its cell.
        EXPECT_GE(ink.height(), c.minHeight);
        EXPECT_GT(ink.left, 4);
        EXPECT_GT(ink.top, 4);
        EXPECT_LT(ink.right, kCellSize - 5);
        EXPECT_LT(ink.bottom, kCellSize - 5);
    }
}
