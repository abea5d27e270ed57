// main - the viewer's entry: exit code 1 after a normal run, 0 after a failed start-up

#include "app/application.h"

int main(int, char**)
{
    return runViewer();
}
