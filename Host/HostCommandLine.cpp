#include "Host/HostCommandLine.h"

#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Host/HostAudioFile.h"
#include "Host/HostDemoLoop.h"
#include "Host/HostRenderer.h"
#include "Host/HostStateFile.h"
#include "Platform/OS/OSMessageSink.h"
#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string_view>

namespace {

constexpr double kMaxTempo = 999.0;
constexpr double kMaxTailSeconds = 3600.0;
constexpr double kMaxStartQuarters = 1.0e9;

struct Outcome {
    int status = HostCommandLine::kExitOk;
    std::string message;
};

Outcome failed(std::string message)
{
    return Outcome{HostCommandLine::kExitFailed, std::move(message)};
}

Outcome usageError(std::string message)
{
    return Outcome{HostCommandLine::kExitUsage, std::move(message)};
}

bool parseNumber(const std::string& text, double* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseInteger(const std::string& text, long minimum, long maximum, std::int32_t* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || v < minimum || v > maximum)
        return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

std::string typeText(AAX_TypeId id)
{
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

std::string valueText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

Outcome describePackage(AAX_RegistrationEntry entry, AAXHostCollection& collection)
{
    AAX_Result result = collection.describe(entry);
    if (result != kAAXSuccess)
        return failed("the plug-in failed to describe itself (result " + std::to_string(result) + ")");
    if (collection.effects().empty())
        return failed("the plug-in describes no effect");
    return {};
}

// Shows "rendering OUT: NN%" on one line of the error stream, updated in place.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string label, bool quiet) : err_(err), label_(std::move(label)), quiet_(quiet) {}
    void update(std::int64_t done, std::int64_t total)
    {
        if (quiet_)
            return;
        int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent == shown_)
            return;
        shown_ = percent;
        err_ << "\rrendering " << label_ << ": " << percent << "%" << std::flush;
    }
    // Ends the line (when one was started).
    void finish()
    {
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
    CollectingMessageSink() : previous_(OSMessageSink::install(this)) {}
    ~CollectingMessageSink() override { OSMessageSink::install(previous_); }
    CollectingMessageSink(const CollectingMessageSink&) = delete;
    CollectingMessageSink& operator=(const CollectingMessageSink&) = delete;

    void notice(std::string_view, std::string_view text) override { add(text); }
    OSAlertAnswer alert(std::string_view, std::string_view text) override
    {
        add(text);
        return OSAlertAnswer::OK;
    }
    // The messages joined by "; ", each without surrounding blanks.
    const std::string& text() const { return text_; }

private:
    void add(std::string_view text)
    {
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

// The plug-in object behind the instance, or null.
ZMUniClient* pluginOf(AAXHostInstance& instance)
{
    auto* wrapper = dynamic_cast<ZODIRWrapperParameters*>(&instance.effect());
    return wrapper ? wrapper->client() : nullptr;
}

Outcome loadPreset(AAXHostInstance& instance, const std::string& path)
{
    ZMUniClient* client = pluginOf(instance);
    if (!client)
        return failed("the plug-in has no preset files to load '" + path + "' with");
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    CollectingMessageSink messages;
    if (client->load(text.data()) == 1)
        return {};
    return failed("the preset '" + path + "' did not load" +
                  (messages.text().empty() ? std::string(" (a missing, unreadable or damaged preset file)")
                                           : ": " + messages.text()));
}

Outcome savePreset(AAXHostInstance& instance, const std::string& path)
{
    ZMUniClient* client = pluginOf(instance);
    if (!client)
        return failed("the plug-in has no preset files to save '" + path + "' as");
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    CollectingMessageSink messages;
    if (client->save(text.data()))
        return {};
    return failed(messages.text().empty() ? "saving preset to " + path + " failed" : messages.text());
}

// Renders options.input to options.output. Settings whose parameter the
// plug-in lacks are a usage error unless skipUnknownSettings is set.
Outcome renderFile(const HostOptions& options, AAX_RegistrationEntry entry, std::ostream& err,
                   bool skipUnknownSettings)
{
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
        return failed("'" + options.input + "' has " + std::to_string(inFormat.channels) +
                      " channels; only mono and stereo files can be rendered");
    if (inFormat.channels == 2 && options.mono)
        return usageError("a stereo input cannot feed a mono instance (--mono)");

    std::vector<std::uint8_t> state;
    if (!options.loadState.empty() && !HostStateFile::read(options.loadState, &state, &error))
        return failed(error);
    std::vector<HostMidiEvent> events;
    if (!options.midiFile.empty() && !HostMidiFile::read(options.midiFile, &events, &error))
        return failed(error);
    events.insert(events.end(), options.events.begin(), options.events.end());

    auto instance = AAXHostInstance::create(collection, options.mono ? AAXHostLayout::Mono : AAXHostLayout::Stereo,
                                            &error);
    if (!instance)
        return failed(error);
    instance->setSampleRate(inFormat.sampleRate);
    AAXHostTransport& transport = instance->transport();
    transport.setTempo(options.tempo);
    transport.setMeter(4, 4);
    transport.setQuarterPosition(options.startQuarter);
    transport.setPlaying(true);
    AAX_Result result = instance->initialize();
    if (result != kAAXSuccess)
        return failed("the plug-in failed to initialise (result " + std::to_string(result) + ")");

    if (!options.loadState.empty()) {
        result = instance->setChunk(state);
        if (result != kAAXSuccess)
            return failed("the plug-in refused the state in '" + options.loadState + "' (result " +
                          std::to_string(result) + ")");
    }
    if (!options.preset.empty()) {
        Outcome loaded = loadPreset(*instance, options.preset);
        if (loaded.status != HostCommandLine::kExitOk)
            return loaded;
    }
    for (const auto& [name, value] : options.settings) {
        std::string id;
        if (!instance->findParameter(name, &id)) {
            if (skipUnknownSettings)
                continue;
            return usageError("unknown parameter '" + name + "'");
        }
        result = instance->setParameter(id, value);
        if (result != kAAXSuccess)
            return failed("the plug-in refused " + name + "=" + valueText(value) + " (result " +
                          std::to_string(result) + ")");
    }
    if (options.bypass) {
        result = instance->setBypass(true);
        if (result != kAAXSuccess)
            return failed("the plug-in refused the master bypass (result " + std::to_string(result) + ")");
    }
    instance->idle();

    HostAudioFormat outFormat = inFormat;
    outFormat.channels = instance->channels();
    HostAudioFileWriter writer;
    if (!writer.open(options.output, outFormat, &error))
        return failed(error);

    HostRenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.tempo = options.tempo;
    settings.startQuarter = options.startQuarter;
    settings.tailFrames = std::llround(options.tailSeconds * inFormat.sampleRate);
    settings.events = std::move(events);
    HostRenderer renderer(*instance, settings);
    ProgressLine progress(err, options.output, options.quiet);
    bool rendered = renderer.render(
        reader, writer, [&progress](std::int64_t done, std::int64_t total) { progress.update(done, total); }, &error);
    progress.finish();
    if (!rendered)
        return failed(error);

    if (!options.saveState.empty()) {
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
    if (!writer.commit(&error))
        return failed(error);
    return {};
}

Outcome runInfo(const HostOptions& options, AAX_RegistrationEntry entry, std::ostream& out)
{
    AAXHostCollection collection;
    Outcome described = describePackage(entry, collection);
    if (described.status != HostCommandLine::kExitOk)
        return described;
    std::string error;
    auto instance = AAXHostInstance::create(collection, options.mono ? AAXHostLayout::Mono : AAXHostLayout::Stereo,
                                            &error);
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
            bool isId = property == AAX_PROPERTY_MANUFACTURER_ID || property == AAX_PROPERTY_PRODUCT_ID;
            out << " " << static_cast<unsigned>(property) << "="
                << (isId ? typeText(static_cast<AAX_TypeId>(value)) : std::to_string(value));
        }
        out << "\n";
    }
    for (const AAXHostComponentDescriptor* c : d.components()) {
        const AAXHostPropertyMap* p = c->properties();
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
                std::ostream& err)
{
    constexpr int kRate = 44100;
    constexpr double kTempo = 120.0;
    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    if (ec)
        return failed("cannot make the folder '" + options.outDir + "': " + ec.message());
    const std::string inPath = (std::filesystem::path(options.outDir) / "demo-in.wav").string();
    const std::string outPath = (std::filesystem::path(options.outDir) / "demo-out.wav").string();

    std::vector<float> loop = HostDemoLoop::synthesise(kRate, kTempo);
    HostAudioFormat format;
    format.sampleRate = kRate;
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    HostAudioFileWriter writer;
    std::string error;
    if (!writer.open(inPath, format, &error) ||
        !writer.write(loop.data(), static_cast<std::int64_t>(loop.size() / 2), &error) || !writer.commit(&error))
        return failed(error);

    HostOptions render = options;
    render.command = HostOptions::Command::Render;
    render.input = inPath;
    render.output = outPath;
    render.mono = false;
    render.tempo = kTempo;
    render.startQuarter = 0.0;
    // Each lane's randomiser gives it a pattern of its own.
    render.settings = {{"SliceRandom", 1.0},  {"LoopRandom", 1.0}, {"EnvRandom", 1.0},
                       {"FilterRandom", 1.0}, {"FX1Random", 1.0},  {"FX2Random", 1.0}};
    Outcome rendered = renderFile(render, entry, err, true);
    if (rendered.status != HostCommandLine::kExitOk) {
        std::filesystem::remove(inPath, ec);
        return rendered;
    }
    out << inPath << "\n" << outPath << "\n";
    out.flush();
    return {};
}

} // namespace

const char* HostCommandLine::usage()
{
    return "usage: stepcairn info [--mono]\n"
           "       stepcairn render IN OUT [--mono] [--tempo BPM] [--start QN] [--block N] [--tail SECONDS]\n"
           "                        [--set NAME_OR_ID=VALUE]... [--bypass] [--load-state FILE]\n"
           "                        [--save-state FILE] [--preset FILE.zmS] [--save-preset FILE.zmS]\n"
           "                        [--midi FILE.mid] [--event QN:S:D1:D2]...\n"
           "                        [--quiet]\n"
           "       stepcairn demo [--out DIR] [--quiet]\n";
}

bool HostCommandLine::parse(const std::vector<std::string>& arguments, HostOptions* options, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    HostOptions o;
    if (arguments.empty())
        return fail("no command given (info, render or demo; --help shows the usage)");
    const std::string& command = arguments[0];
    if (command == "--help" || command == "-h" || command == "help") {
        if (arguments.size() > 1)
            return fail("--help takes no arguments");
        *options = o;
        return true;
    }
    if (command == "info")
        o.command = HostOptions::Command::Info;
    else if (command == "render")
        o.command = HostOptions::Command::Render;
    else if (command == "demo")
        o.command = HostOptions::Command::Demo;
    else
        return fail("unknown command '" + command + "' (info, render or demo)");

    const bool render = o.command == HostOptions::Command::Render;
    std::vector<std::string> positional;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= arguments.size())
                return false;
            *v = arguments[++i];
            return true;
        };
        std::string v;
        if (a.size() > 1 && a[0] == '-' && a != "-") {
            bool known = (a == "--mono" && o.command != HostOptions::Command::Demo) ||
                         ((a == "--quiet") && o.command != HostOptions::Command::Info) ||
                         (a == "--out" && o.command == HostOptions::Command::Demo) ||
                         (render && (a == "--tempo" || a == "--start" || a == "--block" || a == "--tail" ||
                                     a == "--set" || a == "--bypass" || a == "--load-state" ||
                                     a == "--save-state" || a == "--preset" || a == "--save-preset" ||
                                     a == "--midi" || a == "--event"));
            if (!known)
                return fail("unknown option '" + a + "' for " + command);
            if (a == "--mono") {
                o.mono = true;
            } else if (a == "--quiet") {
                o.quiet = true;
            } else if (a == "--bypass") {
                o.bypass = true;
            } else if (!value(&v)) {
                return fail(a + " needs a value");
            } else if (a == "--out") {
                if (v.empty())
                    return fail("--out needs a folder");
                o.outDir = v;
            } else if (a == "--tempo") {
                if (!parseNumber(v, &o.tempo) || o.tempo <= 0.0 || o.tempo > kMaxTempo)
                    return fail("--tempo '" + v + "' is not a tempo above 0 and up to 999 BPM");
            } else if (a == "--start") {
                if (!parseNumber(v, &o.startQuarter) || std::fabs(o.startQuarter) > kMaxStartQuarters)
                    return fail("--start '" + v + "' is not a position in quarter notes");
            } else if (a == "--block") {
                if (!parseInteger(v, 1, HostRenderer::kMaxBlock, &o.blockSize))
                    return fail("--block '" + v + "' is not a block size of 1 to " +
                                std::to_string(HostRenderer::kMaxBlock));
            } else if (a == "--tail") {
                if (!parseNumber(v, &o.tailSeconds) || o.tailSeconds < 0.0 || o.tailSeconds > kMaxTailSeconds)
                    return fail("--tail '" + v + "' is not a number of seconds from 0 to 3600");
            } else if (a == "--set") {
                std::size_t eq = v.rfind('=');
                if (eq == std::string::npos || eq == 0)
                    return fail("--set '" + v + "' is not NAME=VALUE or ID=VALUE");
                double number = 0.0;
                if (!parseNumber(v.substr(eq + 1), &number) || number < 0.0 || number > 1.0)
                    return fail("--set '" + v + "': the value is not a number in 0 to 1");
                o.settings.emplace_back(v.substr(0, eq), number);
            } else if (a == "--load-state" || a == "--save-state") {
                if (v.empty())
                    return fail(a + " needs a file");
                (a == "--load-state" ? o.loadState : o.saveState) = v;
            } else if (a == "--preset" || a == "--save-preset") {
                if (v.empty())
                    return fail(a + " needs a file");
                (a == "--preset" ? o.preset : o.savePreset) = v;
            } else if (a == "--midi") {
                if (v.empty())
                    return fail("--midi needs a file");
                o.midiFile = v;
            } else if (a == "--event") {
                HostMidiEvent event;
                if (!HostMidiFile::parseEvent(v, &event))
                    return fail("--event '" + v +
                                "' is not QN:S:D1:D2 (a position in quarter notes, a status byte 0x80 to 0xFF "
                                "and two data bytes, decimal or 0x-hex)");
                o.events.push_back(event);
            }
            continue;
        }
        positional.push_back(a);
    }
    if (render) {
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
                         std::ostream& err)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    HostOptions options;
    std::string error;
    if (!parse(arguments, &options, &error)) {
        err << "stepcairn: " << error << "\n" << std::flush;
        return kExitUsage;
    }
    Outcome outcome;
    switch (options.command) {
    case HostOptions::Command::Help:
        out << usage() << std::flush;
        return kExitOk;
    case HostOptions::Command::Info:
        outcome = runInfo(options, entry, out);
        break;
    case HostOptions::Command::Render:
        outcome = renderFile(options, entry, err, false);
        break;
    case HostOptions::Command::Demo:
        outcome = runDemo(options, entry, out, err);
        break;
    }
    if (outcome.status != kExitOk)
        err << "stepcairn: " << outcome.message << "\n" << std::flush;
    return outcome.status;
}
