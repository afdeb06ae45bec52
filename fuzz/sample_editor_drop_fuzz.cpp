// Files dropped on the sample editors. The first byte of the input picks
// the dropped file's extension (".wav", ".aif", ".mp3" or none); the rest is
// the file, written to a scratch folder and dropped through the host view on
// each editor in turn: an audio view over sample data and one over
// sampler-plus data, each already showing a small fixed sample, and a
// mapping editor. Every drop is taken; then an idle tick and a draw. A file
// the reader refuses leaves an audio view's source as it was; one it takes
// becomes the view's value. The mapping editor gains one zone either way,
// without frames when the file does not load.
#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMAudioView.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMMappingEditor.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/SamplerFiles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 120;

const std::string& fixedSample() {
    static const std::string path = [] {
        const std::string p = fuzzsupport::writeScratchFile("Fixed.wav", nullptr, 0, "editors");
        testsupport::writeSampleFile(p, testsupport::samplerFuzzSample(), 44100);
        return p;
    }();
    return path;
}

// A frame on a host view, as the editor's window has it, and an image to
// draw into. Each drop target puts its editor on the frame.
struct DropStage {
    DropStage() : frame(new ZMFrame(CRect(0, 0, kWidth, kHeight))), image(nullptr, kWidth, kHeight) {
        frame->setNativeParent(&parent);
        frame->createHostView();
        host = frame->getHostView();
    }
    ~DropStage() { frame->forget(); }
    DropStage(const DropStage&) = delete;
    DropStage& operator=(const DropStage&) = delete;

    // Drops the file in the middle of the frame; answers whether it was taken.
    bool drop(const std::string& path) {
        return host->dropAt({{CDragContainer::kFile, path}}, CPoint(kWidth / 2, kHeight / 2));
    }
    // One idle tick, then the whole frame drawn.
    void tickAndDraw() {
        frame->idle();
        frame->draw(&image);
    }

    HostNativeParent parent;
    ZMFrame* frame;
    HostView* host = nullptr;
    COffscreenContext image;
};

ZMAudioView* addAudioView(DropStage& stage) {
    auto* view = new ZMAudioView(CRect(0, 0, kWidth, kHeight), nullptr, 1, stage.frame, false);
    stage.frame->addView(view);
    return view;
}

void dropOnSampleDataView(const std::string& path) {
    ZMSampleData sample;
    require(sample.load(fixedSample().c_str()), "the fixed sample loads as sample data");
    DropStage stage;
    ZMAudioView* view = addAudioView(stage);
    view->showLoop = true;
    view->setData(&sample);
    const short* before = sample.left;
    const std::int32_t length = sample.length;
    require(stage.drop(path), "sample data takes every drop");
    if (sample.left == before)
        require(sample.length == length, "a refused file leaves the sample data");
    else
        require(sample.length > 0 && view->getValue() == static_cast<float>(sample.length),
                "a loaded file is the view's value");
    stage.tickAndDraw();
}

void dropOnSamplerPlusView(const std::string& path) {
    ZMSamplerPlusData data;
    data.analysisMode = 4;  // no pitch analysis: the drops test the view
    require(data.loadFile(fixedSample().c_str(), false, nullptr), "the fixed sample loads as sampler-plus data");
    DropStage stage;
    ZMAudioView* view = addAudioView(stage);
    view->setData(&data);
    stage.tickAndDraw();
    const float* before = data.left;
    const std::uint64_t frames = data.frames;
    ZMAudioFiles opener;
    const bool opens = opener.openFile(path.c_str(), nullptr, 44100.f) != 0;
    opener.audioFile.reset();
    require(stage.drop(path), "sampler-plus data takes every drop");
    if (!opens)
        require(data.left == before && data.frames == frames && data.ready.load() == 1,
                "a file the opener refuses leaves the sampler-plus data");
    if (data.left != before && data.ready.load() == 1)
        require(view->getValue() == static_cast<float>(data.regionLength), "a loaded file is the view's value");
    stage.tickAndDraw();
}

void dropOnMappingEditor(const std::string& path) {
    std::vector<ZMSampleZone*> zones;
    {
        DropStage stage;
        auto* editor = new ZMMappingEditor(CRect(0, 0, kWidth, kHeight), nullptr, 1, stage.frame, false);
        stage.frame->addView(editor);
        editor->sampleZones = &zones;
        require(stage.drop(path), "the mapping editor takes every drop");
        require(zones.size() == 1, "a dropped file gives one zone");
        const ZMSampleZone& zone = *zones.front();
        require(zone.sample.left == nullptr || zone.sample.length > 0, "a zone's sample has frames or none");
        require(zone.lowKey >= 0 && zone.highKey <= 127 && zone.lowKey <= zone.highKey,
                "the zone lies inside the keys");
        stage.tickAndDraw();
    }
    for (ZMSampleZone* zone : zones)
        delete zone;
}

// The editors a file is dropped on, in turn.
const std::function<void(const std::string&)> kDropTargets[] = {dropOnSampleDataView, dropOnSamplerPlusView,
                                                                dropOnMappingEditor};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size < 1 || size > 1 << 16)
        return 0;
    static const char* const kExtensions[] = {".wav", ".aif", ".mp3", ""};
    const std::string name = std::string("Dropped") + kExtensions[data[0] % 4];
    const std::string path = fuzzsupport::writeScratchFile(name, data + 1, size - 1, "editors");
    for (const auto& dropOn : kDropTargets)
        dropOn(path);
    return 0;
}
