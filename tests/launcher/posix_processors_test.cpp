// posix_processors_test - the viewer's drawing threads follow the processors POSIX's affinity lets the launcher use

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>

#include "launcher.h"

TEST(LauncherViewerEnvironment, ThreadsFollowTheProcessorsThisProcessMayUse)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const unsigned all = static_cast<unsigned>(CPU_COUNT(&saved));
    EXPECT_EQ(usableProcessors(), std::min(all, drawThreadsAtMost));
    // Bound to one processor, the viewer gets one thread.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usableProcessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}
