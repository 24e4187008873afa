// Cost of a seek's bookkeeping (the script replayed on a virtual clock, no drawing) into the
// show's script at 0:01 and at 2:20, on the show's 1 ms grid and on a 60 fps capture grid.
// The second tunnel's twist catch-up is measured with the real parts by bench/seek_cost.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "dsys/part.h"
#include "dsys/seek.h"

namespace {

class QuietPart : public dsys::Part {
public:
    explicit QuietPart(const char *n) : Part(n) {}
    void draw() override {}
};

void BM_Seek(benchmark::State &state)
{
    const std::string show = std::string(ORVALIS_BUILD_DIR) + "/show/data/demoscript";
    std::ifstream in(show);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().empty()) {
        state.SkipWithError("the generated show is missing");
        return;
    }
    std::ofstream("seek_bench_script", std::ios::trunc) << text.str();
    std::vector<std::unique_ptr<QuietPart>> parts;
    for (const char *n : {"volsph", "part_start", "part_hairy", "part_tunnel", "part_statues",
                          "part_tunnel2", "part_pic"}) {
        parts.emplace_back(new QuietPart(n));
        dsys::add_part(parts.back().get());
    }
    dsys::set_script_name("seek_bench_script");
    const dsys::FrameGrid grid{double(state.range(1)), 1.0};
    // The command echo goes to stderr with every seek; it is not what is measured.
    std::fflush(stderr);
    const int saved = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(dsys::seek(static_cast<unsigned long>(state.range(0)), grid));
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(null_fd);
    dsys::end_demo();
    dsys::remove_all_parts();
    dsys::set_script_name("data/demoscript");
}
BENCHMARK(BM_Seek)
    ->ArgNames({"ms", "fps"})
    ->Args({1000, 1000})
    ->Args({140000, 1000})
    ->Args({1000, 60})
    ->Args({140000, 60})
    ->Unit(benchmark::kMillisecond);

}  // namespace
