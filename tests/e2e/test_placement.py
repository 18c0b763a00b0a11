"""The window's placement: saved at every close unless minimised, restored at the next start."""
import signal
import unittest

import harness

T = harness.TWIPS_PER_PIXEL


def px(twips):
    return int(twips / T + 0.5)


class PlacementTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Class cleanups run even when a later step of this setup fails.
        cls.display = harness.Display(1920, 1080)
        cls.addClassCleanup(cls.display.close)
        cls.site = harness.Server()
        cls.addClassCleanup(cls.site.close)
        cls.name = f"127.0.0.1:{cls.site.port}"

    def setUp(self):
        self.profile = harness.Profile()
        self.addCleanup(self.profile.close)

    def start(self):
        window = harness.Window(self.display, self.profile, self.name)
        self.addCleanup(window.end)
        # The window manager has placed the window once its frame extents are set.
        harness.wait_for(lambda: window.extents() != (0, 0, 0, 0), 10, "the frame")
        harness.time.sleep(0.3)
        return window

    def stored(self):
        return self.profile.settings().get(self.name, {})

    def assertFrame(self, frame, expected, slack=1):
        for got, want, what in zip(frame, expected, ("x", "y", "width", "height")):
            self.assertLessEqual(abs(got - want), slack, f"{what}: {frame} against {expected}")

    def test_first_start_and_exact_cycles(self):
        window = self.start()
        # 200 twips right of and below the centred design size, 500 twips smaller.
        self.assertFrame(window.frame(), (px(14400 - 8062.5 + 200), px(8100 - 4290 + 200),
                                          px(15625), px(8080)))
        first = window.frame()
        window.close()
        stored = self.stored()
        self.assertEqual(stored["windowstate"], "0")
        self.assertEqual([float(stored[k]) for k in ("left", "top", "width", "height")],
                         [v * T for v in first])
        for cycle in range(5):
            window = self.start()
            self.assertEqual(window.frame(), first, f"cycle {cycle}")
            self.assertFalse(window.maximized())
            window.close()
            self.assertEqual(self.stored(), stored)

    def test_close_while_maximized(self):
        window = self.start()
        normal = window.frame()
        self.display.run("wmctrl", "-i", "-r", window.xid, "-b", "add,maximized_vert,maximized_horz")
        harness.wait_for(window.maximized, 10, "maximised")
        harness.wait_for(lambda: window.frame()[2] == 1920, 10, "the maximised frame")
        maximized = window.frame()
        window.close()
        stored = self.stored()
        self.assertEqual(stored["windowstate"], "2")
        self.assertEqual([float(stored[k]) for k in ("left", "top", "width", "height")],
                         [v * T for v in maximized])

        window = self.start()
        harness.wait_for(window.maximized, 10, "maximised at start")
        self.display.run("wmctrl", "-i", "-r", window.xid, "-b", "remove,maximized_vert,maximized_horz")
        harness.wait_for(lambda: not window.maximized(), 10, "normal")
        harness.time.sleep(0.3)
        x, y, width, height = maximized
        self.assertFrame(window.frame(), (px(x * T + 200), px(y * T + 200),
                                          px(width * T - 500), px(height * T - 500)))
        self.assertNotEqual(window.frame(), normal)
        window.close()

    def test_close_while_minimized_writes_nothing(self):
        window = self.start()
        window.close()
        with open(self.profile.settings_path, "rb") as f:
            before = f.read()
        window = self.start()
        self.display.run("xdotool", "windowminimize", window.xid)
        harness.wait_for(lambda: "_NET_WM_STATE_HIDDEN" in window.states(), 10, "minimised")
        window.close()
        with open(self.profile.settings_path, "rb") as f:
            # "url" is written at every start; the placement is not touched by the close.
            self.assertEqual(f.read(), before)

    def test_termination_signals_save_like_a_close(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number):
                self.profile.write_settings({})
                window = self.start()
                frame = window.frame()
                window.signal(number)
                self.assertEqual(window.wait_exit(), 0)
                stored = self.stored()
                self.assertEqual(float(stored["left"]), frame[0] * T)
                self.assertEqual(stored["windowstate"], "0")

    def test_every_kind_of_close_request_saves(self):
        def close_button(window):
            x, y, width, _ = window.frame()
            _, _, top, _ = window.extents()
            # openbox draws the close button at the right end of the title bar.
            self.display.run("xdotool", "mousemove", str(x + width - 9), str(y + top // 2),
                             "click", "1")

        def alt_f4(window):
            window.activate()
            self.display.run("xdotool", "key", "alt+F4")

        def delete_window(window):
            harness.xdisplay.send_delete_window(self.display.name, int(window.xid))

        for close in (close_button, alt_f4, delete_window):
            with self.subTest(close.__name__):
                self.profile.write_settings({})
                window = self.start()
                frame = window.frame()
                close(window)
                self.assertEqual(window.wait_exit(), 0)
                stored = self.stored()
                self.assertEqual(float(stored["top"]), frame[1] * T)
                self.assertEqual(stored["windowstate"], "0")

    def test_hand_edited_entries(self):
        placement = {"left": "1500", "top": "1200", "width": "12000", "height": "6000"}
        cases = [
            # windowstate, expected frame in twips, maximised
            ("1", (1500, 1200, 12000, 6000)),
            ("3", (1500, 1200, 12000, 6000)),
            ("x", (1700, 1400, 11500, 5500)),
            ("", (1700, 1400, 11500, 5500)),
        ]
        for state, expected in cases:
            with self.subTest(windowstate=state):
                self.profile.write_settings({self.name: dict(placement, windowstate=state)})
                window = self.start()
                self.assertFalse(window.maximized())
                self.assertFrame(window.frame(), tuple(px(v) for v in expected))
                window.end()

        with self.subTest("an empty left keeps the centred position"):
            self.profile.write_settings({self.name: dict(placement, left="", windowstate="0")})
            window = self.start()
            self.assertFrame(window.frame(), (px(14400 - 8062.5), px(1200), px(12000), px(6000)))
            window.end()


if __name__ == "__main__":
    unittest.main()
