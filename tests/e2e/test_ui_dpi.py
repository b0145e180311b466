"""The launcher's windows at 96 and at 144 DPI (150 %).

The same real runs go to the build tree's usual Wine session and to its
second one, whose programs see 144 DPI (WINE_HIDPI_SESSION_DIR). Wine treats
every process as DPI-aware, as the launcher's manifest asks Windows to: this
is what the launcher's own windows look like then. The JRE-not-found dialog
is its template's size in units of its font at each resolution, whichever
font the system gives for the template's, and keeps its controls inside it
and apart; the splash shows its bitmap pixel for pixel,
centred on the full-screen client area that the session reports.
Screenshots of both resolutions go to the artifacts: dpi-96-dialog.png,
dpi-144-dialog.png, dpi-96-splash.png, dpi-144-splash.png."""

import contextlib
import os

from harness import LauncherTestCase, Session, ini_text, windows_path, IDOK, IDCANCEL
from ui_support import DIALOG_CLASS, DIALOG_TITLE, SPLASH_CLASS, Screenshot, pixel_of, write_bitmap

RESOLUTIONS = (96, 144)
GROUP_BOX = "Missing JRE"


def mul_div(a, b, c):
    """MulDiv of positive numbers: a * b / c rounded half up."""
    return (a * b * 2 + c) // (2 * c)


def edges(window):
    r = window["rect"]
    return (r["left"], r["top"], r["right"], r["bottom"])


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def inside(a, b):
    return b[0] <= a[0] and b[1] <= a[1] and a[2] <= b[2] and a[3] <= b[3]


class Resolutions(LauncherTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sessions = {96: cls.session, 144: Session(os.environ["WINE_HIDPI_SESSION_DIR"])}

    @contextlib.contextmanager
    def in_session(self, dpi):
        """Runs what follows in the session of that resolution; gives its
        display metrics as a program there sees them."""
        session = self.sessions[dpi]
        _, metrics = session.driver("metrics")
        self.assertEqual(metrics["dpi"], dpi, "resolution of %s" % session.session_dir)
        self.session = session
        try:
            yield metrics
        finally:
            del self.session  # the class's session again

    def assertControlsInsideAndApart(self, dialog, dpi):
        """Every control inside the client area; the group box holds all but
        the OK and Cancel buttons; no two controls overlap otherwise. Child
        rectangles are in the dialog's client coordinates."""
        client = (0, 0, dialog["client"]["width"], dialog["client"]["height"])
        controls = dialog["children"]
        boxes = [c for c in controls if c["text"] == GROUP_BOX]
        self.assertEqual(len(boxes), 1)
        box = edges(boxes[0])
        others = [c for c in controls if c is not boxes[0]]
        for c in controls:
            self.assertTrue(inside(edges(c), client), "%d dpi: %r outside %r" % (dpi, c, client))
        for c in others:
            in_box = c["id"] not in (IDOK, IDCANCEL)
            self.assertEqual(inside(edges(c), box), in_box, "%d dpi: %r, box %r" % (dpi, c, box))
            if not in_box:
                self.assertFalse(overlap(edges(c), box), "%d dpi: %r" % (dpi, c))
        for i, a in enumerate(others):
            for b in others[i + 1:]:
                self.assertFalse(overlap(edges(a), edges(b)), "%d dpi: %r and %r" % (dpi, a, b))

    def test_dialog_grows_with_its_font(self):
        app = self.make_app(ini=ini_text(minimum="1.6"))
        units = {}
        for dpi in RESOLUTIONS:
            with self.in_session(dpi) as metrics:
                self.assertTrue(self.session.registry_is_clear())
                with self.launch(app) as launch:
                    dialog = launch.wait_window(DIALOG_CLASS, title=DIALOG_TITLE)
                    Screenshot(self.session, "dpi-%d-dialog" % dpi)
                    # The template's 219 x 145 dialog units in the units of
                    # its font at this resolution, as the dialog manager
                    # works them out for whatever font the name gives here.
                    x, y = metrics["dialogUnits"]["x"], metrics["dialogUnits"]["y"]
                    self.assertGreater(x * y, 0, "no dialog base units at %d dpi" % dpi)
                    units[dpi] = (x, y)
                    self.assertEqual((dialog["client"]["width"], dialog["client"]["height"]),
                                     (mul_div(219, x, 4), mul_div(145, y, 8)),
                                     "%d dpi, base units %d x %d" % (dpi, x, y))
                    self.assertControlsInsideAndApart(dialog, dpi)
                    launch.press(dialog, IDCANCEL)
                    self.assertEqual(launch.wait_exit(), -1)
        # Its font is 8 points at either resolution: more pixels at 144.
        self.assertGreater(units[144][0], units[96][0], units)
        self.assertGreater(units[144][1], units[96][1], units)

    def test_splash_pixel_for_pixel_and_centred(self):
        width, height = 200, 100
        image = os.path.join(self.work, "splash.bmp")
        write_bitmap(image, width, height)
        app = self.make_app(ini=ini_text(splash=windows_path(image)))
        self.make_jre(app.folder, "jre")
        for dpi in RESOLUTIONS:
            with self.in_session(dpi) as metrics:
                with self.launch(app, hold_main=True) as launch:
                    splash = launch.wait_window(SPLASH_CLASS)
                    self.assertTrue(launch.wait_for_event("main"))
                    shot = Screenshot(self.session, "dpi-%d-splash" % dpi)
                    r = splash["rect"]
                    self.assertEqual((r["width"], r["height"]), (width, height), "%d dpi" % dpi)
                    area = metrics["fullScreen"]
                    # Truncation toward zero, as the launcher's arithmetic.
                    self.assertEqual(r["left"], int((area["width"] - width) / 2), "%d dpi" % dpi)
                    self.assertEqual(r["top"], int((area["height"] - height) / 2), "%d dpi" % dpi)
                    # The picture's edges fall on the same pixels at both
                    # resolutions: nothing stretched it.
                    for x, y in ((0, 0), (5, 1), (99, 0), (99, 99), (100, 0), (199, 99)):
                        self.assertEqual(shot.pixel(r["left"] + x, r["top"] + y),
                                         pixel_of(x, y, width), "%d dpi, pixel %d,%d" % (dpi, x, y))
                    launch.release_main()
                    self.assertEqual(launch.wait_exit(), 0)
