#pragma once
// Names that are no regular files, for readers that must refuse them at
// once: a FIFO (an ordinary open of it blocks until a writer comes), a UNIX
// socket, a folder and the character device /dev/zero (which never ends).
//
//   testsupport::SpecialFiles special(dir.path(), ".wav");
//   for (const std::string& path : special.paths())
//       EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, [&] { ... open path ... }));
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class SpecialFiles {
public:
    // Makes fifo<extension>, socket<extension> and folder<extension> in the
    // folder (which exists).
    SpecialFiles(const std::string& folder, const std::string& extension);
    ~SpecialFiles();
    SpecialFiles(const SpecialFiles&) = delete;
    SpecialFiles& operator=(const SpecialFiles&) = delete;

    // The four paths, the device last.
    std::vector<std::string> paths() const { return {fifo, socket, folder, device}; }

    std::string fifo, socket, folder, device = "/dev/zero";
};

// Runs call on a thread of its own and answers whether it returned within
// ten seconds. A call that blocked on the FIFO is then released (the FIFO is
// opened for writing and closed again, so its reader sees the end) and
// waited for, and the answer is false. Only a faulty reader makes this wait.
bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& call);

}  // namespace testsupport
