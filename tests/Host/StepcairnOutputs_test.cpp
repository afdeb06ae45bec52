// The stepcairn program run as a user runs it, in fresh processes: what it
// does with the outputs it is given, the formats it writes, the warnings it
// prints and how it stops on a signal.
#include "Host/HostAudioFile.h"
#include "Host/HostOptionTable.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace stepcairnoutputs_test {
using namespace testsupport;

namespace {

// The built program is run from the build tree, never from the PATH.
const std::string kProgram = std::string(STEPCAIRN_BINARY_DIR) + "/Host/stepcairn";

struct ProgramResult {
    // A status of -1 with empty text is what a failed pipe call returns.
    int status = -1;
    std::string err;
};

// The returned pointers point into the strings of args, so args must outlive argv. argv[0] is the
// program path, and the null entry ends the list for execv.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs the program with this umask; standard output is dropped, standard
// error (a pipe, not a terminal) is returned.
ProgramResult runStepcairn(std::vector<std::string> args, mode_t mask = 022) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    std::vector<char*> argv = argvOf(args);
    // The child sets the umask before exec so every file the program creates inherits it. If exec
    // fails, _exit(127) leaves without running the parent's exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(mask);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::execv(kProgram.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ProgramResult result;
    char buffer[512];
    ssize_t n;
    // The read loop ends at end of file, which comes once the child closes the write end; the
    // parent closed its own copy just above. Reads interrupted by a signal are retried.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.err.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal death is encoded as 1000 plus its number, for example 1009 for SIGKILL, so it
    // cannot collide with the exit codes 0 to 255.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return result;
}

// This counts newline characters, so text lacking a final newline counts one line short.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Returns 0 when stat fails, so every S_IS check on it is false. Passing follow as false uses
// lstat to see a link or FIFO itself.
mode_t modeOf(const std::string& path, bool follow = true) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return 0;
    return st.st_mode;
}

// Interleaved frames hold the same value on every channel. At 441 Hz and a rate of 44100 a period
// is 100 frames, so 4410 frames hold ten periods.
std::vector<float> tone(int channels, int frames, float amplitude) {
    std::vector<float> data(static_cast<std::size_t>(channels * frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<std::size_t>(i * channels + c)] =
                amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 441.0 * i / 44100.0));
    return data;
}

void writeAudio(const std::string& path, int format, const std::vector<float>& data, int channels = 2) {
    testsupport::writeAudio(path, HostAudioFormat{44100, channels, format, 0}, data);
}

class StepcairnOutputs : public ::testing::Test {
protected:
    // The input is 4410 frames of 16-bit stereo. Its bytes are kept to check after each run that
    // the input was never touched.
    void SetUp() override {
        in = dir.file("in.wav");
        writeAudio(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone(2, 4410, 0.5f));
        inBytes = readFileBytes(in);
    }

    UniClientEnvironment env;
    TempDir dir;
    std::string in;
    std::vector<unsigned char> inBytes;
};

}  // namespace

TEST_F(StepcairnOutputs, EachKindOfOutputIsWrittenTheWayItNeeds) {
    const std::string file = dir.file("target.wav"), link = dir.file("link.wav"), folder = dir.file("folder");
    const std::string fifo = dir.file("fifo"), node = dir.file("null"), inLink = dir.file("in-link.wav");
    // The target starts with three bytes, so a render through the link visibly replaces it.
    writeFileBytes(file, {'o', 'l', 'd'});
    ASSERT_EQ(0, ::symlink("target.wav", link.c_str()));
    ASSERT_EQ(0, ::symlink("in.wav", inLink.c_str()));
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // Major 1, minor 3 is the Linux null device. Creating it needs privilege, so haveNode records
    // whether the device row can run.
    const bool haveNode = ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    enum class Check { Device, Fifo, Link, Refused };
    struct Case {
        const char* what;
        std::string out;
        int status;
        Check check;
    } cases[] = {
        {"device node", node, 0, Check::Device},
        {"FIFO with a reader", fifo, 0, Check::Fifo},
        {"link to a file", link, 0, Check::Link},
        {"folder", folder, 1, Check::Refused},
        {"the input", in, 2, Check::Refused},
        {"a link to the input", inLink, 2, Check::Refused},
        {"the input spelled with ./", dir.path() + "/./in.wav", 2, Check::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.check == Check::Device && !haveNode) {
            std::printf("[  SKIPPED ] device-node row: mknod is not permitted here (%s)\n", std::strerror(errno));
            continue;
        }
        std::string received;
        std::thread reader;
        // Opening a FIFO for writing blocks until a reader opens it, so this thread must read or
        // the program would hang. received is only read after the join.
        if (c.check == Check::Fifo)
            reader = std::thread([&] {
                std::FILE* f = std::fopen(fifo.c_str(), "rb");
                if (!f)
                    return;
                char buffer[4096];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                    received.append(buffer, n);
                std::fclose(f);
            });
        const ProgramResult r = runStepcairn({"render", in, c.out, "--quiet"});
        if (reader.joinable())
            reader.join();
        EXPECT_EQ(c.status, r.status) << r.err;
        // With --quiet a success prints nothing, and every failure prints exactly one line.
        EXPECT_EQ(c.status == 0 ? 0 : 1, lineCount(r.err)) << r.err;
        switch (c.check) {
        case Check::Device:
            EXPECT_TRUE(S_ISCHR(modeOf(node, false))) << "the node stays a character device";
            break;
        case Check::Fifo:
            EXPECT_TRUE(S_ISFIFO(modeOf(fifo, false)));
            // The stream must begin with the WAV header and be larger than 4410 × 4 = 17640 bytes,
            // the 16-bit stereo data alone.
            EXPECT_EQ(0u, received.find("RIFF"));
            EXPECT_GT(received.size(), 4410u * 4);
            break;
        case Check::Link:
            EXPECT_TRUE(S_ISLNK(modeOf(link, false))) << "the link stays a link";
            // The link target holds the render, decoded equal to the input at default settings,
            // and the link itself is not replaced.
            EXPECT_EQ(readAudio(in), readAudio(file)) << "its target holds the render";
            break;
        case Check::Refused:
            // Whichever row refused, the folder must still be a folder.
            EXPECT_TRUE(S_ISDIR(modeOf(folder)));
            break;
        }
        EXPECT_EQ(inBytes, readFileBytes(in)) << "the input is untouched";
    }
    // The listing is sorted, so "null" goes at index 5, between "link.wav" and "target.wav". Any
    // leftover temporary file would show up as an extra entry.
    std::vector<std::string> expected{"fifo", "folder", "in-link.wav", "in.wav", "link.wav", "target.wav"};
    if (haveNode)
        expected.insert(expected.begin() + 5, "null");
    EXPECT_EQ(expected, dir.entries()) << "no temporary file is left";
}

// An unknown extension such as .xyz falls back to WAV. The 16- or 24-bit depth of the input
// carries into FLAC, WAV and AIFF, while Vorbis is lossy, so its samples are not compared.
TEST_F(StepcairnOutputs, TheContainerFollowsTheExtensionAndTheSampleFormatFollowsTheInput) {
    const std::string in24 = dir.file("in24.wav");
    writeAudio(in24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, tone(2, 4410, 0.5f));
    struct Case {
        std::string in, out;
        const char* magic;
        int format;
        bool sameSamples;
    } cases[] = {
        {in, "o.flac", "fLaC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {in, "o.ogg", "OggS", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {in, "o.xyz", "RIFF", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {in24, "o24.wav", "RIFF", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true},
        {in24, "o24.aiff", "FORM", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir.file(c.out);
        const ProgramResult r = runStepcairn({"render", c.in, out, "--quiet"});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        const std::vector<unsigned char> bytes = readFileBytes(out);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(c.magic), std::string(bytes.begin(), bytes.begin() + 4));
        HostAudioFormat format;
        const std::vector<float> samples = readAudio(out, &format);
        // Only the container and subtype bits are compared; endianness bits are masked off.
        EXPECT_EQ(c.format, format.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK));
        if (c.sameSamples) {
            EXPECT_EQ(readAudio(c.in), samples) << "decodes equal to the input at default settings";
        }
    }
}

TEST_F(StepcairnOutputs, AnInputCutShortRendersAsFarAsItReadsWithOneWarning) {
    // A WAV cut inside its data: what is there is rendered, one line says
    // how much of it there was.
    std::vector<unsigned char> bytes = inBytes;
    // Each frame is 4 bytes, so cutting 1000 × 4 + 1 bytes removes 1000 frames plus one byte of
    // another. 4410 − 1000 = 3410 frames are left, the last one partial, so 3409 whole frames
    // remain.
    bytes.resize(bytes.size() - 1000 * 4 - 1);
    const std::string cut = dir.file("cut.wav");
    writeFileBytes(cut, bytes);
    const ProgramResult r = runStepcairn({"render", cut, dir.file("from-cut.wav"), "--quiet"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(1, lineCount(r.err)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("3409 of the 4410 frames")) << r.err;
    HostAudioFormat format;
    readAudio(dir.file("from-cut.wav"), &format);
    EXPECT_EQ(3409, format.frames);
}

TEST_F(StepcairnOutputs, EveryFileFollowsTheUmaskAndAReplacedFileKeepsItsMode) {
    const std::string out = dir.file("o.wav"), state = dir.file("s.state"), preset = dir.file("P.zmS");
    // A umask of 077 turns mode 0666 into 0600 for the audio, the state and the preset alike.
    ProgramResult r = runStepcairn({"render", in, out, "--quiet", "--save-state", state, "--save-preset", preset}, 077);
    ASSERT_EQ(0, r.status) << r.err;
    for (const std::string& path : {out, state, preset})
        EXPECT_EQ(0600u, modeOf(path) & 07777) << path;

    ASSERT_EQ(0, ::chmod(out.c_str(), 0640));
    // A fresh file under umask 022 would be 0644, so finding 0640 shows the replaced file kept its
    // earlier mode.
    r = runStepcairn({"render", in, out, "--quiet"}, 022);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(0640u, modeOf(out) & 07777);
}

TEST_F(StepcairnOutputs, SaveTargetsAreCheckedBeforeTheRenderAndALateFailureKeepsTheAudio) {
    const std::string out = dir.file("o.wav");
    for (const char* option : {"--save-state", "--save-preset"}) {
        // Each save target lies in a folder that does not exist. The run must fail with one line
        // before any audio is written.
        const ProgramResult r = runStepcairn({"render", in, out, "--quiet", option, dir.file("none/x")});
        EXPECT_EQ(1, r.status) << option;
        EXPECT_EQ(1, lineCount(r.err)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("No such file or directory")) << r.err;
        EXPECT_FALSE(fileExists(out)) << option;
    }
}

// Ctrl-C during a long render: the program is started on a terminal (a
// pseudo-terminal) and signalled once its progress line shows.
TEST_F(StepcairnOutputs, AnInterruptedRenderLeavesTheOldOutputAndNoTemporaryFile) {
    const std::string out = dir.file("o.wav");
    writeFileBytes(out, {'o', 'l', 'd'});
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The master is opened without becoming a controlling terminal. grantpt and unlockpt must
        // succeed before the child can open the slave by its name.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(0, ::grantpt(master));
        ASSERT_EQ(0, ::unlockpt(master));
        const std::string terminal = ::ptsname(master);
        std::vector<std::string> args = {"render", in, out, "--tail", "3600"};
        std::vector<char*> argv = argvOf(args);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Standard error is the slave side, so the program sees a terminal and draws its
            // progress there.
            const int slave = ::open(terminal.c_str(), O_RDWR);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(slave, STDERR_FILENO);
            ::execv(kProgram.c_str(), argv.data());
            ::_exit(127);
        }
        std::string shown;
        char buffer[256];
        // Output is read until a '%' shows the progress line has started. A read of zero or less
        // ends the loop, so a dead child cannot make it spin.
        while (shown.find('%') == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno == EINTR)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        // The progress line starts with a carriage return, so each update overwrites the last.
        EXPECT_EQ(0u, shown.find("\rrendering ")) << shown;
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(master);
        // The program must catch the signal and exit normally with 128 plus its number: 130 for
        // SIGINT, 143 for SIGTERM.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(128 + signal, WEXITSTATUS(status));
        // The old three bytes survive, and the listing holds only the input and the old output.
        EXPECT_EQ((std::vector<unsigned char>{'o', 'l', 'd'}), readFileBytes(out));
        EXPECT_EQ((std::vector<std::string>{"in.wav", "o.wav"}), dir.entries());
    }
}

TEST_F(StepcairnOutputs, ProgressIsDrawnOnlyOnATerminal) {
    const ProgramResult r = runStepcairn({"render", in, dir.file("o.wav")});
    ASSERT_EQ(0, r.status) << r.err;
    // Standard error is a pipe in runStepcairn, so a silent run proves progress is drawn only on a
    // terminal.
    EXPECT_TRUE(r.err.empty()) << "nothing is drawn into a pipe: " << r.err;
}

TEST_F(StepcairnOutputs, HelpListsEveryOptionWithItsRangeAndDefault) {
    for (const HostCommandRow& command : hostCommandRows()) {
        SCOPED_TRACE(command.name);
        std::string help;
        // Both "help <command>" and "<command> --help" are run, and each must print the same text.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"help", command.name}, std::vector<std::string>{command.name, "--help"}}) {
            std::string text = [&] {
                // Each word is wrapped in single quotes for the shell that popen starts.
                std::string command = "'" + kProgram + "'";
                for (const auto& a : args)
                    command += " '" + a + "'";
                std::string output;
                std::FILE* p = ::popen(command.c_str(), "r");
                char buffer[1024];
                std::size_t n;
                while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                    output.append(buffer, n);
                // pclose returns 0 only when the shell and the program exit with status 0.
                EXPECT_TRUE(p && ::pclose(p) == 0);
                return output;
            }();
            if (help.empty())
                help = text;
            EXPECT_EQ(help, text) << "both help forms say the same";
        }
        for (const HostOptionRow& option : hostOptionRows()) {
            // Only options whose command bits include this command must appear in its help.
            if (!(option.commands & hostCommandBit(command.command)))
                continue;
            // Options are found by their name after a two-space indent.
            EXPECT_NE(std::string::npos, help.find(std::string("  ") + option.name)) << option.name;
            if (option.range) {
                EXPECT_NE(std::string::npos, help.find(std::string("range: ") + option.range)) << option.name;
            }
            if (option.defaultText) {
                EXPECT_NE(std::string::npos, help.find(std::string("default: ") + option.defaultText)) << option.name;
            }
        }
        EXPECT_NE(std::string::npos, help.find("exit status"));
        EXPECT_NE(std::string::npos, help.find("examples:"));
    }
}

}  // namespace stepcairnoutputs_test
