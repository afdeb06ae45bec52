#pragma once
// Example presets for the preset browser's gallery pages: twelve records
// with authors, ratings, bank folders and four tags each, in a storage whose
// tag and author lists are built. They live in memory only.
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "tools/view_gallery/Gallery.h"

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
