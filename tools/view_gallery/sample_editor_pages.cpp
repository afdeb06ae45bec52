// Pages of the sample editors: the zone view (coloured and drawn from a zone
// picture, with a move ghost and a drop preview) and the mapping editor (with
// loaded, failed, selected and current zones and a file drop preview), on
// zones and samples made here.
#include "Platform/VSTGUI/CDragContainer.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMMappingEditor.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMZoneView.h"
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"
#include "Shared/ZMLib/Zones/ZMFloatZone.h"
#include "tools/view_gallery/Gallery.h"

#include <cmath>
#include <vector>

namespace {

CFontDesc& labelFont() {
    static CFontDesc font("NettoOffc", 11);
    return font;
}

constexpr int kKeyWidth = 10;
constexpr int kStripHeight = 40;

// A zone handler on the page with zones on the given keys.
ZMFloatZoneHandler& handlerWith(GalleryStage& stage, std::initializer_list<std::pair<int, int>> keys) {
    auto& handler = stage.keep<ZMFloatZoneHandler>(nullptr, 0ul, true);
    for (auto [low, high] : keys) {
        ZMZone* z = handler.createZone(0);
        z->setHiLoKey(low, high);
        if (!handler.addZone(z)) {
            handler.deleteZone(z);
        }
    }
    return handler;
}

// Two rows of four frames (one-key zone, first, middle and last key), each a
// key wide and as high as the strip: row 0 blue, row 1 amber.
CBitmap* zonePicture(GalleryStage& stage) {
    return stage.bitmap(galleryPicture(kKeyWidth, 8 * kStripHeight, [](CDrawContext& c) {
        const CColor fills[2] = {CColor{70, 120, 200, 255}, CColor{230, 170, 60, 255}};
        const CColor edges[2] = {CColor{160, 200, 250, 255}, CColor{255, 230, 160, 255}};
        for (int row = 0; row < 2; ++row) {
            for (int f = 0; f < 4; ++f) {
                const CCoord top = (4 * row + f) * kStripHeight;
                const CRect cell(0, top + 3, kKeyWidth, top + kStripHeight - 3);
                c.setFillColor(fills[row]);
                c.drawRect(cell, kDrawFilled);
                c.setFrameColor(edges[row]);
                c.drawLine(CPoint(0, cell.top), CPoint(kKeyWidth, cell.top));
                c.drawLine(CPoint(0, cell.bottom - 1), CPoint(kKeyWidth, cell.bottom - 1));
                if (f == 0 || f == 1) {
                    c.drawLine(CPoint(0, cell.top), CPoint(0, cell.bottom));
                }
                if (f == 0 || f == 3) {
                    c.drawLine(CPoint(kKeyWidth - 1, cell.top), CPoint(kKeyWidth - 1, cell.bottom));
                }
                if (f == 2) {
                    c.setFrameColor(CColor{0, 0, 0, 60});
                    c.drawLine(CPoint(kKeyWidth - 1, cell.top + 8), CPoint(kKeyWidth - 1, cell.bottom - 8));
                }
            }
        }
    }));
}

// ---- ZMZoneView.

void zoneViewPage(GalleryStage& stage) {
    constexpr CCoord kLeft = 10, kWidth = 48 * kKeyWidth;
    stage.caption(CRect(kLeft, 6, kLeft + kWidth, 20), "coloured zones, keys 0 to 47 (index in each bar)");
    auto& plain = handlerWith(stage, {{2, 6}, {9, 9}, {14, 22}, {30, 33}, {40, 47}});
    auto* colours =
        stage.add(new ZMZoneView(CRect(kLeft, 24, kLeft + kWidth, 24 + kStripHeight), nullptr, 1, stage.frame, &plain));
    colours->font = &labelFont();

    stage.caption(CRect(kLeft, 74, kLeft + kWidth, 88),
                  "zone picture from key 12; the amber zone dragged right shows its ghost");
    auto& pictured = handlerWith(stage, {{14, 18}, {22, 22}, {26, 31}, {44, 52}});
    pictured.viewOffset = 2;  // the zone of index 2 uses the amber row
    auto& first = stage.keep<float>(12.f);
    auto* bitmapView = stage.add(
        new ZMZoneView(CRect(kLeft, 92, kLeft + kWidth, 92 + kStripHeight), nullptr, 2, stage.frame, &pictured));
    bitmapView->zoneBitmap = zonePicture(stage);
    bitmapView->keyOffset = &first;
    bitmapView->borderColour = CColor{20, 20, 24, 255};
    // Grab the amber zone (keys 26 to 31) in the middle and pull it onto
    // the zone at 44: the move is refused and the ghost shows where it would go.
    const CCoord keyX = kLeft + (28 - 12) * kKeyWidth + 5;
    stage.mouseDown(keyX, 110);
    stage.mouseMove(keyX + 14 * kKeyWidth, 110);

    stage.caption(CRect(kLeft, 142, kLeft + kWidth, 156), "a zone item dragged over key 20, high in the strip");
    auto& dropTarget = handlerWith(stage, {{4, 8}, {30, 36}});
    auto* dropView = stage.add(
        new ZMZoneView(CRect(kLeft, 160, kLeft + kWidth, 160 + kStripHeight), nullptr, 3, stage.frame, &dropTarget));
    dropView->font = &labelFont();
    CPoint over(kLeft + 20 * kKeyWidth + 5, 164);
    dropView->dropRequest(nullptr, 0, ZMZoneView::kZoneDragKind, over, false);
    stage.draw();
}
const GalleryRegistration zoneViewRegistration{"ZMZoneView", 500, 210, zoneViewPage};

// ---- ZMMappingEditor.

struct ZoneList {
    ~ZoneList() {
        for (ZMSampleZone* z : zones) {
            delete z;
        }
    }
    ZMSampleZone* add(int low, int high, int root, int lowVelocity, int highVelocity, const char* name) {
        auto* z = new ZMSampleZone(low, high);
        z->rootKey = root;
        z->lowVelocity = lowVelocity;
        z->highVelocity = highVelocity;
        if (name != nullptr) {
            std::vector<short> wave(2000);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                wave[i] = static_cast<short>(12000.0 * std::sin(0.05 * static_cast<double>(i)));
            }
            z->sample.load(wave.data(), nullptr, static_cast<int>(wave.size()), 44100.f);
            z->sample.name = name;
        }
        zones.push_back(z);
        return z;
    }
    std::vector<ZMSampleZone*> zones;
};

void mappingEditorPage(GalleryStage& stage) {
    auto& list = stage.keep<ZoneList>();
    list.add(24, 35, 30, 0, 63, "bass");
    list.add(24, 35, 30, 64, 127, "bass hard");
    list.add(36, 47, 41, 0, 127, "piano");
    list.add(48, 55, 52, 0, 90, nullptr);  // its file did not load: red
    ZMSampleZone* selected = list.add(60, 67, 64, 30, 127, "pad");
    selected->selected = 1;
    ZMSampleZone* current = list.add(70, 79, 72, 0, 100, "strings");

    stage.caption(CRect(10, 6, 440, 20), "zones by key (across) and velocity (up); current: strings");
    auto* editor = stage.add(new ZMMappingEditor(CRect(10, 24, 450, 184), nullptr, 1, stage.frame, false));
    editor->font = &labelFont();
    editor->fontSize = 11;
    editor->sampleZones = &list.zones;
    editor->currentZone = current;

    auto& dropList = stage.keep<ZoneList>();
    dropList.add(10, 20, 12, 0, 127, "kick");
    stage.caption(CRect(10, 194, 440, 208), "compact, three files dragged over key 40 near the top");
    auto* dropped = stage.add(new ZMMappingEditor(CRect(10, 212, 450, 312), nullptr, 2, stage.frame, true));
    dropped->font = &labelFont();
    dropped->fontSize = 11;
    dropped->sampleZones = &dropList.zones;
    auto* drag = new CDragContainer();
    for (const char* path : {"/samples/tom_lo.wav", "/samples/tom_mid.wav", "/samples/tom_hi.aif"}) {
        drag->addItem(CDragContainer::kFile, path);
    }
    dropped->onDragEnter(drag, CPoint(dropped->keytopix(40) + 1, 222));
    drag->forget();
    stage.draw();
}
const GalleryRegistration mappingEditorRegistration{"ZMMappingEditor", 460, 322, mappingEditorPage};

}  // namespace
