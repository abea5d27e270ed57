// regular_file - a regular file read to its end through the system layer's table reads, the same on every system

#include "platform/platform.h"

#include <vector>

bool readRegularFile(const std::string& path, std::size_t pieceBytes, const std::function<bool(std::string_view)>& take,
                     std::string& error)
{
    const TableHandle table = openRegularTable(path, error);
    if (table == noTable) return false;
    // Read to the end, whatever size fstat gave: files under /proc say 0, and a file cut short meanwhile
    // only ends sooner.
    std::vector<char> piece(pieceBytes);
    for (;;) {
        const long long got = readTable(table, piece.data(), piece.size(), error);
        if (got < 0) {
            closeTable(table);
            return false;
        }
        if (got == 0 || !take(std::string_view(piece.data(), static_cast<std::size_t>(got)))) break;
    }
    closeTable(table);
    return true;
}
