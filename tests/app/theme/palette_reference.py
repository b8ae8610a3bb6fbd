#!/usr/bin/env python3
"""Reference palettes, computed apart from the app's code in double precision.

Writes one line per preset, appearance and slot: "<id> <light|dark> <slot> <rrggbbaa>".
  palette_reference.py OUT        writes the table
  palette_reference.py --check F  fails when F differs from what this script computes
"""
import math
import sys

PRESETS = {
    'default': {
        'light': ['#f1f1f4', '#fafafb', '#18181b', '#5f6cd9', '#ffffff', '#cacace', '#ececef', '#f6f6f9'],
        'dark': ['#070709', '#0e0e14', '#fafafa', '#8892ef', '#0a0a12', '#24242e', '#0e0e14', '#0b0b11'],
    },
    'quentrix-legacy': {
        'light': ['#f1f1f4', '#fafafb', '#18181b', '#478cc4', '#000000', '#cacace', '#ececef', '#f6f6f9'],
        'dark': ['#141416', '#1a1a1c', '#fcfcfc', '#88bae4', '#111113', '#303033', '#1a1a1c', '#161618'],
    },
    'catppuccin': {
        'light': ['#eff1f5', '#ffffff', '#3d3f54', '#8839ef', '#ffffff', '#bcc0cc', '#e6e9ef', None],
        'dark': ['#1e1e2e', '#27273a', '#d2daf5', '#cba6f7', '#1e1e2e', '#313244', '#181825', None],
    },
    'github': {
        'light': ['#ffffff', '#f6f8fa', '#1f2328', '#0969da', '#ffffff', '#d0d7de', '#f6f8fa', '#ffffff'],
        'dark': ['#0d1117', '#161b22', '#e6edf3', '#2f81f7', '#000000', '#30363d', '#0d1117', None],
    },
    'one': {
        'light': ['#fafafa', '#ffffff', '#383a42', '#4078f2', '#000000', '#e5e5e6', '#eaeaeb', None],
        'dark': ['#282c34', '#2c313a', '#dee0e6', '#61afef', '#282c34', '#3b4048', '#21252b', None],
    },
    'dracula': {
        'light': ['#fffbeb', '#ffffff', '#1f1f1f', '#644ac9', '#ffffff', '#d4cfc0', '#f3eedd', None],
        'dark': ['#282a36', '#343746', '#f8f8f2', '#bd93f9', '#282a36', '#44475a', '#21222c', None],
    },
    'nord': {
        'light': ['#eceff4', '#ffffff', '#2e3440', '#5e81ac', '#000000', '#d8dee9', '#e5e9f0', None],
        'dark': ['#2e3440', '#3b4252', '#eff2f6', '#88c0d0', '#2e3440', '#434c5e', '#2b303b', None],
    },
    'tokyo-night': {
        'light': ['#e1e2e7', '#ffffff', '#303651', '#2e7de9', '#000000', '#c4c8da', '#d6d8df', None],
        'dark': ['#1a1b26', '#1f2335', '#cdd5f7', '#7aa2f7', '#1a1b26', '#292e42', '#16161e', None],
    },
    'gruvbox': {
        'light': ['#fbf1c7', '#f9f5d7', '#3c3836', '#d65d0e', '#000000', '#d5c4a1', '#ebdbb2', None],
        'dark': ['#282828', '#32302f', '#f0e5c7', '#fe8019', '#282828', '#504945', '#1d2021', None],
    },
    'solarized': {
        'light': ['#fdf6e3', '#eee8d5', '#2e3c41', '#268bd2', '#000000', '#ddd6c1', '#eee8d5', None],
        'dark': ['#002b36', '#073642', '#e3e8e8', '#268bd2', '#000000', '#0a4a5a', '#002028', None],
    },
    'rose-pine': {
        'light': ['#faf4ed', '#fffaf3', '#423e5c', '#907aa9', '#000000', '#dfdad9', '#f2e9e1', None],
        'dark': ['#232136', '#2a273f', '#e0def4', '#c4a7e7', '#232136', '#44415a', '#1f1d2e', None],
    },
    'everforest': {
        'light': ['#fdf6e3', '#f4f0d9', '#374147', '#677700', '#ffffff', '#e0dcc7', '#efebd4', None],
        'dark': ['#2d353b', '#343f44', '#eee8dd', '#a7c080', '#2d353b', '#475258', '#272e33', None],
    },
    'monokai': {
        'light': ['#fbfbf8', '#ffffff', '#2c2b29', '#e0156d', '#ffffff', '#e4e3da', '#f1f1ea', None],
        'dark': ['#272822', '#2f302a', '#f8f8f2', '#f92672', '#000000', '#3e3d32', '#1d1e19', None],
    },
}


# --- colour texts: only the forms the palette uses --------------------------

def hex_color(text):
    t = text.lstrip('#')
    return [int(t[i:i + 2], 16) / 255 for i in (0, 2, 4)] + [1.0]


def oklch(l, c, h):
    rad = math.radians(h)
    return to_srgb((l, c * math.cos(rad), c * math.sin(rad)), 1.0)


# --- Oklab -------------------------------------------------------------------

def linear(x):
    return x / 12.92 if x <= 0.04045 else ((x + 0.055) / 1.055) ** 2.4


def gamma(x):
    return 12.92 * x if x <= 0.0031308 else 1.055 * math.copysign(abs(x) ** (1 / 2.4), x) - 0.055


def cbrt(x):
    return math.copysign(abs(x) ** (1 / 3), x)


def to_oklab(rgb):
    r, g, b = (linear(v) for v in rgb[:3])
    l = cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b)
    m = cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b)
    s = cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b)
    return (0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)


def from_oklab(lab):
    L, a, b = lab
    l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3
    m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3
    s = (L - 0.0894841775 * a - 1.2914855480 * b) ** 3
    return [gamma(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            gamma(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            gamma(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)]


def inside(rgb):
    return all(-0.00001 <= v <= 1.00001 for v in rgb)


def clip(rgb):
    return [min(1.0, max(0.0, v)) for v in rgb]


def to_srgb(lab, alpha):
    alpha = min(1.0, max(0.0, alpha))
    rgb = from_oklab(lab)
    if inside(rgb):
        return clip(rgb) + [alpha]
    L, a, b = lab
    if L >= 1:
        return [1.0, 1.0, 1.0, alpha]
    if L <= 0:
        return [0.0, 0.0, 0.0, alpha]
    hue, low, high = math.atan2(b, a), 0.0, math.hypot(a, b)
    while high - low > 0.0001:
        mid = (low + high) / 2
        probe = (L, mid * math.cos(hue), mid * math.sin(hue))
        candidate = from_oklab(probe)
        if inside(candidate):
            low = mid
            continue
        clipped = clip(candidate)
        if math.dist(to_oklab(clipped), probe) < 0.02:
            return clipped + [alpha]
        high = mid
    return clip(from_oklab((L, low * math.cos(hue), low * math.sin(hue)))) + [alpha]


def mix(x, y, p, q=None):
    q = 100 - p if q is None else q
    wx, wy = p / 100, q / 100
    total = wx + wy
    wx, wy = (0, 0) if total <= 1.1920929e-7 else (wx / total, wy / total)
    alpha = wx * x[3] + wy * y[3]
    if alpha <= 1.1920929e-7:
        return [0.0, 0.0, 0.0, 0.0]
    lx, ly = to_oklab(x), to_oklab(y)
    lab = tuple((wx * x[3] * cx + wy * y[3] * cy) / alpha for cx, cy in zip(lx, ly))
    return to_srgb(lab, alpha)


TRANSPARENT = [0.0, 0.0, 0.0, 0.0]


def at_alpha(c, p):
    return mix(c, TRANSPARENT, p)


# --- the palette's slot table -------------------------------------------------

def palette(colors, dark):
    background, surface, text, accent, on_accent, border, panel = (hex_color(c) for c in colors[:7])
    field = hex_color(colors[7]) if colors[7] else mix(background, surface, 84)
    white = oklch(0.9911, 0, 0)
    D = oklch(0.6532, 0.2328, 25.74) if dark else oklch(0.594, 0.1967, 24.63)
    T = white if dark else oklch(0.2103, 0.0059, 285.89)
    M = mix(surface, text, 91) if dark else mix(surface, text, 86)
    R = mix(border, text, 90) if dark else mix(border, surface, 72)
    H = mix(border, text, 84) if dark else mix(border, surface, 72)
    S = M if dark else mix(surface, background, 97)
    K = hex_color('#000000' if colors[4].lower() == '#ffffff' else '#ffffff')
    return [
        background, text, surface,
        mix(surface, background, 88), mix(surface, background, 74), mix(surface, background, 94),
        mix(text, background, 76), mix(text, background, 24),
        M, accent, on_accent, mix(accent, K, 90), S, text,
        mix(text, background, 82 if dark else 73),
        H, mix(S, text, 90, 2), mix(surface, background, 82), R, at_alpha(R, 85), panel, field,
        at_alpha(text, 6), at_alpha(text, 11), at_alpha(text, 9),
        surface, surface, text, accent, on_accent, M,
        mix(surface, background, 88), mix(text, background, 76), H, at_alpha(accent, 52),
        oklch(0.65, 0.24, 26.65), mix(M, T, 96), T, D, mix(D, white, 90), white,
    ]


def byte(v):
    return int(math.floor(v * 255 + 0.5))


def table():
    lines = []
    for preset, sets in PRESETS.items():
        for appearance in ('light', 'dark'):
            slots = palette(sets[appearance], appearance == 'dark')
            assert len(slots) == 41
            for i, c in enumerate(slots):
                lines.append('%s %s %d %s' % (preset, appearance, i, ''.join('%02x' % byte(v) for v in c)))
    return '\n'.join(lines) + '\n'


def main(argv):
    if len(argv) == 3 and argv[1] == '--check':
        with open(argv[2]) as f:
            stored = f.read()
        ours = table()
        if stored != ours:
            diff = [(a, b) for a, b in zip(stored.splitlines(), ours.splitlines()) if a != b]
            print('stored table differs from the reference in %d line(s), e.g. %s' % (len(diff), diff[:3]))
            return 1
        print('reference palettes match (%d lines)' % len(ours.splitlines()))
        return 0
    if len(argv) == 2:
        with open(argv[1], 'w') as f:
            f.write(table())
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
