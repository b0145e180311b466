"""Every kind of program on Windows, end to end under Wine: a class whose main
the runtime chooses, an executable jar, a main module, class-path wildcards,
the runtime's own splash library.

The VM library is the test-only jvm.dll and the splash library the test-only
splashscreen.dll (doubles: no Windows Java runtime exists here; the real
runtimes start every kind of program in the Linux tests). Both write to one
record, so a test sees the order of the options, the launcher helper's calls
and the splash calls. The double's helper (sun/launcher/LauncherHelper)
behaves as Java 22 and later unless FAKEJVM_HELPER says otherwise; its
classes have the main FAKEJVM_MAIN names.
"""

import os
import zipfile

from harness import IDOK, LauncherTestCase, MESSAGE_BOX_CLASS, windows_path
from ui_support import write_bitmap

PNG = b"\x89PNG\r\n\x1a\n" + b"image data" * 10


class ProgramKinds(LauncherTestCase):

    def setUp(self):
        super().setUp()
        status, out, _ = self.session.wine(["cmd", "/c", "echo", "%LOCALAPPDATA%"])
        self.assertEqual(status, 0)
        self.local_app_data = out.decode().strip()

    def app(self, ini, release="25.0.3", splash=True):
        """An application folder of its own with a runtime in jre\\."""
        self.apps = getattr(self, "apps", 0) + 1
        app = self.make_app(ini=ini, folder="app%d" % self.apps)
        self.make_jre(app.folder, "jre", splash=splash, release=release)
        return app

    def jar(self, app, name, manifest, entries=()):
        path = app.path(name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
            jar.writestr("META-INF/MANIFEST.MF", manifest)
            for entry, data in entries:
                jar.writestr(entry, data)
        return windows_path(path)

    def capture_files(self):
        status, out, _ = self.session.wine(["cmd", "/c", "dir", "/b",
                                            self.local_app_data + "\\java-launcher-*.txt"])
        return [line for line in out.decode(errors="replace").split() if line.endswith(".txt")]

    def assert_in_order(self, record, events):
        positions = []
        for event in events:
            self.assertIn(event, record.lines)
            positions.append(record.lines.index(event))
        self.assertEqual(positions, sorted(positions), record)

    def test_each_kind_reaches_the_vm_in_order(self):
        lib_jars = ["b.jar", "A.JAR", "notes.txt"]
        cases = [
            ("a class with an instance main",
             "[Class Path]\r\nClass Path=app.jar\r\n[Java Runtime Environment]\r\nMain Class=com.example.App\r\n",
             {"FAKEJVM_MAIN": "instance"},
             ["-Djava.class.path=app.jar", "exit"],
             "helper checkAndLoadMain 1 com/example/App", "main com/example/App instance"),
            ("a jar and a wildcard class path",
             "[Class Path]\r\nClass Path=%EXEDIR%\\lib\\*\r\n"
             "[Java Runtime Environment]\r\nMain Jar=%EXEDIR%\\app.jar\r\n",
             {"FAKEJVM_JAR_MAIN": "com.example.Main"},
             ["-Djava.class.path={app}\\app.jar;{app}\\lib\\A.JAR;{app}\\lib\\b.jar", "exit"],
             "helper checkAndLoadMain 2 {app}\\app.jar", "main com/example/Main"),
            ("a main module",
             "[Class Path]\r\nModule Path=%EXEDIR%\\mods;C:\\missing\r\n"
             "[Java Runtime Environment]\r\nMain Module=com.ex/com.ex.Main\r\n",
             {},
             ["-Djava.class.path=", "--module-path={app}\\mods;C:\\missing",
              "-Djdk.module.main=com.ex", "exit", "abort"],
             "helper checkAndLoadMain 3 com.ex/com.ex.Main", "main com/ex/Main"),
        ]
        for what, ini, env, options, asked, ran in cases:
            with self.subTest(what):
                app = self.app(ini)
                self.jar(app, "app.jar", "Manifest-Version: 1.0\r\nMain-Class: com.example.Main\r\n")
                os.makedirs(app.path("lib"), exist_ok=True)
                for name in lib_jars:
                    with open(app.path("lib", name), "wb") as f:
                        f.write(b"PK")
                folder = windows_path(app.folder)
                result = self.run_app(app, args=["x"], env=env)
                self.assertEqual(result.exit_code, 0, result)
                record = result.record
                self.assertEqual(record.options, [o.replace("{app}", folder) for o in options])
                capture = "%s\\java-launcher-" % self.local_app_data
                seterr = [line for line in record.lines if line.startswith("seterr " + capture)]
                self.assertEqual(len(seterr), 1, record)
                # System.err goes to a file while the helper chooses, and
                # comes back before main runs.
                self.assert_in_order(record, [seterr[0], asked.replace("{app}", folder),
                                              "seterr stderr", ran, "arg 78", "detach", "destroy"])
                self.assertEqual(record.events("misuse"), [])
                self.assertEqual(record.events("leaks"), ["0"])
                self.assertEqual(self.capture_files(), [])

    def test_java_17_runs_no_other_main(self):
        app = self.app("[Class Path]\r\nClass Path=app.jar\r\n"
                       "[Java Runtime Environment]\r\nMain Class=com.example.App\r\n", release="17.0.15")
        result = self.run_app(app, env={"FAKEJVM_MAIN": "instance", "FAKEJVM_HELPER": "classic"})
        # As before: the failed lookup described, no box, -1; no hook added.
        self.assertEqual(result.exit_code, -1, result)
        self.assertEqual(result.record.options, ["-Djava.class.path=app.jar"])
        self.assertEqual(result.record.events("helper"), [])
        self.assertEqual(len(result.record.events("describe")), 1)

    def test_refusals_are_shown_with_the_programs_name(self):
        cases = [
            ("the runtime refuses the jar's main",
             "[Java Runtime Environment]\r\nMain Jar=%EXEDIR%\\app.jar\r\n",
             {"FAKEJVM_REFUSE": "Error: Could not find or load main class com.example.Nope"},
             "Could not start the main jar {app}\\app.jar.\n"
             "Error: Could not find or load main class com.example.Nope\n", False),
            ("a main module that cannot be resolved",
             "[Display]\r\nSplash Screen=%EXEDIR%\\splash.bmp\r\n"
             "[Java Runtime Environment]\r\nMain Module=com.missing\r\n",
             {"FAKEJVM_FAIL": "abort"},
             "Could not find or resolve the main module com.missing.\n", True),
            ("a jar that is not there",
             "[Java Runtime Environment]\r\nMain Jar=%EXEDIR%\\missing.jar\r\n", {},
             "Could not find the main jar {app}\\missing.jar.\n", False),
            ("a file that is no jar",
             "[Java Runtime Environment]\r\nMain Jar=%EXEDIR%\\viewer.ini\r\n", {},
             "The main jar {app}\\viewer.ini is not a jar file that can be read.\n", False),
        ]
        for what, ini, env, message, owned in cases:
            with self.subTest(what):
                app = self.app(ini)
                self.jar(app, "app.jar", "Main-Class: com.example.Main\r\n")
                write_bitmap(app.path("splash.bmp"), 64, 32)
                with self.launch(app, env=env) as launch:
                    box = launch.wait_window(MESSAGE_BOX_CLASS)
                    splash = [w for w in launch.windows() if w["class"] == "SplashScreenWindow"]
                    self.assertErrorBox(box, message.replace("{app}", windows_path(app.folder)),
                                        owner=splash[0]["hwnd"] if owned else None)
                    launch.press(box, IDOK)
                    self.assertEqual(launch.wait_exit(), -1)
                self.assertEqual(self.capture_files(), [])

    def test_the_runtimes_splash_library_is_driven_before_the_vm(self):
        jar_ini = "[Java Runtime Environment]\r\nMain Jar=%EXEDIR%\\app.jar\r\n"
        option_ini = ("[Class Path]\r\nClass Path=app.jar\r\n[Java Runtime Environment]\r\n"
                      "Main Class=com.example.App\r\n"
                      "Virtual Machine Parameters=-Xmx64m \"-splash:%EXEDIR%\\my splash.png\"\r\n")
        cases = [
            ("the jar's SplashScreen-Image", jar_ini, True, [], {},
             ["init", "scale 1", "memory %d 89504e470d0a1a0a" % len(PNG),
              "names images/splash.png {app}\\app.jar"]),
            ("-splash: among the VM parameters", option_ini, True, [], {},
             ["init", "scale 1", "file {app}\\my splash.png 1", "names {app}\\my splash.png -"]),
            ("a library that cannot start", jar_ini, True, [], {"FAKESPLASH_FAIL": "init"}, ["init"]),
            ("-nosplash", jar_ini, True, ["-nosplash"], {}, []),
            ("the launcher's own splash", "[Display]\r\nSplash Screen=missing.bmp\r\n" + option_ini,
             True, [], {}, []),
            ("a runtime without the library", jar_ini, False, [], {}, []),
        ]
        for what, ini, library, args, env, calls in cases:
            with self.subTest(what):
                app = self.app(ini, splash=library)
                self.jar(app, "app.jar", "Main-Class: com.example.Main\r\n"
                         "SplashScreen-Image: images/splash.png\r\n", [("images/splash.png", PNG)])
                with open(app.path("my splash.png"), "wb") as f:
                    f.write(PNG)
                result = self.run_app(app, args=args, env=env)
                self.assertEqual(result.exit_code, 0, result)
                folder = windows_path(app.folder)
                self.assertEqual(result.record.events("splash"), [c.replace("{app}", folder) for c in calls])
                # The VM never sees the launcher's own option.
                self.assertFalse([o for o in result.record.options if o.startswith("-splash:")])
                if calls:
                    self.assertLess(result.record.lines.index("splash init"),
                                    [i for i, line in enumerate(result.record.lines)
                                     if line.startswith("create ")][0])
