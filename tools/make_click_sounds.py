#!/usr/bin/env python3
"""Writes the Metronome's click sounds and a short sound for the WAV fuzz corpus.

The loader keeps data frames 1024..4359 of a 16-bit mono file (the bytes 2092..8763 of a
file with the usual 44-byte header), so each click starts at frame 1024 and has died away
by frame 4359. Run from anywhere; paths are relative to the repository root.
"""
import math
import pathlib
import struct
import wave

RATE = 44100
CLICK_START = 1024  # first frame the loader keeps
CLICK_FRAMES = 3336  # frames it keeps from there
FADE_OUT = 400  # frames of a raised-cosine tail, so the cut is silent

ROOT = pathlib.Path(__file__).resolve().parent.parent


def click(partials, peak, frames=CLICK_FRAMES):
    """A short damped sine burst: (frequency Hz, amplitude, decay seconds) per partial."""
    attack = int(0.0015 * RATE)  # soft onset, no step at the start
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
    path.parent.mkdir(parents=True, exist_ok=True)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    # A warm wooden tick, and a higher, brighter one for the first beat of the bar.
    normal = click([(1200, 1.0, 0.012), (2900, 0.35, 0.004)], peak=16000)
    accent = click([(1800, 1.0, 0.016), (4200, 0.5, 0.005), (6100, 0.2, 0.002)], peak=18000)
    silence = [0] * CLICK_START
    write_wav(ROOT / "Accessories" / "Metronome.WAV", silence + normal)
    write_wav(ROOT / "Accessories" / "MetronomeOne.WAV", silence + accent)
    # A few frames past the start are enough to reach the decoder's every branch.
    short = click([(1200, 1.0, 0.002)], peak=12000, frames=64)
    write_wav(ROOT / "fuzz" / "corpus" / "wav" / "short_click.wav", silence + short)


if __name__ == "__main__":
    main()
