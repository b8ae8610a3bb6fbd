#!/usr/bin/env python3
"""Independent reference for icon asset ids: a plain transcription of
SipHash-1-3 (keys 0) over the path bytes, 0xff and the stroke width's float
bits, little-endian. Writes or checks tests/fixtures/ui/icon_asset_ids.txt
(lines: width TAB asset id TAB path)."""
import argparse
import struct
import sys

MASK = (1 << 64) - 1

# (path, stroke width) pairs: short, exactly 8 bytes, empty, long, odd widths.
PAIRS = [
    ("M20 6 9 17l-5-5", 2.0),
    ("M20 6 9 17l-5-5", 1.5),
    ("M5 12h14", 2.0),
    ("", 2.0),
    ("M5 12h14 M12 5v14", 0.75),
    ("M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0 M12 7v5l3 2", 2.25),
]


def rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & MASK


def sipround(v):
    v0, v1, v2, v3 = v
    v0 = (v0 + v1) & MASK; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32)
    v2 = (v2 + v3) & MASK; v3 = rotl(v3, 16); v3 ^= v2
    v0 = (v0 + v3) & MASK; v3 = rotl(v3, 21); v3 ^= v0
    v2 = (v2 + v1) & MASK; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32)
    return [v0, v1, v2, v3]


def siphash13(data, k0=0, k1=0):
    v = [k0 ^ 0x736F6D6570736575, k1 ^ 0x646F72616E646F6D, k0 ^ 0x6C7967656E657261, k1 ^ 0x7465646279746573]
    n = len(data)
    tail = n - n % 8
    for i in range(0, tail, 8):
        m = int.from_bytes(data[i:i + 8], "little")
        v[3] ^= m
        v = sipround(v)
        v[0] ^= m
    b = ((n & 0xFF) << 56) | int.from_bytes(data[tail:], "little")
    v[3] ^= b
    v = sipround(v)
    v[0] ^= b
    v[2] ^= 0xFF
    for _ in range(3):
        v = sipround(v)
    return v[0] ^ v[1] ^ v[2] ^ v[3]


def asset_id(path, width):
    bits = struct.pack("<f", width)
    h = siphash13(path.encode() + b"\xff" + bits)
    return "marvokel-icon:%016x:%08x" % (h, int.from_bytes(bits, "little"))


def lines():
    return ["%r\t%s\t%s" % (w, asset_id(p, w), p) for p, w in PAIRS]


def self_check():
    """CPython hashes ASCII text with SipHash-1-3 too; with PYTHONHASHSEED=0
    its key is 0, so it vouches for the transcription above."""
    import subprocess
    samples = ["M20 6 9 17l-5-5", "abcdefgh", "x", ""]
    code = "import sys\nfor s in sys.argv[1:]: print(hash(s) & ((1 << 64) - 1))"
    env = {"PYTHONHASHSEED": "0"}
    out = subprocess.run([sys.executable, "-c", code] + samples[:3], env=env, capture_output=True, text=True, check=True)
    for s, h in zip(samples, out.stdout.split()):
        if siphash13(s.encode()) != int(h):
            print("SipHash-1-3 transcription disagrees with CPython for %r" % s, file=sys.stderr)
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--write")
    group.add_argument("--check")
    args = parser.parse_args()
    text = "\n".join(lines()) + "\n"
    if args.write:
        with open(args.write, "w") as f:
            f.write(text)
        return 0
    if not self_check():
        return 1
    with open(args.check) as f:
        if f.read() != text:
            print("icon asset ids differ from the reference", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
