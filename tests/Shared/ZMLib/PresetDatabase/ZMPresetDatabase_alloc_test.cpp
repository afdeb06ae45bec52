// A large foreign file in a bank folder costs the rebuild one header read:
// it is never read whole, so nothing near its size is allocated.
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tests/Shared/ZMLib/PresetDatabase/PresetTree.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

TEST(PresetDatabaseAlloc, AForeignFileIsJudgedByItsHeaderAlone) {
    presettest::PresetTree tree;
    tree.legacy("Bass/Sub.zmS");
    tree.writeBytes("Bass/Take.wav",
                    {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0});
    // 64 MB, sparse: no disk space is used.
    const int fd = ::open((tree.root + "Bass/Take.wav").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, 64 << 20));
    ::close(fd);

    const std::int32_t savedSeed = ZMLIB::randStart;
    ZMPresetStorage storage;
    testsupport::AllocationGuard guard;
    storage.createDatabaseFile();
    const std::size_t bytes = guard.bytes();
    ZMLIB::randStart = savedSeed;

    EXPECT_LT(bytes, std::size_t{1} << 20) << "the foreign file was read whole";
    ASSERT_EQ(1u, tree.sink.messages.size());  // the foreign file, once
    EXPECT_EQ("\t This is no valid Stepcairn format!", tree.sink.messages[0].text);
    ZMPresetStorage read;
    read.readDatabaseFile();
    ASSERT_EQ(1u, read.presetCount);
    EXPECT_EQ("Sub.zmS", read.presets[0].legacyName);
}
