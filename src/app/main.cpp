// main - the viewer's entry: exit code 1 after a normal run, 0 after a failed start-up

// SDL's header names main as SDL's start-up code expects it where that code calls main (on Windows).
#include <SDL.h>

#include "app/main_loop.h"

int main(int, char**)
{
    return runViewer();
}
