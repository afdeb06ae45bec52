/*
 * Creates a FIFO, a folder and a bound UNIX socket name, and removes them on destruction.
 * returnsWithoutBlocking runs a reader on its own thread with a timeout and frees it if it hangs
 * on the FIFO.
 */
#include "tests/support/SpecialFiles.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace testsupport {

SpecialFiles::SpecialFiles(const std::string& base, const std::string& extension)
    : fifo(base + "/fifo" + extension),
      socket(base + "/socket" + extension),
      folder(base + "/folder" + extension) {
    ::mkfifo(fifo.c_str(), 0600);
    ::mkdir(folder.c_str(), 0700);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminator must fit in sun_path; when they do not, no bind happens and no
    // socket file appears.
    if (s >= 0 && socket.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
        ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    if (s >= 0)
        ::close(s);  // the socket's name stays in the folder
}

SpecialFiles::~SpecialFiles() {
    ::unlink(fifo.c_str());
    ::unlink(socket.c_str());
    ::rmdir(folder.c_str());
}

bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // This loop runs even after a timely return, where the first wait ends it at once, because the
    // thread must finish before join.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        // The reader waits in its open: a writer that comes and goes ends it.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
    }
    runner.join();
    // get rethrows any exception the call threw, after the thread is joined.
    done.get();
    return returned;
}

}  // namespace testsupport
