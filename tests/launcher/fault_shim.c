/* fault_shim - preloaded into the launcher, fails the calls VINDRASOLEK_FAULT names ("flock", "getcwd") */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static int faulted(const char* call)
{
    const char* faults = getenv("VINDRASOLEK_FAULT");
    return faults != NULL && strstr(faults, call) != NULL;
}

int flock(int fd, int operation)
{
    if (faulted("flock")) {
        errno = ENOLCK;
        return -1;
    }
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
