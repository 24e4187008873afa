// Writes the music fuzz target's seeds into DIR: the music tests' module and Ogg file and a small
// XM from mkcontent's writer (envelope, sustain, key off, a panning effect, a loop, vibrato);
// given a second folder, the Ogg regression cases made from the same encoder there.
// Build and run from the project's root:
//   g++ -std=c++17 -Itests -Itools/mkcontent fuzz/make_music_seeds.cpp tests/support/musicfixture.cpp \
//       tests/support/oggfault.cpp tools/mkcontent/xmwriter.cpp \
//       $(pkg-config --cflags --libs vorbisenc vorbis ogg) -o /tmp/seeds \
//       && /tmp/seeds fuzz/seeds/music fuzz/regressions/music
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/musicfixture.h"
#include "support/oggfault.h"
#include "xmwriter.h"

namespace {

std::vector<uint8_t> small_xm()
{
    XmModule m;
    m.name = "seed";
    m.channels = 2;
    m.speed = 6;
    m.bpm = 120;
    m.orders = {0, 0};
    XmPattern p;
    p.rows = 16;
    p.cells.resize(16 * 2);
    p.cells[0] = {49, 1, 0x40, 0, 0};
    p.cells[8 * 2 + 1] = {61, 1, 0, 8, 0xc0};  // a second note panned right
    p.cells[12 * 2].note = 97;  // key off: the envelope's release
    m.patterns = {p};
    XmInstrument tone;
    tone.name = "tone";
    for (int i = 0; i < 400; ++i)
        tone.data.push_back(int16_t(8000 * std::sin(i * 2 * M_PI / 100)));
    tone.loop_length = 400;
    tone.volume_envelope = {{0, 64}, {10, 40}, {40, 0}};
    tone.sustain_point = 1;
    tone.fadeout = 512;
    tone.vibrato_depth = 4;
    tone.vibrato_rate = 8;
    m.instruments = {tone};
    return write_xm(m);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_music_seeds DIR [REGRESSIONS_DIR]\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = music_test::write_file(dir + "/bursts.mod", music_test::make_module()) &&
              music_test::write_file(dir + "/bursts.ogg", music_test::make_ogg(44100, 1, 0.5)) &&
              music_test::write_file(dir + "/tone.xm", small_xm());
    if (argc == 3)
        ok = ok && music_test::write_file(std::string(argv[2]) + "/damaged-setup-seek-70s.ogg",
                                          music_test::damaged_setup_long_ogg());
    return ok ? 0 : 1;
}
