// text_files - what each system makes of the text files the viewer reads: the bytes that name a file, and
// the mark an editor may put before a file's text
// Free of SDL: both programs may link it. One implementation file per system, chosen by the build:
// posix.cpp, windows.cpp.
#pragma once

#include <filesystem>
#include <string>

// The file that bytes read from a text file name. POSIX names files by bytes: the bytes as they stand.
// Windows names them in UTF-16: the bytes read as UTF-8 where pathIsUtf8 says they are, otherwise in the
// ANSI code page, as the system's byte calls read them.
std::filesystem::path namedFile(const std::string& bytes);

// True where the system's editors start a UTF-8 text with a byte-order mark (Windows' Notepad did up to
// Windows 10 1903, and still does when asked), so a text file read here drops one before its first line.
extern const bool textFilesMayStartWithByteOrderMark;
