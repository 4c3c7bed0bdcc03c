#!/usr/bin/env python3
"""Writes the seed corpus of every harness under fuzz/corpus/<harness>/.

The harnesses read their input through libFuzzer's FuzzedDataProvider, which
takes numbers from the end of the input and raw bytes from the front; Seed
mirrors that, so each seed says in the harness's own terms what it builds.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Seed:
    def __init__(self):
        self.tail = bytearray()  # numbers, in the order they are taken
        self.front = bytearray()

    def int(self, value, lo, hi):
        """ConsumeIntegralInRange(lo, hi) returning value."""
        span = hi - lo
        nbytes = 0
        while nbytes < 8 and (span >> (8 * nbytes)) > 0:
            nbytes += 1
        raw = value - lo
        self.tail += raw.to_bytes(nbytes, "big") if nbytes else b""
        return self

    def u8(self, v): return self.int(v, 0, 0xFF)
    def u16(self, v): return self.int(v, 0, 0xFFFF)
    def u32(self, v): return self.int(v, 0, 0xFFFFFFFF)
    def i32(self, v): return self.int(v & 0xFFFFFFFF, 0, 0xFFFFFFFF)
    def bool(self, v): return self.u8(1 if v else 0)

    def float_in(self, value, lo, hi):
        """ConsumeFloatingPointInRange<float>(lo, hi) close to value."""
        p = 0.0 if hi == lo else (value - lo) / (hi - lo)
        return self.u32(max(0, min(0xFFFFFFFF, round(p * 0xFFFFFFFF))))

    def any_float(self, value, lo, hi):
        """fuzz::any_float: in range, or (lo == hi == None) the exact bits."""
        if lo is None:
            self.int(0, 0, 15)
            return self.u32(struct.unpack("<I", struct.pack("<f", value))[0])
        self.int(1, 0, 15)
        return self.float_in(value, lo, hi)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.tail))


def write(harness, name, seed):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(seed.bytes() if isinstance(seed, Seed) else seed)


# ---- depth frames (fuzz::synthesise_depth) -----------------------------------

def scene_frame(s, patches=()):
    """The camera's default box scene, then patches."""
    s.int(1, 0, 3).u16(0).u32(7)
    s.int(len(patches), 0, 12)
    for p in patches:
        p(s)
    return s


def constant_frame(s, value):
    return s.int(0, 0, 3).u16(value).int(0, 0, 12)


def block(row, col, rows, cols, value, width=640, height=480):
    def patch(s):
        s.int(0, 0, 4).int(row, 0, height - 1).int(col, 0, width - 1)
        s.int(rows, 1, height).int(cols, 1, width).u16(value)
    return patch


def hole(row, col, rows, cols, width=640, height=480):
    def patch(s):
        s.int(2, 0, 4).int(row, 0, height - 1).int(col, 0, width - 1)
        s.int(rows, 1, height).int(cols, 1, width).u16(0)
    return patch


def motion(s, floor, noise, bumps):
    """fuzz::FrameMotion::read: (row, col, row_step, col_step, radius, depth)."""
    s.u16(floor).int(noise, 0, 64).u32(12345).int(len(bumps), 0, 8)
    for row, col, drow, dcol, radius, depth in bumps:
        s.int(row, -200, 700).int(col, -200, 900).int(drow, -40, 40).int(dcol, -40, 40)
        s.int(radius, 1, 200).u16(depth)
    return s


# ---- box measurer ------------------------------------------------------------

def box_seeds():
    write("box_measurer", "default_scene", scene_frame(Seed().int(0, 0, 4).int(1, 1, 2)))
    s = Seed().int(1, 0, 4)
    s.float_in(506.4, 300, 800).float_in(506.6, 300, 800).float_in(323.0, 200, 440)
    s.float_in(231.2, 140, 340).int(2, 1, 2)
    scene_frame(s)
    scene_frame(s, [hole(200, 250, 40, 40)])
    write("box_measurer", "camera_intrinsics_two_frames", s)
    # A flat top on a flat floor, drawn by patches on a constant frame.
    s = Seed().int(0, 0, 4).int(1, 1, 2).int(0, 0, 3).u16(1200).int(1, 0, 12)
    block(150, 200, 180, 240, 950)(s)
    write("box_measurer", "block_on_floor", s)
    s = Seed().int(3, 0, 4).any_float(0.0, None, None).any_float(-500.0, None, None)
    s.any_float(float("nan"), None, None).any_float(1e30, None, None).int(1, 1, 2)
    scene_frame(s)
    write("box_measurer", "odd_intrinsics", s)
    # The default scene seen with a zero focal length along the rows.
    s = Seed().int(4, 0, 4).int(1, 0, 3).int(0, 0, 11).int(1, 1, 2)
    scene_frame(s)
    write("box_measurer", "zero_fy", s)


# ---- person counter ------------------------------------------------------------

def counter_seeds(harness, width, height, scale):
    def walkers(s, frames, long_run=False):
        s.int(0 if long_run else 1, 0, 31)
        if long_run and scale == 1:
            s.bool(True)  # the console profile's second coin
        s.int(frames, 301, 310) if long_run else s.int(frames, 1, 12)
        return s
    floor = 1300 if scale == 1 else 2400
    head = 700 if scale == 1 else 1400
    def camera_values(s, values=None):
        if scale != 1:
            return s
        if values is None:
            return s.int(1, 0, 3)  # the counter's own defaults
        s.int(0, 0, 3)
        for v in values:
            s.i32(v)
        return s

    # One head walks down the image and one up: both cross the count line.
    s = walkers(Seed(), 12)
    if scale == 1:
        motion(s, floor, 2, [(40, 200, 30, 0, 45, head), (420, 440, -30, 0, 45, head)])
    else:
        motion(s, floor, 2, [(20, 90, 15, 0, 70, head), (220, 230, -15, 0, 70, head)])
    camera_values(s)
    for _ in range(12):
        s.int(1, 0, 3)  # no frame replaced
    write(harness, "two_walkers", s)
    # One head standing in the middle long enough to fill a track's 300 entries.
    s = walkers(Seed(), 301, long_run=True)
    if scale == 1:
        motion(s, floor, 2, [(240, 320, 0, 0, 45, head)])
        camera_values(s)
    else:
        motion(s, floor, 0, [(120, 160, 0, 0, 70, head)])
    write(harness, "standing_long", s)
    s = walkers(Seed(), 3)
    motion(s, floor, 0, [])
    camera_values(s)
    s.int(0, 0, 3)
    constant_frame(s, 0)
    write(harness, "empty_frames", s)
    if scale == 1:
        # The intrinsics the program may hand over: a camera reporting zeros.
        s = walkers(Seed(), 4)
        motion(s, floor, 4, [(100, 300, 30, 0, 45, head)])
        camera_values(s, (0, 0, 0, 0))
        write(harness, "zero_intrinsics", s)


# ---- volume measurer ------------------------------------------------------------

def volume_seeds():
    s = Seed().bool(False).int(14, 1, 16)
    motion(s, 1500, 3, [(120, 160, 0, 0, 40, 1100)])
    for _ in range(14):
        s.int(1, 0, 3)
    write("volume_measurer", "calibrate_then_measure", s)
    s = Seed().bool(True).float_in(0, -1, 1).float_in(0, -1, 1).float_in(1, -1, 1)
    s.float_in(-1500, -70000, 0).int(1, 0, 7).int(2, 1, 3)
    motion(s, 1500, 3, [(100, 150, 5, 5, 50, 1000)])
    write("volume_measurer", "calibrated_floor", s)


# ---- frame handler ----------------------------------------------------------------

def handler_header(s, stream, clicked=None):
    s.bool(True).int(stream, 0, 7).int(1, 0, 15).i32(30)
    if clicked:
        s.bool(True).int(clicked[0], -2, 1400).int(clicked[1], -2, 1400)
    else:
        s.bool(False)
    return s.bool(False)


def handler_frame(s, frame_type, width, height):
    s.int(frame_type, 0, 5) if frame_type <= 5 else None
    s.int(4, 0, 7).int(width, -16, 1400).int(4, 0, 7).int(height, -16, 1400)
    return s


def handler_seeds():
    s = handler_header(Seed(), 2, clicked=(320, 240))
    s.int(1, -1, 6)
    s.int(1, 0, 7)
    handler_frame(s, 2, 640, 480)
    scene_frame(s)
    s.int(1, 0, 31).int(1, 0, 31)
    write("frame_handler", "depth_scene", s)

    s = handler_header(Seed(), 6)
    s.int(3, -1, 6)
    for t, w, h in ((2, 320, 240), (3, 320, 240), (4, 64, 48)):
        s.int(1, 0, 7)
        handler_frame(s, t, w, h)
    constant_frame(s, 1000)
    constant_frame(s, 400)
    constant_frame(s, 128)
    s.int(1, 0, 31).int(1, 0, 31)
    write("frame_handler", "depth_ir_colour_small", s)

    s = handler_header(Seed(), 7)
    s.int(2, -1, 6)
    for t, w, h in ((2, 64, 48), (4, 128, 96)):
        s.int(1, 0, 7)
        handler_frame(s, t, w, h)
    constant_frame(s, 900)
    constant_frame(s, 128)
    s.int(1, 0, 31).int(1, 0, 31)
    write("frame_handler", "registered", s)


# ---- camera API ------------------------------------------------------------------

def camera_seeds():
    def call(s, op):
        return s.int(op, 0, 33)
    s = Seed().int(1, 0, 4).int(1, 0, 15).int(1, 0, 8)
    call(s, 1)                                                   # InitSDK
    call(s, 3).int(1, 0, 15).int(4, -2, 64).bool(False).bool(True)  # FindDevice, 4 records
    call(s, 4).int(1, 0, 7).int(1, 0, 7).int(1, 0, 4).int(1, 0, 15).int(1, 0, 8)  # OpenDevice 1
    call(s, 10).int(1, 0, 7).int(1, 0, 4).int(1, 0, 15).int(2, 0, 8)  # StartStreaming depth
    call(s, 14)                                                  # wait a frame
    call(s, 13).int(1, 0, 7).int(1, 0, 7).int(1, 0, 4)           # GetLastFrameData
    write("camera_api", "stream_depth", s)
    s = Seed().int(1, 0, 4).int(1, 0, 15).int(1, 0, 8)
    call(s, 1)
    call(s, 4).int(1, 0, 7).int(1, 0, 7).int(1, 0, 4).int(1, 0, 15).int(1, 0, 8)
    call(s, 28)
    for v, lo, hi in ((64, -2, 700), (48, -2, 500), (128, -2, 1300), (96, -2, 750),
                      (128, -2, 1300), (96, -2, 750)):
        s.int(1, 0, 15).int(v, lo, hi)
    s.u16(900).u8(128).int(1, 0, 7).int(1, 0, 4)
    call(s, 29).int(1, 0, 15).int(100, -2, 5000)
    write("camera_api", "registration", s)


box_seeds()
counter_seeds("person_counter_console", 640, 480, 1)
counter_seeds("person_counter_library", 320, 240, 2)
volume_seeds()
handler_seeds()
camera_seeds()
