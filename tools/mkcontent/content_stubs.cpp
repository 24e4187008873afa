/*
 * Four part makers that accept an Output and write nothing to it.
 */
#include "output.h"
void make_pic(Output &) {}
void make_statues(Output &) {}
void make_tunnel(Output &) {}
void make_tunnel2(Output &) {}
