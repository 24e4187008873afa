// musicmeter: measures a tracked piece against the show it plays under. Usage:
//   musicmeter FILE.xm [--script DEMOSCRIPT] [--event SECONDS]...
// The script gives the cuts (its start_part times) and the sections between them; each event is
// a moment that should carry an accent. Prints one line per measurement.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "musicmeter.h"

namespace {

// The cuts stay in file order. An end of 0 means the script had no "end." line, and main then
// closes the last section with the piece's duration.
struct Script {
    std::vector<double> cuts;  // seconds
    double end = 0;
};

Script read_script(const std::string &path)
{
    Script s;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        long ms = 0;
        std::string command;
        // Lines that don't start with a whole number and a word, such as blank ones, are skipped.
        // If the file can't be opened, the loop doesn't run and the script stays empty.
        if (!(words >> ms >> command))
            continue;
        // Several parts may start together: two successive start_part lines at 5000 ms give one
        // cut at 5.0 s. The exact comparison works because equal milliseconds divide to equal
        // doubles.
        if (command == "start_part" && (s.cuts.empty() || s.cuts.back() != ms / 1000.0))
            s.cuts.push_back(ms / 1000.0);
        if (command == "end.")
            s.end = ms / 1000.0;
    }
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace musicmeter;
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: musicmeter FILE.xm [--script DEMOSCRIPT] [--event SECONDS]...\n");
        return 2;
    }
    Script script;
    std::vector<double> events;
    // Options are read in pairs after the file name, and the loop condition guarantees that argv[i
    // + 1] exists.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--script") == 0)
            script = read_script(argv[i + 1]);
        else if (std::strcmp(argv[i], "--event") == 0)
            events.push_back(std::atof(argv[i + 1]));
        else {
            std::fprintf(stderr, "musicmeter: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    Piece p = load(argv[1]);
    // Exit status 1 means the piece couldn't be loaded, while 2 is kept for wrong arguments.
    if (!p.ok()) {
        std::fprintf(stderr, "musicmeter: %s\n", p.log.c_str());
        return 1;
    }
    const size_t all = p.frames();
    std::printf("length %.2f s, integrated %.2f LUFS, true peak %.2f dBTP, LRA %.1f LU\n",
                p.duration, integrated_lufs(p.lr, 0, all), true_peak_db(p.lr),
                loudness_range(p.lr, 0, all));

    std::set<std::string> kinds = effect_kinds(p);
    std::printf("effect kinds %zu:", kinds.size());
    for (const std::string &k : kinds)
        std::printf(" %s", k.c_str());
    std::printf("\n");
    for (const char *name : DRUMS) {
        // The bars are counted for the whole channel, so a channel shared by two drums is printed
        // under both names with the same figures.
        for (int ch : p.channels_of(name)) {
            BarCount b = distinct_bars(p, ch);
            std::printf("channel %2d (%s): %d distinct bars of %d\n", ch, name, b.distinct, b.bars);
        }
    }

    Stereo st = stereo(p.lr);
    std::printf("L/R correlation %.3f, side/mid %.1f dB, mono fold-down loses %.2f LU\n",
                st.correlation, st.side_mid_db, st.mono_loss_lu);
    std::printf("a 200 Hz high-pass loses %.2f LU\n", highpass_loss_lu(p.lr));

    std::vector<Chord> harmony = chords(p);
    int root = 0;
    for (const Chord &c : harmony)
        root += c.root_position() ? 1 : 0;
    std::printf("chords: %d of %zu in root position\n", root, harmony.size());
    // Dips at the pads' changes inside sections: a cut's break and hit are meant.
    double worst = 0, worst_at = 0;
    // With a cut at 30.0 s, a pad change at 30.1 s is ignored and one at 30.3 s is measured. If no
    // dip is above zero, the line prints 0.0 dB at 0.00 s.
    for (double t : pad_changes(p)) {
        bool at_cut = false;
        for (double c : script.cuts)
            at_cut = at_cut || std::fabs(t - c) < 0.2;
        double d = p.pads.empty() || at_cut ? 0 : dip_db(p.pads, t);
        if (d > worst)
            worst = d, worst_at = t;
    }
    std::printf("largest dip at a pad change inside a section %.1f dB (%.2f s)\n", worst, worst_at);

    if (!script.cuts.empty()) {
        std::vector<double> bounds = script.cuts;
        // The closing bound turns the cuts into sections: cuts at 0, 30 and 60 s with an end at 90
        // s make three.
        bounds.push_back(script.end > 0 ? script.end : p.duration);
        for (size_t s = 0; s + 1 < bounds.size(); ++s) {
            size_t a = size_t(bounds[s] * RATE), b = size_t(bounds[s + 1] * RATE);
            std::string names;
            for (const Chord &c : harmony) {
                // The interval is half open, so a chord that starts exactly on a cut belongs to
                // the section beginning there.
                if (c.seconds >= bounds[s] && c.seconds < bounds[s + 1])
                    names += " " + c.name();
            }
            std::printf("section %zu at %.1f s: %.2f LUFS, LRA %.1f LU; chords%s\n", s, bounds[s],
                        integrated_lufs(p.lr, a, b), loudness_range(p.lr, a, b), names.c_str());
        }
        // The first start_part opens the first section, so transitions are measured from the
        // second one on.
        for (size_t s = 1; s < script.cuts.size(); ++s) {
            double cut = script.cuts[s];
            Onset o = onset(p.lr, cut);
            CutShape shape = cut_shape(p.lr, cut);
            std::string devices;
            for (const std::string &d : transition_devices(p, cut))
                devices += " " + d;
            // The drum level uses the same 100 ms window as gap_db, but is absolute where gap_db
            // is relative to the bar before. Without drum channels it reads -200 dBFS.
            std::printf(
                "cut %.2f s: rise %.1f dB at %+.0f ms; %s (last beat %+.1f dB, last 100 ms "
                "%+.1f dB, drums there %.1f dBFS); before it:%s\n",
                cut, o.rise_db, o.at_ms, shape.kind.c_str(), shape.last_beat_db, shape.gap_db,
                level_db(p.drums, cut - 0.11, cut - 0.01), devices.c_str());
        }
    }
    for (double e : events) {
        Onset o = onset(p.lr, e);
        std::printf("event %.2f s: rise %.1f dB at %+.0f ms\n", e, o.rise_db, o.at_ms);
    }
    return 0;
}
