""""Output File" with the windowed launcher under Wine.

What the test VM writes lands in the file: through the standard handles it
found at its creation (where Java's System.out and System.err write),
through its runtime's C library (fakejvmio.dll against ucrtbase.dll, which
the system's own libraries have loaded into the process long before any VM,
as on Windows 10 and later; or against msvcr100.dll, loaded with the VM as
Java 8's) and through the launcher's own C library (msvcrt.dll, where the
test VM describes an exception). So it does whether the launcher was started
with standard handles (from a shell, an IDE) or with none (from a
shortcut). Also: the start line, the rollover past 1 MB, files that cannot
be used, and instances that append at once."""

import os
import re

from harness import LauncherTestCase, ini_text, windows_path

START_LINE = re.compile(rb"--- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d, process (\d+) ---")
# What the test VM writes with FAKEJVM_PRINT, before the text: through the
# handles, the runtime's C library's streams, and its descriptors.
THROUGH_HANDLES = [b"java stdout", b"java stderr"]
THROUGH_STREAMS = [b"runtime stdout", b"runtime stderr"]
THROUGH_DESCRIPTORS = [b"runtime fd 1", b"runtime fd 2"]
EVERY_WAY = THROUGH_HANDLES + THROUGH_STREAMS + THROUGH_DESCRIPTORS
DESCRIBED = b'Exception in thread "main" java/lang/IllegalStateException (fake VM)'


def lines_of(data):
    """The lines of a file written by Java (LF) and C libraries in text mode (CRLF)."""
    return [line[:-1] if line.endswith(b"\r") else line for line in data.split(b"\n")]


class OutputFile(LauncherTestCase):

    def app_with_output(self, output, crt="ucrtbase", folder="app"):
        app = self.make_app(ini=ini_text(extra="Output File=%s\r\n" % output), folder=folder)
        self.make_jre(app.folder, "jre", crt=crt)
        return app

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_every_writer_lands_in_the_file(self):
        # Started without standard handles, a C library that was in the
        # process before the redirection (the launcher's msvcrt.dll, and
        # ucrtbase.dll) has a stdout and stderr that were never opened. The
        # launcher reopens them where the library allows it; Wine's does not
        # (its freopen refuses a stream without a descriptor), so there only
        # what goes through descriptors and handles is looked for.
        cases = [
            ("ucrtbase", None, EVERY_WAY + [DESCRIBED]),
            ("msvcr100", None, EVERY_WAY + [DESCRIBED]),
            ("ucrtbase", "null", THROUGH_HANDLES + THROUGH_DESCRIPTORS),
            ("msvcr100", "null", EVERY_WAY),
        ]
        for crt, handles, expected in cases:
            with self.subTest(crt=crt, started_with=handles or "handles"):
                folder = "%s-%s" % (crt, handles)
                log = os.path.join(self.work, folder, "logs", "deeper", "output.log")
                app = self.app_with_output(windows_path(log), crt=crt, folder=folder)
                result = self.run_app(app, no_std_handles=handles,
                                      env={"FAKEJVM_PRINT": "hello", "FAKEJVM_FAIL": "throw"})
                # A windowed program keeps 0 after an uncaught exception.
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.output, b"")
                lines = lines_of(self.read(log))
                self.assertTrue(START_LINE.fullmatch(lines[0]), lines)
                for line in expected:
                    if line != DESCRIBED:
                        line += b" hello"
                    self.assertEqual(lines.count(line), 1, (line, lines))
                self.assertEqual(result.record.events("misuse"), [])

    def test_a_file_past_one_megabyte_rolls_over(self):
        log = os.path.join(self.work, "output.log")
        old = b"x" * (1024 * 1024) + b"\r\n"
        with open(log, "wb") as f:
            f.write(old)
        with open(log + ".1", "wb") as f:
            f.write(b"older\r\n")
        os.chmod(log + ".1", 0o444)  # read-only: replaced all the same
        app = self.app_with_output(windows_path(log))
        self.assertEqual(self.run_app(app, env={"FAKEJVM_PRINT": "new"}).exit_code, 0)
        self.assertEqual(self.read(log + ".1"), old)
        lines = lines_of(self.read(log))
        self.assertTrue(START_LINE.fullmatch(lines[0]), lines)
        self.assertEqual(sorted(lines[1:]), sorted([b""] + [way + b" new" for way in EVERY_WAY]))

    def test_a_file_that_cannot_be_used_changes_nothing(self):
        plain = os.path.join(self.work, "plain.txt")
        with open(plain, "wb") as f:
            f.write(b"a file, not a folder\r\n")
        read_only = os.path.join(self.work, "read-only.log")
        with open(read_only, "wb") as f:
            f.write(b"keep\r\n")
        os.chmod(read_only, 0o444)
        folder = os.path.join(self.work, "a-folder")
        os.mkdir(folder)
        cases = [
            ("folder cannot be made", windows_path(os.path.join(plain, "logs", "output.log"))),
            ("a folder", windows_path(folder)),
            ("10,000 characters", "C:\\" + "n" * 9997),
            ("read-only file", windows_path(read_only)),
        ]
        for number, (what, path) in enumerate(cases):
            with self.subTest(what):
                if path == windows_path(read_only) and os.geteuid() == 0:
                    # Wine leaves the check to the Unix permissions.
                    self.skipTest("running as root, whom Wine lets write to read-only files")
                app = self.app_with_output(path, folder="app-%d" % number)
                result = self.run_app(app, env={"FAKEJVM_PRINT": "x"})
                self.assertEqual(result.exit_code, 0)
                # Where it would have gone without the key: the launcher's
                # standard output and error, here one file of the test's.
                self.assertEqual(sorted(lines_of(result.output)),
                                 sorted([b""] + [way + b" x" for way in EVERY_WAY]))
        self.assertEqual(self.read(plain), b"a file, not a folder\r\n")
        self.assertEqual(self.read(read_only), b"keep\r\n")
        self.assertEqual(os.listdir(folder), [])

    def test_instances_started_together_keep_every_line_whole(self):
        log = os.path.join(self.work, "output.log")
        app = self.app_with_output(windows_path(log))
        launches = [self.launch(app, env={"FAKEJVM_PRINT": "run%d" % i}) for i in range(4)]
        self.assertEqual([launch.wait_exit() for launch in launches], [0] * 4)
        lines = lines_of(self.read(log))
        pids = sorted(int(m.group(1)) for m in map(START_LINE.fullmatch, lines) if m)
        self.assertEqual(pids, sorted(launch.pid for launch in launches), lines)
        for i in range(4):
            for way in EVERY_WAY:
                self.assertEqual(lines.count(b"%s run%d" % (way, i)), 1, lines)
