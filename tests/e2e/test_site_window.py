"""The site window end to end: name, start address, stored url and the four menu commands."""
import os
import unittest

import harness


class SiteWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = harness.Display()
        cls.addClassCleanup(cls.display.close)

    def setUp(self):
        self.profile = harness.Profile()
        self.addCleanup(self.profile.close)

    def serve(self, **options):
        server = harness.Server(**options)
        self.addCleanup(server.close)
        return server

    def start(self, name, **options):
        window = harness.Window(self.display, self.profile, name, **options)
        self.addCleanup(window.end)
        return window

    def test_site_named_after_the_executable(self):
        site = self.serve()
        name = f"127.0.0.1:{site.port}"
        window = self.start(name)
        site.wait_request("/")
        self.assertEqual(window.title(), name)
        harness.wait_for(lambda: self.profile.settings().get(name, {}).get("url"), 10, "url")
        self.assertEqual(self.profile.settings()[name]["url"], f"http://{name}")
        window.close()

    def test_menu_commands(self):
        site = self.serve(walk=True)
        product = self.serve(port=harness.PRODUCT_PORT)
        name = f"127.0.0.1:{site.port}"
        window = self.start(name)
        site.wait_report("/b")  # the pages walked / -> /a -> /b
        _, reports = site.snapshot()

        window.menu(0)  # "<"
        site.wait_report("/a", after=len(reports))
        _, reports = site.snapshot()
        window.menu(0)
        site.wait_report("/", after=len(reports))
        _, reports = site.snapshot()
        window.menu(1)  # ">"
        site.wait_report("/a", after=len(reports))

        requests, _ = site.snapshot()
        window.menu(2)  # "Home": the url stored at this start
        site.wait_request("/", after=len(requests))

        window.menu(3)  # "?"
        product.wait_request(harness.PRODUCT_PATH)
        self.assertEqual(window.title(), name)
        window.close()

    def test_one_mouse_click_acts_once(self):
        site = self.serve(walk=True)
        window = self.start(f"127.0.0.1:{site.port}")
        site.wait_report("/b")
        _, reports = site.snapshot()
        window.click(8, 10)  # "<" is the first item on the bar
        site.wait_report("/a", after=len(reports))
        # Once more back would show "/": a second activation from the same click must not happen.
        harness.time.sleep(1.5)
        _, after = site.snapshot()
        self.assertNotIn("/", after[len(reports):])
        window.close()

    def test_view_fills_the_client_area(self):
        site = self.serve()
        window = self.start(f"127.0.0.1:{site.port}")
        site.wait_report("/")
        for width, height in ((1040, 489), (800, 500), (300, 200), (1200, 700)):
            with self.subTest(client=(width, height)):
                self.display.run("xdotool", "windowsize", "--sync", window.xid, str(width), str(height))
                harness.wait_for(lambda: window.client()[2:] == (width, height), 10, "the new size")
                # The view takes the whole width, and the height below the menu bar.
                def fills():
                    view_width, view_height = site.last_size() or (0, 0)
                    return view_width == width and height - 40 <= view_height < height
                harness.wait_for(fills, 10, f"the view to fill {width} x {height}")
        window.close()

    def test_no_history_is_no_error(self):
        site = self.serve()
        name = f"127.0.0.1:{site.port}"
        window = self.start(name)
        site.wait_report("/")
        window.menu(0)
        window.menu(1)
        requests, _ = site.snapshot()
        window.menu(2)  # still responsive after back and forward failed
        site.wait_request("/", after=len(requests))
        self.assertIsNone(window.process.poll())
        window.close()

    def test_own_names_open_the_product_page(self):
        product = self.serve(port=harness.PRODUCT_PORT)
        for name in ("quorvel", "tesmar"):
            with self.subTest(name=name):
                requests, _ = product.snapshot()
                window = self.start(name)
                product.wait_request(harness.PRODUCT_PATH, after=len(requests))
                self.assertEqual(window.title(), "Quorvel")
                window.close()
        self.assertEqual(self.profile.settings()["Quorvel"]["url"],
                         f"http://127.0.0.1:{harness.PRODUCT_PORT}{harness.PRODUCT_PATH}")

    def test_cookies_outlive_the_run(self):
        site = self.serve()
        name = f"127.0.0.1:{site.port}"
        window = self.start(name)
        site.wait_request("/")
        window.close()
        self.assertEqual(site.cookies, [""])
        window = self.start(name)
        site.wait_request("/", after=1)
        self.assertIn("visited=yes", site.cookies[1])
        window.close()

    def test_two_sites_side_by_side(self):
        first, second = self.serve(), self.serve()
        one = self.start(f"127.0.0.1:{first.port}")
        two = self.start(f"127.0.0.1:{second.port}")
        # A second start of the same site opens a window of its own too.
        three = self.start(f"127.0.0.1:{first.port}")
        first.wait_request("/")
        second.wait_request("/")
        harness.wait_for(lambda: first.snapshot()[0].count("/") == 2, 20, "both windows of one site")
        self.assertEqual(len({one.xid, two.xid, three.xid}), 3)
        self.assertEqual(three.close(), 0)
        self.assertEqual(one.close(), 0)
        self.assertEqual(two.close(), 0)
        settings = self.profile.settings()
        for server in (first, second):
            self.assertEqual(settings[f"127.0.0.1:{server.port}"]["windowstate"], "0")

    def test_name_that_is_not_utf8(self):
        site = self.serve()
        window = self.start(b"caf\xe9")
        self.assertIn("caf", window.title())
        harness.wait_for(lambda: any(s.startswith("caf") for s in self.profile.settings()), 10,
                         "the site's section")
        window.close()


if __name__ == "__main__":
    unittest.main()
