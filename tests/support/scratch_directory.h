// scratch_directory - a fresh temporary directory as the working directory, for tests, benchmarks and fuzzers
// Header only and free of GoogleTest, so the benchmarks and the fuzz targets include it as the tests do.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "test_platform.h"

// A fresh temporary directory made the working directory for the object's lifetime, then removed with all
// it holds, read-only folders included; path() is empty (and nothing changed) when it could not be made.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix)
    {
        std::error_code error;
        previous_ = std::filesystem::current_path(error).string();
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error) return;
        const std::string pattern = makeScratchDirectory(temporary.string(), prefix);
        if (pattern.empty()) return;
        std::filesystem::current_path(pattern, error);
        if (error) {
            std::filesystem::remove(pattern, error);
            return;
        }
        path_ = pattern;
    }

    ~ScratchDirectory()
    {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        // A test may have taken its own rights away from the directory.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The directory's absolute path; empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};
