// load_probe - loads one data file a number of times and reports each load's time and the memory used
// Usage: vindrasolek_load_probe FILE [LOADS]. Prints key=value lines; memory is taken at the first load,
// in a fresh process, so nothing else the process did raises the peak.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/application.h"
#include "bench_viewer.h"

namespace {

// A "VmRSS:" or "VmHWM:" line of the process status, in bytes.
long long statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size()) * 1024;
    }
    return -1;
}

long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [LOADS]\n", argv[0]);
        return 2;
    }
    const std::string path = std::filesystem::absolute(argv[1]).string();
    const int loads = argc > 2 ? std::atoi(argv[2]) : 1;
    ScratchDirectory scratch("vindrasolek-bench");
    if (scratch.path().empty()) return 1;

    for (int i = 0; i < loads; ++i) {
        auto app = std::make_unique<Application>();
        const long long rssBefore = statusBytes("VmRSS:");
        const long long heapBefore = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        loadDataFile(*app, path);
        const auto end = std::chrono::steady_clock::now();
        std::printf("seconds=%.6f\n", std::chrono::duration<double>(end - start).count());
        if (i > 0) continue;

        std::size_t cells = 0;
        std::size_t records = 0;
        for (const auto& column : app->columns) {
            cells += column.second.size();
            records = std::max(records, column.second.size());
        }
        std::printf("records=%zu\ncells=%zu\n", records, cells);
        std::printf("peak_bytes=%lld\n", statusBytes("VmHWM:") - rssBefore);
        std::printf("heap_bytes=%lld\n", heapInUse() - heapBefore);
        std::fflush(stdout);
    }
    return 0;
}
