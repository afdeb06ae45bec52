// A frame's drawing is the same in every process: the scene below is drawn
// by two fresh processes (this program, started again for the writer test
// alone) and their PNG files must be equal, byte for byte and read back.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"

#include "tests/support/PicturePixels.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The process environment, read to build the child's.
extern char** environ;

namespace {

// Carries the output path to the child; whether it is set decides if the writer test runs or
// skips.
constexpr const char* kOutVariable = "STEPCAIRN_KIT_SNAPSHOT_OUT";

// Fills, strokes, text, a picture and a blended picture.
class SceneView : public CView {
public:
    // A 24x24 picture from picturePixels with id 77, which the comparing test decodes again at
    // (130, 10).
    SceneView() : CView(CRect(0, 0, 160, 100)) {
        const std::vector<std::uint8_t> rgba = testsupport::picturePixels(77, 24, 24);
        picture = new CBitmap(rgba.data(), 24, 24);
    }
    ~SceneView() override { picture->forget(); }
    // Every draw uses fixed colours, fonts, widths and coordinates, so two processes get the same
    // input. The blended copy uses alpha 128 and a source offset of (-8, 4).
    void draw(CDrawContext* c) override {
        c->setFillColor(CColor{30, 40, 50, 255});
        c->drawRect(getViewSize(), kDrawFilled);
        c->setFrameColor(CColor{250, 200, 10, 255});
        c->drawRect(CRect(4, 4, 60, 40));
        c->setLineWidth(3);
        c->drawEllipse(CRect(70, 5, 110, 45));
        c->setLineWidth(1);
        c->setLineStyle(kLineOnOffDash);
        c->drawLine(CPoint(0, 50), CPoint(160, 58));
        c->setLineStyle(kLineSolid);
        CFontDesc sans("NettoOffc", 12, kBoldFace);
        c->setFont(&sans);
        c->setFontColor(kWhiteCColor);
        c->drawString("Stepcairn 120 BPM", CRect(0, 60, 160, 76));
        CFontDesc mono("CourierNew", 10);
        c->setFont(&mono);
        c->setFontSpace(1.f);
        c->drawString("MMMMM", CRect(0, 80, 80, 96), kLeftText);
        // Drawn at (120, 4). Pixel (130, 10) lies 6 rows below the picture's top, the row the test
        // decodes.
        picture->draw(c, CRect(120, 4, 144, 28));
        picture->drawAlphaBlend(c, CRect(110, 30, 150, 70), CPoint(-8, 4), 128);
    }
    CBitmap* picture;
};

// The headless view is scoped so that it is destroyed before frame->forget() releases the frame.
bool writeScene(const std::string& path) {
    CFrame* frame = new CFrame(CRect(0, 0, 160, 100));
    frame->setTextBaseline(true);
    frame->addView(new SceneView);
    bool ok;
    {
        HeadlessFrameView view(frame);
        ok = view.writePNG(path);
    }
    frame->forget();
    return ok;
}

// Runs this test program again for the writer test alone, writing into path.
int runWriter(const std::string& path) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Drops every GTEST_ variable and any earlier output-path variable, then adds this run's
        // path. The child therefore takes its test selection from argv and sees exactly one path.
        if (entry.rfind("GTEST_", 0) != 0 && entry.rfind(kOutVariable, 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back(std::string(kOutVariable) + "=" + path);
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    // /proc/self/exe is the running binary on Linux, so the child is this same test program.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=KitSnapshotWriter.*";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child's exit code, or -1 when it did not exit normally; a spawn failure also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only when started by the test below.
TEST(KitSnapshotWriter, WritesTheScene) {
    const char* out = std::getenv(kOutVariable);
    if (out == nullptr) {
        GTEST_SKIP() << "started only by KitSnapshot.TwoProcessesDrawTheSameFrame";
    }
    ASSERT_TRUE(writeScene(out));
}

// Two separate runs write a.png and b.png. The raw bytes must match. Both files are then decoded,
// must be 160x100, and must have equal RGBA pixels.
TEST(KitSnapshot, TwoProcessesDrawTheSameFrame) {
    testsupport::TempDir dir;
    const std::string a = dir.file("a.png"), b = dir.file("b.png");
    ASSERT_EQ(0, runWriter(a));
    ASSERT_EQ(0, runWriter(b));
    const std::vector<unsigned char> bytesA = testsupport::readFileBytes(a), bytesB = testsupport::readFileBytes(b);
    ASSERT_FALSE(bytesA.empty());
    EXPECT_EQ(bytesA, bytesB);

    CBitmap imageA(nullptr, 0, 0), imageB(nullptr, 0, 0);
    ASSERT_TRUE(imageA.loadFromMemory(bytesA.data(), bytesA.size()));
    ASSERT_TRUE(imageB.loadFromMemory(bytesB.data(), bytesB.size()));
    ASSERT_EQ(160, imageA.getWidth());
    ASSERT_EQ(100, imageA.getHeight());
    // 4 bytes per pixel, matching the index (y × 160 + x) × 4 used below.
    std::vector<unsigned char> rawA(160 * 100 * 4), rawB(160 * 100 * 4);
    ASSERT_TRUE(imageA.CopyRawData(rawA.data()));
    ASSERT_TRUE(imageB.CopyRawData(rawB.data()));
    EXPECT_EQ(rawA, rawB);
    // The picture shows where it was drawn: (130, 10) is its row 6.
    const unsigned char* p = &rawA[(10 * 160 + 130) * 4];
    EXPECT_EQ((testsupport::PictureSpot{77, 6}), testsupport::decodePicturePixel({p[0], p[1], p[2]}));
}

}  // namespace
