#!/usr/bin/python3
"""Runs a command on a display of its own: Xvfb on a free display number, with openbox.

  run_with_display.py COMMAND [ARGS...]

Both servers are ended by their process ids, whatever the command does.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdisplay import XDisplay  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with XDisplay(1280, 1024) as display:
        return subprocess.call(sys.argv[1:], env=display.env)


if __name__ == "__main__":
    sys.exit(main())
