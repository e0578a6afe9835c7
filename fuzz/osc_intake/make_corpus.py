#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_osc_intake: sessions of a mixer's Global OSC
traffic (level bundles, status, faders, stereo links, answers to requests) and
some invalid datagrams, in the target's record format (see osc_intake_fuzz.cpp)."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def osc_string(text):
    return pad(text.encode() + b"\0")


def message(address, *arguments):
    tags, payload = ",", b""
    for argument in arguments:
        if isinstance(argument, float):
            tags += "f"
            payload += struct.pack(">f", argument)
        elif isinstance(argument, bool):
            tags += "T" if argument else "F"
        elif isinstance(argument, int):
            tags += "i"
            payload += struct.pack(">i", argument)
        elif isinstance(argument, str):
            tags += "s"
            payload += osc_string(argument)
        elif isinstance(argument, bytes):
            tags += "b"
            payload += struct.pack(">i", len(argument)) + pad(argument)
    return osc_string(address) + osc_string(tags) + payload


def bundle(*elements):
    data = osc_string("#bundle") + struct.pack(">Q", 1)
    for element in elements:
        data += struct.pack(">i", len(element)) + element
    return data


def datagram(data, step=1):
    return bytes([step, 0]) + struct.pack(">H", len(data)) + data


def tick(inputs=8, playbacks=8, outputs=8, step=1, diagnostics=True):
    return bytes([step, 5 if diagnostics else 1, inputs, playbacks, outputs])


def state(ready, step=0):
    return bytes([step, 2 if ready else 3])


def levels(frame, groups=(("in", 8), ("pb", 4), ("out", 8))):
    elements = []
    for group, count in groups:
        for channel in range(count):
            value = -60.0 + 50.0 * (0.5 + 0.5 * math.sin(frame * 0.3 + channel))
            if channel % 7 == 6:
                value = float("-inf")
            elements.append(message(f"/level/{group}/{channel}", value))
    return bundle(*elements)


def status(name="Fireface UFX III", connected=1.0):
    return bundle(message("/status/device", name), message("/status/connection", connected),
                  message("/status/dsp", 0.12))


seeds = {
    "level_stream": bytes([0]) + datagram(status()) + datagram(levels(0, (("in", 8), ("pb", 8), ("out", 8)))) +
        tick(24, 24, 24),
    "level_frames": bytes([0]) + b"".join(datagram(levels(f, (("in", 4), ("out", 4)))) + tick(4, 0, 4, step=f % 3,
                                          diagnostics=False) for f in range(4)),
    "small_level_bundle": bytes([0]) + datagram(levels(0, (("in", 2), ("out", 2)))) + tick(2, 0, 2),
    "status_only": bytes([0]) + b"".join(datagram(message("/status/dsp", 0.2), step=20) + tick(2, 2, 2)
                                         for _ in range(8)),
    "faders_and_stereo": bytes([2]) + datagram(bundle(
        message("/mix/in/0/2/fader", -3.0), message("/mix/in/1/2/fader", -6.5), message("/mix/pb/4/2/fader", 0.0),
        message("/output/0/volume", -10.0), message("/output/1/volume", float("-inf")),
        message("/input/0/stereo", 1.0), message("/playback/4/stereo", 0.0), message("/output/0/stereo", 1.0))) +
        tick(4, 6, 2) + datagram(message("/input/0/stereo", 0.0)) + tick(4, 6, 2),
    "answers_to_requests": bytes([0]) + tick(2, 0, 1) + datagram(message("/mix/in/0/0/fader", -2.0), step=2) +
        datagram(message("/output/0/volume", -1.0)) + datagram(message("/input/0/stereo", 0.0)) +
        tick(2, 0, 1, step=80) + tick(2, 0, 1, step=10),
    "disconnect": bytes([0]) + datagram(status()) + datagram(levels(1, (("in", 4),))) + tick() +
        datagram(message("/status/connection", 0.0)) + datagram(levels(2, (("in", 4),))) + tick() +
        datagram(message("/status/connection", 1.0)) + tick(),
    "device_change": bytes([0]) + datagram(status("UFX II")) + datagram(levels(0)) + tick() +
        datagram(status(" UCX II ")) + tick(),
    "silence": bytes([0]) + datagram(levels(0)) + tick() + tick(step=90) + tick(step=20),
    "levels_stop": bytes([0]) + datagram(levels(0, (("out", 2),))) + datagram(message("/output/0/volume", -3.0)) +
        b"".join(datagram(message("/status/dsp", 0.1), step=30) + tick(0, 0, 2) for _ in range(4)),
    "listener_states": bytes([0]) + state(False) + datagram(levels(0)) + tick() + state(True) + tick(),
    "samples_variety": bytes([0]) + datagram(bundle(
        message("/a/1", 1, 2, 3, 4, 5, 6), message("/b", "x" * 100), message("/c", b"\1\2\3"),
        message("/d", True, False), message("/" + "z" * 200, 1.5))) + tick(),
    "invalid_datagrams": bytes([0]) + datagram(b"") + datagram(b"/a\0") + datagram(b"garbage!") +
        datagram(osc_string("/x") + osc_string(",t") + b"\0" * 8) + datagram(bundle()) + tick(),
    "nested_bundles": bytes([0]) + datagram(bundle(bundle(bundle(message("/level/out/1", -3.0))))) + tick(1, 1, 2),
}

os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(HERE, "corpus", name), "wb") as f:
        f.write(data)
print(f"wrote {len(seeds)} seeds")
