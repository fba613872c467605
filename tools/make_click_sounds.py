#!/usr/bin/env python3
"""Writes the Metronome's click sounds and a short sound for the WAV fuzz corpus.

The loader reads no header: it keeps the 16-bit samples 1046..4381 of the raw file (bytes
2092..8763) as the first samples of the click note, and the note sounds at its click's
time. So each file's sample data begins at byte 2092, behind a padding chunk, and opens
with the click's attack: the click is heard when it is due, not 23 ms later, in the
program and in any other player. Run from anywhere; paths are relative to the repository
root.
"""
import math
import pathlib
import struct

RATE = 44100
DATA_START = 2092  # the first byte the loader keeps
CLICK_FRAMES = 3336  # frames it keeps from there
FADE_OUT = 400  # frames of a raised-cosine tail, so the cut is silent

ROOT = pathlib.Path(__file__).resolve().parent.parent


def click(partials, peak, frames=CLICK_FRAMES):
    """A short damped sine burst: (frequency Hz, amplitude, decay seconds) per partial."""
    attack = int(0.0005 * RATE)  # a short onset: no step, and loud within a few samples
    out = []
    for n in range(frames):
        t = n / RATE
        v = sum(a * math.exp(-t / d) * math.sin(2 * math.pi * f * t) for f, a, d in partials)
        if n < attack:
            v *= 0.5 - 0.5 * math.cos(math.pi * n / attack)
        tail = frames - n
        if tail <= FADE_OUT:
            v *= 0.5 - 0.5 * math.cos(math.pi * tail / FADE_OUT)
        out.append(v)
    scale = peak / max(abs(v) for v in out)
    return [round(v * scale) for v in out]


def write_wav(path, samples):
    """A mono 16-bit WAV whose sample data starts at byte DATA_START."""
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    head = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    pad = DATA_START - 12 - len(head) - 8 - 8  # RIFF header, fmt chunk, pad and data headers
    head += b"JUNK" + struct.pack("<I", pad) + bytes(pad)
    body = b"WAVE" + head + b"data" + struct.pack("<I", len(data)) + data
    assert 8 + len(body) - len(data) == DATA_START
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def main():
    # A warm wooden tick, and a higher, brighter one for the first beat of the bar.
    normal = click([(1200, 1.0, 0.012), (2900, 0.35, 0.004)], peak=16000)
    accent = click([(1800, 1.0, 0.016), (4200, 0.5, 0.005), (6100, 0.2, 0.002)], peak=18000)
    write_wav(ROOT / "Accessories" / "Metronome.WAV", normal)
    write_wav(ROOT / "Accessories" / "MetronomeOne.WAV", accent)
    # A few frames are enough to reach the decoder's every branch.
    short = click([(1200, 1.0, 0.002)], peak=12000, frames=64)
    write_wav(ROOT / "fuzz" / "corpus" / "wav" / "short_click.wav", short)


if __name__ == "__main__":
    main()
