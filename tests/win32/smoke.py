#!/usr/bin/python3
"""Runs quorvel.exe under Wine as a site's program and watches what it does from outside.

The exe is copied as 127.0.0.2.exe into a fresh private 32-bit Wine prefix, on an X server
and window manager of its own, with an HTTP server on 127.0.0.2 port 80 standing in for the
site. Checked: the start request, the "url" entry, the placement saved at a close and
restored at the next start, the browser view filling the client area, "Home" on the menu
bar, a close while minimised, a start maximised, a start without the browser control, and
the end of the session.

Usage: smoke.py --exe build-win32/quorvel.exe --probe build-win32/tests/win32/window_probe.exe
"""

import argparse
import ctypes
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xdisplay import XDisplay  # noqa: E402

SITE = "127.0.0.2"
SECTION_KEY = r"HKCU\Software\VB and VBA Program Settings\quorvel" + "\\" + SITE
SCREEN = (1920, 1080)
TWIPS_PER_PIXEL = 15  # Wine's default 96 pixels per inch
PLACEMENT_KEYS = ("left", "top", "width", "height", "windowstate")
WAIT = 60  # seconds to wait for any one event; runs normally take a few


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_for(what, probe, timeout=WAIT, interval=0.2):
    """Polls probe() until it gives something true, and gives that back."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise TestFailure(f"gave up waiting for {what}")
        time.sleep(interval)


class Processes:
    """Every process the test starts, ended by its PID at the end, last started first."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        self.started.append(process)
        return process

    def adopt(self, processes):
        self.started.extend(processes)

    def end_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class Display(XDisplay):
    def __init__(self, processes):
        super().__init__(*SCREEN)
        processes.adopt(self.processes())

    def run(self, args, check_rc=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True)
        if check_rc and result.returncode != 0:
            raise TestFailure(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def windows_named(self, name):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name",
                        "^" + re.escape(name) + "$"], check_rc=False)
        return [int(line) for line in out.split()]

    def geometry(self, window):
        """The X window's place and size on the screen: under a window manager, Wine's X
        window holds the menu bar and the client area, and the manager draws the frame."""
        out = self.run(["xwininfo", "-id", str(window)])
        value = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            match = re.search(r"^\s*" + label + r":\s*(-?\d+)", out, re.M)
            check(match, f"xwininfo gave no {label}")
            value[key] = int(match.group(1))
        return value

    def state(self, window):
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check_rc=False)

    def maximised(self, window):
        state = self.state(window)
        return "MAXIMIZED_VERT" in state and "MAXIMIZED_HORZ" in state

    def capture(self, window, width, rows):
        """The top `rows` rows of the window's pixels, as rows of (r, g, b) tuples, read
        through Xlib so that no image tool is needed."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Xlib's own handler would end this process on an error such as an unmapped window.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._x_error_handler = handler_type(lambda display, event: 0)
        x11.XSetErrorHandler(self._x_error_handler)
        connection = x11.XOpenDisplay(self.name.encode())
        if not connection:
            return []
        try:
            all_planes, z_pixmap = 0xFFFFFFFF, 2
            image = x11.XGetImage(connection, window, 0, 0, width, rows, all_planes, z_pixmap)
            if not image:
                return []
            try:
                result = []
                for y in range(rows):
                    row = []
                    for x in range(width):
                        value = x11.XGetPixel(image, x, y)
                        row.append(((value >> 16) & 255, (value >> 8) & 255, value & 255))
                    result.append(row)
                return result
            finally:
                x11.XDestroyImage(image)
        finally:
            x11.XCloseDisplay(connection)


class Wine:
    def __init__(self, prefix, display, processes):
        self.processes = processes
        self.env = dict(display.env, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        # Without waiting for the server to settle, first windows stay black and miss clicks.
        subprocess.run(["wineboot", "-i"], env=self.env, capture_output=True, check=True)
        subprocess.run(["wineserver", "-w"], env=self.env, check=True)

    def start(self, exe, dll_overrides=""):
        env = dict(self.env)
        if dll_overrides:
            env["WINEDLLOVERRIDES"] += ";" + dll_overrides
        return self.processes.start(["wine", exe], env=env, cwd=os.path.dirname(exe),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def probe(self, probe_exe):
        """The client area's size and the browser view's rectangle in it, from window_probe;
        the view is None when the window has no child."""
        result = subprocess.run(["wine", probe_exe, SITE], env=self.env, capture_output=True,
                                text=True)
        out = result.stdout.replace("\r", "")
        client = re.search(r"^client (\d+) (\d+)$", out, re.M)
        if result.returncode != 0 or not client:
            return None
        view = re.search(r"^view (-?\d+) (-?\d+) (\d+) (\d+)$", out, re.M)
        return {"client": tuple(map(int, client.groups())),
                "view": tuple(map(int, view.groups())) if view else None}

    def reg(self, *args):
        result = subprocess.run(["wine", "reg", *args], env=self.env, capture_output=True,
                                text=True)
        return result.returncode, result.stdout.replace("\r", "")

    def section(self):
        """The site's settings entries: name -> (type, text)."""
        rc, out = self.reg("query", SECTION_KEY)
        if rc != 0:
            return {}
        entries = {}
        for line in out.splitlines():
            match = re.match(r"^ {4}(\S+) {4}(REG_\w+) {4}(.*)$", line)
            if match:
                entries[match.group(1)] = (match.group(2), match.group(3))
        return entries

    def texts(self):
        return {name: text for name, (_, text) in self.section().items()}

    def write(self, entries):
        for name, text in entries.items():
            rc, _ = self.reg("add", SECTION_KEY, "/v", name, "/t", "REG_SZ", "/d", text, "/f")
            check(rc == 0, f"could not write {name}")

    def delete(self, names):
        for name in names:
            self.reg("delete", SECTION_KEY, "/v", name, "/f")

    def end_session(self):
        subprocess.run(["wineboot", "-e"], env=self.env, capture_output=True)

    def kill_server(self):
        """Ends every process of the prefix, the server last."""
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True)
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=WAIT)
        except subprocess.TimeoutExpired:
            pass


class Site(http.server.ThreadingHTTPServer):
    """The site on 127.0.0.2:80, keeping every request's path and Host header."""

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with site.lock:
                    site.requests.append((self.path, self.headers.get("Host", "")))
                body = b"<html><head><title>site</title></head><body>site</body></html>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__((SITE, 80), Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def count(self, path):
        with self.lock:
            return sum(1 for p, host in self.requests if p == path and host == SITE)

    def stop(self):
        self.shutdown()
        self.server_close()


class Run:
    """One start of the program, up to its window standing still on the screen."""

    def __init__(self, wine, display, exe, dll_overrides=""):
        self.display = display
        self.process = wine.start(exe, dll_overrides)
        self.window = wait_for("the window titled " + SITE,
                               lambda: (display.windows_named(SITE) or [None])[0])
        last = {}

        def settled():
            nonlocal last
            now = display.geometry(self.window)
            same = now == last
            last = now
            return same and now

        # Wine and the window manager may move it once more after the map.
        self.geometry = wait_for("the window to stand still", settled, interval=0.5)

    def close(self):
        self.display.run(["wmctrl", "-i", "-c", str(self.window)])
        self.wait_exit("a close")

    def wait_exit(self, after):
        try:
            self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program is still running after {after}")


def pixels(twips):
    return round(float(twips) / TWIPS_PER_PIXEL)


def menu_items(display, window, width):
    """Centres of the menu bar's items, left to right, found as groups of dark columns in the
    top rows of the window, where Wine draws the menu bar."""
    rows = display.capture(window, width, 24)
    if not rows:
        return []
    dark = [any(sum(row[x]) < 300 for row in rows) for x in range(len(rows[0]))]
    items, start = [], None
    for x, is_dark in enumerate(dark + [False]):
        if is_dark and start is None:
            start = x
        elif not is_dark and start is not None:
            if items and start - items[-1][1] <= 3:
                items[-1] = (items[-1][0], x)  # letters of one caption
            else:
                items.append((start, x))
            start = None
    ys = [y for y, row in enumerate(rows) if any(sum(p) < 300 for p in row)]
    if not ys:
        return []
    middle = (ys[0] + ys[-1]) // 2
    return [((a + b) // 2, middle) for a, b in items]


def expect_placement(stored, geometry, inset, what):
    """The X window's geometry against stored twips, through the Win32 frame's inset."""
    expected = {
        "x": pixels(stored["left"]) + inset["x"],
        "y": pixels(stored["top"]) + inset["y"],
        "width": pixels(stored["width"]) - inset["width"],
        "height": pixels(stored["height"]) - inset["height"],
    }
    check(geometry == expected, f"{what}: window at {geometry}, stored placement gives {expected}")


def view_covers_client(probe):
    """Gives the probe if the browser view fills the client area from its origin."""
    if probe and probe["view"] and probe["client"][0] > 0:
        if probe["view"] == (0, 0) + probe["client"]:
            return probe
    return None


def smoke(exe, probe_exe, work):
    processes = Processes()
    site = None
    wine = None
    try:
        try:
            site = Site()
        except OSError as error:
            raise TestFailure(f"cannot serve http://{SITE}:80 ({error}); the test needs to "
                              "bind port 80 on 127.0.0.2, which takes root")
        display = Display(processes)
        wine = Wine(os.path.join(work, "prefix"), display, processes)
        site_exe = os.path.join(work, SITE + ".exe")
        shutil.copyfile(exe, site_exe)

        # First start: the site's page is asked for and its address stored.
        run = Run(wine, display, site_exe)
        wait_for("GET / for Host 127.0.0.2", lambda: site.count("/") >= 1)
        wait_for('"url" in the registry', lambda: wine.section().get("url"))
        check(wine.section()["url"] == ("REG_SZ", "http://" + SITE),
              f'"url" holds {wine.section()["url"]}')
        run.close()
        saved = wine.texts()
        for key in PLACEMENT_KEYS:
            check(key in saved, f'a close in the normal state did not save "{key}"')
            check(wine.section()[key][0] == "REG_SZ", f'"{key}" is not REG_SZ')
        # Nothing stored: centred on the design size, shrunk by 500 and moved by 200 twips,
        # as the window reports it in whole pixels.
        first_start = {
            "left": SCREEN[0] * 15 / 2 - 16125 / 2 + 200,
            "top": SCREEN[1] * 15 / 2 - 8580 / 2 + 200,
            "width": 15625,
            "height": 8080,
        }
        for key, twips in first_start.items():
            check(float(saved[key]) == pixels(twips) * TWIPS_PER_PIXEL,
                  f'first start: "{key}" saved as {saved[key]}, expected '
                  f'{pixels(twips) * TWIPS_PER_PIXEL}')
        check(saved["windowstate"] == "0", f'"windowstate" saved as {saved["windowstate"]}')
        # Wine's X window is the Win32 frame less its caption and borders.
        inset = {
            "x": run.geometry["x"] - pixels(saved["left"]),
            "y": run.geometry["y"] - pixels(saved["top"]),
            "width": pixels(saved["width"]) - run.geometry["width"],
            "height": pixels(saved["height"]) - run.geometry["height"],
        }
        check(all(0 <= v < 64 for v in inset.values()), f"odd frame inset {inset}")

        # A stored placement comes back at the next start; a stale "url" is replaced.
        placement = {"left": "3000", "top": "1500", "width": "12000", "height": "7500",
                     "windowstate": "0"}
        wine.write(dict(placement, url="http://" + SITE + "/stale"))
        requests_before = site.count("/")
        run = Run(wine, display, site_exe)
        expect_placement(placement, run.geometry, inset, "restart")
        wait_for("the start request again", lambda: site.count("/") > requests_before)
        check(wine.texts()["url"] == "http://" + SITE, '"url" was not rewritten at the start')

        # The browser view fills the client area, and follows it when the window is resized.
        shown = wait_for("the view to fill the client area",
                         lambda: view_covers_client(wine.probe(probe_exe)))
        display.run(["wmctrl", "-i", "-r", str(run.window), "-e", "0,-1,-1,640,360"])
        wait_for("the view to fill the resized client area",
                 lambda: (lambda p: p if p and p["client"] != shown["client"] else None)(
                     view_covers_client(wine.probe(probe_exe))))

        # "Home" opens what "url" holds at the moment of the click.
        wine.write({"url": "http://" + SITE + "/home"})
        items = wait_for("the menu bar", lambda: (lambda i: i if len(i) == 4 else None)(
            menu_items(display, run.window, display.geometry(run.window)["width"])))
        home_x, home_y = items[2]
        display.run(["xdotool", "mousemove", "--window", str(run.window), str(home_x),
                     str(home_y), "click", "1"])
        wait_for("GET /home after a click on Home", lambda: site.count("/home") >= 1)

        # Closed while maximised: the state 2 and the maximised frame are saved.
        display.run(["wmctrl", "-i", "-r", str(run.window), "-b",
                     "add,maximized_vert,maximized_horz"])
        wait_for("the window to be maximised", lambda: display.maximised(run.window))
        run.close()
        saved = wine.texts()
        check(saved["windowstate"] == "2", f'maximised close saved "windowstate" '
                                           f'{saved["windowstate"]}')
        check(pixels(saved["width"]) >= SCREEN[0], f'maximised width saved as {saved["width"]}')

        # Started with the state 2 stored: the window opens maximised. A close while
        # minimised then saves nothing.
        run = Run(wine, display, site_exe)
        check(display.maximised(run.window), "a stored state 2 did not open maximised")
        display.run(["xdotool", "windowminimize", str(run.window)])
        wait_for("the window to be minimised",
                 lambda: "HIDDEN" in display.state(run.window))
        run.close()
        after = wine.texts()
        for key in PLACEMENT_KEYS:
            check(after.get(key) == saved[key],
                  f'a close while minimised changed "{key}" to {after.get(key)}')

        # Without the browser control the window still opens, stores "url" and saves its
        # placement.
        wine.delete(["url"])
        run = Run(wine, display, site_exe, dll_overrides="ieframe,shdocvw=d")
        wait_for('"url" without the control', lambda: wine.section().get("url"))
        probe = wine.probe(probe_exe)
        check(probe and probe["view"] is None, f"a browser view without the control: {probe}")
        run.close()
        check(wine.texts().get("windowstate") is not None, "no placement saved without the control")

        # The end of the session saves the placement too, and the program ends.
        wine.delete(PLACEMENT_KEYS)
        run = Run(wine, display, site_exe)
        wine.end_session()
        run.wait_exit("the end of the session")
        ended = wine.texts()
        for key, twips in first_start.items():
            check(key in ended and float(ended[key]) == pixels(twips) * TWIPS_PER_PIXEL,
                  f'the end of the session saved "{key}" as {ended.get(key)}')
        check(ended.get("windowstate") == "0", "the end of the session saved no state 0")
    finally:
        if wine:
            wine.kill_server()
        processes.end_all()
        if site:
            site.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True, help="window_probe.exe")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.path.isfile(exe):
        print(f"no exe at {exe}", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="quorvel-wine-")
    try:
        smoke(exe, os.path.abspath(args.probe), work)
    except TestFailure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if args.keep:
            print(f"work directory kept: {work}", file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("smoke run under Wine: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
