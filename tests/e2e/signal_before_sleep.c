/* signal_before_sleep - preloaded into the viewer: the first time its last look before the sleep finds no
   event (XEventsQueued after a flush says 0), sends the viewer SIGTERM, right between that look and the
   sleep, where a quit signal once went unseen until the next input. The libraries reach Xlib through their
   own pointers, so only the viewer's own call comes here. */

#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

int XEventsQueued(Display* display, int mode)
{
    static int sent = 0;
    int (*real)(Display*, int) = (int (*)(Display*, int))dlsym(RTLD_NEXT, "XEventsQueued");
    const int queued = real(display, mode);
    if (queued == 0 && mode == QueuedAfterFlush && !sent) {
        sent = 1;
        kill(getpid(), SIGTERM);
    }
    return queued;
}
