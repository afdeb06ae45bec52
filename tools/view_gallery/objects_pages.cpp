// Pages of the object views: the polygon object view in each kit drawing
// mode, its compositing form, and three views composited into one shared
// picture; a scripted press and drag on one of them.
#include "Shared/ZMLib/GUI/Graphs/ZMPolyObjectView.h"
#include "tools/view_gallery/Gallery.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr CColor kPanel{22, 25, 30, 255};
constexpr int kPanelW = 200, kPanelH = 120;

// The owner's arrays of one view: x, y, width, height, alpha or line width,
// source x, source y, red, green, blue.
struct ObjectTable {
    void add(std::array<float, ZMPolyObjectView::kSourceCount> object) {
        for (int s = 0; s < ZMPolyObjectView::kSourceCount; ++s) {
            columns[s].push_back(object[static_cast<std::size_t>(s)]);
        }
        count = static_cast<float>(columns[0].size());
    }
    void attach(ZMPolyObjectView& view) {
        for (int s = 0; s < ZMPolyObjectView::kSourceCount; ++s) {
            view.objectSources[s] = columns[s].data();
        }
        view.objectCountSource = &count;
        view.saveLocal();
    }
    std::vector<float> columns[ZMPolyObjectView::kSourceCount];
    float count = 0.f;
};

// The panel picture under the composited views, whose clear pixels let it
// show.
class PanelBack : public ZMControl {
public:
    PanelBack(const CRect& r, ZMFrame* frame, CBitmap* picture) : ZMControl(r, nullptr, 0, frame, picture) {}
    void draw(CDrawContext* context) override { background->draw(context, size, CPoint(0, 0)); }
};

// A sprite sheet of four 32 x 32 cells: an orange ball, a cyan ring, a
// translucent violet diamond and a green square with a light edge.
CBitmap* spriteSheet() {
    return galleryPicture(128, 32, [](CDrawContext& c) {
        c.setFillColor(CColor{240, 150, 50, 255});
        c.drawEllipse(CRect(2, 2, 30, 30), kDrawFilled);
        c.setFrameColor(CColor{90, 210, 230, 255});
        c.setLineWidth(4);
        c.drawEllipse(CRect(35, 3, 61, 29), kDrawStroked);
        CGraphicsPath diamond;
        diamond.moveTo(80, 2);
        diamond.lineTo(94, 16);
        diamond.lineTo(80, 30);
        diamond.lineTo(66, 16);
        diamond.close();
        c.setFillColor(CColor{170, 110, 240, 150});
        c.drawGraphicsPath(&diamond, kDrawFilled);
        c.setFillColor(CColor{70, 180, 90, 255});
        c.setFrameColor(CColor{200, 240, 200, 255});
        c.setLineWidth(2);
        c.drawRect(CRect(100, 4, 124, 28), kDrawFilledAndStroked);
    });
}

void objectPage(GalleryStage& stage) {
    CBitmap* sheet = stage.bitmap(spriteSheet());
    CBitmap* panel = stage.bitmap(galleryPicture(kPanelW, kPanelH, [](CDrawContext& c) {
        c.setFillColor(kPanel);
        c.drawRect(CRect(0, 0, kPanelW, kPanelH), kDrawFilled);
    }));
    const auto place = [&](int slot, const char* title) {
        const int x = 10 + (slot % 4) * (kPanelW + 10), y = 8 + (slot / 4) * (kPanelH + 30);
        stage.caption(CRect(x, y, x + kPanelW, y + 16), title);
        return CRect(x, y + 18, x + kPanelW, y + 18 + kPanelH);
    };
    const auto view = [&](int slot, const char* title, int mode, ObjectTable& table) {
        auto* v = stage.add(new ZMPolyObjectView(place(slot, title), nullptr, 0, stage.frame));
        v->objectMode = mode;
        v->sprite = sheet;
        if (mode != ZMPolyObjectView::kFilledRects) {
            v->setBackground(panel);
        }
        table.attach(*v);
        return v;
    };

    // Mode 0: sprites from the sheet, y up from the bottom.
    auto& sprites = stage.keep<ObjectTable>();
    for (int i = 0; i < 10; ++i) {
        sprites.add({8.f + 18.f * i, 6.f + 60.f * (0.5f + 0.45f * std::sin(0.9f * i)), 32, 32, 0,
                     32.f * static_cast<float>(i % 4), 0, 0, 0, 0});
    }
    view(0, "mode 0: sprites", ZMPolyObjectView::kSprites, sprites);

    // Mode 1: filled rects as bars on the default white.
    auto& bars = stage.keep<ObjectTable>();
    for (int i = 0; i < 12; ++i) {
        const float h = 10.f + 90.f * (0.5f + 0.5f * std::sin(0.55f * i));
        bars.add({6.f + 16.f * i, 4, 12, h, 0, 0, 0, 40.f + 17.f * i, 90, 220.f - 12.f * i});
    }
    view(1, "mode 1: filled rects (white back)", ZMPolyObjectView::kFilledRects, bars);

    // Mode 2: a fan of lines from the bottom-left corner, all 2 wide.
    auto& fan = stage.keep<ObjectTable>();
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 16.f;
        fan.add(
            {4, 116, 4 + 190 * std::cos(a), 116 - 110 * std::sin(a), 2, 0, 0, 236, 204.f - 12.f * i, 120.f + 10.f * i});
    }
    view(2, "mode 2: lines, width 2", ZMPolyObjectView::kLines, fan);

    // Mode 3: dashed lines, each its own width.
    auto& dashes = stage.keep<ObjectTable>();
    for (int i = 0; i < 6; ++i) {
        const float y = 12.f + 19.f * i;
        dashes.add({10, y, 190, y, 1.f + i, 0, 0, 120, 200, 255});
    }
    view(3, "mode 3: dashed lines, widths 1 to 6", ZMPolyObjectView::kDashedLines, dashes);

    // Modes 4 to 6: ellipses between two corners.
    const auto ellipses = [&stage](bool nested) -> ObjectTable& {
        auto& t = stage.keep<ObjectTable>();
        for (int i = 0; i < 5; ++i) {
            if (nested) {
                t.add({10.f + 14.f * i, 8.f + 10.f * i, 190.f - 14.f * i, 112.f - 10.f * i, 1.f + i % 3, 0, 0,
                       250.f - 30.f * i, 120.f + 25.f * i, 80});
            } else {
                t.add({8.f + 36.f * i, 30.f + 6.f * i, 44.f + 36.f * i, 90.f - 6.f * i, 2, 0, 0, 250.f - 30.f * i,
                       120.f + 25.f * i, 80});
            }
        }
        return t;
    };
    view(4, "mode 4: ellipses", ZMPolyObjectView::kArcs, ellipses(true));
    view(5, "mode 5: dashed ellipses", ZMPolyObjectView::kDashedArcs, ellipses(true));
    view(6, "mode 6: filled ellipses", ZMPolyObjectView::kFilledArcs, ellipses(false));

    // Compositing: sprites blended into the view's own picture, each with
    // its alpha (low byte) from the fifth source; the panel beneath shows
    // through where the picture is clear.
    auto& blended = stage.keep<ObjectTable>();
    for (int i = 0; i < 14; ++i) {
        blended.add({-10.f + 15.f * i, 10.f + 70.f * (0.5f + 0.5f * std::cos(0.7f * i)), 32, 32, 60.f + 14.f * i,
                     32.f * static_cast<float>(i % 4), 0, 0, 0, 0});
    }
    const CRect compositeRect = place(7, "composited, alpha per sprite");
    stage.add(new PanelBack(compositeRect, stage.frame, panel));
    auto* composited = stage.add(new ZMPolyObjectView(compositeRect, nullptr, 0, stage.frame));
    composited->sprite = sheet;
    composited->alphaFromSource = true;
    blended.attach(*composited);
    composited->setupSuperBlit(nullptr, false);
    composited->saveLocal();

    // A group of three over one shared picture, copied once by the third:
    // balls, rings and diamonds, each view its own row of sprites.
    auto& group = stage.keep<ZMPolyBlitGroup>();
    const CRect groupRect = place(8, "group of three, one picture");
    stage.add(new PanelBack(groupRect, stage.frame, panel));
    for (int v = 0; v < 3; ++v) {
        auto& table = stage.keep<ObjectTable>();
        for (int i = 0; i < 7; ++i) {
            table.add({4.f + 27.f * i + 6.f * v, 6.f + 36.f * v, 32, 32, 255, 32.f * v, 0, 0, 0, 0});
        }
        auto* member = stage.add(new ZMPolyObjectView(groupRect, nullptr, 0, stage.frame));
        member->sprite = sheet;
        member->blitGroup = &group;
        table.attach(*member);
        member->setupSuperBlit(nullptr, false);
        member->saveLocal();
    }

    // Picking: a press on bar 3 and a drag, the report shown below.
    auto* picked = view(9, "mode 1: press on bar 3, drag (+6, -4)", ZMPolyObjectView::kFilledRects, bars);
    stage.draw();
    const CRect pr = picked->getViewSize();
    stage.mouseDown(pr.left + 6 + 16 * 3 + 5, pr.bottom - 6);
    stage.mouseMove(pr.left + 6 + 16 * 3 + 11, pr.bottom - 10);
    char text[96];
    std::snprintf(text, sizeof text, "report: %g %g %g %g %g", picked->mouseReport[0], picked->mouseReport[1],
                  picked->mouseReport[2], picked->mouseReport[3], picked->mouseReport[4]);
    const int x = 10 + (9 % 4) * (kPanelW + 10), y = 8 + (9 / 4) * (kPanelH + 30) + 18 + kPanelH + 2;
    stage.caption(CRect(x, y, x + kPanelW + 200, y + 16), text);
    stage.tick();
}
const GalleryRegistration objectRegistration{"ZMPolyObjectView", 850, 480, objectPage};

}  // namespace
