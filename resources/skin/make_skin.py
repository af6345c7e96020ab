#!/usr/bin/env python3
"""Writes the skin pictures (SVG) from a few drawing rules; the build draws them into
the skin bundle (tools/skin-pictures).

The SVG files are committed; run this again after changing a rule:
    python3 resources/skin/make_skin.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ACCENT = "#2fa8ff"
ACCENT_DARK = "#1469a8"
FONT = "DejaVu Sans, Tahoma, sans-serif"

pictures = {}


def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs>{defs}</defs>{body}</svg>\n')


def gradient(name, top, bottom):
    return (f'<linearGradient id="{name}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


# Page selector tabs, 254 x 25. "tab1_" while the search page is active, "tab_" while
# the information page is; the picture of the active page's own tab is lit.
def tab(caption, lit, state):
    if lit:
        top, bottom, text = ("#3a7fc0", "#1b4d80", "#ffffff")
    else:
        top, bottom, text = ("#3a3f47", "#202328", "#b8c0cc")
    if state == "over":
        top, bottom = ("#4d98dc", "#2563a3") if lit else ("#4a505a", "#2c3036")
        text = "#ffffff"
    if state == "sel":
        top, bottom, text = ("#12385e", "#2a70b4", "#e8f3ff")
    underline = f'<rect x="6" y="22" width="242" height="3" fill="{ACCENT}"/>' if lit else ""
    body = (f'<path d="M0 25 L0 6 Q0 0 6 0 L248 0 Q254 0 254 6 L254 25 Z" fill="url(#g)" stroke="#0c0e11"/>'
            f'{underline}'
            f'<text x="127" y="17" font-family="{FONT}" font-size="12" font-weight="bold" '
            f'letter-spacing="2" fill="{text}" text-anchor="middle">{caption}</text>')
    return svg(254, 25, body, gradient("g", top, bottom))


for prefix, active_page in (("tab1_", 0), ("tab_", 1)):
    for name, caption, page in (("search", "SEARCH", 0), ("info", "INFORMATION", 1)):
        for state in ("nor", "over", "sel"):
            pictures[f"{prefix}{name}_{state}"] = tab(caption, page == active_page, state)


# Speed pictures: large 75 x 38 ("speed_minus3"), small 20 x 16 ("speed1_minus3", "speed1_0").
# Faster and slower must never look alike: faster is blue, its bars rise to the right and
# it says FASTER; slower is amber, its bars fall to the right and it says SLOWER. Both give
# the speed itself ("130%", "50%"), never a difference that reads as a speed.
SLOWER = "#f0a030"


def speed_large(step):
    percent = 100 + 10 * step
    faster = step > 0
    colour = ACCENT if faster else SLOWER
    bars = []
    for i in range(5):
        height = 4 + 3 * (i if faster else 4 - i)
        lit = i < abs(step) if faster else i >= 5 - abs(step)
        bars.append(f'<rect x="{6 + i * 13}" y="{33 - height}" width="10" height="{height}" rx="1" '
                    f'fill="{colour if lit else "#3a3f47"}"/>')
    word = "FASTER" if faster else "SLOWER"
    body = (f'<rect width="75" height="38" rx="5" fill="#15181c" stroke="{colour}"/>{"".join(bars)}'
            f'<text x="5" y="12" font-family="{FONT}" font-size="7" font-weight="bold" fill="{colour}">{word}</text>'
            f'<text x="71" y="13" font-family="{FONT}" font-size="10" font-weight="bold" fill="#e6edf5" '
            f'text-anchor="end">{percent}%</text>')
    return svg(75, 38, body)


def speed_small(step):
    label = "1x" if step == 0 else f"{100 + 10 * step}"
    colour = "#e6edf5" if step == 0 else ACCENT if step > 0 else SLOWER
    body = (f'<rect width="20" height="16" rx="3" fill="#15181c" stroke="#3a3f47"/>'
            f'<text x="10" y="11.5" font-family="{FONT}" font-size="{8 if step == 0 else 7}" font-weight="bold" '
            f'fill="{colour}" text-anchor="middle">{label}</text>')
    return svg(20, 16, body)


pictures["speed1_0"] = speed_small(0)
for i in range(1, 6):
    pictures[f"speed_plus{i}"] = speed_large(i)
    pictures[f"speed_minus{i}"] = speed_large(-i)
    pictures[f"speed1_plus{i}"] = speed_small(i)
    pictures[f"speed1_minus{i}"] = speed_small(-i)


# Acceleration indicators, 15 x 15.
def lamp(inner, outer):
    return svg(15, 15, f'<circle cx="7.5" cy="7.5" r="6.5" fill="url(#g)" stroke="#111"/>'
                       f'<circle cx="5.5" cy="5" r="2" fill="#ffffff" opacity="0.45"/>',
               f'<radialGradient id="g" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="{inner}"/>'
               f'<stop offset="1" stop-color="{outer}"/></radialGradient>')


pictures["gsensor_orange"] = lamp("#ffd27a", "#e07b00")
pictures["gsensor_red"] = lamp("#ff8a80", "#c40000")


# Kind pictures of the file list, 30 x 14 badges.
def badge(text, colour):
    return svg(30, 14, f'<rect width="30" height="14" rx="3" fill="{colour}"/>'
                       f'<text x="15" y="10.5" font-family="{FONT}" font-size="9" font-weight="bold" '
                       f'fill="#ffffff" text-anchor="middle">{text}</text>')


pictures["event1_nor"] = badge("NOR", "#2e8b57")
pictures["event2_nor"] = badge("EVT", "#d98200")
pictures["event3_nor"] = badge("EMG", "#c62828")

# Window chrome.
pictures["title_bar"] = svg(1024, 27,
    '<rect width="1024" height="27" fill="url(#g)"/><rect y="26" width="1024" height="1" fill="#2fa8ff" opacity="0.6"/>'
    f'<circle cx="16" cy="13.5" r="7" fill="none" stroke="{ACCENT}" stroke-width="2.5"/>'
    f'<circle cx="16" cy="13.5" r="2.5" fill="{ACCENT}"/>'
    f'<text x="32" y="18" font-family="{FONT}" font-size="13" font-weight="bold" letter-spacing="3" fill="#e6edf5">TREVANO</text>'
    f'<text x="122" y="18" font-family="{FONT}" font-size="11" fill="#7d8794">Dashboard Camera Viewer</text>',
    gradient("g", "#2b3038", "#121418"))

pictures["ctrl_dash"] = svg(1024, 106,
    '<rect width="1024" height="106" fill="url(#g)"/>'
    '<rect y="0" width="1024" height="2" fill="#2fa8ff" opacity="0.5"/>'
    '<rect x="632" y="44" width="270" height="56" rx="8" fill="#0d0f12" stroke="#2a2f36"/>'
    '<rect x="8" y="44" width="610" height="56" rx="8" fill="#0d0f12" stroke="#2a2f36"/>',
    gradient("g", "#24282f", "#0e1013"))

pictures["main_view_bg"] = svg(1020, 382,
    '<rect width="1020" height="382" fill="url(#g)"/>'
    '<g stroke="#1c2026" stroke-width="1">' +
    "".join(f'<line x1="{x}" y1="0" x2="{x}" y2="382"/>' for x in range(0, 1021, 40)) +
    "".join(f'<line x1="0" y1="{y}" x2="1020" y2="{y}"/>' for y in range(0, 383, 40)) + '</g>',
    gradient("g", "#0b0d10", "#16191e"))

pictures["about_logo"] = svg(64, 64,
    f'<rect width="64" height="64" rx="12" fill="#15181c"/>'
    f'<circle cx="32" cy="32" r="20" fill="none" stroke="{ACCENT}" stroke-width="6"/>'
    f'<circle cx="32" cy="32" r="7" fill="{ACCENT}"/>'
    f'<rect x="44" y="10" width="12" height="8" rx="2" fill="#c62828"/>')


# Small chrome buttons 20 x 20 and dashboard picture buttons 36 x 33.
def chrome_button(glyph):
    return svg(20, 20, f'<rect x="0.5" y="0.5" width="19" height="19" rx="4" fill="#2a2f36" stroke="#444b55"/>{glyph}')


pictures["btn_help"] = chrome_button(
    f'<text x="10" y="14.5" font-family="{FONT}" font-size="12" font-weight="bold" fill="#d8dee6" text-anchor="middle">?</text>')
pictures["btn_minimize"] = chrome_button('<rect x="5" y="12" width="10" height="2.5" fill="#d8dee6"/>')
pictures["btn_maximize"] = chrome_button(
    '<rect x="5" y="5.5" width="10" height="9" fill="none" stroke="#d8dee6" stroke-width="1.6"/>'
    '<rect x="5" y="5" width="10" height="2.5" fill="#d8dee6"/>')
pictures["btn_exit"] = chrome_button(
    '<path d="M6 6 L14 14 M14 6 L6 14" stroke="#ff6b6b" stroke-width="2.4" stroke-linecap="round"/>')

ICONS = {
    "open": '<path d="M7 11 h8 l3 3 h11 v13 h-22 z" fill="none" stroke="#d8dee6" stroke-width="2"/>'
            f'<path d="M7 27 l4 -9 h21 l-4 9 z" fill="{ACCENT}"/>',
    "screen_print": '<rect x="8" y="9" width="20" height="8" fill="none" stroke="#d8dee6" stroke-width="2"/>'
                    f'<rect x="5" y="15" width="26" height="10" rx="2" fill="{ACCENT}"/>'
                    '<rect x="10" y="21" width="16" height="7" fill="#f4f7fa"/>',
    "setting": f'<circle cx="18" cy="16.5" r="5" fill="none" stroke="{ACCENT}" stroke-width="3"/>'
               '<g stroke="#d8dee6" stroke-width="3" stroke-linecap="round">'
               '<line x1="18" y1="5" x2="18" y2="8"/><line x1="18" y1="25" x2="18" y2="28"/>'
               '<line x1="6.5" y1="16.5" x2="9.5" y2="16.5"/><line x1="26.5" y1="16.5" x2="29.5" y2="16.5"/>'
               '<line x1="10" y1="8.5" x2="12" y2="10.5"/><line x1="24" y1="22.5" x2="26" y2="24.5"/>'
               '<line x1="26" y1="8.5" x2="24" y2="10.5"/><line x1="12" y1="22.5" x2="10" y2="24.5"/></g>',
    "data_print": '<rect x="9" y="6" width="18" height="22" rx="2" fill="none" stroke="#d8dee6" stroke-width="2"/>'
                  f'<rect x="12" y="19" width="3" height="6" fill="{ACCENT}"/><rect x="17" y="14" width="3" height="11" fill="{ACCENT}"/>'
                  f'<rect x="22" y="10" width="3" height="15" fill="{ACCENT}"/>',
    "capture": '<rect x="6" y="11" width="24" height="16" rx="3" fill="none" stroke="#d8dee6" stroke-width="2"/>'
               f'<circle cx="18" cy="19" r="5" fill="{ACCENT}"/><rect x="12" y="7" width="8" height="4" fill="#d8dee6"/>'
               '<circle cx="27" cy="9" r="3" fill="#ff6b6b"/>',
}
for name, glyph in ICONS.items():
    for state, frame in (("nor", "#1d2127"), ("over", "#2b323b")):
        pictures[f"btn_{name}_{state}"] = svg(36, 33,
            f'<rect x="0.5" y="0.5" width="35" height="32" rx="6" fill="{frame}" stroke="#3a414b"/>{glyph}')


# Playback buttons on the dashboard, 63 x 63.
PLAYBACK = {
    "play": '<path d="M25 19 L46 31.5 L25 44 Z" fill="{c}"/>',
    "pause": '<rect x="22" y="19" width="7" height="25" rx="1.5" fill="{c}"/><rect x="34" y="19" width="7" height="25" rx="1.5" fill="{c}"/>',
    "stop": '<rect x="21" y="21" width="21" height="21" rx="2" fill="{c}"/>',
    "forward": '<path d="M17 21 L31 31.5 L17 42 Z M31 21 L45 31.5 L31 42 Z" fill="{c}"/>',
    "backward": '<path d="M46 21 L32 31.5 L46 42 Z M32 21 L18 31.5 L32 42 Z" fill="{c}"/>',
    "next_file": '<path d="M19 21 L35 31.5 L19 42 Z" fill="{c}"/><rect x="38" y="21" width="5" height="21" fill="{c}"/>',
    "prev_file": '<path d="M44 21 L28 31.5 L44 42 Z" fill="{c}"/><rect x="20" y="21" width="5" height="21" fill="{c}"/>',
}
for name, glyph in PLAYBACK.items():
    for state, ring, colour in (("nor", "#3a414b", "#d8dee6"), ("over", ACCENT, "#ffffff"), ("dis", "#2a2f36", "#555c66")):
        pictures[f"btn_{name}_{state}"] = svg(63, 63,
            f'<circle cx="31.5" cy="31.5" r="29" fill="url(#g)" stroke="{ring}" stroke-width="2"/>'
            + glyph.replace("{c}", colour),
            '<radialGradient id="g" cx="0.5" cy="0.35" r="0.7"><stop offset="0" stop-color="#343b45"/>'
            '<stop offset="1" stop-color="#111418"/></radialGradient>')


def write():
    for old in os.listdir(HERE):
        if old.endswith(".svg"):
            os.remove(os.path.join(HERE, old))
    for name, text in sorted(pictures.items()):
        with open(os.path.join(HERE, name + ".svg"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    write()
