// mkcontent: writes the complete show folder (configuration, demo script, pictures, ASE and
// 3DS files) from code. Usage: mkcontent SHOW_FOLDER [MODULE...]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "output.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkcontent SHOW_FOLDER [loading|start|hairy|pic|volsph|statues|tunnel|tunnel2|script]...\n");
        return 2;
    }
    struct Module { const char *name; void (*make)(Output &); };
    const Module modules[] = {
        {"script", make_script},   {"loading", make_loading}, {"volsph", make_volsph},
        {"start", make_start},     {"hairy", make_hairy},     {"tunnel", make_tunnel},
        {"statues", make_statues}, {"tunnel2", make_tunnel2}, {"pic", make_pic},
    };
    Output out(argv[1]);
    auto t0 = std::chrono::steady_clock::now();
    for (const Module &m : modules) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], m.name) == 0;
        if (wanted) m.make(out);
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("mkcontent: %d files, %zu bytes in %s (%.1f s)\n", out.files(), out.total_bytes(), argv[1], secs);
    return out.ok() ? 0 : 1;
}
