#!/usr/bin/env python3
"""Writes the three feedback sounds (copy, cut, paste) to Resources/sounds/ as 16-bit mono WAV."""
import math
import os
import struct
import wave

RATE = 44100


def render(seconds, frequency_at, decay, partials=((1.0, 1.0),)):
    """A decaying tone whose pitch follows frequency_at(t); partials are (ratio, gain) pairs."""
    frames = int(RATE * seconds)
    phases = [0.0] * len(partials)
    out = []
    for i in range(frames):
        t = i / RATE
        attack = min(1.0, t / 0.003)  # no click at the start
        release = min(1.0, (seconds - t) / 0.01)  # nor at the end
        envelope = attack * release * math.exp(-t / decay)
        sample = 0.0
        for k, (ratio, gain) in enumerate(partials):
            phases[k] += 2 * math.pi * frequency_at(t) * ratio / RATE
            sample += gain * math.sin(phases[k])
        out.append(0.5 * envelope * sample / sum(g for _, g in partials))
    return out


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    # Copy: a bright, short tick.
    write(os.path.join(folder, "type3_copy.wav"),
          render(0.09, lambda t: 1760, 0.025, ((1.0, 1.0), (1.5, 0.4), (2.0, 0.2))))
    # Cut: a quick downward sweep.
    write(os.path.join(folder, "type3_cut.wav"),
          render(0.12, lambda t: 1200 - 6000 * t, 0.04, ((1.0, 1.0), (2.0, 0.3))))
    # Paste: a soft, low pop.
    write(os.path.join(folder, "type3_paste.wav"),
          render(0.08, lambda t: 320 + 500 * math.exp(-t / 0.01), 0.03))


if __name__ == "__main__":
    main()
