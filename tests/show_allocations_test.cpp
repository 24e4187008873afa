// The whole show on a fixed-step clock in a small window, linked to an editor the test plays over
// TCP: no frame of any part, and no update of the editor's link, asks the C++ heap for memory once
// the script's commands of that moment have run.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <execinfo.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "show.h"
#include "dsys/part.h"
#include "dsys/timer.h"
#include "showcontent.h"
#include "showsync.h"
#include "showtracks.h"
#include "support/capture_helpers.h"
#include "support/editorpeer.h"
#include "support/glcontext.h"
#include "support/faketick.h"

// AddressSanitizer brings its own allocation functions; the count is left to the plain build.
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_ALLOCATIONS 0
#else
#define COUNT_ALLOCATIONS 1
#endif

namespace {
// Only the thread that draws counts: the driver's and the audio's threads have their own.
thread_local bool counting = false;
std::atomic<long> allocations{0};

// The GL driver compiles a new shader variant the first time it meets a combination of state,
// with C++ allocations of its own: those are the driver's, not the show's. Where each loaded
// library lies is noted once, before counting starts (dladdr per allocation is far too slow).
struct Library {
    std::uintptr_t begin = 0, end = 0;
    bool driver = false, program = false;
};
Library libraries[128];
int library_count = 0;

void note_libraries()
{
    library_count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, std::size_t, void *) {
            for (int i = 0; i < info->dlpi_phnum && library_count < 128; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X))
                    continue;
                Library &l = libraries[library_count++];
                l.begin = info->dlpi_addr + ph.p_vaddr;
                l.end = l.begin + ph.p_memsz;
                const char *name = info->dlpi_name ? info->dlpi_name : "";
                l.program = name[0] == '\0';
                l.driver = std::strstr(name, "dri") || std::strstr(name, "LLVM") ||
                           std::strstr(name, "libGL");
            }
            return 0;
        },
        nullptr);
}

const Library *library_of(const void *address)
{
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < library_count; ++i)
        if (a >= libraries[i].begin && a < libraries[i].end)
            return &libraries[i];
    return nullptr;
}

// Whose allocation it is shows in the direct caller, or, when that is the C++ runtime, in the
// first caller outside it. Stacks through code the driver generated do not unwind reliably:
// what leads nowhere known is not counted.
bool called_from_driver(const void *caller)
{
    const Library *from = library_of(caller);
    if (from && (from->program || from->driver))
        return from->driver;
    void *frames[16];
    const int n = backtrace(frames, 16);
    for (int i = 1; i < n; ++i) {
        const Library *l = library_of(frames[i]);
        if (!l)
            return true;
        if (l == from)
            continue;
        return !l->program;
    }
    return true;
}
}  // namespace

#if COUNT_ALLOCATIONS
// GCC pairs the inlined replacement new with free() and warns; they do match here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size)
{
    if (counting && !called_from_driver(__builtin_return_address(0)))
        ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace {

// Every part is seen many times over its stretch; the small window keeps the fill cheap.
const std::uint32_t FRAME_MS = 250;
const std::uint32_t GIVE_UP_MS = 600000;

// The editor's side: greets, sends every shipped key, then keeps sending keys on the rows it sent
// (as a maker changing values does) and takes the show's rows, until `stop`.
void play_editor(editorpeer::Listener &listener, const std::string &keys,
                 const std::atomic<bool> &stop, std::atomic<bool> &keys_sent,
                 std::atomic<long> &rows_heard)
{
    namespace ep = editorpeer;
    const int fd = listener.accept_while([] {}, 10);
    if (fd < 0)
        return;
    ep::read_some(fd);
    ep::send_all(fd, "hello, demo!");
    ep::read_some(fd);  // the tracks asked for
    ep::send_all(fd, keys);
    keys_sent = true;
    while (!stop) {
        ep::send_all(fd, keys);
        rows_heard += long(ep::read_some(fd, 5).size() / 5);
    }
    close(fd);
}

TEST(ShowAllocations, NoPartAllocatesWhileDrawingAFrame)
{
    if (!COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocation counting needs the plain allocator";
    const std::string script =
        glcontext::read_text_file(capture_test::show_dir() + "/data/demoscript");
    ASSERT_NE(script, "") << "no generated show in " << capture_test::show_dir();
    const std::string show = capture_test::make_show(
        "show_allocations", script,
        "fullscreen = false\nresolution = 160x120\nbpp = 32\nzbuffer = 24\nstencil = 8\n");
    ASSERT_NE(show, "");
    std::filesystem::current_path(show);

    glcontext::pin_gl_driver();
    ShowDesc desc;
    desc.time = &faketick::source;
    Show running_show(desc);
    faketick::now = 0;
    StderrCapture err;  // the script's echo
    ASSERT_EQ(running_show.start(), 0) << err.finish();

    // The editor, linked before the first frame: from then on its keys only replace keys.
    editorpeer::Listener listener;
    std::atomic<bool> stop{false}, keys_sent{false};
    std::atomic<long> rows_heard{0};
    std::string keys;  // every shipped key, as the editor sends it
    const std::vector<dsys::sync::Track> &tracks = showtracks::show_tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        for (const dsys::sync::Key &k : tracks[i].keys())
            keys += editorpeer::set_key(std::uint32_t(i), k.row, k.value, k.interpolation);
    std::thread editor(play_editor, std::ref(listener), std::cref(keys), std::cref(stop),
                       std::ref(keys_sent), std::ref(rows_heard));
    ShowSync sync(running_show, "127.0.0.1", listener.port, nullptr);
    for (int i = 0; i < 1000 && !(sync.connected() && keys_sent); ++i) {
        sync.before_frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sync.before_frame();
    EXPECT_TRUE(sync.connected());
    long link_allocations = 0;

    note_libraries();  // the driver is loaded now
    std::vector<std::string> allocating;  // "time: parts (count)"
    std::set<dsys::Part *> seen;
    bool ended = false;
    for (faketick::now = 0; faketick::now <= GIVE_UP_MS; faketick::now += FRAME_MS) {
        // Starting and ending parts may allocate (the running set); drawing may not.
        if (dsys::run_due_commands() == -1) {
            ended = true;
            break;
        }
        const std::vector<dsys::Part *> running = dsys::running_parts();
        seen.insert(running.begin(), running.end());
        allocations = 0;
        counting = true;
        sync.before_frame();
        counting = false;
        link_allocations += allocations;
        allocations = 0;
        counting = true;
        const int result = dsys::update_graphics();
        counting = false;
        if (result != 0) {
            ended = true;
            break;
        }
        if (allocations > 0 && allocating.size() < 20) {
            std::string names;
            for (dsys::Part *p : running)
                names += std::string(names.empty() ? "" : ", ") + p->get_name();
            allocating.push_back(std::to_string(faketick::now) + " ms: " + names + " (" +
                                 std::to_string(allocations.load()) + ")");
        }
    }
    const bool still_linked = sync.connected();
    stop = true;
    editor.join();
    running_show.shut_down();
    err.finish();

    EXPECT_TRUE(ended);
    EXPECT_EQ(seen.size(), showcontent::SHOW_PART_COUNT) << "every part draws some of these frames";
    EXPECT_TRUE(allocating.empty()) << ::testing::PrintToString(allocating);
    EXPECT_TRUE(still_linked);
    EXPECT_GT(rows_heard, 100) << "the show tells its rows while it plays";
    EXPECT_EQ(link_allocations, 0);
}

}  // namespace
