#!/usr/bin/env python3
"""Works out, frame by frame, what a camera shaker's viewport rectangle must be, straight from the
shaker's rules, and prints the tables that ShakeCamera_test.cpp checks the component against:

    python3 scene/tests/shake_camera_expected.py > scene/tests/ShakeCamera_expected.inc

The rules, as modelled here: the class-wide state starts at level 3, next length 0.2 s, rate 45;
the bomb trigger sets level 8 and next length 1.0 s, the airplane trigger level 5 and 0.6 s, and
both raise the flag. Arming takes length and rate from the class and sets the time since the
last jitter to 0.03 and the base amplitude to 0.005. Each frame, while the flag is up and time is
left: time left -= frame time; at 0 or below the rectangle goes back to (0, 0, 1, 1), the flag
drops and the shaker arms again; otherwise the frame time is added to the time since the last
jitter, and when 1/rate (in double precision) is below that sum, the sum restarts at 0 and the
rectangle becomes (0.005 * (level * R1 - 1), 0.005 * (level * R2 - 1), 1, 1). Every shaker value
is a single-precision float.

The engine side, as the test drives it: a virtual clock advanced by 1/fps seconds (double) each
frame, the frame time being the single-precision difference of two clock readings, and the
engine's random stream (xorshift128, seeded as Random.InitState does; a value is 23 random bits
over 2^23 - 1). A shaker added before a frame arms in that frame's start phase, then runs.
"""
import struct

M32 = 0xFFFFFFFF


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class Random:
    def __init__(self, seed):
        s = [seed & M32]
        for i in range(1, 4):
            p = s[i - 1]
            s.append((1812433253 * (p ^ (p >> 30)) + i) & M32)
        if not any(s):
            s[0] = 1
        self.s = s

    def value(self):
        s = self.s
        t = (s[0] ^ (s[0] << 11)) & M32
        s[0], s[1], s[2] = s[1], s[2], s[3]
        s[3] = (s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8)) & M32
        return f32(float(s[3] & 0x7FFFFF) / float(0x7FFFFF))


class ClassState:
    def __init__(self):
        self.flag = False
        self.level = f32(3)
        self.next_length = f32(0.2)
        self.rate = f32(45)

    def trigger(self, kind):
        self.level, self.next_length = (f32(8), f32(1.0)) if kind == "Z" else (f32(5), f32(0.6))
        self.flag = True


class Shaker:
    def __init__(self, cls):
        self.cls = cls
        self.rect = (0.0, 0.0, 1.0, 1.0)
        self.arm()

    def arm(self):
        self.left = self.cls.next_length
        self.fps = self.cls.rate
        self.since = f32(0.03)
        self.delta = f32(0.005)

    def frame(self, dt, rnd):
        """Returns 'jitter', 'end' or None."""
        if not self.cls.flag or not self.left > 0:
            return None
        self.left = f32(self.left - dt)
        if self.left <= 0:
            self.rect = (0.0, 0.0, 1.0, 1.0)
            self.cls.flag = False
            self.arm()
            return "end"
        self.since = f32(self.since + dt)
        if 1.0 / float(self.fps) < self.since:
            self.since = 0.0
            r1 = rnd.value()
            r2 = rnd.value()
            lv = self.cls.level
            x = f32(self.delta * f32(f32(lv * r1) - 1))
            y = f32(self.delta * f32(f32(lv * r2) - 1))
            self.rect = (x, y, 1.0, 1.0)
            return "jitter"
        return None


class World:
    """One shaker class, shakers in creation order, frames at a fixed rate."""

    def __init__(self, fps, seed):
        self.fps = fps
        self.rnd = Random(seed)
        self.cls = ClassState()
        self.shakers = []
        self.pending = []  # added, not started yet
        self.frame_no = 0
        self.secs = 0.0
        self.last = 0.0
        self.triggers = []  # (frame before which, kind)
        self.adds = []  # frames before which a shaker is added
        self.rows = {}  # shaker index -> [(frame, x, y)]
        self.ends = {}  # shaker index -> [frame]

    def add_shaker(self):
        self.adds.append(self.frame_no + 1)
        self.pending.append(len(self.shakers) + len(self.pending))

    def trigger(self, kind):
        self.triggers.append((self.frame_no + 1, kind))
        self.cls.trigger(kind)

    def step(self):
        self.frame_no += 1
        self.secs += 1.0 / self.fps
        dt = f32(self.secs - self.last)
        self.last = self.secs
        for _ in self.pending:
            self.shakers.append(Shaker(self.cls))
        self.pending = []
        for i, s in enumerate(self.shakers):
            what = s.frame(dt, self.rnd)
            if what:
                self.rows.setdefault(i, []).append((self.frame_no, s.rect[0], s.rect[1]))
            if what == "end":
                self.ends.setdefault(i, []).append(self.frame_no)

    def run(self, frames):
        for _ in range(frames):
            self.step()

    def until_end(self, shaker=None):
        while True:
            before = {i: len(e) for i, e in self.ends.items()}
            self.step()
            if any(len(e) > before.get(i, 0) for i, e in self.ends.items() if shaker in (None, i)):
                return


def one_shaker(fps, seed, long_run):
    w = World(fps, seed)
    w.add_shaker()
    w.run(2)
    w.trigger("Z")  # lasts the 0.2 s armed at start, at level 8
    w.until_end()
    if long_run:
        w.run(3)
        w.trigger("F")  # lasts the 1.0 s armed at the last end, at level 5 ...
        w.run(fps // 2)
        w.trigger("Z")  # ... then level 8 from here on, not prolonged
        w.until_end()
        w.run(2)
        w.trigger("F")  # lasts 1.0 s again: the bomb trigger's length was armed at the last end
        w.until_end()
        w.run(2)
        w.trigger("Z")  # lasts the airplane trigger's 0.6 s
        w.until_end()
    w.run(3)
    return w


def two_shakers(fps, seed):
    w = World(fps, seed)
    w.add_shaker()  # A arms the default 0.2 s
    w.run(1)
    w.trigger("Z")
    w.add_shaker()  # B starts after the trigger and arms its 1.0 s
    w.until_end()  # A ends and drops the flag for both; B stops where it stands
    w.run(5)
    w.trigger("F")  # B goes on with what it had left and ends first; now A stops
    w.until_end()
    w.run(3)
    return w


def hexf(v):
    return "0.0f" if v == 0 else float(v).hex() + "f"


def emit_one(name, w):
    print(f"const ShakeScenario {name} = {{")
    print(f"    {w.fps}, {w.frame_no},")
    print("    {" + ", ".join(f"{{{f}, '{k}'}}" for f, k in w.triggers) + "},")
    print("    {" + ", ".join(str(f) for f in w.ends[0]) + "},")
    print("    {")
    for f, x, y in w.rows[0]:
        print(f"        {{{f}, {hexf(x)}, {hexf(y)}}},")
    print("    },")
    print("};")


def main():
    seed = 2026
    r = Random(seed)
    print("// Generated by shake_camera_expected.py; do not edit.")
    print(f"constexpr int kShakeSeed = {seed};")
    print("// The engine's first random values for the seed, as the script models the stream.")
    print("constexpr float kShakeSeedValues[] = {" + ", ".join(hexf(r.value()) for _ in range(4)) + "};")
    print()
    emit_one("kShake60", one_shaker(60, seed, True))
    print()
    emit_one("kShake30", one_shaker(30, seed, True))
    print()
    # At 45 frames per second the frame time in single precision is just above the period in
    # double precision: every frame jitters.
    emit_one("kShake45", one_shaker(45, seed, False))
    print()
    w = two_shakers(60, seed)
    print("// Two shakers of one class at 60 frames per second: A added before frame 1, B before")
    print("// the frame after the trigger.")
    print("constexpr int kTwoShakersFps = 60;")
    print(f"constexpr int kTwoShakersFrames = {w.frame_no};")
    print("constexpr int kTwoShakersTriggers[] = {" + ", ".join(str(f) for f, _ in w.triggers) + "};")
    print(f"constexpr int kTwoShakersAEnds = {w.ends[0][0]};")
    print(f"constexpr int kTwoShakersBEnds = {w.ends[1][0]};")
    assert len(w.ends[0]) == 1 and len(w.ends[1]) == 1


main()
