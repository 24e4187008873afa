// Every content reader refuses, before reading, a file larger than its bound and anything that
// is not a regular file (a FIFO, a link to /dev/zero), with one line naming the file and why.
// Pictures have no bound on the file's size (theirs is on the sides).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "dsys/script.h"
#include "orvalis/ase/ase.h"
#include "orvalis/config.h"
#include "orvalis/contentfile.h"
#include "orvalis/image.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "support/glcontext.h"

namespace {

struct Reader {
    const char *what;
    std::uint64_t bound;  // 0: none on the file's size
    const char *message_head;  // before the path
    std::function<bool(const char *)> accepts;
    const char *message_mid = ": cannot be read: ";  // between the path and the reason
};

const Reader READERS[] = {
    {"3DS scene", MAX_3DS_FILE_BYTES, "(3DS) ",
     [](const char *path) {
         Scene *scene = nullptr;
         bool ok = LoadScene(path, &scene);
         delete scene;
         return ok;
     }},
    {"3DS object", MAX_3DS_FILE_BYTES, "(3DS) ",
     [](const char *path) {
         SceneObject *object = LoadObject(path, "any");
         return object != nullptr;
     }},
    {"normals cache", MAX_NORMALS_FILE_BYTES, "(3DS) ",
     [](const char *path) {
         Scene scene;
         return ReadNormalsFile(path, &scene);
     }},
    {"ASE", ASE_MAX_FILE_BYTES, "(keldASE) ",
     [](const char *path) {
         AseFile *file = ase_open(path);
         ase_close(file);
         return file != nullptr;
     }},
    {"configuration", MAX_CONFIG_FILE_BYTES, "",
     [](const char *path) {
         bool ok = cfg_load(path) == 0;
         cfg_free();
         return ok;
     }},
    {"demo script", MAX_SCRIPT_FILE_BYTES, "",
     [](const char *path) {
         dsys::ScriptStream *s = dsys::open_script(path);
         dsys::close_script(s);
         return s != nullptr;
     }},
    {"PNG picture", 0, "Image loading error: ",
     [](const char *path) {
         unsigned w = 0, h = 0;
         uint32_t *pixels = load_image(path, &w, &h);
         free_image(pixels);
         return pixels != nullptr;
     },
     ": "},
};

struct ReaderRun {
    bool finished = false;  // within the time limit, by itself
    bool accepted = false;
    std::string err;
};

// Runs the reader in a child process, so that a reader that hangs or eats memory fails this
// test instead of taking the machine with it.
ReaderRun run_reader(const Reader &reader, const std::string &path)
{
    const std::string err_path = "reader_stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
#if !defined(__SANITIZE_ADDRESS__)
        struct rlimit memory = {rlim_t(2) << 30, rlim_t(2) << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
        _exit(reader.accepts(path.c_str()) ? 1 : 0);
    }
    ReaderRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.err = glcontext::read_text_file(err_path);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.finished = WIFEXITED(status);
    run.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    run.err = glcontext::read_text_file(err_path);
    return run;
}

// A file of `size` bytes that takes no room on disk.
void make_sparse(const std::string &path, std::uint64_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
}

}  // namespace

TEST(ContentLimits, NonRegularAndOverLargeFilesAreRefusedBeforeReading)
{
    std::remove("fifo.in");
    ASSERT_EQ(mkfifo("fifo.in", 0644), 0);
    std::remove("zero.in");
    ASSERT_EQ(symlink("/dev/zero", "zero.in"), 0);

    for (const Reader &r : READERS) {
        SCOPED_TRACE(r.what);
        make_sparse("over.in", r.bound + 1);
        const std::string too_big = std::to_string(r.bound + 1) + " bytes, more than the " +
                                    std::to_string(r.bound >> 20) + " MB this reader takes";
        const struct {
            const char *path;
            std::string reason;
        } inputs[] = {
            {"over.in", too_big},
            {"fifo.in", "not a regular file"},
            {"zero.in", "not a regular file"},
        };
        for (const auto &in : inputs) {
            SCOPED_TRACE(in.path);
            if (r.bound == 0 && in.path == std::string("over.in"))
                continue;
            ReaderRun run = run_reader(r, in.path);
            ASSERT_TRUE(run.finished) << "the reader did not come back: " << run.err;
            EXPECT_FALSE(run.accepted);
            EXPECT_EQ(run.err,
                      std::string(r.message_head) + in.path + r.message_mid + in.reason + "\n");
        }
        if (r.bound == 0)
            continue;

        // A file of exactly the bound is read (and refused only for what it holds, if at all).
        make_sparse("at_bound.in", r.bound);
        ReaderRun at = run_reader(r, "at_bound.in");
        ASSERT_TRUE(at.finished) << at.err;
        EXPECT_EQ(at.err.find("cannot be read"), std::string::npos) << at.err;
    }
    std::remove("over.in");
    std::remove("at_bound.in");
}
