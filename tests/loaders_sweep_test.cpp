// A deterministic sweep of damaged inputs through every reader of outside input: each seed file cut
// at every offset (small seeds) or at a few hundred offsets (larger ones), and a fixed set of
// single-bit flips. No reader may crash or read out of bounds (the sanitized build checks that),
// and every refusal comes with its line on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "dsys/script.h"
#include "orvalis/ase/ase.h"
#include "orvalis/aseimport.h"
#include "orvalis/config.h"
#include "orvalis/image.h"
#include "orvalis/log.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

// Lists the regular files directly inside one folder as full paths, without descending into
// subfolders. A folder that can't be opened yields an empty list rather than a failure, so
// optional test data may be absent. An empty suffix list accepts every name.
std::vector<std::string> files_in(const std::string &dir,
                                  const std::vector<std::string> &suffixes = {})
{
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return files;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (e->d_type != DT_REG)
            continue;
        bool wanted = suffixes.empty();
        // A suffix may be an ending such as ".3ds" or a whole file name such as
        // "testFormatDetection", and case is ignored. The length check comes first because
        // name.size() - s.size() would wrap around for a name shorter than the suffix.
        for (const std::string &s : suffixes)
            if (name.size() >= s.size() &&
                strcasecmp(name.c_str() + name.size() - s.size(), s.c_str()) == 0)
                wanted = true;
        if (wanted)
            files.push_back(dir + "/" + name);
    }
    closedir(d);
    // readdir returns entries in no defined order; sorting keeps the sweep the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

void append(std::vector<std::string> *to, const std::vector<std::string> &from)
{
    to->insert(to->end(), from.begin(), from.end());
}

// The seeds of one reader: the fuzz seeds (and, for the 3DS and ASE readers, the kept fuzz
// regressions; the other readers' cases run in scripts/sanitize.sh), the Debian test files and
// the show's own content when it has been generated.
std::vector<std::string> seeds(const std::string &kind, const std::vector<std::string> &debian,
                               const std::vector<std::string> &show_suffixes)
{
    std::vector<std::string> all;
    append(&all, files_in(std::string(ORVALIS_SOURCE_DIR) + "/fuzz/seeds/" + kind));
    if (kind == "3ds" || kind == "ase")
        append(&all, files_in(std::string(ORVALIS_SOURCE_DIR) + "/fuzz/regressions/" + kind));
    // Each entry joins a folder and a suffix: "/usr/share/glmark2/models/.3ds" splits at the last
    // slash into the folder "/usr/share/glmark2/models" and the suffix ".3ds". An entry therefore
    // needs at least one slash.
    for (const std::string &d : debian) {
        std::size_t slash = d.rfind('/');
        append(&all, files_in(d.substr(0, slash), {d.substr(slash + 1)}));
    }
    // Without the environment variable the show's files are left out. An empty suffix list must be
    // stopped here too: files_in would take it as "every file", and show_suffixes[0] below would
    // read past the end.
    if (const char *show = std::getenv("ORVALIS_SHOW_DIR"))
        if (!show_suffixes.empty()) {
            append(&all, files_in(std::string(show) + "/data", show_suffixes));
            // The configuration is looked for in the show's top folder as well as under data.
            if (show_suffixes[0] == "orvalis.conf")
                append(&all, files_in(show, show_suffixes));
        }
    return all;
}

// Every damaged version of a seed: cuts, then single-bit flips, each handed to `run` in a heap
// block of exactly its size.
template <class Run>
void sweep(const std::string &path, Run run)
{
    // The seed is read whole before the first run, so a callback may overwrite files on disk
    // without changing what later rounds damage.
    std::string bytes = pngfixture::read_bytes(path);
    const std::size_t n = bytes.size();
    std::vector<std::size_t> cuts;
    // Cut lengths run from 0 to n - 1, so the undamaged file is never among them.
    if (n <= 4096) {
        for (std::size_t i = 0; i < n; ++i)
            cuts.push_back(i);
    } else {
        // Spreads the cuts evenly over a larger file: with n = 30000 and count = 300 they fall at
        // 0, 100, 200 and so on up to 29900.
        std::size_t count = n <= 256 * 1024 ? 300 : 120;
        for (std::size_t i = 0; i < count; ++i)
            cuts.push_back(i * n / count);
        for (std::size_t i = 1; i < 16; ++i)
            cuts.push_back(i);  // inside the first headers
    }
    for (std::size_t cut : cuts) {
        // A fresh block for each cut puts the end of the allocation right at the end of the data,
        // so a sanitizer can catch a read of even one byte too many. A cut of 0 gets a one-byte
        // block but is still passed with size 0.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[cut ? cut : 1]);
        std::memcpy(copy.get(), bytes.data(), cut);
        run(copy.get(), cut, path + " cut at " + std::to_string(cut));
    }
    // An empty seed has nothing to flip, and the % n below would divide by zero.
    if (n == 0)
        return;
    std::unique_ptr<unsigned char[]> flipped(new unsigned char[n]);
    for (unsigned k = 0; k < 64; ++k) {
        // The multiplier scatters the positions while keeping them the same on every run. For n =
        // 100, k = 0 picks byte 17 and k = 1 gives 2654435778 % 100 = 78, where bit 1 is flipped.
        std::size_t at = (static_cast<std::size_t>(k) * 2654435761u + 17) % n;
        // Restores the seed before each flip, so that exactly one bit differs from it however many
        // rounds came before.
        std::memcpy(flipped.get(), bytes.data(), n);
        flipped[at] ^= static_cast<unsigned char>(1u << (k % 8));
        run(flipped.get(), n,
            path + " bit " + std::to_string(k % 8) + " of byte " + std::to_string(at) + " flipped");
    }
}

// True for empty text. A last line without its newline counts as a failure, so a message cut off
// midway is noticed even when its prefix is right.
bool every_line_starts_with(const std::string &text, const std::string &prefix)
{
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, prefix.size(), prefix) != 0)
            return false;
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        at = end + 1;
    }
    return true;
}

}  // namespace

TEST(LoadersSweep, ScenesAndTheirNormalsCaches)
{
    std::vector<std::string> files =
        seeds("3ds",
              {"/usr/share/assimp/models/3DS/.3ds", "/usr/share/assimp/models/3DS/.3DS",
               "/usr/share/assimp/models/3DS/testFormatDetection", "/usr/share/glmark2/models/.3ds",
               "/usr/share/assimp/models/invalid/.3ds"},
              {".3ds"});
    ASSERT_FALSE(files.empty());
    SceneLoadOptions options;
    options.load_textures = false;
    options.normals_cache = false;
    // Both counters must end above zero; otherwise the sweep would have exercised only one of the
    // two outcomes.
    int loaded = 0, refused = 0;
    for (const std::string &f : files) {
        sweep(f, [&](const unsigned char *data, std::size_t size, const std::string &what) {
            Scene *raw = nullptr;
            StderrCapture capture;
            bool ok = LoadSceneFromMemory(data, size, "sweep.3ds", &raw, options);
            std::string err = capture.finish();
            // Takes ownership before the checks, so a loaded scene is freed at the end of each
            // round whatever they find.
            std::unique_ptr<Scene> scene(raw);
            EXPECT_EQ(ok, scene != nullptr) << what;
            EXPECT_TRUE(ok || !err.empty()) << what << ": refused without a message";
            // Applies to accepted input as well: a warning about a file that still loads must also
            // carry the reader's tag and the name passed in.
            EXPECT_TRUE(every_line_starts_with(err, "(3DS) sweep.3ds: ")) << what << ":\n" << err;
            ok ? ++loaded : ++refused;
        });

        // The cache the loader would write for this scene, damaged the same ways.
        std::string bytes = pngfixture::read_bytes(f);
        Scene *raw = nullptr;
        StderrCapture quiet;
        bool ok = LoadSceneFromMemory(reinterpret_cast<const unsigned char *>(bytes.data()),
                                      bytes.size(), "seed.3ds", &raw, options);
        quiet.finish();
        std::unique_ptr<Scene> scene(raw);
        // A refused seed or a scene without objects offers no cache worth damaging.
        if (!ok || scene->get_object_list().empty())
            continue;
        WriteNormalsFile("sweep.normals", scene.get());
        std::string cache = pngfixture::read_bytes("sweep.normals");
        // The intact cache must be accepted by the scene it was written from, which shows that the
        // sweep below starts from valid input.
        EXPECT_TRUE(ReadNormalsData(reinterpret_cast<const unsigned char *>(cache.data()),
                                    cache.size(), scene.get()))
            << f;
        // The result is ignored because a flipped bit may leave a cache that still reads well, for
        // example with just one normal changed. All rounds share the one scene.
        sweep("sweep.normals",
              [&](const unsigned char *data, std::size_t size, const std::string &) {
                  ReadNormalsData(data, size, scene.get());
              });
    }
    std::remove("sweep.normals");
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST(LoadersSweep, AseTextThroughTheReaderAndTheImport)
{
    std::vector<std::string> files =
        seeds("ase",
              {"/usr/share/assimp/models/ASE/.ase", "/usr/share/assimp/models/ASE/.ASE",
               "/usr/share/assimp/models/ASE/TestFormatDetection",
               "/usr/share/assimp/models/ASE/TestUVTransform/.ase"},
              {".ase"});
    ASSERT_FALSE(files.empty());
    // Keeps pictures named by the ASE materials from being found, so the import runs without real
    // textures; the resulting image errors are allowed for below.
    set_load_path("/nonexistent-sweep-textures/", PATH_TEXTURES);
    for (const std::string &f : files) {
        sweep(f, [&](const unsigned char *data, std::size_t size, const std::string &what) {
            // The reader works on text in a writable, zero-terminated buffer, so the bytes are
            // copied. The AseFile is filled by hand and only points into this string, which must
            // outlive it; hence there is no ase_close.
            std::string text(reinterpret_cast<const char *>(data), size);
            AseFile file;
            file.data = &text[0];
            // Damage can put a zero byte in the middle, as flipping bit 6 of '@' does, so the size
            // stops at the first zero, where the text handed to the import below ends too.
            file.size = std::strlen(file.data);
            file.path = "sweep.ase";
            StderrCapture capture;
            int count = ase_get_object_count(&file);
            std::string first;
            // The count comes from damaged text; four objects per version bound the work.
            for (int i = 0; i < count && i < 4; ++i) {
                AseObject *o = ase_get_object(&file, nullptr, i);
                if (o) {
                    EXPECT_EQ(o->vertices.size(), static_cast<std::size_t>(o->vertex_count));
                    // Face corners index the vertex list, so one outside 0 to vertex_count - 1
                    // would make later users of the object read out of bounds.
                    for (const AseFace &face : o->faces)
                        for (int c : face.v)
                            EXPECT_TRUE(c >= 0 && c < o->vertex_count) << what;
                    if (first.empty())
                        first = o->name;
                }
                ase_free_object(o);
            }
            ase_get_materials(&file);
            // Imports by the first non-empty name found above, or by an empty name when no object
            // gave one. Deleting the result is fine even if it is null.
            delete load_object_ase(first.c_str(), text.c_str(), ASE_FROM_MEMORY);
            std::string err = capture.finish();
            // One image error anywhere excuses the whole output from the prefix check, since those
            // lines come from the picture loading and not the ASE reader.
            EXPECT_TRUE(every_line_starts_with(err, "(keldASE) ") ||
                        err.find("Image loading error") != std::string::npos)
                << what << ":\n"
                << err;
        });
    }
    set_load_path(nullptr, PATH_TEXTURES);
}

// Cuts one two-object seed at every offset and asks for each object the reader still counts. An
// object may be refused, but then the output has to begin with the file's name and the word
// "object".
TEST(LoadersSweep, EveryRefusedAseObjectSaysWhy)
{
    std::string seed =
        pngfixture::read_bytes(std::string(ORVALIS_SOURCE_DIR) + "/fuzz/seeds/ase/two_objects.ase");
    ASSERT_FALSE(seed.empty());
    for (std::size_t cut = 0; cut < seed.size(); ++cut) {
        std::string text = seed.substr(0, cut);
        AseFile file;
        // At cut 0 the string is empty and this points at its terminating zero, which is still
        // valid to read.
        file.data = &text[0];
        file.size = text.size();
        file.path = "cut.ase";
        int count = ase_get_object_count(&file);
        for (int i = 0; i < count; ++i) {
            StderrCapture capture;
            AseObject *o = ase_get_object(&file, nullptr, i);
            std::string err = capture.finish();
            if (!o) {
                // rfind with position 0 can match only at the very start, which makes it a prefix
                // test.
                EXPECT_EQ(err.rfind("(keldASE) cut.ase: object ", 0), 0u)
                    << "cut at " << cut << ", object " << i;
            }
            ase_free_object(o);
        }
    }
}

TEST(LoadersSweep, PicturesConfigurationAndScript)
{
    struct Reader {
        const char *kind;
        std::vector<std::string> debian;
        std::vector<std::string> show;
        // These readers open files by path, so each damaged version is written to disk before the
        // call. The lambdas capture nothing, which lets them convert to a plain function pointer.
        void (*run)(const char *path);
    } readers[] = {
        {"png",
         {"/usr/share/assimp/models/3DS/test.png"},
         {"loading.png"},
         [](const char *path) {
             unsigned w = 0, h = 0;
             free_image(load_image(path, &w, &h));
         }},
        {"config",
         {},
         {"orvalis.conf"},
         [](const char *path) {
             // Entries are walked only after a successful load, while cfg_free runs in both cases.
             if (cfg_load(path) == 0)
                 while (cfg_next_entry()) {
                 }
             cfg_free();
             try {
                 // A refusal arrives as an EngineException and has to carry text; an exception of
                 // another type would escape and fail the test.
                 LoadGraphicsContextConfig(path);
             } catch (const EngineException &e) {
                 EXPECT_FALSE(e.panic_text().empty());
             }
         }},
        {"script",
         {},
         {"demoscript"},
         [](const char *path) {
             dsys::ScriptStream *s = dsys::open_script(path);
             ASSERT_NE(s, nullptr);
             dsys::ScriptCommand command;
             int lines = 0;
             while (dsys::read_command(s, &command, 0xFFFFFFFFul) != -1)
                 ASSERT_LT(++lines, 100000);
             dsys::close_script(s);
         }},
    };
    for (const Reader &r : readers) {
        std::vector<std::string> files = seeds(r.kind, r.debian, r.show);
        // The seeds kept in the source tree are enough to satisfy this; the Debian and show files
        // only add to them.
        ASSERT_FALSE(files.empty()) << r.kind;
        for (const std::string &f : files) {
            // The input is small, so fewer cuts of the big pictures keep this quick.
            sweep(f, [&](const unsigned char *data, std::size_t size, const std::string &) {
                pngfixture::write_bytes("sweep.input",
                                        std::string(reinterpret_cast<const char *>(data), size));
                StderrCapture quiet;
                r.run("sweep.input");
            });
        }
    }
    std::remove("sweep.input");
}
