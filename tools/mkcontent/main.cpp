// mkcontent: writes the complete show folder (configuration, demo script, pictures, ASE and
// 3DS files, the music, the synced tracks) from code. Usage: mkcontent SHOW_FOLDER [MODULE...],
// or mkcontent --list for the files it writes (the contract's list, one per line; the build
// takes its outputs from it).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "output.h"
#include "showcontent.h"

namespace {

// The files written against the contract's list: a file made but not listed would not be
// remade when deleted, a file listed but not made would leave the build running it every time.
bool matches_contract(std::vector<std::string> written)
{
    std::vector<std::string> listed(std::begin(showcontent::GENERATED_FILES),
                                    std::end(showcontent::GENERATED_FILES));
    std::sort(written.begin(), written.end());
    std::sort(listed.begin(), listed.end());
    bool same = true;
    for (const std::string &w : written)
        if (!std::binary_search(listed.begin(), listed.end(), w)) {
            std::fprintf(stderr,
                         "mkcontent: %s is written but not in showcontent::GENERATED_FILES\n",
                         w.c_str());
            same = false;
        }
    for (const std::string &l : listed)
        if (!std::binary_search(written.begin(), written.end(), l)) {
            std::fprintf(stderr,
                         "mkcontent: %s is in showcontent::GENERATED_FILES but not written\n",
                         l.c_str());
            same = false;
        }
    if (std::adjacent_find(written.begin(), written.end()) != written.end()) {
        std::fprintf(stderr, "mkcontent: a file is written twice\n");
        same = false;
    }
    return same;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const char *file : showcontent::GENERATED_FILES)
            std::printf("%s\n", file);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: mkcontent SHOW_FOLDER "
            "[loading|start|hairy|pic|volsph|statues|tunnel|tunnel2|script|music|font|sync]...\n"
            "       mkcontent --list\n");
        return 2;
    }
    struct Module {
        const char *name;
        void (*make)(Output &);
    };
    const Module modules[] = {
        {"script", make_script},   {"loading", make_loading}, {"volsph", make_volsph},
        {"start", make_start},     {"hairy", make_hairy},     {"tunnel", make_tunnel},
        {"statues", make_statues}, {"tunnel2", make_tunnel2}, {"pic", make_pic},
        {"music", make_music},     {"font", make_font},       {"sync", make_sync},
    };
    auto t0 = std::chrono::steady_clock::now();
    // The modules share nothing but the folders, which are made first; each runs on a thread of
    // its own with its own file counts. The bytes written do not depend on the order.
    std::error_code ec;
    for (const char *dir : {"data/vol", "data/credits"})
        std::filesystem::create_directories(std::filesystem::path(argv[1]) / dir, ec);
    std::vector<Output> outs;
    std::vector<const Module *> chosen;
    for (const Module &m : modules) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], m.name) == 0;
        if (wanted) {
            chosen.push_back(&m);
            outs.emplace_back(argv[1]);
        }
    }
    std::vector<std::thread> workers;
    for (size_t i = 0; i < chosen.size(); ++i)
        workers.emplace_back([&, i] { chosen[i]->make(outs[i]); });
    for (std::thread &t : workers)
        t.join();
    int files = 0;
    size_t bytes = 0;
    bool ok = true;
    std::vector<std::string> written;
    for (const Output &o : outs) {
        files += o.files();
        bytes += o.total_bytes();
        ok = ok && o.ok();
        written.insert(written.end(), o.written().begin(), o.written().end());
    }
    if (argc == 2)
        ok = matches_contract(written) && ok;
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("mkcontent: %d files, %zu bytes in %s (%.1f s)\n", files, bytes, argv[1], secs);
    return ok ? 0 : 1;
}
