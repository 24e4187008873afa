// The show's instruments, synthesised from code: drums, bass, pads, lead, bell and effects, each
// as the one sample of an XM instrument with its loop, envelope and tuning. Deterministic: the
// noise comes from a seeded generator and every value is computed the same way on every run.
#ifndef MKCONTENT_SYNTH_H
#define MKCONTENT_SYNTH_H

#include "xmwriter.h"

constexpr double SYNTH_RATE = 44100.0;  // every sample is made at this rate

XmInstrument synth_kick();
XmInstrument synth_snare();  // snare, clap and tom carry a small room in their tails
XmInstrument synth_closed_hat();
XmInstrument synth_open_hat();
XmInstrument synth_clap();
XmInstrument synth_crash();
XmInstrument synth_tom();  // a pitched drum: C-4 is its own pitch (100 Hz)
XmInstrument synth_bass();  // saw and sub, a bright pluck settling into a loop
XmInstrument synth_pad();  // five detuned soft saws, slow attack and release
XmInstrument synth_brass();  // three detuned bright saws, quick attack
XmInstrument synth_lead();  // pulse and saw with delayed vibrato
XmInstrument synth_bell();  // FM bell, decays by itself
XmInstrument synth_riser(double seconds);  // noise and tone sweeping up, silent at its end
XmInstrument synth_impact();  // low boom and noise burst with a long decay
XmInstrument synth_reverse(
    double seconds);  // a cymbal and its room played backwards, loudest at its end

#endif
