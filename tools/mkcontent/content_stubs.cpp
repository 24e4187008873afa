#include "output.h"
void make_start(Output &) {}
void make_hairy(Output &) {}
void make_pic(Output &) {}
void make_volsph(Output &) {}
void make_statues(Output &) {}
void make_tunnel(Output &) {}
void make_tunnel2(Output &) {}
