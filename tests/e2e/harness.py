"""Runs the real program in a private X display with a window manager, against loopback servers.

Every process started here is ended by its PID when the fixture closes.
"""
import configparser
import http.server
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xdisplay  # noqa: E402
from xdisplay import end_process  # noqa: E402

PROGRAM = os.environ.get("QUORVEL_BIN", "")
PRODUCT_PORT = int(os.environ.get("QUORVEL_PRODUCT_PORT", "0"))
PRODUCT_PATH = "/lumawick/software/tesmar/tesmar.php"
TWIPS_PER_PIXEL = 15


def wait_for(condition, timeout=20.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


# Pages that walk themselves forward once (/ to /a to /b) so the view gets a history, and that
# report every time they are shown, including when they come back from the page cache.
PAGE = """<!doctype html><html><head><title>{name}</title></head><body><h1>{name}</h1>
<script>
function size() {{
  fetch('/size?w=' + innerWidth + '&h=' + innerHeight, {{cache: 'no-store'}});
}}
addEventListener('resize', size);
addEventListener('pageshow', function () {{
  size();
  fetch('/report?page=' + encodeURIComponent(location.pathname), {{cache: 'no-store'}});
  if ('{next}' && !sessionStorage.getItem('walked{name}')) {{
    sessionStorage.setItem('walked{name}', '1');
    setTimeout(function () {{ location.href = '{next}'; }}, 300);
  }}
}});
</script></body></html>"""


class Server:
    """A loopback HTTP server that records what it is asked for."""

    def __init__(self, port=0, walk=False):
        self.requests = []  # paths in arrival order
        self.reports = []  # pages that said they were shown
        self.sizes = []  # the view's size as the page saw it, (width, height)
        self.cookies = []  # the Cookie header of every page request, "" when none
        self.lock = threading.Lock()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                with owner.lock:
                    query = urllib.parse.parse_qs(url.query)
                    if url.path == "/report":
                        owner.reports.append(query["page"][0])
                    elif url.path == "/size":
                        owner.sizes.append((int(query["w"][0]), int(query["h"][0])))
                    else:
                        owner.requests.append(self.path)
                        owner.cookies.append(self.headers.get("Cookie", ""))
                if url.path in ("/report", "/size", "/favicon.ico"):
                    self.send_response(204)
                    self.end_headers()
                    return
                nexts = {"/": "/a", "/a": "/b"} if walk else {}
                body = PAGE.format(name=url.path.strip("/") or "home",
                                   next=nexts.get(url.path, "")).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Set-Cookie", "visited=yes; Max-Age=86400; Path=/")
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def snapshot(self):
        with self.lock:
            return list(self.requests), list(self.reports)

    def wait_request(self, path, after=0, timeout=20.0):
        return wait_for(lambda: path in self.snapshot()[0][after:], timeout, f"a request for {path}")

    def last_size(self):
        with self.lock:
            return self.sizes[-1] if self.sizes else None

    def wait_report(self, page, after=0, timeout=20.0):
        return wait_for(lambda: page in self.snapshot()[1][after:], timeout, f"{page} to be shown")


class Display(xdisplay.XDisplay):
    """The tests' own X display with openbox."""

    def run(self, *command, check=False):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                errors="replace", check=check)
        return result.stdout


class Profile:
    """A user of the program: a home with its own settings and web data."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="quorvel-e2e-")
        self.config = os.path.join(self.home, ".config")

    @property
    def settings_path(self):
        return os.path.join(self.config, "quorvel", "settings.ini")

    def env(self, display):
        return dict(display.env, HOME=self.home, XDG_CONFIG_HOME=self.config,
                    XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                    XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                    XDG_RUNTIME_DIR=self.home, NO_AT_BRIDGE="1", GDK_BACKEND="x11")

    def settings(self):
        """The stored entries as {section: {key: value}}, sections as the program names them."""
        parser = configparser.RawConfigParser(delimiters=("=",), interpolation=None,
                                              comment_prefixes=("#",), strict=False)
        parser.optionxform = str
        if os.path.exists(self.settings_path):
            with open(self.settings_path, encoding="utf-8", errors="surrogateescape") as f:
                parser.read_file(f)
        return {urllib.parse.unquote(section): dict(parser[section]) for section in parser.sections()}

    def write_settings(self, sections):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as f:
            for section, entries in sections.items():
                f.write(f"[{section}]\n")
                for key, value in entries.items():
                    f.write(f"{key}={value}\n")

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)


class Window:
    """One run of the program, started under a name of its own through a symlink."""

    def __init__(self, display, profile, name, program=None):
        self.display = display
        self.directory = tempfile.mkdtemp(prefix="quorvel-name-")
        link = os.path.join(os.fsencode(self.directory), os.fsencode(name) if isinstance(name, str) else name)
        os.symlink(os.fsencode(program or PROGRAM), link)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([link], executable=link, env=profile.env(display),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self.xid = wait_for(self._find, 30, "the window")
        except BaseException:
            self.end()
            raise

    def _find(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the program ended early ({self.process.returncode}): {self.output()}")
        found = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid))
        ids = [line for line in found.split() if line.strip()]
        return ids[0] if ids else None

    def output(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def title(self):
        return self.display.run("xdotool", "getwindowname", self.xid).rstrip("\n")

    def extents(self):
        text = self.display.run("xprop", "-id", self.xid, "_NET_FRAME_EXTENTS")
        if "=" not in text:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in text.split("=", 1)[1].split(","))

    def client(self):
        info = self.display.run("xwininfo", "-id", self.xid)
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame(self):
        """The outer frame the window manager draws: x, y, width, height in pixels."""
        x, y, width, height = self.client()
        left, right, top, bottom = self.extents()
        return (x - left, y - top, width + left + right, height + top + bottom)

    def states(self):
        return self.display.run("xprop", "-id", self.xid, "_NET_WM_STATE")

    def maximized(self):
        text = self.states()
        return "_NET_WM_STATE_MAXIMIZED_VERT" in text and "_NET_WM_STATE_MAXIMIZED_HORZ" in text

    def activate(self):
        self.display.run("xdotool", "windowactivate", "--sync", self.xid)

    def menu(self, index):
        """Picks the menu command at `index` (0 to 3) with the keyboard."""
        self.activate()
        self.display.run("xdotool", "key", "--delay", "60", "F10", *(["Right"] * index), "Return")

    def click(self, x, y):
        self.display.run("xdotool", "mousemove", "--window", self.xid, str(x), str(y), "click", "1")

    def close(self, timeout=20.0):
        """Asks the window manager to close the window; waits for the program to end."""
        self.display.run("wmctrl", "-i", "-c", self.xid)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=20.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end after a close request")

    def signal(self, number):
        self.process.send_signal(number)

    def end(self):
        end_process(self.process)
        shutil.rmtree(self.directory, ignore_errors=True)
        self.log.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
