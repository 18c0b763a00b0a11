#!/usr/bin/python3
"""Checks the application icon and the version record, field by field.

Reads the build's generated files:
  check_resources.py --ico quorvel.ico --group icon_group.bin --image icon_image.bin
                     [--res quorvel.res]     (the resource script compiled by windres -O res)
or the resources of a built executable (needs pefile):
  check_resources.py --exe quorvel.exe [--ico quorvel.ico]

The expected values are written out here, not read from version.json, so a wrong value in the
data shows up as a failure. Exits 1 if any check fails.
"""

import argparse
import struct
import sys

SIZE = 556
COLOUR_ROW = 1668
MASK_ROW = 72
IMAGE_BYTES = 967480
ICO_BYTES = 6 + 16 + IMAGE_BYTES
IMAGE_ID = 30001
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
STRINGS = [
    ("CompanyName", "Halvorine"),
    ("ProductName", "Quorvel"),
    ("FileVersion", "1.00"),
    ("ProductVersion", "1.00"),
    ("InternalName", "quorvel"),
    ("OriginalFilename", "quorvel.exe"),
]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = []

    def expect(self, what, actual, wanted):
        if actual == wanted:
            self.passed += 1
        else:
            self.failed.append(f"{what}: got {actual!r}, want {wanted!r}")

    def fail(self, what):
        self.failed.append(what)


def entry_fields(data, offset):
    """width, height, colours, reserved, planes, bits, bytes: shared by both directory forms."""
    return struct.unpack_from("<BBBBHHI", data, offset)


WANTED_ENTRY = (44, 44, 0, 0, 1, 24, IMAGE_BYTES)


def check_image(c, name, image):
    c.expect(f"{name} size", len(image), IMAGE_BYTES)
    if len(image) != IMAGE_BYTES:
        return
    header = struct.unpack_from("<IiiHHIIiiII", image, 0)
    c.expect(f"{name} header", header, (40, SIZE, 2 * SIZE, 1, 24, 0, 0, 72, 72, 0, 0))
    colour_at, mask_at = 40, 40 + SIZE * COLOUR_ROW
    c.expect(f"{name} colour bitmap bytes", mask_at - colour_at, 927408)
    c.expect(f"{name} mask bytes", len(image) - mask_at, 40032)
    transparent = opaque = 0
    not_black = []
    bad_pad = []
    for row in range(SIZE):
        mask = image[mask_at + row * MASK_ROW:mask_at + (row + 1) * MASK_ROW]
        # Bits 556..575 fill the row out to 32-bit words and must be zero.
        if mask[69] & 0x0F or mask[70] or mask[71]:
            bad_pad.append(row)
        colour = image[colour_at + row * COLOUR_ROW:colour_at + (row + 1) * COLOUR_ROW]
        for x in range(SIZE):
            if mask[x // 8] & (0x80 >> (x % 8)):
                transparent += 1
                if colour[3 * x:3 * x + 3] != b"\0\0\0":
                    not_black.append((x, SIZE - 1 - row))
            else:
                opaque += 1
    c.expect(f"{name} mask pad bits zero (rows with pad set)", bad_pad[:5], [])
    c.expect(f"{name} black under transparent pixels (first offenders, top-down x, y)",
             not_black[:5], [])
    # A rounded shape: the corners are see-through, the middle is not.
    bottom_left = bool(image[mask_at] & 0x80)  # first stored row is the bottom one
    c.expect(f"{name} has transparent and opaque pixels", (transparent > 0, opaque > 0),
             (True, True))
    c.expect(f"{name} bottom-left corner transparent", bottom_left, True)
    middle_row = mask_at + (SIZE // 2) * MASK_ROW
    c.expect(f"{name} middle pixel opaque",
             image[middle_row + (SIZE // 2) // 8] & (0x80 >> ((SIZE // 2) % 8)), 0)


def check_icon_file(c, ico):
    c.expect("icon file size", len(ico), ICO_BYTES)
    if len(ico) < 22:
        return None
    c.expect("icon file header (reserved, type, count)", struct.unpack_from("<HHH", ico, 0),
             (0, 1, 1))
    c.expect("icon file entry", entry_fields(ico, 6), WANTED_ENTRY)
    c.expect("icon file image offset", struct.unpack_from("<I", ico, 18)[0], 22)
    image = ico[22:]
    check_image(c, "icon file image", image)
    return image


def check_group(c, name, group):
    c.expect(f"{name} size", len(group), 6 + 14)
    if len(group) != 20:
        return
    c.expect(f"{name} header (reserved, type, count)", struct.unpack_from("<HHH", group, 0),
             (0, 1, 1))
    c.expect(f"{name} entry", entry_fields(group, 6), WANTED_ENTRY)
    c.expect(f"{name} image id", struct.unpack_from("<H", group, 18)[0], IMAGE_ID)


def align4(n):
    return (n + 3) & ~3


def utf16z(data, pos):
    """A zero-terminated UTF-16LE text at pos; gives it and the position after the zero."""
    end = pos
    while True:
        if end + 2 > len(data):
            raise ValueError(f"unterminated text at {pos}")
        if data[end:end + 2] == b"\0\0":
            return data[pos:end].decode("utf-16-le"), end + 2
        end += 2


def parse_version_node(data, pos):
    """One VS_VERSIONINFO-style node: length, value length, type, key, value, children."""
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    if length < 6 or end > len(data):
        raise ValueError(f"node at {pos} has length {length}")
    key, p = utf16z(data, pos + 6)
    p = align4(p)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[p:p + value_bytes]
    node = {"key": key, "kind": kind, "value_length": value_length, "value": value,
            "length": length, "value_end": p + value_bytes - pos, "children": []}
    p = align4(p + value_bytes)
    while p < end:
        child, p = parse_version_node(data, p)
        node["children"].append(child)
    if p != align4(end):
        raise ValueError(f"children of {key!r} overrun its length")
    return node, align4(end)


def check_version(c, data):
    try:
        root, _ = parse_version_node(data, 0)
    except (ValueError, struct.error, UnicodeDecodeError) as e:
        c.fail(f"version record does not parse: {e}")
        return
    c.expect("version root key", root["key"], "VS_VERSION_INFO")
    c.expect("version root value length", root["value_length"], 52)
    fixed = struct.unpack_from("<13I", root["value"].ljust(52, b"\0"), 0)
    names = ("signature", "structure version", "file version MS", "file version LS",
             "product version MS", "product version LS", "file flags mask", "file flags",
             "file OS", "file type", "file subtype", "file date MS", "file date LS")
    wanted = (0xFEEF04BD, 0x00010000, 0x00010000, 0, 0x00010000, 0, 0, 0, 4, 1, 0, 0, 0)
    for name, got, want in zip(names, fixed, wanted):
        c.expect(f"fixed part {name}", got, want)

    blocks = root["children"]
    c.expect("version blocks in order", [b["key"] for b in blocks],
             ["VarFileInfo", "StringFileInfo"])
    if [b["key"] for b in blocks] != ["VarFileInfo", "StringFileInfo"]:
        return
    var_info, string_info = blocks
    c.expect("VarFileInfo values", [v["key"] for v in var_info["children"]], ["Translation"])
    if var_info["children"]:
        translation = var_info["children"][0]
        c.expect("Translation kind (binary)", translation["kind"], 0)
        c.expect("Translation (language, code page)",
                 struct.unpack("<HH", translation["value"]) if len(translation["value"]) == 4
                 else translation["value"], (0x0409, 1200))
    c.expect("string tables", [t["key"] for t in string_info["children"]], ["040904B0"])
    if len(string_info["children"]) != 1:
        return
    table = string_info["children"][0]
    c.expect("strings: keys in order", [s["key"] for s in table["children"]],
             [k for k, _ in STRINGS])
    for s, (key, value) in zip(table["children"], STRINGS):
        c.expect(f"{key} kind (text)", s["kind"], 1)
        c.expect(f"{key} value length in characters, with its zero", s["value_length"],
                 len(value) + 1)
        c.expect(f"{key} value", s["value"], (value + "\0").encode("utf-16-le"))
        # Nothing may follow the terminating zero inside the string's own length.
        c.expect(f"{key} ends at its zero", s["length"], s["value_end"])


def read_res(data):
    """The resources of a .res file: list of (type, name, language, bytes)."""

    def ident(pos):
        if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
            return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
        return utf16z(data, pos)

    out = []
    pos = 0
    while pos + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, pos)
        kind, p = ident(pos + 8)
        name, p = ident(p)
        p = align4(p)
        language = struct.unpack_from("<IHH", data, p)[2]
        body = data[pos + header_size:pos + header_size + data_size]
        if len(body) != data_size:
            raise ValueError("truncated .res file")
        if not (data_size == 0 and kind == 0 and name == 0):  # the file's empty lead entry
            out.append((kind, name, language, body))
        pos = align4(pos + header_size + data_size)
    return out


def read_exe(c, path):
    try:
        import pefile
    except ImportError:
        sys.exit("check_resources: --exe needs pefile (run it with /usr/bin/python3)")
    pe = pefile.PE(path)
    c.expect("machine (i386)", pe.FILE_HEADER.Machine, 0x14C)
    opt = pe.OPTIONAL_HEADER
    c.expect("subsystem (GUI)", opt.Subsystem, 2)
    c.expect("subsystem version", (opt.MajorSubsystemVersion, opt.MinorSubsystemVersion), (4, 0))
    c.expect("image version", (opt.MajorImageVersion, opt.MinorImageVersion), (1, 0))
    out = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        c.fail(f"{path} has no resources")
        return out
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        kind_id = kind.id if kind.name is None else str(kind.name)
        for name in kind.directory.entries:
            name_id = name.id if name.name is None else str(name.name)
            for lang in name.directory.entries:
                entry = lang.data.struct
                out.append((kind_id, name_id, lang.id,
                            pe.get_data(entry.OffsetToData, entry.Size)))
    return out


def check_resources(c, resources, image, group):
    for kind, name, language, _ in resources:
        c.expect(f"language of resource type {kind} id {name}", language, 0)
    by_kind = {}
    for kind, name, _, body in resources:
        by_kind.setdefault(kind, []).append((name, body))
    c.expect("group icons", [n for n, _ in by_kind.get(RT_GROUP_ICON, [])], [1])
    c.expect("icon images", [n for n, _ in by_kind.get(RT_ICON, [])], [IMAGE_ID])
    c.expect("version records", [n for n, _ in by_kind.get(RT_VERSION, [])], [1])
    for name, body in by_kind.get(RT_GROUP_ICON, []):
        check_group(c, f"group icon resource {name}", body)
        if group is not None:
            c.expect("group icon resource equals the group file", body == group, True)
    for name, body in by_kind.get(RT_ICON, []):
        check_image(c, f"icon image resource {name}", body)
        if image is not None:
            c.expect("icon image resource equals the icon file's image", body == image, True)
    for _, body in by_kind.get(RT_VERSION, []):
        check_version(c, body)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ico")
    parser.add_argument("--group")
    parser.add_argument("--image")
    parser.add_argument("--res")
    parser.add_argument("--exe")
    args = parser.parse_args()
    if not (args.ico or args.exe):
        parser.error("give --ico or --exe")

    c = Checks()
    image = check_icon_file(c, read(args.ico)) if args.ico else None
    group = None
    if args.image:
        raw = read(args.image)
        check_image(c, "icon image file", raw)
        if image is not None:
            c.expect("icon image file equals the icon file's image", raw == image, True)
        image = image if image is not None else raw
    if args.group:
        group = read(args.group)
        check_group(c, "group file", group)
    if args.res:
        try:
            resources = read_res(read(args.res))
        except (ValueError, struct.error, UnicodeDecodeError) as e:
            c.fail(f"{args.res} does not parse: {e}")
        else:
            check_resources(c, resources, image, group)
    if args.exe:
        check_resources(c, read_exe(c, args.exe), image, group)

    for failure in c.failed:
        print("FAIL", failure)
    print(f"{c.passed} checks passed, {len(c.failed)} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
