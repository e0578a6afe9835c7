#!/usr/bin/env python3
"""Writes the seed corpus of valid, several-line and broken frame lines into corpus/."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

example = (
    '{"version":1,"groups":[{"kind":0,"channels":[{"number":1,"level":-18.5,"peak":-12.25,"fader":-3.5},'
    '{"number":2,"level":"-inf","peak":"-inf"}]},{"kind":2,"channels":[{"number":1},'
    '{"number":2,"level":-40.5,"peak":-30.5}]}],"deviceName":"Studio Interface","streamTime":12.75}'
)


def full(stream_time, count=4):
    groups = []
    for kind in range(3):
        channels = ",".join(
            '{"number":%d,"level":%r,"peak":%r,"fader":%r}' % (n, -60.0 + n * 1.25, -50.5 + n, -6.5)
            for n in range(1, count + 1))
        groups.append('{"kind":%d,"channels":[%s]}' % (kind, channels))
    return '{"version":1,"groups":[%s],"deviceName":"UFX III \\u00e9\\"","streamTime":%r}' % (
        ",".join(groups), stream_time)


cases = {
    "valid_example": example,
    "valid_empty_groups": '{"version":1,"groups":[]}',
    "valid_nulls": '{"version":1,"groups":[{"kind":1,"channels":[{"number":1,"level":null}]}],"deviceName":null}',
    "valid_three_groups": full(3.5),
    "broken_25_channels": '{"version":1,"groups":[{"kind":1,"channels":[%s]}]}' % ",".join(
        '{"number":%d}' % n for n in range(1, 26)),
    "lines_two_and_a_half": full(4.0) + "\n" + example + "\n" + full(5.0)[:200],
    "lines_version2_newest": example + "\n" + '{"version":2,"groups":[]}' + "\n",
    "lines_empty_and_crlf": "\n\n" + example + "\r\n" + "\n",
    "lines_oversized_older": "\x01\x81\n" + example + "\n",
    "lines_at_limit_incomplete": example + "\n\x01\x80",
    "broken_plus_inf": example.replace('"-inf"', '"+inf"', 1),
    "broken_nan": example.replace('-3.5', '"nan"'),
    "broken_gap": example.replace('"number":2', '"number":3', 1),
    "broken_duplicate_kind": example.replace('"kind":2', '"kind":0'),
    "broken_negative_time": example.replace("12.75", "-1"),
    "broken_truncated": example[:-7],
    "broken_wrong_types": '{"version":"1","groups":{"kind":[]},"streamTime":true}',
}

os.makedirs(here, exist_ok=True)
for name, text in cases.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(text.encode("latin-1") if name.startswith("lines_") else text.encode())
