// io_fault_shim - an LD_PRELOAD library that makes one file's reads end early, for the tests of reading
// Set VINDRASOLEK_FAULT_PATH to the file's absolute path and VINDRASOLEK_FAULT_AT to a byte count N; every
// read of the file returns at most VINDRASOLEK_FAULT_PIECE bytes (when set) and never passes N. Then, by
// VINDRASOLEK_FAULT_MODE: "fail" fails every later read with EIO, "truncate" cuts the file to N bytes, as
// another process may; "grow" leaves reads alone and makes fstat report N more bytes than the file holds.

#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

struct Fault {
    std::string path;
    std::string mode;
    unsigned long long at = 0;
    unsigned long long piece = 0;
    unsigned long long delivered = 0;
};

Fault& fault()
{
    static Fault* const made = [] {
        Fault* f = new Fault();
        const char* path = getenv("VINDRASOLEK_FAULT_PATH");
        const char* mode = getenv("VINDRASOLEK_FAULT_MODE");
        const char* at = getenv("VINDRASOLEK_FAULT_AT");
        const char* piece = getenv("VINDRASOLEK_FAULT_PIECE");
        if (path != nullptr) f->path = path;
        if (mode != nullptr) f->mode = mode;
        if (at != nullptr) f->at = strtoull(at, nullptr, 10);
        if (piece != nullptr) f->piece = strtoull(piece, nullptr, 10);
        return f;
    }();
    return *made;
}

bool isFaultedFile(int fd)
{
    const Fault& f = fault();
    if (f.path.empty()) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target);
    return length >= 0 && f.path == std::string(target, static_cast<std::size_t>(length));
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read realRead = next<Read>("read");
    if (!isFaultedFile(fd) || fault().mode == "grow") return realRead(fd, buffer, count);
    Fault& f = fault();
    if (f.delivered >= f.at && f.mode == "fail") {
        errno = EIO;
        return -1;
    }
    if (f.delivered >= f.at && f.mode == "truncate") truncate(f.path.c_str(), static_cast<off_t>(f.at));
    if (f.delivered < f.at && count > f.at - f.delivered) count = static_cast<size_t>(f.at - f.delivered);
    if (f.piece > 0 && count > f.piece) count = static_cast<size_t>(f.piece);
    const ssize_t got = realRead(fd, buffer, count);
    if (got > 0) f.delivered += static_cast<unsigned long long>(got);
    if (f.delivered >= f.at && f.mode == "truncate") truncate(f.path.c_str(), static_cast<off_t>(f.at));
    return got;
}

// The real fstat or fstat64, named, with the size grown in mode "grow".
template <typename Status>
int grownStatus(const char* name, int fd, Status* status)
{
    using Real = int (*)(int, Status*);
    const Real real = next<Real>(name);
    const int result = real(fd, status);
    if (result == 0 && fault().mode == "grow" && isFaultedFile(fd)) status->st_size += static_cast<off_t>(fault().at);
    return result;
}

extern "C" int fstat(int fd, struct stat* status)
{
    return grownStatus("fstat", fd, status);
}

extern "C" int fstat64(int fd, struct stat64* status)
{
    return grownStatus("fstat64", fd, status);
}
