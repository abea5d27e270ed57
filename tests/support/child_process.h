// child_process - runs a built helper program as a child, with variables added to its environment
// Header only and free of GoogleTest. Used for what a test cannot do in its own process: a preloaded
// library, or a peak of memory measured from nothing.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// How a child ended: its exit code (-1 when a signal ended it, then the signal), its output, its peak memory.
struct ChildEnd {
    int exitCode = -1;
    int signal = 0;
    std::string out;
    long peakKilobytes = 0;
};

// Runs the program with the arguments and the variables (name, value) set on top of the environment; the
// child's standard output is read back through a file in the working directory.
inline ChildEnd runChild(const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& variables)
{
    ChildEnd end;
    const char* const outName = "child-out.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
        for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return end;
    end.peakKilobytes = usage.ru_maxrss;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    if (std::FILE* in = std::fopen(outName, "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) end.out.append(buffer, got);
        std::fclose(in);
    }
    return end;
}

// The variables that make the preloaded library shim end the reads of the file at byte n (mode "fail" or
// "truncate"), in reads of at most piece bytes (0: as large as asked), or make fstat report n bytes more
// (mode "grow"). The file must exist.
inline std::vector<std::pair<std::string, std::string>> faultVariables(const std::string& shim, const std::string& path,
                                                                      const char* mode, std::size_t n,
                                                                      std::size_t piece = 0)
{
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // A sanitizer's runtime wants to be loaded first; the preloaded library comes before it.
    const std::string asan = std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") +
                             ":verify_asan_link_order=0";
    return {{"LD_PRELOAD", shim},
            {"ASAN_OPTIONS", asan},
            {"VINDRASOLEK_FAULT_PATH", std::filesystem::canonical(path).string()},
            {"VINDRASOLEK_FAULT_MODE", mode},
            {"VINDRASOLEK_FAULT_AT", std::to_string(n)},
            {"VINDRASOLEK_FAULT_PIECE", std::to_string(piece)}};
}
