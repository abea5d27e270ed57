// test_platform - what the tests, the benchmarks and the fuzz targets do differently on each system
// Free of GoogleTest. One implementation file per system, chosen by the build: platform/posix.cpp,
// platform/windows.cpp.
#pragma once

#include <string>

// A new directory inside parent, named prefix, a dash and a random part, made by this call alone; its
// path, or empty when it cannot be made.
std::string makeScratchDirectory(const std::string& parent, const std::string& prefix);

// Sets the variable in this process's environment, or removes it for a null value.
void setEnvironmentVariable(const char* name, const char* value);

// True where file names lose their trailing blanks, so that "a  " opens the file "a".
extern const bool fileNamesDropTrailingBlanks;

// True where the tests can make symbolic links.
extern const bool symbolicLinksCanBeMade;
