#!/usr/bin/python3
"""Draws the application icon and writes every resource file of the build from version.json.

Writes into --out:
  quorvel.ico              the complete icon file (header, one entry, the image at offset 22)
  icon_image.bin           the same image bytes, for the Windows icon-image resource 30001
  icon_group.bin           the Windows group directory whose one entry names image 30001
  quorvel.rc               the Windows resource script: both icon forms and the version record
  icon_data.cpp            quorvel.ico as a C++ array, for the Linux program
  hicolor/<N>/quorvel.png  scaled copies for the desktop's icon theme
  quorvel.desktop          the desktop entry
  <metainfo id>.metainfo.xml  the version record's values for software centres

Standard library only, so any build host can run it.
"""

import argparse
import json
import math
import os
import struct
import sys
import zlib
from xml.sax.saxutils import escape

SIZE = 556
COLOUR_ROW = SIZE * 3  # 1668: a multiple of four, so no pad bytes
MASK_ROW = (SIZE + 31) // 32 * 4  # 72: 556 bits filled out to 32-bit words
IMAGE_ID = 30001
PNG_SIZES = (16, 24, 32, 48, 64, 128, 256)

# The picture: a rounded window with a menu bar strip and a globe in its page.
MARGIN = 18
CORNER = 86
BORDER = 22
BAR_BOTTOM = 132
FRAME = (0x2B, 0x3A, 0x55)
MENU_ITEM = (0xC9, 0xD6, 0xEA)
PAGE = (0xF4, 0xF7, 0xFB)
SEA = (0x2F, 0x7F, 0xD8)
GRID = (0xD2, 0xE8, 0xFF)
RIM = (0x1C, 0x4E, 0x8E)


def inside_rounded(x, y, left, top, right, bottom, radius):
    """Whether pixel centre (x, y) lies in the rounded rectangle [left, right) x [top, bottom)."""
    px, py = x + 0.5, y + 0.5
    if not (left <= px < right and top <= py < bottom):
        return False
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius


def globe_colour(x, y, cx, cy, radius):
    """The globe's colour at (x, y), or None outside it."""
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    dist = math.hypot(dx, dy)
    if dist > radius:
        return None
    if dist > radius - 10:
        return RIM
    half_line = 4.0
    # Equator and two parallels.
    for offset in (0.0, -0.5 * radius, 0.5 * radius):
        if abs(dy - offset) <= half_line:
            return GRID
    # Central meridian and two elliptic ones.
    if abs(dx) <= half_line:
        return GRID
    semi = 0.5 * radius
    ellipse = math.hypot(dx / semi, dy / radius)
    if abs(ellipse - 1.0) * semi <= half_line:
        return GRID
    return SEA


def menu_colour(x, y):
    """Four small items on the menu bar: two arrows, a wide one and a short one."""
    cy = (MARGIN + BORDER + BAR_BOTTOM) / 2
    items = ((70, 118), (136, 184), (202, 312), (330, 370))
    for left, right in items:
        if inside_rounded(x, y, left, cy - 20, right, cy + 20, 14):
            return MENU_ITEM
    return None


def draw_picture():
    """Gives rows top first: each a list of (r, g, b) or None for a transparent pixel."""
    outer = (MARGIN, MARGIN, SIZE - MARGIN, SIZE - MARGIN)
    # The page's bottom corners follow the frame's; its top edge meets the bar square.
    bottom = SIZE - MARGIN - BORDER
    page = (MARGIN + BORDER, BAR_BOTTOM - CORNER, SIZE - MARGIN - BORDER, bottom)
    globe_cx = SIZE / 2
    globe_cy = (BAR_BOTTOM + bottom) / 2
    globe_r = (bottom - BAR_BOTTOM) / 2 - 26
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if not inside_rounded(x, y, *outer, CORNER):
                row.append(None)
                continue
            colour = FRAME
            if inside_rounded(x, y, *page, CORNER - BORDER) and y >= BAR_BOTTOM:
                colour = globe_colour(x, y, globe_cx, globe_cy, globe_r) or PAGE
            elif y < BAR_BOTTOM:
                colour = menu_colour(x, y) or FRAME
            row.append(colour)
        rows.append(row)
    return rows


def icon_image(rows):
    """The 40-byte header, the colour bitmap and the mask, both bottom row first."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 24, 0, 0, 72, 72, 0, 0)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(MASK_ROW)
        for x, pixel in enumerate(row):
            if pixel is None:
                colour += b"\0\0\0"  # black under every transparent pixel
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = pixel
                colour += bytes((b, g, r))
        mask += bits
    assert len(colour) == SIZE * COLOUR_ROW and len(mask) == SIZE * MASK_ROW
    return header + bytes(colour) + bytes(mask)


def directory_fields(image):
    # Width and height are stored modulo 256: 556 gives 44.
    return (SIZE % 256, SIZE % 256, 0, 0, 1, 24, len(image))


def icon_file(image):
    return (struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", *directory_fields(image), 22) +
            image)


def icon_group(image):
    return (struct.pack("<HHH", 0, 1, 1) +
            struct.pack("<BBBBHHIH", *directory_fields(image), IMAGE_ID))


def rc_text(value):
    if any(c in value for c in '"\\') or not value.isprintable():
        sys.exit(f"generate_resources: cannot write {value!r} in the resource script")
    return f'"{value}"'


def resource_script(version):
    fv = ",".join(str(n) for n in version["file_version"])
    pv = ",".join(str(n) for n in version["product_version"])
    table = f'{version["language"]:04X}{version["codepage"]:04X}'
    lines = [
        "// Written by generate_resources.py from version.json: change those, not this file.",
        "// Every resource goes under the neutral language.",
        "LANGUAGE 0, 0",
        "",
        "// windres numbers the images of an ICON statement itself; raw resources keep id 30001.",
        '1 14 "icon_group.bin"',
        f'{IMAGE_ID} 3 "icon_image.bin"',
        "",
        "1 VERSIONINFO",
        f"FILEVERSION {fv}",
        f"PRODUCTVERSION {pv}",
        f'FILEFLAGSMASK {version["file_flags_mask"]:#x}',
        f'FILEFLAGS {version["file_flags"]:#x}',
        f'FILEOS {version["file_os"]:#x}',
        f'FILETYPE {version["file_type"]:#x}',
        f'FILESUBTYPE {version["file_subtype"]:#x}',
        "BEGIN",
        '  BLOCK "VarFileInfo"',
        "  BEGIN",
        f'    VALUE "Translation", {version["language"]:#06x}, {version["codepage"]}',
        "  END",
        '  BLOCK "StringFileInfo"',
        "  BEGIN",
        f'    BLOCK "{table}"',
        "    BEGIN",
    ]
    for key, value in version["strings"]:
        lines.append(f"      VALUE {rc_text(key)}, {rc_text(value)}")
    lines += ["    END", "  END", "END", ""]
    return "\n".join(lines)


def cpp_array(data):
    lines = [
        "// Written by generate_resources.py: the application icon file, embedded in the program.",
        "#include <cstdint>",
        "#include <span>",
        "",
        '#include "resources/app_icon.h"',
        "",
        "namespace quorvel::resources {",
        "namespace {",
        f"constexpr std::uint8_t kIconFile[{len(data)}] = {{",
    ]
    for start in range(0, len(data), 32):
        lines.append(",".join(str(b) for b in data[start:start + 32]) + ",")
    lines += [
        "};",
        "}  // namespace",
        "",
        "std::span<const std::uint8_t> IconFile() { return kIconFile; }",
        "",
        "}  // namespace quorvel::resources",
        "",
    ]
    return "\n".join(lines)


def box_weights(source, target):
    """For each target index, the source indices it covers with their share of its area."""
    scale = source / target
    weights = []
    for i in range(target):
        lo, hi = i * scale, (i + 1) * scale
        taps = []
        j = int(lo)
        while j < hi and j < source:
            share = (min(hi, j + 1) - max(lo, j)) / scale
            if share > 0:
                taps.append((j, share))
            j += 1
        weights.append(taps)
    return weights


def scaled_rgba(rows, size):
    """Area-averages the picture to size x size, in premultiplied form; gives RGBA rows."""
    weights = box_weights(SIZE, size)
    # Premultiplied channels per pixel: transparent pixels add nothing but their share of alpha.
    planes = []
    for row in rows:
        planes.append([(0, 0, 0, 0) if p is None else (p[0], p[1], p[2], 255) for p in row])
    across = []
    for row in planes:
        out = []
        for taps in weights:
            r = g = b = a = 0.0
            for j, w in taps:
                pr, pg, pb, pa = row[j]
                r += pr * w
                g += pg * w
                b += pb * w
                a += pa * w
            out.append((r, g, b, a))
        across.append(out)
    result = []
    for taps in weights:
        out = bytearray()
        for x in range(size):
            r = g = b = a = 0.0
            for j, w in taps:
                pr, pg, pb, pa = across[j][x]
                r += pr * w
                g += pg * w
                b += pb * w
                a += pa * w
            if a < 0.5:
                out += b"\0\0\0\0"
            else:
                k = 255.0 / a
                out += bytes(min(255, round(c * k)) for c in (r, g, b)) + bytes((round(a),))
        result.append(bytes(out))
    return result


def png(rows, size):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def desktop_entry(version):
    categories = "".join(c + ";" for c in version["categories"])
    return "\n".join([
        "[Desktop Entry]",
        "Type=Application",
        f'Name={version["title"]}',
        f'Comment={version["summary"]}',
        f'Exec={version["executable"]}',
        f'Icon={version["executable"]}',
        "Terminal=false",
        f"Categories={categories}",
        "",
    ])


def metainfo(version):
    company = dict(version["strings"])["CompanyName"]
    release = ".".join(str(n) for n in version["product_version"])
    developer_id = version["metainfo_id"].rsplit(".", 1)[0]
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<component type="desktop-application">',
        f'  <id>{escape(version["metainfo_id"])}</id>',
        "  <metadata_license>CC0-1.0</metadata_license>",
        f'  <name>{escape(version["title"])}</name>',
        f'  <summary>{escape(version["summary"])}</summary>',
        # <developer> for current readers, <developer_name> for older ones.
        f'  <developer id="{escape(developer_id)}">',
        f"    <name>{escape(company)}</name>",
        "  </developer>",
        f"  <developer_name>{escape(company)}</developer_name>",
        "  <description>",
        f'    <p>{escape(version["description"])}</p>',
        "  </description>",
        f'  <launchable type="desktop-id">{escape(version["executable"])}.desktop</launchable>',
        "  <provides>",
        f'    <binary>{escape(version["executable"])}</binary>',
        "  </provides>",
        "  <releases>",
        f'    <release version="{escape(release)}" date="{escape(version["release_date"])}"/>',
        "  </releases>",
        "</component>",
        "",
    ])


def write(path, data):
    """Writes only when the content changes, so a rerun does not rebuild what depends on it."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True, help="version.json")
    parser.add_argument("--out", required=True, help="output directory")
    args = parser.parse_args()
    with open(args.version, encoding="utf-8") as f:
        version = json.load(f)

    rows = draw_picture()
    image = icon_image(rows)
    ico = icon_file(image)
    out = args.out
    write(os.path.join(out, "quorvel.ico"), ico)
    write(os.path.join(out, "icon_image.bin"), image)
    write(os.path.join(out, "icon_group.bin"), icon_group(image))
    write(os.path.join(out, "quorvel.rc"), resource_script(version))
    write(os.path.join(out, "icon_data.cpp"), cpp_array(ico))
    for size in PNG_SIZES:
        write(os.path.join(out, "hicolor", str(size), "quorvel.png"), png(scaled_rgba(rows, size), size))
    write(os.path.join(out, "quorvel.desktop"), desktop_entry(version))
    write(os.path.join(out, version["metainfo_id"] + ".metainfo.xml"), metainfo(version))


if __name__ == "__main__":
    main()
