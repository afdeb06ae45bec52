#include "Platform/OS/OSChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The programs start started and nobody has collected yet.
std::vector<pid_t>& startedChildren() {
    static std::vector<pid_t> children;
    return children;
}

// Starts argv[0] from PATH with standard input from /dev/null and, when
// output or errors is not negative, standard output or standard error on
// it. Answers 0 or the error.
int spawn(const std::vector<std::string>& argv, int output, int errors, pid_t& pid) {
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (errors >= 0)
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    // The program starts with nothing blocked and the usual signals at their
    // defaults, whatever this process did with them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Stops a program that is still running and collects it.
void stopAndCollect(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        ::poll(nullptr, 0, 10);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Reads what the pipe holds and drops it; false once the writer closed it
// (or it failed).
bool dropAvailable(int fd) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    return got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN));
}

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

OSChildResult OSChildProcess::run(const std::vector<std::string>& argv, const std::function<bool()>& whileWaiting,
                                  std::size_t maxOutput) {
    OSChildResult result;
    int outputPipe[2], errorPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        ::close(outputPipe[0]);
        ::close(outputPipe[1]);
        return result;
    }
    pid_t pid = -1;
    const int error = spawn(argv, outputPipe[1], errorPipe[1], pid);
    ::close(outputPipe[1]);
    ::close(errorPipe[1]);
    int output = outputPipe[0], errors = errorPipe[0];
    if (error != 0) {
        closeIfOpen(output);
        closeIfOpen(errors);
        result.outcome = error == ENOENT ? OSChildResult::Outcome::notFound : OSChildResult::Outcome::failed;
        return result;
    }

    bool reading = true, ended = false;
    int status = 0;
    char buffer[4096];
    while (reading || !ended) {
        // Standard error is emptied as long as it is open, so that a program
        // with much to say there never stops on a full pipe.
        pollfd p[2];
        nfds_t count = 0;
        if (reading)
            p[count++] = {output, POLLIN, 0};
        if (errors >= 0)
            p[count++] = {errors, POLLIN, 0};
        const int ready = ::poll(count > 0 ? p : nullptr, count, kWaitStepMs);
        if (ready > 0) {
            if (errors >= 0 && p[count - 1].revents != 0 && !dropAvailable(errors))
                closeIfOpen(errors);
            if (reading && p[0].revents != 0) {
                const ssize_t got = ::read(output, buffer, sizeof buffer);
                if (got > 0) {
                    const std::size_t room = maxOutput - std::min(maxOutput, result.output.size());
                    const std::size_t kept = std::min(room, static_cast<std::size_t>(got));
                    result.output.append(buffer, kept);
                    result.truncated = result.truncated || kept < static_cast<std::size_t>(got);
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    reading = false;
                }
            }
        } else if (reading && (ready == 0 ? ended : errno != EINTR)) {
            // An ended program whose output stays open (a program it
            // started holds it) has nothing more to say.
            reading = false;
        }
        if (!ended) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                ended = true;
            } else if (r < 0 && errno != EINTR) {
                ended = true;
                status = -1;
            }
        }
        if ((reading || !ended) && whileWaiting && !whileWaiting()) {
            if (!ended)
                stopAndCollect(pid);
            closeIfOpen(output);
            closeIfOpen(errors);
            result.outcome = OSChildResult::Outcome::abandoned;
            return result;
        }
    }
    closeIfOpen(output);
    closeIfOpen(errors);
    result.outcome = OSChildResult::Outcome::finished;
    result.exitStatus = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

int OSChildProcess::start(const std::vector<std::string>& argv) {
    reapStarted();
    pid_t pid = -1;
    const int error = spawn(argv, -1, -1, pid);
    if (error == 0)
        startedChildren().push_back(pid);
    return error;
}

std::size_t OSChildProcess::reapStarted() {
    std::vector<pid_t>& children = startedChildren();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](pid_t pid) {
                                      const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
                                      return r == pid || (r < 0 && errno == ECHILD);
                                  }),
                   children.end());
    return children.size();
}

OSDrainedProgram::~OSDrainedProgram() {
    if (running())
        startedChildren().push_back(pid_);
    closeIfOpen(errors_);
}

int OSDrainedProgram::start(const std::vector<std::string>& argv) {
    if (running())
        return EBUSY;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return errno;
    // This end is emptied without waiting; the program's end blocks as usual.
    ::fcntl(pipe[0], F_SETFL, ::fcntl(pipe[0], F_GETFL) | O_NONBLOCK);
    pid_t pid = -1;
    // Its output, if any, goes the same way as its warnings.
    const int error = spawn(argv, pipe[1], pipe[1], pid);
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        return error;
    }
    pid_ = pid;
    errors_ = pipe[0];
    return 0;
}

void OSDrainedProgram::drain() {
    // A bounded number of reads: a program that never stops writing does
    // not keep the caller here.
    char buffer[4096];
    for (int reads = 0; reads < 64 && errors_ >= 0; ++reads) {
        const ssize_t got = ::read(errors_, buffer, sizeof buffer);
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        if (got == 0 || errno != EAGAIN)
            closeIfOpen(errors_);
        return;
    }
}

bool OSDrainedProgram::running() {
    if (pid_ < 0)
        return false;
    drain();
    const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR))
        return true;
    pid_ = -1;
    closeIfOpen(errors_);
    return false;
}

void OSDrainedProgram::wait(const std::function<bool()>& whileWaiting) {
    while (running()) {
        if (whileWaiting && !whileWaiting())
            return;
        pollfd p{errors_, POLLIN, 0};
        ::poll(&p, errors_ >= 0 ? 1 : 0, OSChildProcess::kWaitStepMs);
    }
}
