/* fault_shim - preloaded into the launcher, fails the calls VINDRASOLEK_FAULT names ("flock", "getcwd");
   with "lock-names" it adds the name of every directory the launcher locks to the file VINDRASOLEK_LOCKED */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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
