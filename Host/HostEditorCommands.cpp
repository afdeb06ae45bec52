#include "Host/HostEditorCommands.h"

#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostEditorScript.h"
#include "Host/HostFileOptions.h"
#include "Host/HostStateFile.h"
#include "Host/HostStopSignals.h"
#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSChildProcess.h"
#include "Platform/OS/OSDesktopFilePanel.h"
#include "Platform/OS/OSDesktopMessageSink.h"
#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/OS/OSClock.h"
#include "Platform/OS/OSRunLoop.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"
#include "Platform/VSTGUI/ZMResizeHelper.h"
#include "Shared/AAXWrapper/ZODIRWrapperContent.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

constexpr double kSampleRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int kViewTimerMs = 30;
constexpr std::size_t kMaxScriptBytes = 16u * 1024u * 1024u;
constexpr const char* kPngOnly = "snapshot writes PNG only; give a name ending in .png";

HostEditorWindowFactory s_windowFactory = nullptr;

HostEditorOutcome failed(std::string message) {
    return {1, std::move(message)};
}

HostEditorOutcome usage(std::string message) {
    return {2, std::move(message)};
}

// A stereo instance with its state loaded, not yet showing its editor.
HostEditorOutcome makeInstance(const HostOptions& options, AAX_RegistrationEntry entry, AAXHostCollection& collection,
                               std::unique_ptr<AAXHostInstance>& instance) {
    std::vector<std::uint8_t> state;
    std::string error;
    if (!options.loadState.empty() && !HostStateFile::read(options.loadState, &state, &error))
        return failed(error);
    AAX_Result result = collection.describe(entry);
    if (result != kAAXSuccess || collection.effects().empty())
        return failed("the plug-in failed to describe itself (result " + std::to_string(result) + ")");
    // A fresh user's presets go in place before the instance looks for
    // "Default"; the editor opens without them when they cannot be written.
    if (entry == &GetEffectDescriptions) {
        const ZMFactoryPresetsResult content = ZODIRWriteFactoryContent();
        if (!content.ok)
            std::cerr << "stepcairn: " << content.error << "\n" << std::flush;
    }
    instance = AAXHostInstance::create(collection, AAXHostLayout::Stereo, &error);
    if (!instance)
        return failed(error);
    instance->setSampleRate(kSampleRate);
    instance->transport().setTempo(kTempo);
    instance->transport().setMeter(4, 4);
    instance->transport().setPlaying(false);
    result = instance->initialize();
    if (result != kAAXSuccess)
        return failed("the plug-in failed to initialise (result " + std::to_string(result) + ")");
    if (!options.loadState.empty()) {
        result = instance->setChunk(state);
        if (result != kAAXSuccess)
            return failed("the plug-in refused the state in '" + options.loadState + "' (result "
                          + std::to_string(result) + ")");
    }
    return {};
}

// The window's desktop services for the length of an edit session: file
// panels through the desktop's dialog program, notices and questions
// through its message program (the window is kept drawn while a dialog
// waits; closing the window or a stop signal gives the dialog up), folders
// and links through xdg-open.
class DesktopServices {
public:
    explicit DesktopServices(HostEditorWindow& window)
        : shown(&window),
          messages([this] { return whileWaiting(); }),
          previousPanels(OSFilePanel::setResponder(OSDesktopFilePanel::responder([this] { return whileWaiting(); }))),
          previousMessages(OSMessageSink::install(&messages)),
          wasLaunching(OSDocumentOpen::isLaunching()) {
        OSDocumentOpen::setLaunching(true);
    }
    ~DesktopServices() {
        OSMessageSink::install(previousMessages);
        OSFilePanel::setResponder(std::move(previousPanels));
        OSDocumentOpen::setLaunching(wasLaunching);
        OSChildProcess::reapStarted();
    }
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // [main] The view timer's share: what the programs wrote is emptied and
    // the ended ones collected.
    void tick() {
        messages.noticeShown();
        OSChildProcess::reapStarted();
    }
    // [main] The window is about to go: dialogs no longer keep it drawn.
    void windowClosing() { shown = nullptr; }
    OSDesktopMessageSink& sink() { return messages; }

private:
    bool whileWaiting() {
        if (shown != nullptr) {
            shown->pumpWithoutInput(0);
            if (shown->closeRequested())
                return false;
        }
        messages.noticeShown();
        return HostStopSignals::noted() == 0;
    }

    HostEditorWindow* shown;
    OSDesktopMessageSink messages;
    OSFilePanel::Responder previousPanels;
    OSMessageSink* previousMessages;
    bool wasLaunching;
};

// What closing the window without --save-state would drop: the changes
// since the state was last kept, the state the window opened on or a preset
// saved or loaded in it since.
class KeptStateWatch {
public:
    explicit KeptStateWatch(AAXHostInstance& instance) : instance(instance), client(hostPluginOf(instance)) { keep(); }
    // [main] After the window's events: a preset saved or loaded since the
    // last look is the state kept now.
    void tick() {
        if (client != nullptr && client->presetFileCount != presets)
            keep();
    }
    // [main] Whether the state now differs from the one kept.
    bool changed() {
        std::vector<std::uint8_t> now;
        return !kept.empty() && instance.getChunk(&now) == kAAXSuccess && now != kept;
    }

private:
    void keep() {
        presets = client != nullptr ? client->presetFileCount : 0;
        if (instance.getChunk(&kept) != kAAXSuccess)
            kept.clear();
    }

    AAXHostInstance& instance;
    ZMUniClient* client;
    int presets = 0;
    std::vector<std::uint8_t> kept;
};

bool readScript(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read the script '" + path + "' (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file);
        error = "the script '" + path + "' is a folder";
        return false;
    }
    text.clear();
    char chunk[65536];
    std::size_t got = 0;
    while (text.size() <= kMaxScriptBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    const int readError = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (readError != 0) {
        error = "cannot read the script '" + path + "' (" + std::strerror(readError) + ")";
        return false;
    }
    if (text.size() > kMaxScriptBytes) {
        error = "the script '" + path + "' is larger than 16 MiB";
        return false;
    }
    return true;
}

// A picture's name ends in ".png" (any case), unless it names a device or
// FIFO that takes the bytes whatever they are.
bool isPictureName(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return true;
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.size() == 4 && extension[0] == '.' && std::tolower(static_cast<unsigned char>(extension[1])) == 'p'
           && std::tolower(static_cast<unsigned char>(extension[2])) == 'n'
           && std::tolower(static_cast<unsigned char>(extension[3])) == 'g';
}

}  // namespace

HostHeadlessSession::HostHeadlessSession(AAXHostInstance& instance, HostSteppedClock& clock, OSRunLoop& loop,
                                         float pictureScale)
    : instance(instance),
      clock(clock),
      loop(loop),
      pictureScale(pictureScale),
      nextViewTick(clock.now + kViewTimerMs * 1000) {}

VSTGUI::HostView* HostHeadlessSession::view() {
    return instance.viewContainer().parent().view;
}

void HostHeadlessSession::wait(int ms) {
    const std::int64_t end = clock.now + static_cast<std::int64_t>(ms) * 1000;
    while (true) {
        std::int64_t next = loop.nextFireTime();
        if (nextViewTick < next)
            next = nextViewTick;
        if (next > end)
            break;
        clock.now = next;
        loop.pump();
        if (clock.now >= nextViewTick) {
            // The host's main-loop tick: the plug-in's parameter requests
            // are applied, then the editor's view timer.
            instance.idle();
            nextViewTick += kViewTimerMs * 1000;
        }
    }
    clock.now = end;
    if (VSTGUI::HostView* v = view())
        v->redraw();
}

bool HostHeadlessSession::snapshot(const std::string& path, std::string& error) {
    auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(view());
    if (headless == nullptr) {
        error = "the editor has no picture to write";
        return false;
    }
    if (pictureScale > 0.f)
        headless->setPictureScale(pictureScale);
    if (!headless->writePNG(path)) {
        error = "cannot write the picture '" + path + "'";
        return false;
    }
    return true;
}

ZMUniClient* hostPluginOf(AAXHostInstance& instance) {
    auto* wrapper = dynamic_cast<ZODIRWrapperParameters*>(&instance.effect());
    return wrapper ? wrapper->client() : nullptr;
}

void setHostEditorWindowFactory(HostEditorWindowFactory factory) {
    s_windowFactory = factory;
}

bool isListedZoomFactor(double factor) {
    const VSTGUI::ZMResizeHelper zoom;
    for (float f : zoom.factors)
        if (std::fabs(static_cast<double>(f) - factor) < 1e-6)
            return true;
    return false;
}

HostEditorOutcome runSnapshotCommand(const HostOptions& options, AAX_RegistrationEntry entry) {
    if (options.output.empty())
        return usage("snapshot needs --out FILE.png");
    const std::string clash = hostFileOptionClash({{"--out", options.output, true},
                                                   {"--save-state", options.saveState, true, "--load-state"},
                                                   {"--load-state", options.loadState},
                                                   {"--script", options.script}});
    if (!clash.empty())
        return usage(clash);
    if (!isPictureName(options.output))
        return usage("--out '" + options.output + "': " + kPngOnly);
    std::string error;
    std::vector<HostScriptCommand> commands;
    if (!options.script.empty()) {
        std::string text;
        if (!readScript(options.script, text, error))
            return failed(error);
        if (!parseEditorScript(text, commands, error))
            return usage(error);
        for (const HostScriptCommand& c : commands)
            if (c.kind == HostScriptCommand::Kind::Snapshot && !isPictureName(c.text))
                return usage("script line " + std::to_string(c.line) + ": " + kPngOnly);
    }
    if (const int why = OSAtomicFileWriter::checkTarget(options.output); why != 0)
        return failed("cannot write the picture '" + options.output + "' (" + std::strerror(why) + ")");
    if (!options.saveState.empty()) {
        if (const int why = OSAtomicFileWriter::checkTarget(options.saveState); why != 0)
            return failed("cannot write the state '" + options.saveState + "' (" + std::strerror(why) + ")");
    }

    // The clock only moves when the script waits; the screen is the
    // headless one.
    HostSteppedClock clock;
    OSRunLoop loop(clock);
    OSRunLoop* previous = OSRunLoop::installMain(&loop);
    struct Restore {
        OSRunLoop* loop;
        ~Restore() { OSRunLoop::installMain(loop); }
    } restore{previous};
    VSTGUI::setMainScreenSize(1920, 1080);

    HostEditorOutcome outcome;
    {
        AAXHostCollection collection;
        std::unique_ptr<AAXHostInstance> instance;
        outcome = makeInstance(options, entry, collection, instance);
        if (outcome.status != 0)
            return outcome;
        const AAX_Result opened = instance->openEditor();
        if (opened != kAAXSuccess || instance->viewContainer().parent().view == nullptr)
            return failed("the editor did not open (result " + std::to_string(opened) + ")");
        HostHeadlessSession session(*instance, clock, loop, static_cast<float>(options.zoom));
        if (auto* headless = dynamic_cast<VSTGUI::HeadlessHostView*>(session.view()); headless && options.zoom > 0)
            headless->setPictureScale(static_cast<float>(options.zoom));
        // The editor's first tick fills in what it shows from the plug-in
        // (preset name, playhead) before anything is drawn.
        instance->idle();
        session.view()->redraw(true);
        if (!runEditorScript(commands, session, error))
            outcome = failed(error);
        else if (!session.snapshot(options.output, error))
            outcome = failed(error);
        // Requests the script's last gestures left are applied before the
        // state is taken.
        instance->idle();
        instance->closeEditor();
        if (outcome.status == 0 && !options.saveState.empty()) {
            std::vector<std::uint8_t> saved;
            const AAX_Result result = instance->getChunk(&saved);
            if (result != kAAXSuccess || saved.empty())
                outcome = failed("the plug-in gave no state to save (result " + std::to_string(result) + ")");
            else if (!HostStateFile::write(options.saveState, saved, &error))
                outcome = failed(error);
        }
    }
    return outcome;
}

HostEditorOutcome runEditCommand(const HostOptions& options, AAX_RegistrationEntry entry) {
    // Ctrl-C or SIGTERM ends the session as closing the window does.
    HostStopSignals signals;
    // The file the window's closing writes is checked before anything opens.
    const std::string clash = hostFileOptionClash(
        {{"--save-state", options.saveState, true, "--load-state"}, {"--load-state", options.loadState}});
    if (!clash.empty())
        return usage(clash);
    if (!options.saveState.empty()) {
        if (const int why = OSAtomicFileWriter::checkTarget(options.saveState); why != 0)
            return failed("cannot write the state '" + options.saveState + "' (" + std::strerror(why) + ")");
    }
    std::unique_ptr<HostEditorWindow> window = s_windowFactory ? s_windowFactory() : nullptr;
    std::string error;
    if (!window)
        return failed("no window system: this stepcairn was built without X11");
    if (!window->openDisplay(&error))
        return failed(error);
    AAXHostCollection collection;
    std::unique_ptr<AAXHostInstance> instance;
    HostEditorOutcome outcome = makeInstance(options, entry, collection, instance);
    if (outcome.status != 0)
        return outcome;
    instance->viewContainer().useParent(window->parent());
    AAX_Result result = instance->openEditor();
    AAX_Point size;
    if (result != kAAXSuccess || !instance->editor() || instance->editor()->GetViewSize(&size) != kAAXSuccess)
        return failed("the editor did not open (result " + std::to_string(result) + ")");
    // The first frame the window shows is drawn after the editor's first
    // tick, as a snapshot is.
    instance->idle();
    if (!window->create("Stepcairn", static_cast<int>(size.horizontal), static_cast<int>(size.vertical), &error))
        return failed(error);
    if (VSTGUI::HostView* view = window->parent()->view)
        view->redraw(true);
    std::optional<KeptStateWatch> kept;
    if (options.saveState.empty())
        kept.emplace(*instance);
    DesktopServices desktop(*window);

    OSRunLoop& loop = OSRunLoop::main();
    const OSClock& clock = loop.clock();
    std::int64_t nextViewTick = clock.nowMicroseconds();
    while (!window->closeRequested() && HostStopSignals::noted() == 0) {
        std::int64_t now = clock.nowMicroseconds();
        std::int64_t next = loop.nextFireTime() < nextViewTick ? loop.nextFireTime() : nextViewTick;
        const std::int64_t waitUs = next > now ? next - now : 0;
        window->pump(static_cast<int>(waitUs / 1000 > 50 ? 50 : waitUs / 1000));
        // A preset saved or loaded by these events is the state kept from
        // now on, even when the window was closed among them.
        if (kept)
            kept->tick();
        loop.pump();
        now = clock.nowMicroseconds();
        if (now >= nextViewTick) {
            instance->idle();
            nextViewTick = now + kViewTimerMs * 1000;
            if (VSTGUI::HostView* view = window->parent()->view; view && view->needsRedraw())
                view->redraw();
            desktop.tick();
        }
    }
    // The session ends as the window closes; a signal that ended it is
    // answered on standard error alone (the terminal that sent it). From here
    // on a signal ends the program at once.
    const int stopSignal = HostStopSignals::noted();
    signals.release();
    instance->closeEditor();
    instance->viewContainer().useParent(nullptr);
    desktop.windowClosing();
    window.reset();

    // What the end of the session has to say goes out here, in one line,
    // and in a notice unless a signal ended it.
    outcome = {stopSignal != 0 ? 128 + stopSignal : 0, {}};
    std::string said;
    if (kept) {
        if (kept->changed())
            said = "the changes made in the window were not saved; to keep them, run edit with --save-state FILE, "
                   "or save a preset with Save in the header";
    } else {
        std::vector<std::uint8_t> saved;
        result = instance->getChunk(&saved);
        if (result != kAAXSuccess || saved.empty())
            said = "the plug-in gave no state to save (result " + std::to_string(result) + ")";
        else if (!HostStateFile::write(options.saveState, saved, &error))
            said = error;
        if (!said.empty())
            outcome.status = 1;
    }
    if (!said.empty()) {
        if (stopSignal == 0)
            desktop.sink().waitForNotice();
        if (stopSignal != 0 || !osShowNotice("stepcairn", said))
            std::cerr << "stepcairn: " << said << "\n" << std::flush;
    }
    // The program ends once the last notice was read.
    if (stopSignal == 0)
        desktop.sink().waitForNotice();
    return outcome;
}
