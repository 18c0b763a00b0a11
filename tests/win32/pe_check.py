#!/usr/bin/python3
"""Checks the header of the built quorvel.exe: a 32-bit i386 image for the graphical
subsystem 4.0, image version 1.0, importing system DLLs only, with no link time stamp, and
byte-identical to a second build of the same sources in another build tree.

Usage: pe_check.py --exe build-win32/quorvel.exe
                   [--rebuild SOURCE_DIR WORK_DIR TOOLCHAIN BUILD_TYPE PRODUCT_HOST]
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys

import pefile

# DLLs that every Windows since the 32-bit ones carries; the C and C++ runtimes of the
# compiler are linked in.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "ole32.dll",
               "oleaut32.dll", "shell32.dll", "msvcrt.dll", "comdlg32.dll", "comctl32.dll"}


def header_problems(path):
    problems = []
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    header, optional = pe.FILE_HEADER, pe.OPTIONAL_HEADER

    def expect(what, actual, wanted):
        if actual != wanted:
            problems.append(f"{what} is {actual!r}, expected {wanted!r}")

    expect("machine", header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
    expect("optional header magic (PE32)", optional.Magic, 0x10B)
    expect("executable image flag",
           bool(header.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_EXECUTABLE_IMAGE"]),
           True)
    expect("DLL flag",
           bool(header.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"]), False)
    expect("subsystem", optional.Subsystem,
           pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
    expect("subsystem version",
           (optional.MajorSubsystemVersion, optional.MinorSubsystemVersion), (4, 0))
    expect("image version", (optional.MajorImageVersion, optional.MinorImageVersion), (1, 0))
    expect("link time stamp", header.TimeDateStamp, 0)

    imports = [entry.dll.decode("ascii", "replace").lower()
               for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    if not imports:
        problems.append("imports nothing")
    for dll in imports:
        if dll not in SYSTEM_DLLS:
            problems.append(f"imports {dll}, which is not a system DLL")
    pe.close()
    return problems


def rebuild(source, work, toolchain, build_type, product_host):
    """Builds quorvel.exe once more, from scratch, in a tree of another name."""
    shutil.rmtree(work, ignore_errors=True)
    subprocess.run(["cmake", "-S", source, "-B", work, f"-DCMAKE_TOOLCHAIN_FILE={toolchain}",
                    f"-DCMAKE_BUILD_TYPE={build_type}", f"-DPRODUCT_HOST={product_host}",
                    "-DQUORVEL_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", work, "--target", "quorvel", "--parallel"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(work, "quorvel.exe")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--rebuild", nargs=5,
                        metavar=("SOURCE_DIR", "WORK_DIR", "TOOLCHAIN", "BUILD_TYPE",
                                 "PRODUCT_HOST"))
    args = parser.parse_args()

    problems = header_problems(args.exe)
    if args.rebuild:
        try:
            second = rebuild(*args.rebuild)
        except subprocess.CalledProcessError as error:
            problems.append(f"the second build failed: {error}")
        else:
            if not filecmp.cmp(args.exe, second, shallow=False):
                problems.append(f"{second} differs from {args.exe}: the build is not "
                                "reproducible")
            else:
                shutil.rmtree(args.rebuild[1], ignore_errors=True)

    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    if problems:
        return 1
    print(f"{args.exe}: i386, GUI subsystem 4.0, image version 1.0, system DLLs only"
          + (", reproducible" if args.rebuild else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
