#!/usr/bin/env python3
"""Redundant GL state calls in an apitrace trace: calls that set what is already set.

usage: redundant_calls.py TRACE [--from-frame N] [--apitrace PROGRAM] [--quiet] [--max N]

Reads `apitrace dump` of TRACE, follows the GL state the calls set (enables per texture unit,
client arrays per client unit, bindings, blend/depth/stencil settings, texture environment,
material, lights, array pointers, the loaded matrices through push and pop) and reports every
call, from frame N on (frames end at glXSwapBuffers; frame 0 ends with the loading screen),
that sets a value the state already holds. Prints the GL calls of each frame and the
redundant ones; exits 1 when there are any. A value is known only once a call set it: the
context's initial values are not assumed.
"""
import argparse
import re
import subprocess
import sys

CALL = re.compile(r"^\d+ (\w+)\((.*)\)(?: = .*)?$")
# apitrace hides array pointers into client memory and writes them as "fake" calls before the
# draw that reads them: they change the state but are no call of the program.
FAKE = re.compile(r"^\d+ (\w+)\((.*)\) // fake$")

# Calls whose state is per texture unit (the active one) or per client unit.
PER_UNIT_CAPS = {"GL_TEXTURE_2D", "GL_TEXTURE_GEN_S", "GL_TEXTURE_GEN_T"}

# name -> number of leading arguments that say which piece of state the call sets; the rest is
# the value. "unit": the state is the active texture unit's.
SETTERS = {
    "glBlendFunc": (0, False), "glDepthFunc": (0, False), "glDepthMask": (0, False),
    "glShadeModel": (0, False), "glFrontFace": (0, False), "glColorMask": (0, False),
    "glViewport": (0, False), "glClearColor": (0, False), "glClearDepth": (0, False),
    "glClearStencil": (0, False), "glStencilOp": (0, False), "glStencilFunc": (0, False),
    "glLightModelfv": (1, False), "glLightModeli": (1, False),
    "glMaterialfv": (2, False), "glMaterialf": (2, False),
    "glLightf": (2, False),
    "glTexEnvi": (2, True), "glTexEnvfv": (2, True), "glTexGeni": (2, True),
    "glBindTexture": (1, True),
    "glBindBuffer": (1, False), "glBindBufferARB": (1, False),
    "glMatrixMode": (0, False),
}
POINTERS = {"glVertexPointer", "glNormalPointer", "glColorPointer", "glTexCoordPointer"}
MATRIX_LOADS = {"glLoadMatrixf", "glLoadTransposeMatrixfARB", "glLoadTransposeMatrixf"}


def split_args(text):
    """Top-level comma-separated arguments, values only (apitrace writes name = value)."""
    args, depth, cur = [], 0, ""
    for ch in text:
        if ch in "{[(":
            depth += 1
        elif ch in "}])":
            depth -= 1
        if ch == "," and depth == 0:
            args.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        args.append(cur)
    return [a.split(" = ", 1)[-1].strip() for a in args]


class State:
    def __init__(self):
        self.values = {}
        self.unit = None
        self.client_unit = None
        self.mode = None
        self.matrices = {}  # mode -> stack of loaded values (None: not known)

    def same(self, key, value):
        if self.values.get(key) == value:
            return True
        self.values[key] = value
        return False

    def stack(self):
        return self.matrices.setdefault(self.mode, [None])

    def call(self, name, args):
        """True when the call sets what is already set."""
        if name in ("glActiveTexture", "glActiveTextureARB"):
            same = self.unit == args[0]
            self.unit = args[0]
            return same
        if name in ("glClientActiveTexture", "glClientActiveTextureARB"):
            same = self.client_unit == args[0]
            self.client_unit = args[0]
            return same
        if name in ("glEnable", "glDisable"):
            cap = args[0]
            key = ("cap", cap, self.unit if cap in PER_UNIT_CAPS else None)
            return self.same(key, name == "glEnable")
        if name in ("glEnableClientState", "glDisableClientState"):
            array = args[0]
            key = ("client", array, self.client_unit if array == "GL_TEXTURE_COORD_ARRAY" else None)
            return self.same(key, name == "glEnableClientState")
        if name == "glLightfv":
            if args[1] == "GL_POSITION":  # stored in eye space: depends on the modelview
                self.values.pop(("glLightfv", args[0], args[1]), None)
                return False
            return self.same(("glLightfv", args[0], args[1]), tuple(args[2:]))
        if name == "glTexParameteri":
            bound = self.values.get(("glBindTexture", (args[0],), self.unit))
            return self.same(("texparam", bound, args[1]), args[2])
        if name in SETTERS:
            n, per_unit = SETTERS[name]
            if name == "glMatrixMode":
                same = self.mode == args[0]
                self.mode = args[0]
                return same
            key = (name, tuple(args[:n]), self.unit if per_unit else None)
            value = tuple(args[n:])
            return self.same(key, value)
        if name in POINTERS:
            buffer = self.values.get(("glBindBufferARB", ("GL_ARRAY_BUFFER",), None))
            unit = self.client_unit if name == "glTexCoordPointer" else None
            return self.same(("pointer", name, unit), (tuple(args), buffer))
        if name in MATRIX_LOADS:
            stack = self.stack()
            same = stack[-1] == (name, args[0])
            stack[-1] = (name, args[0])
            return same
        if name == "glLoadIdentity":
            stack = self.stack()
            same = stack[-1] == "identity"
            stack[-1] = "identity"
            return same
        if name == "glPushMatrix":
            stack = self.stack()
            stack.append(stack[-1])
            return False
        if name == "glPopMatrix":
            stack = self.stack()
            if len(stack) > 1:
                stack.pop()
            else:
                stack[-1] = None
            return False
        if name in ("glOrtho", "glMultMatrixf", "glTranslatef", "glRotatef", "glScalef", "glFrustum"):
            self.stack()[-1] = None
            return False
        if name in ("glDeleteBuffers", "glDeleteBuffersARB", "glDeleteTextures"):
            # Bindings of deleted names fall back to 0 in GL: forget them.
            self.values = {k: v for k, v in self.values.items()
                           if not (k[0].startswith("glBind") or k[0] == "pointer")}
            return False
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("trace")
    parser.add_argument("--from-frame", type=int, default=1)
    parser.add_argument("--apitrace", default="apitrace")
    parser.add_argument("--quiet", action="store_true", help="only the redundant calls")
    parser.add_argument("--max", type=int, default=200, help="redundant calls listed at most")
    o = parser.parse_args()

    dump = subprocess.run([o.apitrace, "dump", "--color=never", o.trace],
                          stdout=subprocess.PIPE, universal_newlines=True, check=True).stdout
    state = State()
    frame, calls, redundant = 0, 0, []
    counts = []
    for line in dump.splitlines():
        fake = FAKE.match(line)
        if fake:
            state.call(fake.group(1), split_args(fake.group(2)))
            continue
        m = CALL.match(line)
        if not m:
            continue
        name = m.group(1)
        if name.startswith("glX"):
            if name == "glXSwapBuffers":
                counts.append(calls)
                frame += 1
                calls = 0
            continue
        calls += 1
        if state.call(name, split_args(m.group(2))) and frame >= o.from_frame:
            redundant.append("frame %d: %s" % (frame, line))

    if not o.quiet:
        for i, c in enumerate(counts):
            print("frame %d: %d GL calls" % (i, c))
    for r in redundant[:o.max]:
        print("redundant " + r)
    print("%d redundant state calls in frames %d to %d" % (len(redundant), o.from_frame, len(counts) - 1))
    return 1 if redundant else 0


if __name__ == "__main__":
    sys.exit(main())
