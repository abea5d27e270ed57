// terminal_text - bytes from files and file names made safe to print on a terminal
#pragma once

#include <string>
#include <string_view>

// The bytes as a terminal may show them: valid UTF-8 passes except control characters (C0, DEL and
// C1), which, like every byte that is not part of valid UTF-8, become \xNN; a backslash is doubled,
// so the result reads back unambiguously. A line feed is a control character too.
std::string terminalSafe(std::string_view bytes);

// A file name as it may be shown on a terminal, in single quotes.
std::string quotedName(const std::string& name);
