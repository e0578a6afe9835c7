#!/usr/bin/env python3
"""Writes the seed corpus of valid and invalid datagrams into corpus/."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def s(text):
    data = text.encode() if isinstance(text, str) else text
    data += b"\0"
    return data + b"\0" * (-len(data) % 4)


def bundle(*elements):
    out = s("#bundle") + struct.pack(">Q", 1)
    for e in elements:
        out += struct.pack(">i", len(e)) + e
    return out


def level(group, n, value):
    return s(f"/level/{group}/{n}") + s(",f") + struct.pack(">f", value)


levels = bundle(*[level(g, n, -20.0 - n) for g in ("in", "pb", "out") for n in range(16)])
cases = {
    "valid_level_bundle_48": levels,
    "valid_fader": s("/mix/in/2/0/fader") + s(",f") + struct.pack(">f", 0.75),
    "valid_all_types": s("/all") + s(",ihfdsSbTFNI") + struct.pack(">iqfd", -2, 1 << 40, 1.5, -0.25)
    + s("text") + s("sym") + struct.pack(">i", 5) + b"hello\0\0\0",
    "valid_bare_address": s("/a"),
    "valid_comma_only": s("/a") + s(","),
    "valid_empty_bundle": bundle(),
    "valid_nested_8": (lambda m: [m := bundle(m) for _ in range(8)][-1])(level("in", 3, 1.0)),
    "valid_device_utf8": s("/status/device") + s(",s") + s("Fireface UFX II \u2014 \u00fc"),
    "invalid_nested_9": (lambda m: [m := bundle(m) for _ in range(9)][-1])(level("in", 3, 1.0)),
    "invalid_trailing": level("in", 0, 0.0) + b"\0\0\0\0",
    "invalid_blob_sign": s("/b") + s(",b") + struct.pack(">I", 0x80000000) + b"\0" * 4,
    "invalid_then_valid_bundle": bundle(level("out", 1, -3.0), s("/x") + s(",t") + b"\0" * 8),
    "invalid_utf8": s(b"/\xc0\xaf"),
    "invalid_element_size": s("#bundle") + struct.pack(">Qi", 1, 6) + s("/a") + b"\0\0\0\0",
}
os.makedirs(here, exist_ok=True)
for name, data in cases.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
