// windows_main - the launcher program on Windows, vindrasolek.exe and its console twin vindrasolek.com: reads
// the command line as UTF-16, finds the viewer, the sample and the font beside itself and runs

#include "launcher.h"

#include <windows.h>

#include <cwchar>
#include <shellapi.h>

// SDL's header, reached through the contract's limits, renames main for its own start-up code, which the
// launcher does not use: it opens no SDL window.
#undef main

namespace {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        const int size = static_cast<int>(std::wcslen(words[i]));
        const int length = WideCharToMultiByte(CP_UTF8, 0, words[i], size, nullptr, 0, nullptr, nullptr);
        std::string word(static_cast<std::size_t>(length), '\0');
        WideCharToMultiByte(CP_UTF8, 0, words[i], size, word.data(), length, nullptr, nullptr);
        arguments.push_back(word);
    }
    LocalFree(words);
    return arguments;
}

}  // namespace

int main()
{
    const unsigned closedAtStart = openStandardDescriptors();
    std::vector<std::string> arguments = commandLineArguments();
    // Opened from Explorer, "Open with" or a shortcut, with no console to write to: a refusal or failure
    // is shown in a message box, as --from-desktop asks.
    if ((closedAtStart & standardErrorsClosed) != 0) arguments.insert(arguments.begin(), "--from-desktop");
    const std::string folder = programDirectory();
    return runLauncher(arguments, pathInFolder(folder, "vindrasolek-viewer.exe"), pathInFolder(folder, "iris.csv"),
                       closedAtStart);
}
