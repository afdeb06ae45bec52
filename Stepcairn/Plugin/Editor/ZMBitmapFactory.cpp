#include "Stepcairn/Plugin/Editor/ZMBitmapFactory.h"

#include "Platform/VSTGUI/CBitmap.h"

namespace {

int s_references = 0;
VSTGUI::CBitmap* s_bitmaps[kZMPictureCount] = {};

// Created on first use, read only when first drawn or forced.
constexpr int kLateOnFirstUse = 2;

}  // namespace

void ZMBitmapFactory::addRef() {
    if (s_references++ != 0)
        return;
    const ZMPictureInfo* pictures = zmPictureTable();
    for (int i = 0; i < kZMPictureCount; ++i)
        s_bitmaps[i] = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(pictures[i].name), kLateOnFirstUse);
    // A picture that cannot be read leaves its bitmap empty; it draws nothing.
    for (int id : kForcedLoads)
        s_bitmaps[id - kZMFirstPictureId]->forceLoad();
}

void ZMBitmapFactory::release() {
    if (s_references <= 0)
        return;
    if (--s_references != 0)
        return;
    for (VSTGUI::CBitmap*& bitmap : s_bitmaps) {
        delete bitmap;
        bitmap = nullptr;
    }
}

int ZMBitmapFactory::references() {
    return s_references;
}

VSTGUI::CBitmap* ZMBitmapFactory::get(int id) {
    const unsigned index = static_cast<unsigned>(id) - static_cast<unsigned>(kZMFirstPictureId);
    return index < static_cast<unsigned>(kZMPictureCount) ? s_bitmaps[index] : nullptr;
}

VSTGUI::CBitmap** ZMBitmapFactory::table() {
    return s_bitmaps;
}
