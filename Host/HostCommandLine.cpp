/*
 * Turns the program's arguments into options and runs the chosen command. Help and version print
 * text. Info describes the plug-in's effect, components and parameters. Render streams an input
 * audio file through an initialised plug-in instance into an output file. Demo synthesises a loop
 * into a folder and renders it with a fixed step pattern. Edit and snapshot are handed to the
 * editor commands. Every step returns an Outcome (exit status plus message), and run() prints a
 * failing message once. Render and demo keep a HostStopSignals object alive while they work; a
 * stop seen by the renderer discards the uncommitted output.
 */
#include "Host/HostCommandLine.h"

#include "Host/HostEditorCommands.h"

#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostAudioFile.h"
#include "Host/HostDemoLoop.h"
#include "Host/HostFileOptions.h"
#include "Host/HostRenderer.h"
#include "Host/HostStateFile.h"
#include "Host/HostStopSignals.h"
#include "Platform/OS/OSAtomicFileWriter.h"
#include "Platform/OS/OSMessageSink.h"
#include "Stepcairn/Plugin/UniClient/ZMProductVersion.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

namespace {

// Status defaults to success with an empty message, so `return {};` means success throughout this
// file.
struct Outcome {
    int status = HostCommandLine::kExitOk;
    std::string message;
};

Outcome failed(std::string message) {
    return Outcome{HostCommandLine::kExitFailed, std::move(message)};
}

Outcome usageError(std::string message) {
    return Outcome{HostCommandLine::kExitUsage, std::move(message)};
}

// Zero falls back to EIO, so a failure whose error number was never set still gets a reason
// instead of the text for error zero.
std::string errnoText(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

// A usable place to write path as the atomic writer will: its folder is
// writable (a device or FIFO needs no folder) and it is no folder itself.
Outcome checkWritable(const std::string& path, const char* what) {
    // checkTarget answers 0 for a usable target, else the error number that is turned into the
    // message.
    const int error = OSAtomicFileWriter::checkTarget(path);
    if (error == 0)
        return {};
    return failed("cannot write " + std::string(what) + " '" + path + "': " + errnoText(error));
}

// The peak is floored at 1e-9, so a silent file gives -180.0 dBFS instead of the log of zero; a
// peak of 1.0 gives +0.0 dBFS and 2.0 gives +6.0 dBFS.
std::string dbfsText(float peak) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(std::max(peak, 1.0e-9f)));
    return text;
}

// Prints a four-byte type id as four quoted characters, most significant byte first, when every
// byte is printable ASCII (0x20 to 0x7E), else as eight hex digits. For example 0x41424344 prints
// as 'ABCD', while 0x00000001 prints as 0x00000001. Both forms fit the 16-byte buffer.
std::string typeText(AAX_TypeId id) {
    char text[16];
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned c = (id >> shift) & 0xFFu;
        printable = printable && c >= 0x20 && c < 0x7F;
    }
    if (printable)
        std::snprintf(text, sizeof text, "'%c%c%c%c'", char(id >> 24), char(id >> 16), char(id >> 8), char(id));
    else
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
    return text;
}

// Six significant digits: 0.5 prints as 0.5, and 1234567 prints as 1.23457e+06.
std::string valueText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// A successful describe() that yields no effect is still treated as a failure, because the
// instance is created from the collection's effects.
Outcome describePackage(AAX_RegistrationEntry entry, AAXHostCollection& collection) {
    AAX_Result result = collection.describe(entry);
    if (result != kAAXSuccess)
        return failed("the plug-in failed to describe itself (result " + std::to_string(result) + ")");
    if (collection.effects().empty())
        return failed("the plug-in describes no effect");
    return {};
}

// Shows "rendering OUT: NN%" on one line of a terminal's error stream,
// updated in place with a carriage return; shows nothing when hidden.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string label, bool hidden)
        : err_(err),
          label_(std::move(label)),
          quiet_(hidden) {}
    // The percent is integer division of done by total; a total of 0 shows 100. The line is
    // redrawn only when the whole percent changes: of 3000 frames, 1000 shows 33% and nothing is
    // redrawn until 1020 frames give 34%.
    void update(std::int64_t done, std::int64_t total) {
        if (quiet_)
            return;
        int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent == shown_)
            return;
        shown_ = percent;
        err_ << "\rrendering " << label_ << ": " << percent << "%" << std::flush;
    }
    // Ends the line (when one was started).
    void finish() {
        // shown_ stays -1 until something is drawn, so a hidden or never-updated line ends without
        // a stray newline; resetting it lets a later update start a fresh line.
        if (shown_ >= 0)
            err_ << "\n" << std::flush;
        shown_ = -1;
    }

private:
    std::ostream& err_;
    std::string label_;
    bool quiet_;
    int shown_ = -1;
};

// Collects the plug-in's messages while it is installed, so that a failure
// can be told in one line; questions are answered with OK.
class CollectingMessageSink final : public OSMessageSink {
public:
    // Installs itself when constructed and puts the previous sink back when destroyed, so its
    // lifetime is the span in which the plug-in's messages are collected; copies are deleted so
    // one installation is undone exactly once.
    CollectingMessageSink() : previous_(OSMessageSink::install(this)) {}
    ~CollectingMessageSink() override { OSMessageSink::install(previous_); }
    CollectingMessageSink(const CollectingMessageSink&) = delete;
    CollectingMessageSink& operator=(const CollectingMessageSink&) = delete;

    void notice(std::string_view, std::string_view text) override { add(text); }
    OSAlertAnswer alert(std::string_view, std::string_view text) override {
        add(text);
        return OSAlertAnswer::OK;
    }
    // The messages joined by "; ", each without surrounding blanks.
    const std::string& text() const { return text_; }

private:
    // Blank-only messages are dropped and the others trimmed: "  disk full\n", then "\t", then
    // "bad file" give "disk full; bad file".
    void add(std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            return;
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        if (!text_.empty())
            text_ += "; ";
        text_ += text.substr(first, last - first + 1);
    }

    OSMessageSink* previous_;
    std::string text_;
};

// The client is given a writable NUL-terminated copy of the path. Only a load result of exactly 1
// counts as success; otherwise the messages the plug-in sent during the call explain the failure,
// or a generic reason is given when it sent none.
Outcome loadPreset(AAXHostInstance& instance, const std::string& path) {
    ZMUniClient* client = hostPluginOf(instance);
    if (!client)
        return failed("the plug-in has no preset files to load '" + path + "' with");
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    CollectingMessageSink messages;
    if (client->load(text.data()) == 1)
        return {};
    return failed("the preset '" + path + "' did not load"
                  + (messages.text().empty() ? std::string(" (a missing, unreadable or damaged preset file)")
                                             : ": " + messages.text()));
}

// Unlike loading, any true result counts as success here. When the plug-in sent no messages, the
// reason comes from the atomic writer's last error on this thread, with EIO standing in for zero.
Outcome savePreset(AAXHostInstance& instance, const std::string& path) {
    ZMUniClient* client = hostPluginOf(instance);
    if (!client)
        return failed("the plug-in has no preset files to save '" + path + "' as");
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    CollectingMessageSink messages;
    if (client->save(text.data()))
        return {};
    if (!messages.text().empty())
        return failed(messages.text());
    return failed("saving preset to " + path + " failed: " + errnoText(OSAtomicFileWriter::lastThreadError()));
}

// Everything a render command decides besides its options.
struct RenderContext {
    std::ostream& err;
    // Whether err is a terminal; the progress line is drawn only then.
    bool errIsTerminal = false;
    bool skipUnknownSettings = false;  // settings whose parameter the plug-in lacks
    // Runs on the initialised instance after the settings, before the render.
    std::function<Outcome(AAXHostInstance&)> prepare;
};

// Refuses, before any work, a written file that is IN, this program or the
// file of another option (whatever the spelling or links; a state may be
// saved over the state loaded, a preset over the preset loaded), and outputs
// that cannot be written.
Outcome checkOutputs(const HostOptions& options) {
    // Each entry pairs an option with its path; written files are marked, and a written file may
    // name the read option it is allowed to share a path with, as the comment above describes.
    const std::string clash = hostFileOptionClash({{"OUT", options.output, true},
                                                   {"--save-state", options.saveState, true, "--load-state"},
                                                   {"--save-preset", options.savePreset, true, "--preset"},
                                                   {"IN", options.input},
                                                   {"--load-state", options.loadState},
                                                   {"--preset", options.preset},
                                                   {"--midi", options.midiFile}});
    if (!clash.empty())
        return usageError(clash);
    // OUT is checked first, then the state and preset targets only when given; the first failure
    // is returned and the later checks are skipped.
    Outcome checked = checkWritable(options.output, "audio file");
    if (checked.status == HostCommandLine::kExitOk && !options.saveState.empty())
        checked = checkWritable(options.saveState, "state file");
    if (checked.status == HostCommandLine::kExitOk && !options.savePreset.empty())
        checked = checkWritable(options.savePreset, "preset");
    return checked;
}

// Renders options.input to options.output. Settings whose parameter the
// plug-in lacks are a usage error unless the context skips them.
Outcome renderFile(const HostOptions& options, AAX_RegistrationEntry entry, const RenderContext& context) {
    std::ostream& err = context.err;
    // Outputs are checked before the plug-in is described or the input opened, so a bad OUT costs
    // no plug-in work and creates no file.
    Outcome checked = checkOutputs(options);
    if (checked.status != HostCommandLine::kExitOk)
        return checked;

    AAXHostCollection collection;
    Outcome described = describePackage(entry, collection);
    if (described.status != HostCommandLine::kExitOk)
        return described;

    std::string error;
    HostAudioFileReader reader;
    if (!reader.open(options.input, &error))
        return failed(error);
    const HostAudioFormat& inFormat = reader.format();
    if (inFormat.channels > 2)
        return failed("'" + options.input + "' has " + std::to_string(inFormat.channels)
                      + " channels; only mono and stereo files can be rendered");
    // A stereo file into a mono instance is a usage error because the conflict comes from the
    // options, whereas a file of three or more channels above is a failure of the input.
    if (inFormat.channels == 2 && options.mono)
        return usageError("a stereo input cannot feed a mono instance (--mono)");

    std::vector<std::uint8_t> state;
    if (!options.loadState.empty() && !HostStateFile::read(options.loadState, &state, &error))
        return failed(error);
    std::vector<HostMidiEvent> events;
    if (!options.midiFile.empty() && !HostMidiFile::read(options.midiFile, &events, &error))
        return failed(error);
    // Events given on the command line are appended after those read from the MIDI file.
    events.insert(events.end(), options.events.begin(), options.events.end());

    auto instance =
        AAXHostInstance::create(collection, options.mono ? AAXHostLayout::Mono : AAXHostLayout::Stereo, &error);
    if (!instance)
        return failed(error);
    // Sample rate and transport (tempo, 4/4, start position, playing) are set before initialize(),
    // so the plug-in sees them when it initialises.
    instance->setSampleRate(inFormat.sampleRate);
    AAXHostTransport& transport = instance->transport();
    transport.setTempo(options.tempo);
    transport.setMeter(4, 4);
    transport.setQuarterPosition(options.startQuarter);
    transport.setPlaying(true);
    AAX_Result result = instance->initialize();
    if (result != kAAXSuccess)
        return failed("the plug-in failed to initialise (result " + std::to_string(result) + ")");

    // State is applied first, then the preset, then each --set, then bypass, so a setting
    // overrides both the state and the preset, and the preset overrides the state.
    if (!options.loadState.empty()) {
        result = instance->setChunk(state);
        if (result != kAAXSuccess)
            return failed("the plug-in refused the state in '" + options.loadState + "' (result "
                          + std::to_string(result) + ")");
    }
    if (!options.preset.empty()) {
        Outcome loaded = loadPreset(*instance, options.preset);
        if (loaded.status != HostCommandLine::kExitOk)
            return loaded;
    }
    for (const auto& [name, value] : options.settings) {
        std::string id;
        // A name or number is resolved to the instance's parameter id; when the context skips
        // unknown settings (the demo does), a missing parameter is passed over silently.
        if (!instance->findParameter(name, &id)) {
            if (context.skipUnknownSettings)
                continue;
            return usageError("--set: no parameter is named or numbered '" + name + "' (stepcairn info lists them)");
        }
        result = instance->setParameter(id, value);
        if (result != kAAXSuccess)
            return failed("the plug-in refused " + name + "=" + valueText(value) + " (result " + std::to_string(result)
                          + ")");
    }
    if (options.bypass) {
        result = instance->setBypass(true);
        if (result != kAAXSuccess)
            return failed("the plug-in refused the master bypass (result " + std::to_string(result) + ")");
    }
    if (context.prepare) {
        Outcome prepared = context.prepare(*instance);
        if (prepared.status != HostCommandLine::kExitOk)
            return prepared;
    }
    instance->idle();

    HostRenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.tempo = options.tempo;
    settings.startQuarter = options.startQuarter;
    // Tail seconds become frames at the input's rate, rounded to nearest: 2.5 s at 44100 Hz gives
    // 110250 frames.
    settings.tailFrames = std::llround(options.tailSeconds * inFormat.sampleRate);
    settings.events = std::move(events);
    settings.stop = HostStopSignals::flag();

    // The output keeps the input's sample rate, while its channel count follows the instance
    // rather than the input file.
    HostAudioFormat outFormat = inFormat;
    outFormat.channels = instance->channels();
    std::string note;
    outFormat.format =
        hostOutputFormat(options.output, inFormat.format, outFormat.channels, inFormat.sampleRate, &note);
    // Expected frames are the input's plus the tail; the writer uses this to choose RF64 over WAV
    // when the data would pass 4 GiB.
    outFormat.frames = inFormat.frames + settings.tailFrames;
    HostAudioFileWriter writer;
    if (!writer.open(options.output, outFormat, &error))
        return failed(error);
    if (!note.empty() && !options.quiet)
        err << "stepcairn: note: " << note << "\n" << std::flush;

    HostRenderer renderer(*instance, settings);
    // The progress line is labelled with OUT and hidden when quiet or when err is not a terminal,
    // so redirected errors carry no carriage-return redraws.
    ProgressLine progress(err, options.output, options.quiet || !context.errIsTerminal);
    bool rendered = renderer.render(
        reader, writer, [&progress](std::int64_t done, std::int64_t total) { progress.update(done, total); }, &error);
    progress.finish();
    // A stop is checked before the render result, so an interrupted render is reported as a stop
    // rather than as a failure. The writer's temporary file is removed, and the exit status is 128
    // plus the noted signal, e.g. 130 where SIGINT is 2; SIGTERM reads as terminated, any other
    // signal as interrupted.
    if (renderer.report().stopped) {
        writer.discard();
        const int signal = HostStopSignals::noted();
        return Outcome{128 + signal, std::string(signal == SIGTERM ? "terminated" : "interrupted") + "; '"
                                         + options.output + "' was not written"};
    }
    if (!rendered)
        return failed(error);
    // Committing renames the temporary file over OUT; only after this are the warnings and saves
    // reached.
    if (!writer.commit(&error))
        return failed(error);

    const HostRenderReport& report = renderer.report();
    // A short input is only a warning: the committed output holds what was read, and the reader's
    // error text is added when there was one.
    if (report.framesRead < report.framesDeclared)
        err << "stepcairn: warning: '" << options.input << "' ended after " << report.framesRead << " of the "
            << report.framesDeclared << " frames it declares"
            << (report.readError.empty() ? std::string() : " (" + report.readError + ")")
            << "; rendered what was read\n"
            << std::flush;
    // Clipping is counted only for integer output formats; the warning gives the count and the
    // peak in dBFS.
    if (writer.clippedSamples() > 0)
        err << "stepcairn: warning: " << writer.clippedSamples() << " samples clipped in '" << options.output
            << "' (peak " << dbfsText(writer.peak()) << ")\n"
            << std::flush;

    // The audio stays when a save fails.
    if (!options.saveState.empty()) {
        // The state is taken after rendering, so it includes whatever the render changed; an empty
        // chunk is refused rather than written as an empty state file.
        std::vector<std::uint8_t> saved;
        result = instance->getChunk(&saved);
        if (result != kAAXSuccess)
            return failed("the plug-in gave no state to save (result " + std::to_string(result) + ")");
        if (saved.empty())
            return failed("the plug-in gave no state to save in '" + options.saveState + "'");
        if (!HostStateFile::write(options.saveState, saved, &error))
            return failed(error);
    }
    if (!options.savePreset.empty()) {
        Outcome saved = savePreset(*instance, options.savePreset);
        if (saved.status != HostCommandLine::kExitOk)
            return saved;
    }
    return {};
}

// Prints one fact per line on out: effect identifier, names, manufacturer and packages joined by
// ", ", categories in hex, properties, one line per component, then one tab-separated line per
// parameter with id, name, kind and value. The instance is initialised but never rendered; the
// layout comes from --mono.
Outcome runInfo(const HostOptions& options, AAX_RegistrationEntry entry, std::ostream& out) {
    AAXHostCollection collection;
    Outcome described = describePackage(entry, collection);
    if (described.status != HostCommandLine::kExitOk)
        return described;
    std::string error;
    auto instance =
        AAXHostInstance::create(collection, options.mono ? AAXHostLayout::Mono : AAXHostLayout::Stereo, &error);
    if (!instance)
        return failed(error);
    AAX_Result result = instance->initialize();
    if (result != kAAXSuccess)
        return failed("the plug-in failed to initialise (result " + std::to_string(result) + ")");

    const AAXHostEffectDescriptor& d = instance->descriptor();
    out << "effect: " << instance->effectIdentifier() << "\n";
    std::string names;
    for (const auto& n : d.names())
        names += (names.empty() ? "" : ", ") + n;
    out << "name: " << names << "\n";
    out << "manufacturer: " << collection.manufacturerName() << "\n";
    std::string packages;
    for (const auto& p : collection.packageNames())
        packages += (packages.empty() ? "" : ", ") + p;
    out << "package: " << packages << "\n";
    char category[16];
    std::snprintf(category, sizeof category, "0x%X", static_cast<unsigned>(d.categories()));
    out << "category: " << category << "\n";
    if (const AAXHostPropertyMap* p = d.properties()) {
        out << "properties:";
        for (const auto& [property, value] : p->all()) {
            // Only the manufacturer and product ids print as four-character codes; every other
            // property value prints in decimal.
            bool isId = property == AAX_PROPERTY_MANUFACTURER_ID || property == AAX_PROPERTY_PRODUCT_ID;
            out << " " << static_cast<unsigned>(property) << "="
                << (isId ? typeText(static_cast<AAX_TypeId>(value)) : std::to_string(value));
        }
        out << "\n";
    }
    for (const AAXHostComponentDescriptor* c : d.components()) {
        const AAXHostPropertyMap* p = c->properties();
        // A component without a property map, or one lacking the property, shows "none".
        auto id = [p](AAX_PropertyId property) {
            auto v = p ? p->get(property) : std::nullopt;
            return v ? typeText(static_cast<AAX_TypeId>(*v)) : std::string("none");
        };
        out << "component: " << (c->inputStem() == AAX_STEM_MONO ? "mono" : "stereo") << ", native "
            << id(AAX_PROPERTY_NATIVE_PLUGIN_ID) << ", AudioSuite " << id(AAX_PROPERTY_AUDIOSUITE_PLUGIN_ID) << "\n";
    }
    std::vector<AAXHostParameter> parameters = instance->parameters();
    out << "instance: " << (options.mono ? "mono" : "stereo") << ", " << parameters.size() << " parameters\n";
    for (const AAXHostParameter& p : parameters)
        out << p.id << "\t" << p.name << "\t" << (p.isSwitch ? "switch" : "float") << "\t" << valueText(p.value)
            << "\n";
    out.flush();
    return {};
}

Outcome runDemo(const HostOptions& options, AAX_RegistrationEntry entry, std::ostream& out,
                const RenderContext& context) {
    // The demo input is a 44100 Hz stereo 32-bit float WAV written beside the output in outDir.
    constexpr int kRate = 44100;
    std::error_code ec;
    // An existing folder is not an error; only a failure to make a missing one stops the demo.
    std::filesystem::create_directories(options.outDir, ec);
    if (ec)
        return failed("cannot make the folder '" + options.outDir + "': " + ec.message());
    const std::string inPath = (std::filesystem::path(options.outDir) / "demo-in.wav").string();
    const std::string outPath = (std::filesystem::path(options.outDir) / "demo-out.wav").string();

    std::vector<float> loop = HostDemoLoop::synthesise(kRate, HostDemoLoop::kTempo);
    HostAudioFormat format;
    format.sampleRate = kRate;
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // The loop is interleaved stereo, so its frames are half its samples.
    format.frames = static_cast<std::int64_t>(loop.size() / 2);
    HostAudioFileWriter writer;
    std::string error;
    if (!writer.open(inPath, format, &error)
        || !writer.write(loop.data(), static_cast<std::int64_t>(loop.size() / 2), &error) || !writer.commit(&error))
        return failed(error);

    // The user's options are copied, so block size, settings, state and preset options still
    // apply, and only the fields the demo fixes are overridden.
    HostOptions render = options;
    render.command = HostOptions::Command::Render;
    render.input = inPath;
    render.output = outPath;
    render.mono = false;
    render.tempo = HostDemoLoop::kTempo;
    render.startQuarter = 0.0;
    render.tailSeconds = HostDemoLoop::kTailSeconds;
    // Unknown settings are skipped, since the demo carries over settings that another package may
    // lack. The prepare hook sets the demo's tempo mode and then writes each lane's steps from the
    // demo pattern into the plug-in's step lists.
    RenderContext demo{context.err, context.errIsTerminal, true, [](AAXHostInstance& instance) -> Outcome {
                           // Another package (a test's) plays the loop as it is.
                           ZMUniClient* client = hostPluginOf(instance);
                           if (!client)
                               return {};
                           if (!client->setTempoMode(HostDemoLoop::kTempoMode))
                               return failed("the plug-in took no step pattern for the demo");
                           for (int lane = 0; lane < HostDemoLoop::kLanes; ++lane)
                               for (int step = 0; step < HostDemoLoop::kSteps; ++step)
                                   client->engine.stepLists[lane].setValue(
                                       0, static_cast<unsigned long>(step),
                                       static_cast<float>(HostDemoLoop::kPattern[lane][step]));
                           return {};
                       }};
    Outcome rendered = renderFile(render, entry, demo);
    if (rendered.status != HostCommandLine::kExitOk) {
        // On a failed render the synthesised input is removed; the error code is reused and any
        // removal failure ignored, so the render's outcome is what is reported.
        std::filesystem::remove(inPath, ec);
        return rendered;
    }
    // On success both paths are printed on out, input first.
    out << inPath << "\n" << outPath << "\n";
    out.flush();
    return {};
}

}  // namespace

std::string HostCommandLine::usage() {
    return hostUsageText();
}

// Checks in order: an empty list, the help forms, --version, then a known command. A --help or -h
// anywhere after the command turns the call into help for that command before any option is
// parsed, so "render --bogus --help" shows help instead of an error.
bool HostCommandLine::parse(const std::vector<std::string>& arguments, HostOptions* options, std::string* error) {
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    HostOptions o;
    if (arguments.empty())
        return fail("no command given (" + hostCommandList() + "; --help shows the usage)");
    const std::string& command = arguments[0];
    if (command == "--help" || command == "-h" || command == "help") {
        // help takes at most one topic, and that topic must name a command.
        if (arguments.size() > 2)
            return fail("help takes at most one command");
        if (arguments.size() == 2) {
            if (!findHostCommand(arguments[1]))
                return fail("no help for '" + arguments[1] + "': the commands are " + hostCommandList());
            o.helpTopic = arguments[1];
        }
        *options = o;
        return true;
    }
    if (command == "--version") {
        if (arguments.size() > 1)
            return fail("--version takes no arguments");
        o.command = HostOptions::Command::Version;
        *options = o;
        return true;
    }
    const HostCommandRow* row = findHostCommand(command);
    if (!row)
        return fail("unknown command '" + command + "' (" + hostCommandList() + ")");
    o.command = row->command;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            o.command = HostOptions::Command::Help;
            o.helpTopic = command;
            *options = o;
            return true;
        }

    std::vector<std::string> positional;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // An argument is an option when it starts with '-' and is longer than one character; a
        // lone "-" and empty strings count as positional.
        if (!(a.size() > 1 && a[0] == '-' && a != "-")) {
            positional.push_back(a);
            continue;
        }
        const HostOptionRow* option = findHostOption(a, o.command);
        if (!option)
            return fail("unknown option '" + a + "' for " + command + " (stepcairn help " + command + " lists them)");
        std::string value;
        // An option that takes a value consumes the next argument whatever it looks like, so a
        // value may itself start with '-'.
        if (option->value) {
            if (i + 1 >= arguments.size())
                return fail(a + " needs a value (" + option->value + ")");
            value = arguments[++i];
        }
        std::string why;
        // The option's own parser writes into o and explains a refusal in why.
        if (!option->parse(value, o, why))
            return fail(why);
    }
    // Render needs exactly two non-empty positionals, IN then OUT; "render a b c" fails naming c.
    // Every other command takes none.
    if (o.command == HostOptions::Command::Render) {
        if (positional.size() < 2)
            return fail("render needs an input and an output file (render IN OUT)");
        if (positional.size() > 2)
            return fail("unexpected argument '" + positional[2] + "'");
        if (positional[0].empty() || positional[1].empty())
            return fail("render needs an input and an output file (render IN OUT)");
        o.input = positional[0];
        o.output = positional[1];
    } else if (!positional.empty()) {
        return fail("unexpected argument '" + positional[0] + "'");
    }
    *options = std::move(o);
    return true;
}

int HostCommandLine::run(int argc, const char* const* argv, AAX_RegistrationEntry entry, std::ostream& out,
                         std::ostream& err, bool errIsTerminal) {
    std::vector<std::string> arguments;
    // argv[0] is skipped and null entries become empty strings, which parse then treats as
    // positional.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    HostOptions options;
    std::string error;
    if (!parse(arguments, &options, &error)) {
        err << "stepcairn: " << error << "\n" << std::flush;
        return kExitUsage;
    }
    Outcome outcome;
    // The default context neither skips unknown settings nor runs a prepare hook; only the demo
    // changes both.
    RenderContext context{err, errIsTerminal, false, {}};
    switch (options.command) {
    case HostOptions::Command::Help:
        // An empty topic passes nullptr, which asks for the general help text.
        out << hostHelpText(options.helpTopic.empty() ? nullptr : findHostCommand(options.helpTopic)) << std::flush;
        return kExitOk;
    case HostOptions::Command::Version:
        out << "stepcairn " << zmProductVersion() << "\n" << std::flush;
        return kExitOk;
    case HostOptions::Command::Info:
        outcome = runInfo(options, entry, out);
        break;
    case HostOptions::Command::Render: {
        // The stop-signal object lives only for the scope of the render, so the stop flag the
        // renderer reads is tied to this command.
        HostStopSignals signals;
        outcome = renderFile(options, entry, context);
        break;
    }
    case HostOptions::Command::Demo: {
        HostStopSignals signals;
        outcome = runDemo(options, entry, out, context);
        break;
    }
    case HostOptions::Command::Edit: {
        // The editor's outcome is copied into an Outcome so the reporting below treats every
        // command alike.
        const HostEditorOutcome result = runEditCommand(options, entry);
        outcome = Outcome{result.status, result.message};
        break;
    }
    case HostOptions::Command::Snapshot: {
        const HostEditorOutcome result = runSnapshotCommand(options, entry);
        outcome = Outcome{result.status, result.message};
        break;
    }
    }
    // An edit session ended by a signal has nothing more to say.
    if (outcome.status != kExitOk && !outcome.message.empty())
        err << "stepcairn: " << outcome.message << "\n" << std::flush;
    return outcome.status;
}
