// posix - the tests' helpers on POSIX systems: mkdtemp, setenv, file names taken as they are

#include "test_platform.h"

#include <cstdlib>
#include <filesystem>

std::string makeScratchDirectory(const std::string& parent, const std::string& prefix)
{
    std::string pattern = (std::filesystem::path(parent) / (prefix + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

void setEnvironmentVariable(const char* name, const char* value)
{
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

const bool fileNamesDropTrailingBlanks = false;

const bool symbolicLinksCanBeMade = true;
