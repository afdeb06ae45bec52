#pragma once
// Example presets for the preset browser's gallery pages: twelve records
// with authors, ratings, bank folders and four tags each, in a storage whose
// tag and author lists are built. They live in memory only.
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tools/view_gallery/Gallery.h"

#include <string>

struct GalleryPreset {
    const char* name;
    const char* author;
    int rating;
    const char* folder;
    const char* tags[4];
};

inline constexpr GalleryPreset kGalleryPresets[] = {
    {"Bounce Gate.zmS", "MIRA", 4, "Factory/Drums", {"RHYTHMIC", "GATE", "DARK", "DRUMS"}},
    {"Broken Tape.zmS", "JONAS", 3, "Factory/Drums", {"LOFI", "TAPE", "WARM", "DRUMS"}},
    {"Deep Space.zmS", "MIRA", 5, "Factory/Pads", {"AMBIENT", "DARK", "WIDE", "PADS"}},
    {"Glass Steps.zmS", "ORVANE", 2, "Factory/Pads", {"AMBIENT", "BRIGHT", "RHYTHMIC", "PADS"}},
    {"Half Time.zmS", "KIM", 1, "Factory/Bass", {"RHYTHMIC", "DARK", "WARM", "BASS"}},
    {"Metal Rain.zmS", "JONAS", 4, "Factory/Bass", {"GATE", "BRIGHT", "WIDE", "BASS"}},
    {"Night Drive.zmS", "KIM", 5, "Factory/FX", {"WIDE", "TAPE", "DARK", "FX"}},
    {"Off Grid.zmS", "ORVANE", 0, "Factory/FX", {"GLITCH", "RHYTHMIC", "BRIGHT", "FX"}},
    {"Pulse Train.zmS", "MIRA", 3, "Factory/FX", {"GATE", "RHYTHMIC", "BRIGHT", "FX"}},
    {"Reverse Hall.zmS", "ME", 2, "User", {"AMBIENT", "WIDE", "TAPE", "FX"}},
    {"Slow Motion.zmS", "ME", 4, "User", {"LOFI", "AMBIENT", "WARM", "PADS"}},
    {"Stutter.zmS", "ME", 1, "User", {"GLITCH", "GATE", "LOFI", "DRUMS"}},
};

// [main] A storage of the presets above, kept by the stage.
inline ZMPresetStorage& galleryPresetStorage(GalleryStage& stage) {
    auto& storage = stage.keep<ZMPresetStorage>();
    for (const GalleryPreset& p : kGalleryPresets) {
        ZMPresetDescription d;
        d.legacyName = p.name;
        d.fileName = p.name;
        d.author = p.author;
        d.rating = p.rating;
        d.folder = p.folder;
        d.text1 = p.tags[0];
        d.text2 = p.tags[1];
        d.text3 = p.tags[2];
        d.tag = p.tags[3];
        storage.addPreset(d);
    }
    storage.buildTagLists();
    return storage;
}

// [main] Six pictures of `row` rows, 0 to 5 filled stars of five, for a
// result list's rating column; kept by the stage.
inline CBitmap* galleryRatingStrip(GalleryStage& stage, int row, CColor colour) {
    return stage.bitmap(galleryPicture(60, 6 * row, [row, colour](CDrawContext& c) {
        static CFontDesc stars("NettoOffc", 10);
        c.setFont(&stars);
        for (int rating = 0; rating <= 5; ++rating) {
            std::string text;
            for (int s = 0; s < 5; ++s)
                text += s < rating ? "\xE2\x98\x85" : "\xE2\x98\x86";  // black and white star
            c.setFontColor(rating == 0 ? CColor{110, 114, 122, 255} : colour);
            c.drawString(text.c_str(), CRect(0, rating * row - 1, 60, (rating + 1) * row - 1), kLeftText);
        }
    }));
}
