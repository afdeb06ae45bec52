#pragma once
// Other programs, started the way desktop toolkits start their helpers:
// posix_spawnp with an argument vector (never a shell), the program looked
// up on PATH, standard input from /dev/null and the default signal state.
// A program is either run to its end with its standard output read (a
// dialog program), or started and left to run, its end collected later by
// reapStarted (a document opener).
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
    // its standard output (at most maxOutput bytes kept). While waiting it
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
