#!/usr/bin/python3
"""Runs a command on a display of its own: Xvfb on a free display number, with openbox.

  run_with_display.py COMMAND [ARGS...]

Both servers are ended by their process ids, whatever the command does.
"""

import os
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    window_manager = None
    try:
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            sys.exit("run_with_display: Xvfb gave no display")
        env = dict(os.environ, DISPLAY=":" + number)
        env.pop("WAYLAND_DISPLAY", None)
        window_manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        return subprocess.call(sys.argv[1:], env=env)
    finally:
        for process in (window_manager, xvfb):
            if process is not None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


if __name__ == "__main__":
    sys.exit(main())
