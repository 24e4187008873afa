// Brakmoor: the program's entry. Arguments are not used.
#include <SDL.h>

#include "app.h"

int main(int argc, char *argv[])
{
    (void)argc;
    (void)argv;
    return app_run();
}
