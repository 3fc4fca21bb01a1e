#include "platform/sys_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <vector>

namespace {

// The Update's worker makes its file calls while the test that planned the fault waits on its own
// thread: the fault must reach the worker, and calls from several threads at once must count as
// one sequence, each call once.
TEST(FaultSeamTest, CountsTheCallsOfManyThreadsAsOneSequence) {
    constexpr int Threads = 4;
    constexpr int CallsEach = 200;
    const sys_io::ScopedFault fault{{sys_io::Operation::Open, "/dev/null", 300, EACCES, false}};
    std::atomic<int> refused{};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < Threads; ++worker)
        workers.emplace_back([&] {
            for (int call = 0; call < CallsEach; ++call) {
                const int fd = sys_io::open("/dev/null", O_RDONLY);
                if (fd >= 0)
                    sys_io::close(fd);
                else if (errno == EACCES)
                    ++refused;
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(fault.matched(), Threads * CallsEach);
    EXPECT_EQ(fault.injected(), 1);
    EXPECT_EQ(refused, 1);
}

} // namespace
