// The product editor open on the headless host view with the build's
// pictures and every step of the grid set: "Editor/FullRedraw" draws the
// whole window into the view's image at zoom 1 and 2 (target under 8 ms),
// "Editor/FullRedraw/panel" the same with the user-edit panel open on FX1,
// "Editor/IdleTick" is one idle step of the editor with nothing changed
// (target under 0.1 ms), "Editor/IdleTick/playing" one idle step while the
// host plays and the bar's waveform changes (the strip and the marker
// redraw at every tick). "Editor/FullRedraw/browser" redraws the window with
// the preset browser open in its wide layout (the 128 program slots shown)
// at zoom 1 and 2, and "Browser/Scan" lists a preset tree of 50 folders of
// 200 presets each: the folder list, then one folder's presets, sorted.
// The counter ms_per_frame is the time of one redraw, tick or scan.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "Platform/VSTGUI/HostView.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GW_BrowserView.h"
#include "Stepcairn/Plugin/Editor/GW_CustomView.h"
#include "Stepcairn/Plugin/Editor/QXMain.h"
#include "Stepcairn/Plugin/Editor/ZMUniClientEditor.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "bench/temp_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace editor_bench {

namespace {

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

BenchTempHome& benchHome() {
    static BenchTempHome home;
    return home;
}

struct OpenEditor {
    OpenEditor() {
        benchHome();
        ZMLIB::setApplicationName("Stepcairn");
        ZMLIB::setPresetVersion(15);
        if (const char* env = std::getenv("STEPCAIRN_RESOURCES"); env == nullptr || *env == '\0')
            VSTGUI::CBitmap::setResourceFolders({std::string(STEPCAIRN_BINARY_DIR) + "/pictures/styled"});
        VSTGUI::setMainScreenSize(1920, 1080);
        client.reset(new ZMUniClient(&silentHost, 0, false));
        // A full grid: every step of every lane shows an object.
        for (int lane = 0; lane < 6; ++lane)
            for (unsigned long step = 0; step < 16; ++step)
                client->engine.getListLineDCO(lane)->setValue(
                    0, step,
                    static_cast<float>(1 + (step * 5 + static_cast<unsigned long>(lane)) % (lane == 0 ? 17 : 26)));
        client->getUniEditor()->open(&parent, nullptr);
    }
    ~OpenEditor() { client.reset(); }
    VSTGUI::HostView* view() { return parent.view; }

    std::unique_ptr<ZMUniClient> client;
    VSTGUI::HostNativeParent parent;
};

void msPerFrame(benchmark::State& state) {
    state.counters["ms_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FullRedraw(benchmark::State& state) {
    OpenEditor editor;
    if (auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(editor.view()))
        headless->setPictureScale(static_cast<float>(state.range(0)));
    editor.view()->redraw(true);
    for (auto _ : state)
        editor.view()->redraw(true);
    msPerFrame(state);
}
BENCHMARK(FullRedraw)->Name("Editor/FullRedraw")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same with the user-edit panel open on FX1, its five rows showing
// motion curves.
void FullRedrawPanel(benchmark::State& state) {
    OpenEditor editor;
    ZMUniClientEditor* ui = editor.client->getUniEditor();
    ZM_SLM_SPECIAL* slot = editor.client->engine.getUserSlot(3, 0);
    for (int p = 0; p < ZM_SLM_SPECIAL::kNumMotions; ++p)
        slot->motions[p].mode = 1 + 3 * p;
    ui->grid->setupCustomView(3);
    if (auto* panel = dynamic_cast<GW_CustomView*>(ui->userEditPanel))
        panel->setupCustom(0.f, true);
    if (auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(editor.view()))
        headless->setPictureScale(static_cast<float>(state.range(0)));
    editor.view()->redraw(true);
    for (auto _ : state)
        editor.view()->redraw(true);
    msPerFrame(state);
}
BENCHMARK(FullRedrawPanel)->Name("Editor/FullRedraw/panel")->Arg(1)->Unit(benchmark::kMillisecond);

void IdleTick(benchmark::State& state) {
    OpenEditor editor;
    ZMUniClientEditor* ui = editor.client->getUniEditor();
    ui->idle();
    editor.view()->redraw(true);
    for (auto _ : state) {
        ui->idle();
        editor.view()->redraw();
    }
    msPerFrame(state);
}
BENCHMARK(IdleTick)->Name("Editor/IdleTick")->Unit(benchmark::kMicrosecond);

void IdleTickPlaying(benchmark::State& state) {
    OpenEditor editor;
    ZMUniClientEditor* ui = editor.client->getUniEditor();
    editor.client->systemInfo.isPlaying = 1.0f;
    ui->idle();
    editor.view()->redraw(true);
    int point = 0;
    for (auto _ : state) {
        // The recording moves on between two ticks.
        editor.client->engine.slicePeakDisplay[point] = 0.25f + 0.001f * static_cast<float>(point % 500);
        point = (point + 7) % 640;
        editor.client->systemInfo.ppqPos += 0.01;
        ui->idle();
        editor.view()->redraw();
    }
    msPerFrame(state);
}
BENCHMARK(IdleTickPlaying)->Name("Editor/IdleTick/playing")->Unit(benchmark::kMicrosecond);

// The same with the preset browser open wide: folders, presets and the 128
// program slots with their notes.
void FullRedrawBrowser(benchmark::State& state) {
    OpenEditor editor;
    editor.client->programChanges = 1.f;
    GW_BrowserView* browser = editor.client->getUniEditor()->browser;
    if (browser != nullptr)
        browser->open();
    if (auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(editor.view()))
        headless->setPictureScale(static_cast<float>(state.range(0)));
    editor.client->getUniEditor()->idle();
    editor.view()->redraw(true);
    for (auto _ : state) {
        // The lists render their rows again, not a kept picture.
        if (browser != nullptr)
            for (ZMListView* list : {browser->folderList, browser->presetList, browser->programList})
                list->needsRedraw = true;
        editor.view()->redraw(true);
    }
    msPerFrame(state);
}
BENCHMARK(FullRedrawBrowser)->Name("Editor/FullRedraw/browser")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A preset tree of 50 folders of 200 (empty) preset files, made once.
std::string presetTree() {
    static const std::string root = [] {
        const std::string r = benchHome().root + "/scan-tree";
        for (int f = 0; f < 50; ++f) {
            const std::string folder = r + "/Bank " + std::to_string(f);
            std::filesystem::create_directories(folder);
            for (int p = 0; p < 200; ++p)
                std::ofstream(folder + "/Preset " + std::to_string((p * 37) % 200) + ".zmS");
        }
        return r;
    }();
    return root;
}

void BrowserScan(benchmark::State& state) {
    OpenEditor editor;
    setkeyvalue("presetpath0", presetTree().c_str());
    GW_BrowserView* browser = editor.client->getUniEditor()->browser;
    if (browser == nullptr) {
        state.SkipWithError("no browser");
        return;
    }
    std::string folder;
    for (auto _ : state) {
        browser->scanFolder(nullptr);
        if (browser->getFolderPath(folder, 25))
            browser->scanFolder(folder.c_str());
        benchmark::DoNotOptimize(browser->presetList->body->entries.size());
    }
    if (browser->presetList->body->entries.size() != 200 || browser->folderNames.size() != 50)
        state.SkipWithError("the tree did not list whole");
    msPerFrame(state);
}
BENCHMARK(BrowserScan)->Name("Browser/Scan")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace editor_bench
