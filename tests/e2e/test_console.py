"""The console flavour: launcher.exe branded with "brand --subsystem
console" and started as a shell starts a console program, its standard
streams on pipes. Every message goes to standard error byte for byte and
no window of the launcher's own comes up; exit codes are java's; standard
input reaches the VM; a start with no console and no standard handles at
all runs; Ctrl+C reaches the VM's console handler.

The VM is the test-only jvm.dll (no Windows Java runtime exists here). Like
a real VM it writes through the standard handles it found at its creation
(where Java's System.out and System.err write) and through its runtime's C
library (fakejvmio.dll, for a VM's own messages), and handles the console's
Ctrl+C itself (see tests/fakejvm/README.md)."""

import os
import shutil
import signal

from harness import LauncherTestCase, Record, ini_text, windows_path
from ui_support import write_bitmap

DOWNLOAD = "https://adoptium.net"  # the launcher's own download page
DESCRIBED = b'Exception in thread "main" %s (fake VM)\r\n'


class ConsoleTestCase(LauncherTestCase):
    """Applications whose executable is the console flavour of launcher.exe,
    made once by the branding tool."""

    console_exe = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if ConsoleTestCase.console_exe is None:
            folder = os.path.join(cls.session.work_root, "console-flavour")
            os.makedirs(folder, exist_ok=True)
            exe = os.path.join(folder, "launcher.exe")
            status, out, err = cls.session.wine(
                [os.environ["BRAND_EXE"], "--subsystem", "console",
                 windows_path(cls.session.launcher_exe), windows_path(exe)])
            if status != 0:
                raise AssertionError("brand --subsystem console failed: %r %r" % (out, err))
            ConsoleTestCase.console_exe = exe

    def console_app(self, ini=None, jre=True, **jre_options):
        app = self.make_app(ini=ini or ini_text(), launcher=self.console_exe)
        if jre:
            self.make_jre(app.folder, "jre", **jre_options)
        return app

    def jvm_path(self, app):
        return windows_path(os.path.join(app.folder, "jre", "bin", "client", "jvm.dll"))


class Messages(ConsoleTestCase):

    def test_each_message_is_its_text_on_standard_error(self):
        not_a_library = os.path.join(self.work, "not-a-library.dll")
        with open(not_a_library, "wb") as f:
            f.write(b"this is not a library\r\n")
        # (case, INI text, JRE options or None, fake VM environment, standard error)
        cases = [
            ("no class path", ini_text(class_path=None), {}, {},
             b"Java Class Path was not specified in INI file.\n"),
            ("no main class", ini_text(main_class=None), {}, {},
             b"Main class was not specified in INI file.\n"),
            ("library that does not load", None, {"library": not_a_library}, {},
             b"Failed to load Java VM library: %s (errno = 193).\n"),
            ("library without JNI_CreateJavaVM", None, {"variant": "nocreate"}, {},
             b"Windows exception: cannot find CreateJavaVM JNI (errno = 127).\n"),
            ("VM not created", None, {}, {"FAKEJVM_FAIL": "create"},
             b"JNI exception: failed to create the Java VM.\n"),
            ("main class not found", None, {}, {"FAKEJVM_FAIL": "findclass"},
             DESCRIBED % b"java/lang/NoClassDefFoundError" +
             b"Could not find the main class com/example/App.\n"),
            ("no main method", None, {}, {"FAKEJVM_FAIL": "nomain"},
             b"No main method found in specified class.\n"),
            ("class name not made", None, {}, {"FAKEJVM_FAIL": "stringclass"},
             b"Failed to load Main Class: com/example/App.\n"),
            ("no runtime", ini_text(minimum="11"), None, {},
             b"The Java Runtime Environment (JRE) was not found. Please download and install a "
             b"JRE (minimum version 11) from:\n" + DOWNLOAD.encode() + b"\n"),
        ]
        for name, ini, jre, env, expected in cases:
            with self.subTest(name):
                app = self.console_app(ini=ini, jre=jre is not None, **(jre or {}))
                if b"%s" in expected:
                    expected = expected % self.jvm_path(app).encode()
                result = self.run_console(app, env=env)
                self.assertEqual((result.exit_code, result.stdout, result.stderr),
                                 (-1, b"", expected))
                shutil.rmtree(app.folder)


class ProgramRuns(ConsoleTestCase):

    def test_exit_codes_are_javas(self):
        cases = [
            ("main returns", {}, 0, b""),
            ("uncaught exception", {"FAKEJVM_FAIL": "throw"}, 1,
             DESCRIBED % b"java/lang/IllegalStateException"),
            ("System.exit(3)", {"FAKEJVM_EXIT": "3"}, 3, b""),
            ("System.exit(0)", {"FAKEJVM_EXIT": "0"}, 0, b""),
        ]
        app = self.console_app()
        for name, env, code, stderr in cases:
            with self.subTest(name):
                result = self.run_console(app, env=env)
                self.assertEqual((result.exit_code, result.stdout, result.stderr),
                                 (code, b"", stderr))
                self.assertEqual(result.record.events("main"), ["com/example/App"])

    def test_streams_reach_the_vm_and_its_c_library(self):
        data = b"first line\r\nsecond\n\x00\xff no end of line"
        for crt in ("ucrtbase", "msvcr100"):
            with self.subTest(crt):
                app = self.console_app(crt=crt)
                result = self.run_console(app, args=["one", "two"], stdin=data,
                                          env={"FAKEJVM_PRINT": "hello", "FAKEJVM_STDIN": "1"})
                self.assertEqual(result.exit_code, 0)
                self.assertEqual(result.stdout, b"java stdout hello\nruntime stdout hello\r\n"
                                                b"runtime fd 1 hello\r\n")
                self.assertEqual(result.stderr, b"java stderr hello\nruntime stderr hello\r\n"
                                                b"runtime fd 2 hello\r\n")
                self.assertEqual(result.record.events("stdin"), [data.hex()])
                self.assertEqual(result.record.args, [b"one", b"two"])
                self.assertEqual(result.record.events("misuse"), [])
                shutil.rmtree(app.folder)

    def test_no_splash_while_main_runs(self):
        image = os.path.join(self.work, "splash.bmp")
        write_bitmap(image, 64, 48)
        app = self.console_app(ini=ini_text(splash=windows_path(image)))
        with self.console_launch(app, hold_main=True) as launch:
            self.assertTrue(launch.wait_for_event("main"))
            # A splash would be up now, until main returns.
            self.assertEqual(launch.windows(), [])
            launch.release_main()
            self.assertEqual(launch.wait_exit(), 0)

    def test_ctrl_c_reaches_the_vms_console_handler(self):
        # Wine turns SIGINT to a console program's process group into the
        # console's Ctrl+C event, as a terminal's Ctrl+C: the VM's handler
        # runs the shutdown hooks and ends the process with 130. Ctrl+Break
        # and the closing of a console window have no such way in from the
        # outside under Wine; they reach the same handler on Windows.
        app = self.console_app()
        with self.console_launch(app, hold_main=True) as launch:
            self.assertTrue(launch.wait_for_event("main"))
            launch.signal(signal.SIGINT)
            self.assertEqual(launch.wait_exit(), 130)
        record = Record(launch.record_path)
        self.assertEqual(record.events("console"), ["event 0"])
        self.assertTrue(record.has("shutdown"))
        self.assertFalse(record.has("destroy"))


class NoStandardHandles(ConsoleTestCase):
    """Started with no console and null or invalid standard handles, as from
    a shortcut or by a service: nothing to write to, and still no crash."""

    def test_runs_and_fails_quietly(self):
        for handles in ("null", "invalid"):
            with self.subTest(handles):
                app = self.console_app()
                result = self.run_app(app, no_std_handles=handles,
                                      env={"FAKEJVM_PRINT": "nowhere", "FAKEJVM_STDIN": "1",
                                           "FAKEJVM_FAIL": "throw"})
                self.assertEqual(result.exit_code, 1)
                self.assertEqual(result.record.events("stdin"), [""])
                self.assertEqual(result.record.events("misuse"), [])
                self.assertEqual(result.output, b"")
                app.write_ini(ini_text(class_path=None))
                result = self.run_app(app, no_std_handles=handles)
                self.assertEqual(result.exit_code, -1)
                self.assertEqual(result.output, b"")
                shutil.rmtree(app.folder)
