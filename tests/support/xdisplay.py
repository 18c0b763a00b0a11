"""A private X display for tests: Xvfb on a free display number, with openbox managing it.

Both servers are ended by their PIDs in close().
"""
import os
import subprocess
import time


def end_process(process, timeout=10.0):
    """Ends one process a test started, by its PID."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XDisplay:
    def __init__(self, width=1920, height=1080, window_manager=True, timeout=10.0):
        read_end, write_end = os.pipe()
        # -displayfd: the server picks a free display number and says which.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            end_process(self.xvfb)
            raise RuntimeError("Xvfb gave no display number")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._wait_for_window_manager(timeout)

    def _wait_for_window_manager(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True, errors="replace")
            if "window id" in probe.stdout:
                return
            time.sleep(0.05)
        self.close()
        raise RuntimeError("openbox did not start")

    def processes(self):
        return [p for p in (self.wm, self.xvfb) if p is not None]

    def close(self):
        for process in self.processes():
            end_process(process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
