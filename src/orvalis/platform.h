// The few calls that differ between Linux and Windows, each behind one small function.
#ifndef ORVALIS_PLATFORM_H
#define ORVALIS_PLATFORM_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <ctime>

// Opens `path` read-only as a descriptor that no child process inherits, in binary mode, without
// waiting for a writer when it is a FIFO (Linux); reads on it block as usual. -1 and errno on
// failure.
int open_read_descriptor(const char *path);

// The time `st` was last modified, to the nanosecond where the system keeps it (Windows' stat has
// seconds only).
struct timespec stat_modified(const struct stat &st);

// A stream reading the `size` bytes at `data`, which must outlive it; nullptr on failure.
std::FILE *open_memory_stream(char *data, std::size_t size);

// For a program with a window (Windows' GUI programs have no console of their own): points
// stdout and stderr at the console it was started from, where there is one and they do not
// already go to a file or pipe. Nothing on Linux.
void attach_console();

#endif
