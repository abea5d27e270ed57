// fuzz_support - what the fuzz targets share: a scratch working directory, files, and a failing check
// A failed check prints what broke and aborts, which libFuzzer reports as a finding with its input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The directory the fuzzer was started in, and a fresh temporary one where each input's files and
// log.txt are written; libFuzzer keeps its corpus and artifacts relative to the first.
struct Directories {
    int original = -1;
    int scratch = -1;
    std::string scratchPath;
};

// The one set of directories of this fuzzer process.
inline Directories& directories()
{
    static Directories held;
    return held;
}

// Makes the scratch directory (removed again at exit) and remembers where the fuzzer started.
inline void makeScratchDirectory(const char* name)
{
    std::error_code noTemporaryDirectory;
    std::string pattern = (std::filesystem::temp_directory_path(noTemporaryDirectory) / name).string() + "-XXXXXX";
    Directories& held = directories();
    held.original = open(".", O_RDONLY | O_DIRECTORY);
    if (held.original < 0 || mkdtemp(pattern.data()) == nullptr ||
        (held.scratch = open(pattern.c_str(), O_RDONLY | O_DIRECTORY)) < 0) {
        std::perror("cannot make the scratch directory");
        std::abort();
    }
    held.scratchPath = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directories().scratchPath, ignored);
    });
}

// The scratch directory is the working directory for the lifetime of the object.
struct InScratchDirectory {
    InScratchDirectory()
    {
        if (fchdir(directories().scratch) != 0) std::abort();
    }
    ~InScratchDirectory()
    {
        if (fchdir(directories().original) != 0) std::abort();
    }
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;
};

// Writes bytes to a file, replacing it; aborts when it cannot.
inline void writeBytes(const char* path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
        std::perror(path);
        std::abort();
    }
}

// The whole file as bytes; empty when it cannot be read.
inline std::string readBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reports what broke and aborts when holds is false.
inline void require(bool holds, const std::string& what)
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what.c_str());
    // libFuzzer writes the failing input relative to the directory it was started in.
    if (fchdir(directories().original) != 0) std::perror("fchdir");
    std::abort();
}

// The lines of a file as the program reads them: cut at each line feed, a carriage return just before
// the line feed going with it; the piece after the last line feed is a line too, even when empty.
inline std::vector<std::string> fileLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            return lines;
        }
        std::size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        lines.push_back(bytes.substr(start, length));
        start = end + 1;
    }
}

// The non-empty runs of bytes between delimiters, found without the program's own split.
inline std::vector<std::string> fieldsOf(const std::string& text, char delimiter)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c != delimiter) {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}
