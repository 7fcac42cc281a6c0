#!/usr/bin/python3
"""Plays the real game into SDL's disk audio driver, which writes what a device would play, and finds the
game's sounds in what it wrote.

    sound_stream.py play STREAM EVENTS         (the game running in play, its window focused)
    sound_stream.py check STREAM ASSETS EVENTS

play: a step in the first open direction (its quack), then Escape as soon as the quack is heard (the boom
over the quack). Keys go straight to the X server (XTest), so that the stream's length read just before
and just after a press brackets it closely; EVENTS gets one line per press, "sound before after", in
sample frames.

check: STREAM is raw signed 16-bit little-endian stereo at 44 100 Hz; ASSETS the folder of the game's Ogg
Vorbis files, decoded here with oggdec. Both channels must carry the same samples; the whole stream must
be, sample for sample, the sum of the game's sounds started at the places found, cut to -32768..32767 (a
sum that wraps would differ); at least two voices must overlap with the sum cut somewhere; and each
press's sound must start no later than one frame of the game (882 samples) plus the device buffer (1024)
after the press, nor before it (with allowances for the file's buffering and a busy machine, below).
"""

import ctypes
import glob
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

FRAME_SAMPLES = 44100 // 50
DEVICE_BUFFER = 1024
# The stream's file is written through a buffered stream, so its length may lag one device buffer.
FILE_LAG = DEVICE_BUFFER
# On a busy machine the game's thread or the device's thread may wake late: two buffers of allowance.
WAKE_ALLOWANCE = 2 * DEVICE_BUFFER
MATCH = 256  # samples compared to recognise a sound's start


def decoded_sounds(assets):
    sounds = {}
    with tempfile.TemporaryDirectory() as scratch:
        for path in sorted(glob.glob(os.path.join(assets, "*.ogg"))):
            name = os.path.basename(path)[:-4]
            raw = os.path.join(scratch, name + ".raw")
            subprocess.run(["oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", raw, path], check=True)
            sounds[name] = np.fromfile(raw, dtype="<i2").astype(np.int64)
    return sounds


def find_voices(stream, sounds):
    """Each voice as (start, name), found from the left: where the stream first differs from the voices
    found so far, the sound that explains the next samples starts."""
    model = np.zeros(len(stream), dtype=np.int64)
    voices = []
    while True:
        differs = np.nonzero(stream != np.clip(model, -32768, 32767))[0]
        if len(differs) == 0:
            return voices, model
        first = differs[0]
        found = None
        for name, samples in sounds.items():
            start = first - int(np.nonzero(samples)[0][0])  # a sound may begin with a few zeros
            if start < 0:
                continue
            end = min(len(stream), start + len(samples), start + MATCH)
            trial = model[start:end] + samples[:end - start]
            if np.array_equal(np.clip(trial, -32768, 32767), stream[start:end]):
                found = (start, name)
                break
        if found is None:
            sys.exit(f"FAIL: no sound of the game starts at sample {first} (the stream holds {stream[first:first + 8]})")
        start, name = found
        end = min(len(stream), start + len(sounds[name]))
        model[start:end] += sounds[name][:end - start]
        voices.append(found)


# ---------------------------------------------------------------- playing


class Keyboard:
    """Key presses through the XTest extension of the display in $DISPLAY."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.exit("FAIL: cannot open the X display")

    def set(self, key, down):
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(key.encode()))
        self.xtest.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x.XFlush(self.display)


def stream_length(stream_path):
    try:
        return os.stat(stream_path).st_size // 4
    except FileNotFoundError:
        return 0


def heard_since(stream_path, start):
    samples = np.fromfile(stream_path, dtype="<i2", offset=4 * start)
    return np.any(samples != 0)


def wait_for_sound(stream_path, start, seconds=0.4):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if heard_since(stream_path, start):
            return True
        time.sleep(0.002)
    return False


def play(stream_path, events_path):
    keys = Keyboard()
    events = []

    def press(sound, key):
        before = stream_length(stream_path)
        keys.set(key, True)
        after = stream_length(stream_path)
        events.append(f"{sound} {before} {after}")
        return before

    # Escape as soon as the quack is heard: the boom starts one to a few device buffers into the quack,
    # where the two together go beyond the 16-bit range.
    for direction in ["Right", "Down", "Left", "Up"]:
        start = press("quack", direction)
        if wait_for_sound(stream_path, start):
            press("booom", "Escape")
            time.sleep(0.05)
            keys.set("Escape", False)
            keys.set(direction, False)
            break
        keys.set(direction, False)
        events.pop()  # that way was closed
    else:
        sys.exit("FAIL: no step made a sound")
    time.sleep(2.5)  # the boom lasts 2.3 s
    with open(events_path, "w") as out:
        out.write("\n".join(events) + "\n")


# ---------------------------------------------------------------- checking


def check(stream_path, assets, events_path):
    pairs = np.fromfile(stream_path, dtype="<i2").reshape(-1, 2).astype(np.int64)
    if not np.array_equal(pairs[:, 0], pairs[:, 1]):
        sys.exit("FAIL: the left and right channels differ; every sound is centred")
    stream = pairs[:, 0]
    sounds = decoded_sounds(assets)
    voices, model = find_voices(stream, sounds)
    print("voices:", ", ".join(f"{name} at {start}" for start, name in voices))

    for line in open(events_path):
        name, before, after = line.split()
        before, after = int(before), int(after)
        starts = [start for start, voice in voices if voice == name and start >= before - FILE_LAG]
        latest = after + FILE_LAG + FRAME_SAMPLES + DEVICE_BUFFER + WAKE_ALLOWANCE
        if not starts or starts[0] > latest:
            sys.exit(f"FAIL: {name} pressed at samples {before}..{after}; its sound starts at "
                     f"{starts[0] if starts else 'no place'}, expected by {latest}")
        print(f"{name}: pressed at samples {before}..{after}, heard from {starts[0]}")

    playing = np.zeros(len(stream), dtype=np.int64)
    for start, name in voices:
        playing[start:start + len(sounds[name])] += 1
    clipped = np.count_nonzero(np.abs(model) > 32767)
    print(f"at most {playing.max()} voices at once; {clipped} samples cut to the 16-bit range")
    if playing.max() < 2 or clipped == 0:
        sys.exit("FAIL: no overlapping sounds that needed cutting were heard")

    print("PASS")


if sys.argv[1:2] == ["play"]:
    play(*sys.argv[2:4])
else:
    check(*sys.argv[2:5])
