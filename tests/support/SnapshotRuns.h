#pragma once
// `stepcairn snapshot` run in a fresh process from tests: an editor script
// on a saved state, the state it saves read back, and the identifiable
// picture at a point of the PNG it writes.
#include "Host/HostStateFile.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The built stepcairn with args (each quoted), its output dropped; the
// shell's exit status.
inline int runStepcairn(const std::vector<std::string>& args) {
    std::string command = "'" + std::string(STEPCAIRN_BINARY_DIR) + "/Host/stepcairn'";
    for (const auto& a : args)
        command += " '" + a + "'";
    command += " >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Files of a scripted snapshot run.
struct SnapshotFiles {
    std::string start, scriptPath, saved, picture;
};

// Writes script, runs it on files.start and loads the state the run saved
// into a fresh client.
inline UniClientPtr runSnapshotScript(const SnapshotFiles& files, const std::string& script) {
    {
        std::ofstream out(files.scriptPath);
        out << script;
    }
    EXPECT_EQ(runStepcairn({"snapshot", "--load-state", files.start, "--script", files.scriptPath, "--save-state",
                            files.saved, "--out", files.picture}),
              0);
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(HostStateFile::read(files.saved, &bytes, &error)) << error;
    auto client = makeUniClient();
    EXPECT_EQ(client->setChunk(bytes.data(), static_cast<VstInt32>(bytes.size()), false), 1);
    return client;
}

// The pixels of a PNG file, drawn into an image of its size; none when the
// file cannot be read.
inline std::unique_ptr<VSTGUI::COffscreenContext> loadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto* bitmap = new VSTGUI::CBitmap(nullptr, 0, 0);
    if (!bitmap->loadFromMemory(png.data(), png.size())) {
        bitmap->forget();
        return nullptr;
    }
    auto image = std::make_unique<VSTGUI::COffscreenContext>(nullptr, bitmap->getWidth(), bitmap->getHeight());
    bitmap->draw(image.get(), VSTGUI::CRect(0, 0, bitmap->getWidth(), bitmap->getHeight()));
    bitmap->forget();
    return image;
}

// The picture (id from 1000) and source row at (x, y) of a PNG written with
// the identifiable pictures; id -1 when the file cannot be read.
inline PictureSpot pngPictureAt(const std::string& path, int x, int y) {
    const auto image = loadPng(path);
    if (!image)
        return {-1, -1};
    const VSTGUI::CColor c = image->getPixel(x, y);
    PictureSpot spot = decodePicturePixel({c.red, c.green, c.blue});
    spot.id += 1000;
    return spot;
}

}  // namespace testsupport
