// windows - the tests' helpers on Windows: no mkdtemp, the C runtime's environment, names that drop blanks

#include "test_platform.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

std::string makeScratchDirectory(const std::string& parent, const std::string& prefix)
{
    // A name with a random part, taken only by the call that creates its directory.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (std::filesystem::path(parent) / (prefix + "-" + std::to_string(random()))).string();
        std::error_code error;
        if (std::filesystem::create_directory(name, error)) return name;
    }
    return "";
}

void setEnvironmentVariable(const char* name, const char* value)
{
    // An empty value removes the variable from the C runtime's and from Windows' environment.
    _putenv_s(name, value == nullptr ? "" : value);
}

const bool fileNamesDropTrailingBlanks = true;

// The Windows runtime makes no symbolic links.
const bool symbolicLinksCanBeMade = false;
