// The sync-tracker editor's link on the show.
#include "showsync.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dsys/part.h"
#include "orvalis/printable.h"
#include "showcontent.h"
#include "showtracks.h"
#include "workingmode.h"

namespace {

// The folder the track files go into, as the export's line names it ("data/sync/").
std::string track_folder()
{
    const std::string base = showcontent::SYNC_TRACK_BASE;
    return base.substr(0, base.rfind('/') + 1);
}

}  // namespace

ShowSync::ShowSync(Show &show, const std::string &host, std::uint16_t port, WorkingMode *w)
    : ShowLayer(show),
      working(w),
      link(
          host, port, &showtracks::show_tracks(),
          dsys::sync::SyncHooks{[this](bool paused) { this->show.pause(paused); },
                                [this](std::uint32_t row) { this->show.seek(row_time(row)); },
                                [this] { return !this->show.paused(); }, [this] { save_tracks(); }},
          [this](const std::string &line) { say(line); })
{
}

unsigned long ShowSync::row_time(std::uint32_t row)
{
    const double ms = std::floor(double(row) * showcontent::MUSIC_ROW_MS);
    return ms >= 4294967295.0 ? 4294967295ul : static_cast<unsigned long>(ms);
}

bool ShowSync::before_frame()
{
    // The keys the editor sent by now are the ones this frame reads.
    link.update(static_cast<std::uint32_t>(showtracks::row_at(dsys::demo_time())));
    return true;
}

void ShowSync::save_tracks()
{
    const std::string folder = track_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string why = showtracks::write_track_files(showcontent::SYNC_TRACK_BASE);
    if (!why.empty()) {
        const std::string line =
            "sync: the track files could not be written to " + printable(folder) + ": " + why;
        if (working)
            working->problem("sync", line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    std::fprintf(stderr, "sync: wrote %zu tracks to %s\n", showtracks::show_tracks().size(),
                 printable(folder).c_str());
}

void ShowSync::say(const std::string &line)
{
    // Being connected is no problem: it takes the link's last problem off the picture.
    if (!working) {
        std::fprintf(stderr, "%s\n", line.c_str());
    } else if (link.connected()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        working->problem_fixed("sync");
    } else {
        working->problem("sync", line);
    }
}
