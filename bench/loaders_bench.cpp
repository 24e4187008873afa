// Loading the Debian test models and the show's content with the project's loaders and, in the
// same run, with assimp (ReadFile, no post-processing) on the same files. The "vs_assimp" rows
// time both back to back and report the median of ours / the median of assimp's as the counter
// "ratio" (goal: 0.25 or less).
// The 3DS loader reads the file, builds the scene and computes every normal (no normals cache,
// no pictures); the ASE rows load every object of the file with load_object_ase, one call per
// object as the effects do, normals included (texture files lead nowhere: one failed open each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "orvalis/ase/ase.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"

#if HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

bool exists(const std::string &path)
{
    return access(path.c_str(), R_OK) == 0;
}

// The file read whole, then LoadScene's work without the pictures (assimp reads none) and without
// the normals cache: every normal is computed.
bool load_3ds(const std::string &path)
{
    std::vector<unsigned char> bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    SceneLoadOptions options;
    options.load_textures = false;
    options.normals_cache = false;
    Scene *scene = nullptr;
    bool ok = LoadSceneFromMemory(bytes.data(), bytes.size(), path.c_str(), &scene, options);
    delete scene;
    return ok;
}

std::vector<std::string> ase_object_names(const std::string &path)
{
    std::vector<std::string> names;
    AseFile *f = ase_open(path.c_str());
    if (!f)
        return names;
    for (int i = 0, n = ase_get_object_count(f); i < n; ++i) {
        AseObject *o = ase_get_object(f, nullptr, i);
        if (o)
            names.push_back(o->name);
        ase_free_object(o);
    }
    ase_close(f);
    return names;
}

// The import keeps the file it read last; alternating between two spellings of the path makes
// every run read the file again, as a first load does.
bool load_ase(const std::string &path, const std::vector<std::string> &names)
{
    static bool flip = false;
    flip = !flip;
    std::string spelled = flip ? path : "/." + path;
    bool ok = !names.empty();
    for (const std::string &name : names) {
        std::unique_ptr<SceneObject> object(
            load_object_ase(name.c_str(), spelled.c_str(), ASE_FROM_FILE));
        ok = ok && object;
    }
    return ok;
}

#if HAVE_ASSIMP
bool load_assimp(const std::string &path)
{
    Assimp::Importer importer;
    return importer.ReadFile(path, 0) != nullptr;
}
#endif

struct File {
    std::string path;
    bool ase;
    std::vector<std::string> names;  // ASE objects
};

bool load_ours(const File &f)
{
    return f.ase ? load_ase(f.path, f.names) : load_3ds(f.path);
}

void ours(benchmark::State &state, const File &f)
{
    for (auto _ : state)
        if (!load_ours(f))
            state.SkipWithError("did not load");
}

#if HAVE_ASSIMP
void assimp(benchmark::State &state, const File &f)
{
    for (auto _ : state)
        if (!load_assimp(f.path))
            state.SkipWithError("assimp did not load it");
}

double median_ms(std::vector<double> &times)
{
    if (times.empty())
        return 0.0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

// Each iteration times both back to back; the medians keep a preempted run from moving the ratio.
void vs_assimp(benchmark::State &state, const File &f)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> mine, theirs;
    for (auto _ : state) {
        clock::time_point t0 = clock::now();
        bool a = load_ours(f);
        clock::time_point t1 = clock::now();
        bool b = load_assimp(f.path);
        clock::time_point t2 = clock::now();
        if (!a || !b)
            state.SkipWithError("did not load");
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    double ours_ms = median_ms(mine), assimp_ms = median_ms(theirs);
    state.counters["ratio"] = assimp_ms > 0.0 ? ours_ms / assimp_ms : 0.0;
    state.counters["ours_ms"] = ours_ms;
    state.counters["assimp_ms"] = assimp_ms;
}
#endif

std::string short_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The loaders' messages about missing textures would only slow the runs down.
void quiet_stderr()
{
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 2);
        close(null);
    }
}

int register_files()
{
    std::vector<std::string> paths = {
        "/usr/share/assimp/models/3DS/test1.3ds",
        "/usr/share/assimp/models/3DS/fels.3ds",
        "/usr/share/assimp/models/3DS/testFormatDetection",
        "/usr/share/glmark2/models/asteroid-high.3ds",
        "/usr/share/glmark2/models/cat.3ds",
        "/usr/share/glmark2/models/horse.3ds",
        "/usr/share/assimp/models/ASE/ThreeCubesGreen.ASE",
        "/usr/share/assimp/models/ASE/MotionCaptureROM.ase",
        "/usr/share/assimp/models/ASE/anim2.ASE",
    };
    const char *show = std::getenv("ORVALIS_SHOW_DIR");
    std::string show_dir = show ? show : ORVALIS_BUILD_DIR "/show";
    for (const char *f :
         {"statues.3ds", "tunnel.3ds", "tunnel2.3ds", "spheres.ase", "brakmoor.ase"})
        paths.push_back(show_dir + "/data/" + f);

    quiet_stderr();
    set_load_path("/nonexistent-bench-textures/", PATH_TEXTURES);
    SetTexturePath("/nonexistent-bench-textures/");
    for (const std::string &path : paths) {
        if (!exists(path))
            continue;
        std::string lower = path;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool ase = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".ase") == 0;
        File f{path, ase, ase ? ase_object_names(path) : std::vector<std::string>()};
        std::string name = short_name(path);
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), ours, f)
            ->Unit(benchmark::kMillisecond);
#if HAVE_ASSIMP
        benchmark::RegisterBenchmark(("assimp/" + name).c_str(), assimp, f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("vs_assimp/" + name).c_str(), vs_assimp, f)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return 0;
}

const int registered = register_files();

}  // namespace
