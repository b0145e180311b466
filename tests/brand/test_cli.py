"""The brand tool from the outside, as an author's script calls it: refusals
(exit code, one line on standard error, no output left behind), the Linux
and the Windows tool writing the same bytes, and the one-file recipe (brand,
append a jar, sign) with the real JDK and osslsigncode.

Environment (set by ctest, see CMakeLists.txt):
  BRAND_HOST_EXE      the tool built for the build machine
  BRAND_EXE           the Windows tool (Windows presets only; run under Wine)
  WINE_SESSION_DIR    the Wine session of the build tree (Windows presets)
  BRAND_INPUTS        launcher executables to brand, separated by ':'
  BRAND_NOT_LAUNCHER  a Windows executable that is not a launcher
  BRAND_WORK_DIR      where the temporary files go
  JDK_HOME            the JDK whose javac, jar and java are used
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import read_session_env, sign, windows_path  # noqa: E402

TIMEOUT = 120


class Tool:
    """One build of the tool: the native one, or the Windows one under Wine."""

    def __init__(self, name, exe, wine_env=None):
        self.name = name
        self.exe = exe
        self.wine_env = wine_env

    def path(self, path):
        return windows_path(path) if self.wine_env else path

    def run(self, args):
        """Runs the tool; returns (exit status, stdout, stderr). File
        names in args are already in the tool's form (see path())."""
        if self.wine_env:
            command = ["wine", self.exe] + args
            env = self.wine_env
        else:
            command = [self.exe] + args
            env = None
        proc = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                              env=env, timeout=TIMEOUT)
        return proc.returncode, proc.stdout, proc.stderr


def tools():
    found = [Tool("native", os.environ["BRAND_HOST_EXE"])]
    if os.environ.get("BRAND_EXE"):
        env = dict(os.environ)
        env.update(read_session_env(os.environ["WINE_SESSION_DIR"]))
        # Wine reads the Unix arguments in the locale's character set.
        env["LC_ALL"] = "C.UTF-8"
        found.append(Tool("windows", os.environ["BRAND_EXE"], env))
    return found


def launchers():
    return [p for p in os.environ["BRAND_INPUTS"].split(":") if p]


def ico_file(images):
    """An .ico file from (width, height, data) images, planes 1, 32 bits."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for width, height, data in images:
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, _, data in images)


def bitmap_image(size, colour):
    """A 32-bit icon image: BITMAPINFOHEADER, pixels, AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_row = ((size + 31) // 32) * 4
    return header + struct.pack("<I", colour) * (size * size) + b"\0" * (mask_row * size)


class ToolTestCase(unittest.TestCase):

    def setUp(self):
        root = os.environ.get("BRAND_WORK_DIR") or tempfile.gettempdir()
        os.makedirs(root, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1] + "-", dir=root)
        self.addCleanup(shutil.rmtree, self.work, True)

    def file(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def brand(self, tool, args, input_path, output_path):
        """Runs tool on the files; fails the test unless it succeeds."""
        status, out, err = tool.run(args + [tool.path(input_path), tool.path(output_path)])
        self.assertEqual((status, err), (0, b""), "%s tool: %r" % (tool.name, args))
        return self.read(output_path)


class Refusals(ToolTestCase):

    def test_each_refusal_is_one_line_and_leaves_no_output(self):
        launcher = launchers()[0]
        good_ico = ico_file([(16, 16, bitmap_image(16, 0xff0000ff)),
                             (32, 32, bitmap_image(32, 0xff00ff00))])
        past_end = bytearray(good_ico)
        struct.pack_into("<I", past_end, 6 + 8, 0x7fffffff)
        signed = os.path.join(self.work, "signed.exe")
        sign(self.work, launcher, signed)
        long_value = "x" * 10000
        inputs = {
            "launcher": launcher,
            "text": self.file("notes.txt", b"not an executable\n"),
            "truncated": self.file("truncated.exe", self.read(launcher)[:4096]),
            "signed": signed,
            "not a launcher": os.environ["BRAND_NOT_LAUNCHER"],
            "missing": os.path.join(self.work, "missing.exe"),
        }
        # 4,000 entries naming one 4 KB image: 17 MB of images in the output.
        shared = bitmap_image(32, 0xff0000ff)
        many_copies = struct.pack("<HHH", 0, 1, 4000) + b"".join(
            struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(shared), 6 + 16 * 4000)
            for _ in range(4000)) + shared
        icons = {
            "many copies": self.file("copies.ico", many_copies),
            "truncated": self.file("truncated.ico", good_ico[:len(good_ico) // 2]),
            "empty": self.file("empty.ico", struct.pack("<HHH", 0, 1, 0)),
            "past end": self.file("pastend.ico", bytes(past_end)),
        }
        # (name, options, input, output in a missing folder, exit code,
        # start of the message after "brand: ")
        cases = [
            ("truncated icon", ["--icon", icons["truncated"]], "launcher", False, 1,
             "%s: image 2 of the icon file lies past its end" % icons["truncated"]),
            ("icon without images", ["--icon", icons["empty"]], "launcher", False, 1,
             "%s: the icon file holds no image" % icons["empty"]),
            ("icon claiming sizes past its end", ["--icon", icons["past end"]], "launcher", False, 1,
             "%s: image 1 of the icon file lies past its end" % icons["past end"]),
            ("icon naming one image thousands of times", ["--icon", icons["many copies"]],
             "launcher", False, 1,
             "%s: the icon file's images come to more than 16 MiB" % icons["many copies"]),
            ("version number out of range", ["--file-version", "1.2.3.65536"], "launcher", False, 2,
             '--file-version: "1.2.3.65536" is not four numbers from 0 to 65535 (A.B.C.D)'),
            ("version number not numbers", ["--product-version", "1.two.3.4"], "launcher", False, 2,
             '--product-version: "1.two.3.4" is not four numbers from 0 to 65535 (A.B.C.D)'),
            ("strings past the version resource's limit",
             ["--set", "Comments=" + long_value, "--set", "CompanyName=" + long_value,
              "--set", "ProductName=" + long_value, "--set", "FileDescription=" + long_value],
             "launcher", False, 1, "the version strings are too long"),
            ("not an executable", [], "text", False, 1, "not a Windows executable (no MZ header)"),
            ("truncated executable", [], "truncated", False, 1, "truncated executable"),
            ("signed executable", [], "signed", False, 1, "the executable is signed"),
            ("not a launcher", [], "not a launcher", False, 1, "not a launcher executable"),
            ("missing input", [], "missing", False, 1, "cannot read"),
            ("output folder missing", [], "launcher", True, 1, "cannot create"),
            ("unknown option", ["--colour", "blue"], "launcher", False, 2, "unknown option --colour"),
            ("subsystem of another word", ["--subsystem", "gui"], "launcher", False, 2,
             '--subsystem: "gui" is not console or windows'),
            ("subsystem of what is not a launcher", ["--subsystem", "console"], "not a launcher",
             False, 1, "not a launcher executable"),
        ]
        for tool in tools():
            for name, options, source, missing_folder, code, message in cases:
                if tool.wine_env and name == "strings past the version resource's limit":
                    # A Windows command line holds at most 32767 characters:
                    # too few to pass the limit. The native tool shows the
                    # refusal; the unit tests show it for the shared code.
                    continue
                with self.subTest(tool=tool.name, case=name):
                    folder = os.path.join(self.work, "out-" + tool.name)
                    os.makedirs(folder, exist_ok=True)
                    output = os.path.join(folder, "missing", "app.exe") if missing_folder \
                        else os.path.join(folder, "app.exe")
                    # An earlier output is left as it was.
                    if not missing_folder:
                        with open(output, "wb") as f:
                            f.write(b"earlier output")
                    args = [tool.path(a) if a in icons.values() else a for a in options]
                    status, out, err = tool.run(args + [tool.path(inputs[source]), tool.path(output)])
                    self.assertEqual(status, code, err)
                    self.assertEqual(out, b"")
                    lines = err.decode("utf-8", "replace").splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    expected = message
                    if tool.wine_env:
                        expected = expected.replace(icons["truncated"], windows_path(icons["truncated"]))
                        expected = expected.replace(icons["empty"], windows_path(icons["empty"]))
                        expected = expected.replace(icons["past end"], windows_path(icons["past end"]))
                        expected = expected.replace(icons["many copies"],
                                                    windows_path(icons["many copies"]))
                    self.assertTrue(lines[0].startswith("brand: "), lines[0])
                    self.assertIn(expected, lines[0])
                    if missing_folder:
                        self.assertFalse(os.path.exists(os.path.dirname(output)))
                    else:
                        self.assertEqual(os.listdir(folder), ["app.exe"])
                        self.assertEqual(self.read(output), b"earlier output")

    def test_long_strings_within_the_limit(self):
        launcher = launchers()[0]
        for tool in tools():
            with self.subTest(tool=tool.name):
                out = os.path.join(self.work, tool.name + ".exe")
                data = self.brand(tool, ["--set", "Comments=" + "y" * 10000], launcher, out)
                self.assertIn(("y" * 10000).encode("utf-16-le"), data)


class SameBytes(ToolTestCase):
    """Branding is a function of its input: the same bytes from either tool,
    and branding a branded executable again the same way changes nothing."""

    def test_same_bytes_from_every_tool_and_every_run(self):
        ico = self.file("app.ico", ico_file([(16, 16, bitmap_image(16, 0xffff0000)),
                                             (48, 48, bitmap_image(48, 0xff0000ff))]))
        option_sets = [
            [],
            ["--icon", ico],
            ["--icon", ico, "--file-version", "2.1.0.7", "--product-version", "2.1.0.0",
             "--set", "CompanyName=Soci\u00e9t\u00e9 \u00c9xemple \u2013 \u65e5\u672c",
             "--set", "Comments=", "--set", "ProductName=Viewer \U0001f600",
             "--execution-level", "requireAdministrator", "--utf8"],
            ["--subsystem", "console"],
        ]
        for launcher in launchers():
            for options in option_sets:
                with self.subTest(launcher=os.path.basename(launcher), options=options):
                    outputs = {}
                    for tool in tools():
                        args = [tool.path(a) if a == ico else a for a in options]
                        once = self.brand(tool, args, launcher, os.path.join(self.work, tool.name + "1.exe"))
                        again = self.brand(tool, args, os.path.join(self.work, tool.name + "1.exe"),
                                           os.path.join(self.work, tool.name + "2.exe"))
                        self.assertEqual(again, once, "%s tool: branding twice" % tool.name)
                        outputs[tool.name] = once
                    if len(outputs) > 1:
                        self.assertEqual(outputs["windows"], outputs["native"])


def pe_fields(data):
    """(subsystem, stored checksum, computed checksum) of a PE file."""
    optional = struct.unpack_from("<I", data, 0x3C)[0] + 24
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    stored = struct.unpack_from("<I", data, optional + 64)[0]
    padded = data + b"\0" * (len(data) % 2)
    total = 0
    for i, (word,) in enumerate(struct.iter_unpack("<H", padded)):
        if i * 2 not in (optional + 64, optional + 66):
            total += word
            total = (total & 0xFFFF) + (total >> 16)
    return subsystem, stored, ((total & 0xFFFF) + (total >> 16)) + len(data)


class Subsystem(ToolTestCase):

    def test_console_and_back(self):
        for launcher in launchers():
            for tool in tools():
                with self.subTest(launcher=os.path.basename(launcher), tool=tool.name):
                    def out(name):
                        return os.path.join(self.work, "%s-%s.exe" % (tool.name, name))
                    plain = self.brand(tool, [], launcher, out("plain"))
                    console = self.brand(tool, ["--subsystem", "console"], launcher, out("console"))
                    back = self.brand(tool, ["--subsystem", "windows"], out("console"), out("back"))
                    self.assertEqual(back, plain)
                    for data, subsystem in ((plain, 2), (console, 3)):
                        found, stored, computed = pe_fields(data)
                        self.assertEqual((found, stored), (subsystem, computed))


class OneFileApplication(ToolTestCase):
    """A jar appended to the launcher: it survives branding, and brand, then
    append, then sign gives a signed file whose jar the JDK still reads."""

    def make_jar(self):
        source_dir = os.path.join(self.work, "src")
        os.makedirs(source_dir)
        with open(os.path.join(source_dir, "Hello.java"), "w") as f:
            f.write('public class Hello { public static void main(String[] a) '
                    '{ System.out.println("hello from the jar"); } }\n')
        jdk = os.environ.get("JDK_HOME", "/usr/lib/jvm/java-17-openjdk-amd64")
        classes = os.path.join(self.work, "classes")
        subprocess.run([os.path.join(jdk, "bin", "javac"), "-d", classes,
                        os.path.join(source_dir, "Hello.java")], check=True, timeout=TIMEOUT)
        jar = os.path.join(self.work, "app.jar")
        subprocess.run([os.path.join(jdk, "bin", "jar"), "--create", "--file", jar, "-C", classes, "."],
                       check=True, timeout=TIMEOUT)
        self.java = os.path.join(jdk, "bin", "java")
        return self.read(jar)

    def assertJarRuns(self, path):
        with zipfile.ZipFile(path) as archive:
            self.assertIsNone(archive.testzip())
        proc = subprocess.run([self.java, "-cp", path, "Hello"], capture_output=True, timeout=TIMEOUT)
        self.assertEqual(proc.stdout, b"hello from the jar\n", proc.stderr)

    def test_jar_survives_branding_and_signing(self):
        jar = self.make_jar()
        tool = tools()[0]
        options = ["--file-version", "3.0.0.1", "--set", "ProductName=" + "z" * 5000]
        for index, launcher in enumerate(launchers()):
            with self.subTest(launcher=os.path.basename(launcher)):
                def named(name):
                    return os.path.join(self.work, "%d-%s" % (index, name))
                # Appended first, then branded: the jar is kept byte for byte.
                appended = self.file(named("appended.exe"), self.read(launcher) + jar)
                branded = self.brand(tool, options, appended, named("branded.exe"))
                self.assertTrue(branded.endswith(jar))
                self.assertNotEqual(len(branded), len(self.read(appended)))
                self.assertJarRuns(named("branded.exe"))

                # The recipe: brand, append, sign.
                plain = self.brand(tool, options, launcher, named("plain.exe"))
                one_file = self.file(named("onefile.exe"), plain + jar)
                signed = named("signed.exe")
                cert = sign(self.work, one_file, signed)
                verify = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed],
                                        capture_output=True, timeout=TIMEOUT)
                self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
                self.assertJarRuns(signed)


if __name__ == "__main__":
    unittest.main()
