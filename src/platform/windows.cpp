// windows - text files on Windows: names turned into UTF-16 from UTF-8 or the ANSI code page, Notepad's
// byte-order mark

#include "platform/text_files.h"

#include <windows.h>

#include <climits>

#include "contract/contract.h"

namespace {

// The UTF-16 text of bytes in the code page; empty when they are empty or the code page cannot read them.
std::wstring wideText(UINT codePage, DWORD flags, const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), length) != length) return {};
    return text;
}

}  // namespace

std::filesystem::path namedFile(const std::string& bytes)
{
    // The C runtime's byte calls (fopen, stat) read a name in the ANSI code page; so does this, by the
    // same conversion, so an ASCII or ANSI name opens the very file it opened through them.
    if (pathIsUtf8(bytes)) return wideText(CP_UTF8, MB_ERR_INVALID_CHARS, bytes);
    return wideText(CP_ACP, 0, bytes);
}

const bool textFilesMayStartWithByteOrderMark = true;
