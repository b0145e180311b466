"""Branded launchers under Wine: Windows' own functions read the version
resource and icons that brand.exe wrote, the manifest's settings take
effect, and the branded (and then signed) launcher runs end to end.

The VM is the test jvm.dll (a double: no Windows Java runtime exists on the
build machine); it records the process's ANSI code page ("acp <n>") and
the arguments' bytes. BRAND_EXE is build/<preset>/brand.exe and
VERSIONPROBE_EXE the probe of tests/brand/probe."""

import json
import os
import subprocess

from harness import LauncherTestCase, ini_text, sign, windows_path

# Each size of the test icon in its own colour, 256 as a PNG image, as
# ImageMagick writes them: (size, colour as rrggbb). Wine 8 hands a PNG
# icon image back with red and blue swapped (a yellow one came back cyan):
# the PNG image's colour reads the same either way.
ICON_SIZES = [(16, "ff0000"), (32, "00ff00"), (48, "0000ff"), (256, "ff00ff")]


class BrandingTestCase(LauncherTestCase):

    def brand(self, source, target, *options):
        env = dict(self.session.env)
        # Wine reads the Unix arguments in the locale's character set.
        env["LC_ALL"] = "C.UTF-8"
        status, out, err = self.session.wine(
            [os.environ["BRAND_EXE"]] + list(options) + [windows_path(source), windows_path(target)],
            env=env)
        self.assertEqual((status, err), (0, b""), options)

    def probe(self, exe):
        status, out, err = self.session.wine([os.environ["VERSIONPROBE_EXE"], windows_path(exe)])
        self.assertEqual(status, 0, err)
        return json.loads(out.decode("ascii").strip().splitlines()[-1])

    def make_icon(self):
        path = os.path.join(self.work, "app.ico")
        args = ["convert"]
        for size, colour in ICON_SIZES:
            args += ["(", "-size", "%dx%d" % (size, size), "xc:#" + colour, ")"]
        subprocess.run(args + [path], check=True, capture_output=True, timeout=60)
        return path


class WindowsReadsTheBranding(BrandingTestCase):

    def test_version_resource_and_icons(self):
        app = self.make_app()
        icon = self.make_icon()
        company = "Soci\u00e9t\u00e9 Exemple"
        comments = "c" * 10000
        self.brand(self.session.launcher_exe, app.exe, "--icon", windows_path(icon),
                   "--file-version", "2.1.0.7", "--product-version", "2.1.0.0",
                   "--set", "CompanyName=" + company, "--set", "ProductName=Viewer",
                   "--set", "Comments=" + comments, "--set", "LegalCopyright=")
        before = self.probe(self.session.launcher_exe)
        after = self.probe(app.exe)

        self.assertEqual(after["fileVersion"], "2.1.0.7")
        self.assertEqual(after["productVersion"], "2.1.0.0")
        self.assertEqual(after["translation"], "040904b0")
        code_page = "cp%d" % after["acp"]
        strings = {name: bytes.fromhex(value).decode(code_page)
                   for name, value in after["strings"].items()}
        self.assertEqual(strings, {
            "CompanyName": company,
            "ProductName": "Viewer",
            "Comments": comments,
            "FileVersion": "2.1.0.7",
            "ProductVersion": "2.1.0.0",
            "FileDescription": "Java application launcher",
            "InternalName": "launcher",
            "OriginalFilename": "launcher.exe",
        })

        self.assertEqual(after["iconGroups"], 1)
        for (size, colour), loaded in zip(ICON_SIZES, after["icons"]):
            with self.subTest(size=size):
                self.assertEqual(loaded["size"], size)
                self.assertEqual(loaded["icon"], {"width": size, "height": size, "pixel": colour})
        self.assertEqual(after["extracted"]["large"], {"width": 32, "height": 32, "pixel": "00ff00"})
        # Wine 8 makes the small icon of ExtractIconEx from the 32-pixel
        # image (LoadImage at 16 takes the 16-pixel one, as above).
        small = after["extracted"]["small"]
        self.assertEqual((small["width"], small["height"]), (16, 16))
        self.assertIn(small["pixel"], [colour for _, colour in ICON_SIZES])
        # The icon was the launcher's before.
        self.assertNotEqual(before["icons"][0]["icon"]["pixel"], "ff0000")

        self.assertEqual(after["dialog201"], before["dialog201"])
        self.assertEqual(after["manifest"], before["manifest"])


class BrandedLauncherRuns(BrandingTestCase):

    def test_runs_end_to_end_in_the_ansi_code_page(self):
        app = self.make_app(ini=ini_text())
        self.make_jre(app.folder, "jre")
        self.brand(self.session.launcher_exe, app.exe, "--icon", windows_path(self.make_icon()),
                   "--set", "ProductName=Viewer", "--execution-level", "highestAvailable")
        result = self.run_app(app, args=["caf\u00e9"])
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.events("acp"), ["1252"])
        self.assertEqual(result.record.events("main"), ["com/example/App"])
        self.assertEqual(result.record.args, [b"caf\xe9"])

    def test_utf8_makes_paths_values_and_arguments_utf8(self):
        # A folder, a configuration value and an argument beyond ASCII: the
        # launcher finds its INI through its UTF-8 path and hands on
        # UTF-8 bytes.
        class_path = "lib\\caf\u00e9.jar"
        app = self.make_app(folder="Appli \u00e9t\u00e9")
        app.write_ini(ini_text(class_path=class_path).encode("utf-8"))
        self.make_jre(app.folder, "jre")
        self.brand(self.session.launcher_exe, app.exe, "--utf8")
        manifest = bytes.fromhex(self.probe(app.exe)["manifest"]).decode("utf-8")
        self.assertIn(">UTF-8</activeCodePage>", manifest)

        result = self.run_app(app, args=["caf\u00e9", "\u00e0 b"])
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.events("acp"), ["65001"])
        self.assertEqual(result.record.args, ["caf\u00e9".encode("utf-8"), "\u00e0 b".encode("utf-8")])
        self.assertEqual(result.record.options[0],
                         ("-Djava.class.path=" + class_path).encode("utf-8").decode("latin-1"))

    def test_branded_with_a_jar_and_signed_runs(self):
        app = self.make_app(ini=ini_text())
        self.make_jre(app.folder, "jre")
        branded = os.path.join(self.work, "branded.exe")
        self.brand(self.session.launcher_exe, branded, "--set", "ProductName=Viewer")
        with open(branded, "ab") as f:
            f.write(b"PK\x05\x06" + b"\0" * 18)  # an empty zip archive
        os.remove(app.exe)
        sign(self.work, branded, app.exe)
        result = self.run_app(app)
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.events("main"), ["com/example/App"])
