/* fault_shim - preloaded into the launcher, fails the calls VINDRASOLEK_FAULT names ("flock", "getcwd",
   "fsync"); with "viewer-writes" it fails every mkostemp of a name without a folder, which only the viewer
   asks for, in its working directory;
   with "lock-names" it adds the name of every directory the launcher locks to the file VINDRASOLEK_LOCKED;
   with "swap-run" it moves the run directory away just before config.txt is made in it and puts a link
   to VINDRASOLEK_SWAP_TARGET in its place, as a swapper with write access to the state folder would;
   with "signal-copy" it sends the process SIGTERM as it syncs a new file named .vindrasolek-*, while the
   copy of a finding is made */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdarg.h>
#include <stdlib.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static int faulted(const char* call)
{
    const char* faults = getenv("VINDRASOLEK_FAULT");
    return faults != NULL && strstr(faults, call) != NULL;
}

/* Records the name the directory open on fd has at the moment it is locked. */
static void recordLockedName(int fd)
{
    const char* record = getenv("VINDRASOLEK_LOCKED");
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (record == NULL || length <= 0) return;
    path[length] = '\0';
    const char* name = strrchr(path, '/');
    const int out = open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) return;
    dprintf(out, "%s\n", name != NULL ? name + 1 : path);
    close(out);
}

int flock(int fd, int operation)
{
    if (faulted("flock")) {
        errno = ENOLCK;
        return -1;
    }
    if (faulted("lock-names")) recordLockedName(fd);
    int (*real)(int, int) = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return real(fd, operation);
}

char* getcwd(char* buffer, size_t size)
{
    if (faulted("getcwd")) {
        errno = EACCES;
        return NULL;
    }
    char* (*real)(char*, size_t) = (char* (*)(char*, size_t))dlsym(RTLD_NEXT, "getcwd");
    return real(buffer, size);
}

/* Moves the run directory away and links its name to the target, once. */
static void swapRunDirectory(const char* runDirectory)
{
    static int swapped = 0;
    const char* target = getenv("VINDRASOLEK_SWAP_TARGET");
    if (swapped || target == NULL) return;
    swapped = 1;
    char moved[4200];
    snprintf(moved, sizeof moved, "%s.moved", runDirectory);
    if (rename(runDirectory, moved) == 0) symlink(target, runDirectory);
}

/* The directory of path (up to its last slash), when its last part is config.txt. */
static int isConfigIn(const char* path, char* directory, size_t size)
{
    const char* slash = strrchr(path, '/');
    if (slash == NULL || strcmp(slash + 1, "config.txt") != 0 || (size_t)(slash - path) >= size) return 0;
    memcpy(directory, path, (size_t)(slash - path));
    directory[slash - path] = '\0';
    return 1;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? (mode_t)va_arg(arguments, int) : 0;
    va_end(arguments);
    char directory[4096];
    if (faulted("swap-run") && isConfigIn(path, directory, sizeof directory)) swapRunDirectory(directory);
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    return real(path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? (mode_t)va_arg(arguments, int) : 0;
    va_end(arguments);
    if (faulted("swap-run") && strcmp(path, "config.txt") == 0) {
        char link[64];
        char directory[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
        const ssize_t length = readlink(link, directory, sizeof directory - 1);
        if (length > 0) {
            directory[length] = '\0';
            swapRunDirectory(directory);
        }
    }
    int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    return real(dirFd, path, flags, mode);
}

/* True when fd is open on a file whose name begins with prefix. */
static int namedWith(int fd, const char* prefix)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    const char* slash = strrchr(path, '/');
    return strncmp(slash != NULL ? slash + 1 : path, prefix, strlen(prefix)) == 0;
}

int fsync(int fd)
{
    if (faulted("signal-copy") && namedWith(fd, ".vindrasolek-")) kill(getpid(), SIGTERM);
    if (faulted("fsync")) {
        errno = EIO;
        return -1;
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real(fd);
}

int mkostemp(char* template, int flags)
{
    if (faulted("viewer-writes") && strchr(template, '/') == NULL) {
        errno = EROFS;
        return -1;
    }
    int (*real)(char*, int) = (int (*)(char*, int))dlsym(RTLD_NEXT, "mkostemp");
    return real(template, flags);
}
