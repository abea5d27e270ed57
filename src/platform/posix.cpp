// posix - text files on POSIX systems: files named by bytes, no byte-order marks

#include "platform/text_files.h"

std::filesystem::path namedFile(const std::string& bytes)
{
    return bytes;
}

const bool textFilesMayStartWithByteOrderMark = false;
