// Sanitizer builds of the capture tool: a leak check that names only the program's own leaks.
#ifndef CAPTURE_LEAKCHECK_H
#define CAPTURE_LEAKCHECK_H

namespace capture {

// In an AddressSanitizer build, loads the GL driver for good before SDL opens the window, so
// that the driver's own small leaks are reported under its name (and suppressed) rather than as
// "<unknown module>" once SDL has unloaded it. Does nothing in other builds.
void keep_gl_driver_loaded();

}  // namespace capture

#endif
