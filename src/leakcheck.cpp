// Sanitizer builds of the show and the capture tool: the GL driver kept loaded, and the
// project's leak suppressions built in, so a direct run checks leaks the way the test script does.
#include "leakcheck.h"

#if defined(__SANITIZE_ADDRESS__)
#define LEAKCHECK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAKCHECK_ASAN 1
#endif
#endif

#ifdef LEAKCHECK_ASAN
#include <dlfcn.h>

#include <cstdlib>
#include <string>

// Asked for by the leak checker at start; a suppressions file given in LSAN_OPTIONS adds to it.
// The text is tests/asan/lsan.supp, copied in by the build.
extern "C" const char *__lsan_default_suppressions()
{
    return
#include "lsan_suppressions.inc"
        ;
}

// A direct run is quiet about the suppressions it used; LSAN_OPTIONS still overrides this.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

void keep_gl_driver_loaded()
{
#ifdef LEAKCHECK_ASAN
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    // Where Mesa looks for its driver: LIBGL_DRIVERS_PATH, else the system's folder.
    std::string dirs = std::getenv("LIBGL_DRIVERS_PATH") ? std::getenv("LIBGL_DRIVERS_PATH") : "";
    dirs += std::string(dirs.empty() ? "" : ":") + LEAKCHECK_DRI_DIR;
    for (std::string::size_type start = 0; start <= dirs.size();) {
        std::string::size_type end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string lib = dirs.substr(start, end - start) + "/swrast_dri.so";
        if (dlopen(lib.c_str(), RTLD_NOW | RTLD_NODELETE))
            break;
        start = end + 1;
    }
#endif
}
