#pragma once
// Other programs, started the way desktop toolkits start their helpers:
// posix_spawnp with an argument vector (never a shell), the program looked
// up on PATH, standard input from /dev/null and the default signal state.
// A program is either run to its end with its standard output read (a
// dialog program), or started and left to run, its end collected later by
// reapStarted (a document opener) or watched by an OSDrainedProgram (a
// notice window). A dialog program's standard error (its toolkit's
// warnings) goes into a pipe that is read and dropped, never to this
// process's standard error.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct OSChildResult {
    enum class Outcome {
        finished,   // exited; exitStatus holds its status (-1 when killed by a signal)
        notFound,   // no such program on PATH
        failed,     // it could not be started, or its output not read
        abandoned,  // the caller stopped waiting: the program was stopped
    };
    Outcome outcome = Outcome::failed;
    int exitStatus = -1;
    std::string output;      // its standard output
    bool truncated = false;  // the output was longer than asked for; the rest was dropped
};

class OSChildProcess {
public:
    // How often run looks at the caller between reads, in milliseconds.
    static constexpr int kWaitStepMs = 20;

    // [main] Runs argv[0] with the arguments and waits for its end, reading
    // its standard output (at most maxOutput bytes kept) and dropping its
    // standard error. While waiting it
    // calls whileWaiting every kWaitStepMs or so (null: nobody to ask); when
    // that answers false the program is sent SIGTERM (SIGKILL after two
    // seconds), collected, and the outcome is abandoned. The program is
    // always collected before run returns.
    static OSChildResult run(const std::vector<std::string>& argv, const std::function<bool()>& whileWaiting,
                             std::size_t maxOutput);

    // [main] Starts argv[0] without waiting; its output goes where this
    // process's does. Answers 0, or the error that kept it from starting
    // (ENOENT when there is no such program). Its end is collected by
    // reapStarted.
    static int start(const std::vector<std::string>& argv);
    // [main] Collects the programs start started that have ended, without
    // waiting; answers how many still run.
    static std::size_t reapStarted();
};

// A program started without waiting whose standard error goes into a pipe
// that this object empties and drops: a dialog program showing a notice.
class OSDrainedProgram {
public:
    OSDrainedProgram() = default;
    // [main] A program still running is left to run (its end is collected
    // by OSChildProcess::reapStarted); the pipe is closed.
    ~OSDrainedProgram();
    OSDrainedProgram(const OSDrainedProgram&) = delete;
    OSDrainedProgram& operator=(const OSDrainedProgram&) = delete;

    // [main] Starts argv[0] as OSChildProcess::start does, with its standard
    // output and standard error into the pipe. Answers 0, or the
    // error that kept it from starting (ENOENT: no such program; EBUSY: the
    // program this object started before still runs).
    int start(const std::vector<std::string>& argv);
    // [main] Empties the pipe; true while the program runs, false once it
    // ended (it is then collected) or when none was started.
    bool running();
    // [main] Waits for the program's end, emptying the pipe; whileWaiting
    // is called every OSChildProcess::kWaitStepMs or so, and its false
    // stops the waiting (the program keeps running).
    void wait(const std::function<bool()>& whileWaiting);

private:
    void drain();

    pid_t pid_ = -1;
    int errors_ = -1;
};
