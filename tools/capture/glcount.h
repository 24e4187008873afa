// Counting of the GL calls the show makes: every GL entry point the engine calls, through this
// tool's own definitions of them (they take precedence over the GL library's) and through the
// extension pointers, forwarded to the driver.
#ifndef CAPTURE_GLCOUNT_H
#define CAPTURE_GLCOUNT_H

#include <cstdint>

namespace capture {

// Routes the engine's extension entry points through counting wrappers; after the context is
// made (the entry points are fetched then). The core entry points count from the start.
void count_extension_calls();

// GL calls made since the program started.
std::uint64_t gl_calls();

}  // namespace capture

#endif
