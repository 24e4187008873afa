// Sanitizer builds of the show and the capture tool: a leak check that names only the
// program's own leaks.
#ifndef BRAKMOOR_LEAKCHECK_H
#define BRAKMOOR_LEAKCHECK_H

// In an AddressSanitizer build, loads the GL driver for good before SDL opens the window, so
// that the driver's own small leaks are reported under its name (and suppressed) rather than as
// "<unknown module>" once SDL has unloaded it. Does nothing in other builds. A program calls it
// from its main(): that call is also what links the built-in suppressions into it.
void keep_gl_driver_loaded();

#endif
