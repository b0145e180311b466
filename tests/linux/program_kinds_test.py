"""Every kind of program java starts, through the Linux launcher with the
real runtimes: OpenJDK 17, and the newest runtime installed if it is Java 25
or later (a fresh Debian 12 has none; those tests then say that they skipped
and why).

- the forms of main: static main(String[]) as before; static main(), and
  main(String[]) or main() on an instance, where the runtime runs them;
- an executable jar ("Main Jar") started as java -jar starts it: its
  manifest's Main-Class, Add-Opens, Launcher-Agent-Class and Class-Path;
- a main module ("Main Module", "Module Path") as java -p ... -m starts it,
  JavaFX on the module path included;
- class-path wildcards;
- the runtime's own splash screen, seen by java.awt.SplashScreen and on an
  Xvfb display;
- Debian's jEdit (from its jar alone) and pdfsam (with lib/*), their first
  window seen on an Xvfb display.

Each test has a folder of its own with the launcher copied in as "viewer"
and its INI file beside it; the runtime is named by "JRE Path". What a probe
saw lands in echo.txt (probe/Report.java).
"""
import os
import shutil
import subprocess
import time
import unittest
import zipfile

from harness import (JDK_HOME, PROBE_CLASSES, TIMEOUT, Xvfb, clean_env, java_version,
                     newest_runtime)
from launcher_test import LauncherTestCase

PROBE_MODS = os.environ.get("PROBE_MODS", "")
JAVAFX_MODULES = os.environ.get("JAVAFX_MODULES", "/usr/share/openjfx/lib")
JEDIT_JAR = "/usr/share/jedit/jedit.jar"
PDFSAM_HOME = "/usr/share/pdfsam"

NEWER = newest_runtime(25)
# What a Java program prints when its display refuses the connection.
X_REFUSED = "Can't connect to X11 window server"
NO_NEWER = ("no runtime of Java 25 or later under /usr/lib/jvm (a fresh Debian 12 has only "
            "OpenJDK 17): the newer forms of main are not tried")


def runtimes():
    """(name, home) of each runtime the tests run on."""
    found = [("OpenJDK 17", JDK_HOME)]
    if NEWER:
        found.append(("Java %d" % NEWER[0], NEWER[1]))
    return found


def image(path, width, height, colour="orange"):
    """An image of one colour, its format from the name (ImageMagick)."""
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:" + colour, path],
                   check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    with open(path, "rb") as f:
        return f.read()


class ProgramTestCase(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.trace = self.path("trace.txt")

    def write_config(self, jre=JDK_HOME, class_path=None, main_class=None, main_jar=None,
                     main_module=None, module_path=None, parameters="", splash=None):
        lines = []
        if splash is not None:
            lines += ["[Display]", "Splash Screen=" + splash]
        lines.append("[Class Path]")
        if class_path is not None:
            lines.append("Class Path=" + class_path)
        if module_path is not None:
            lines.append("Module Path=" + module_path)
        lines += ["[Java Runtime Environment]", "JRE Path=" + jre,
                  "Virtual Machine Parameters=-Decho.out=%s %s" % (self.echo, parameters)]
        for key, value in (("Main Class", main_class), ("Main Jar", main_jar),
                           ("Main Module", main_module)):
            if value is not None:
                lines.append("%s=%s" % (key, value))
        self.write_ini("\n".join(lines) + "\n")

    def start(self, *arguments, env=None):
        """Runs the launcher to its end, traced: (exit code, stdout, stderr)."""
        if os.path.exists(self.trace):
            os.remove(self.trace)
        full_env = {"LAUNCHER_TRACE": self.trace, "XDG_CACHE_HOME": self.path("cache")}
        full_env.update(env or {})
        return self.launch(*arguments, env=full_env)

    def report(self):
        with open(self.echo, encoding="utf-8") as f:
            return f.read().splitlines()

    def traced(self):
        with open(self.trace, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def make_jar(self, path, manifest, classes=(), entries=()):
        """A jar of the probe classes named (paths under the probe classes),
        with the manifest's text and further (name, bytes) entries."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as jar:
            if manifest is not None:
                jar.writestr("META-INF/MANIFEST.MF", manifest)
            for name in classes:
                jar.write(os.path.join(PROBE_CLASSES, name), name)
            for name, data in entries:
                jar.writestr(name, data)
        return path

    def assert_no_leftover_capture(self):
        cache = self.path("cache")
        left = [name for name in os.listdir(cache)] if os.path.isdir(cache) else []
        self.assertEqual([name for name in left if name.startswith("java-launcher-")], [])


class MainFormsTest(ProgramTestCase):
    """Main methods as the chosen runtime defines them."""

    FORMS = [
        ("probe.InstanceMain", "instance main(String[])", ["instance main(String[]) of probe.InstanceMain", "a,b"]),
        ("probe.InheritedMain", "instance main(String[])", ["instance main(String[]) of probe.InheritedMain", "a,b"]),
        ("probe.StaticNoArgsMain", "static main()", ["static main()"]),
        ("probe.InstanceNoArgsMain", "instance main()", ["instance main() of probe.InstanceNoArgsMain"]),
        # Both forms: the runtime's preference, the one with the arguments.
        ("probe.BothMains", "instance main(String[])", ["instance main(String[]) of probe.BothMains", "a,b"]),
    ]

    def test_each_form_where_the_runtime_runs_it(self):
        if not NEWER:
            self.skipTest(NO_NEWER)
        for main, form, expected in self.FORMS:
            with self.subTest(main):
                self.write_config(jre=NEWER[1], class_path=PROBE_CLASSES, main_class=main)
                if os.path.exists(self.echo):
                    os.remove(self.echo)
                code, out, err = self.start("a", "b")
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(self.report(), expected)
                self.assertIn("launch: main " + form, self.traced())

    def test_java_17_has_no_such_main(self):
        # As before: the missing static main(String[]) described, no message.
        for main, _, _ in self.FORMS:
            with self.subTest(main):
                self.write_config(class_path=PROBE_CLASSES, main_class=main)
                code, _, err = self.start()
                text = err.decode()
                self.assertEqual(code, 255, text)
                self.assertIn("java.lang.NoSuchMethodError", text)
                self.assertNotIn("Could not", text)
                self.assertFalse(os.path.exists(self.echo))

    def test_a_main_the_runtime_refuses_is_named_with_its_words(self):
        if not NEWER:
            self.skipTest(NO_NEWER)
        self.write_config(jre=NEWER[1], class_path=PROBE_CLASSES, main_class="probe.PrivateConstructorMain")
        code, out, err = self.start()
        text = err.decode()
        self.assertEqual(code, 255, text)
        self.assertTrue(text.startswith("Could not start the main class probe/PrivateConstructorMain.\nError: "),
                        text)
        self.assertIn("PrivateConstructorMain", text.split("\n", 1)[1])
        self.assertEqual(self.traced()[-1], "exit: -1")
        self.assert_no_leftover_capture()


class ExecutableJarTest(ProgramTestCase):
    """"Main Jar": started as java -jar starts it."""

    def test_the_manifest_is_applied_as_java_applies_it(self):
        opens = self.make_jar(self.path("app", "opens.jar"),
                              "Manifest-Version: 1.0\nMain-Class: probe.OpensMain\n"
                              "Add-Opens: java.base/java.util\n",
                              ["probe/OpensMain.class", "probe/Report.class"])
        closed = self.make_jar(self.path("app", "closed.jar"),
                               "Manifest-Version: 1.0\nMain-Class: probe.OpensMain\n",
                               ["probe/OpensMain.class", "probe/Report.class"])
        agent = self.make_jar(self.path("app", "agent.jar"),
                              "Manifest-Version: 1.0\nMain-Class: probe.AgentCheck\n"
                              "Launcher-Agent-Class: probe.LauncherAgent\n",
                              ["probe/AgentCheck.class", "probe/LauncherAgent.class", "probe/Report.class"])
        main = self.make_jar(self.path("app", "main.jar"),
                             "Manifest-Version: 1.0\nMain-Class: probe.ManifestClassPathMain\n"
                             "Class-Path: lib/util.jar\n",
                             ["probe/ManifestClassPathMain.class", "probe/Report.class"])
        self.make_jar(self.path("app", "lib", "util.jar"), None, ["probe/util/Helper.class"])
        cases = [
            ("Add-Opens", opens, None, ["opened"]),
            ("the manifest's own class named again", opens, "probe.OpensMain", ["opened"]),
            ("no Add-Opens", closed, None, ["java.lang.reflect.InaccessibleObjectException"]),
            ("Launcher-Agent-Class", agent, None, ["ran before main"]),
            ("Class-Path relative to the jar", main, None,
             ["helper from " + self.path("app", "lib", "util.jar")]),
        ]
        for name, home in runtimes():
            for what, jar, main_class, expected in cases:
                with self.subTest(runtime=name, case=what):
                    self.write_config(jre=home, main_jar=jar, main_class=main_class)
                    if os.path.exists(self.echo):
                        os.remove(self.echo)
                    code, out, err = self.start()
                    self.assertEqual(code, 0, err)
                    self.assertEqual(self.report(), expected)
                    traced = self.traced()
                    self.assertIn("launch: class path " + jar, traced)

    def test_the_class_path_follows_the_jar(self):
        # The jar names the class; the class path holds it.
        jar = self.make_jar(self.path("app", "names.jar"), "Main-Class: probe.EchoArgs\n")
        self.write_config(main_jar="%EXEDIR%/names.jar", class_path=PROBE_CLASSES)
        code, _, err = self.start("x")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.report()[3:], ["x"])
        self.assertIn("launch: jar %s (its manifest names probe/EchoArgs)" % jar, self.traced())
        self.assertIn("launch: class path %s:%s" % (jar, PROBE_CLASSES), self.traced())

    def test_jars_that_cannot_be_started(self):
        folder = self.path("app", "folder.jar")
        os.makedirs(folder)
        text = self.path("app", "text.jar")
        with open(text, "w") as f:
            f.write("Main-Class: probe.EchoArgs\n")
        nomanifest = self.make_jar(self.path("app", "nomanifest.jar"), None, ["probe/EchoArgs.class"])
        long_line = self.make_jar(self.path("app", "long.jar"),
                                  "Main-Class: probe.EchoArgs\nX-Long: " + "x" * 100000 + "\n")
        binary = self.make_jar(self.path("app", "binary.jar"), b"\x00\xff\xfe\x01 garbage\nMain-Class: a.B\n")
        truncated = self.path("app", "truncated.jar")
        with open(nomanifest, "rb") as f, open(truncated, "wb") as t:
            t.write(f.read()[:-30])
        missing_class = self.make_jar(self.path("app", "nosuchclass.jar"), "Main-Class: probe.Nothing\n")
        missing = self.path("app", "missing.jar")
        cases = [
            (missing, "Could not find the main jar %s.\n" % missing),
            (folder, "The main jar %s is not a jar file that can be read.\n" % folder),
            (text, "The main jar %s is not a jar file that can be read.\n" % text),
            (truncated, "The main jar %s is not a jar file that can be read.\n" % truncated),
            (nomanifest, "Main class was not specified in INI file.\n"),
            (long_line, "The manifest of the main jar %s cannot be read.\n" % long_line),
            (binary, "The manifest of the main jar %s cannot be read.\n" % binary),
        ]
        for jar, message in cases:
            with self.subTest(jar=os.path.basename(jar)):
                self.write_config(main_jar=jar)
                code, out, err = self.start()
                self.assertEqual((code, out, err.decode()), (255, b"", message))
                # Refused before any runtime was loaded.
                self.assertNotIn("run: VM library loaded", self.traced())
        # What only the runtime can tell, in its own words.
        for name, home in runtimes():
            with self.subTest(runtime=name):
                self.write_config(jre=home, main_jar=missing_class)
                code, out, err = self.start()
                text = err.decode()
                self.assertEqual(code, 255, text)
                self.assertTrue(text.startswith("Could not start the main jar %s.\nError: " % missing_class), text)
                self.assertIn("probe.Nothing", text)
                self.assert_no_leftover_capture()


class MainModuleTest(ProgramTestCase):
    """"Main Module" and "Module Path": started as java -p ... -m starts it."""

    def setUp(self):
        super().setUp()
        if not PROBE_MODS or not os.path.isfile(os.path.join(PROBE_MODS, "probe.mod.jar")):
            self.fail("PROBE_MODS is not set; run through ctest")

    def test_the_descriptor_or_the_named_class(self):
        module_path = "%s:%s" % (self.path("no-such-folder"), PROBE_MODS)
        cases = [
            ("probe.mod", ["ModuleMain in probe.mod", "jdk.module.main=probe.mod", "args=m"]),
            ("probe.mod/probe.mod.Other", ["Other in probe.mod", "jdk.module.main=probe.mod", "args=m"]),
        ]
        for name, home in runtimes():
            for module, expected in cases:
                with self.subTest(runtime=name, module=module):
                    self.write_config(jre=home, main_module=module, module_path=module_path)
                    if os.path.exists(self.echo):
                        os.remove(self.echo)
                    code, out, err = self.start("m")
                    self.assertEqual((code, err), (0, b""))
                    self.assertEqual(self.report(), expected)
                    self.assertIn("launch: module " + module, self.traced())

    def test_modules_that_cannot_be_started(self):
        for name, home in runtimes():
            cases = [
                ("probe.nothing", "Could not find or resolve the main module probe.nothing.\n", True),
                ("probe.mod/probe.mod.Nope", "Could not start the main module probe.mod/probe.mod.Nope.\n"
                 "Error: Could not find or load main class probe.mod.Nope in module probe.mod\n", False),
                ("probe mod", "The main module probe mod is not a valid module name.\n", False),
            ]
            for module, message, runtime_said in cases:
                with self.subTest(runtime=name, module=module):
                    self.write_config(jre=home, main_module=module, module_path=PROBE_MODS)
                    code, out, err = self.start()
                    self.assertEqual((code, err.decode()), (255, message))
                    # The runtime's own account of a module it cannot find
                    # goes to standard output, where java prints it too.
                    if runtime_said:
                        self.assertIn(b"Module probe.nothing not found", out)
                    self.assert_no_leftover_capture()

    def test_javafx_on_the_module_path(self):
        fx = os.path.join(PROBE_MODS, "probe.fx.jar")
        if not os.path.isfile(fx):
            self.skipTest("no JavaFX modules in %s (scripts/setup.sh installs them with pdfsam)"
                          % JAVAFX_MODULES)
        display = Xvfb()
        self.addCleanup(display.stop)
        self.write_config(main_module="probe.fx", module_path="%s:%s" % (JAVAFX_MODULES, PROBE_MODS))
        code, out, err = self.start(env=display.env())
        self.assertEqual(code, 0, err)
        self.assertTrue(self.report()[0].startswith("started probe.fx with JavaFX 11"), self.report())


class WildcardTest(ProgramTestCase):
    """Class-path wildcards, expanded as java expands them."""

    def test_every_jar_of_the_folder_in_order(self):
        lib = self.path("app", "lib")
        self.make_jar(os.path.join(lib, "b.jar"), None, ["probe/EchoArgs.class"])
        self.make_jar(os.path.join(lib, "A.JAR"), None, ["probe/Report.class"])
        with open(os.path.join(lib, "x.jar"), "w") as f:
            f.write("not a zip\n")
        with open(os.path.join(lib, "notes.txt"), "w") as f:
            f.write("not a jar\n")
        os.makedirs(self.path("app", "empty"))
        self.write_config(class_path="%EXEDIR%/empty/*:%EXEDIR%/lib/*", main_class="probe.EchoArgs")
        code, _, err = self.start("w")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.report()[3:], ["w"])
        self.assertIn("launch: class path %s/A.JAR:%s/b.jar:%s/x.jar" % (lib, lib, lib), self.traced())

    def test_a_folder_of_5000_jars(self):
        lib = self.path("app", "lib")
        small = self.make_jar(os.path.join(lib, "part00000.jar"), None, [],
                              [("probe/readme.txt", b"one of many\n")])
        with open(small, "rb") as f:
            data = f.read()
        for i in range(1, 5000):
            with open(os.path.join(lib, "part%05d.jar" % i), "wb") as f:
                f.write(data)
        self.make_jar(os.path.join(lib, "zz-main.jar"), None, ["probe/EchoArgs.class"])
        self.write_config(class_path="%EXEDIR%/lib/*", main_class="probe.EchoArgs")
        code, _, err = self.start("many")
        self.assertEqual(code, 0, err)
        self.assertEqual(self.report()[3:], ["many"])
        line = [l for l in self.traced() if l.startswith("launch: class path ")][0]
        entries = line[len("launch: class path "):].split(":")
        self.assertEqual(len(entries), 5001)
        self.assertEqual(entries, sorted(entries))


class RuntimeSplashTest(ProgramTestCase):
    """The runtime's own splash screen, through its splash-screen library."""

    def setUp(self):
        super().setUp()
        self.display = Xvfb()
        self.addCleanup(lambda: self.display.stop())
        self.hold = self.path("release-splash")

    def run_probe(self, expect_window, *arguments, **config):
        """Runs SplashProbe; with expect_window, waits for the splash window
        on the display before letting the probe end. The probe's report,
        and the splash window's size. Once more on a new display when the
        splash library could not reach this one (on a loaded machine Xvfb
        now and then refuses a connection)."""
        for attempt in range(2):
            report, size, err = self.probe_once(expect_window, *arguments, **config)
            refused = X_REFUSED in err or any("(no display?)" in line for line in self.traced())
            if not (expect_window and refused and attempt == 0):
                break
            self.display.stop()
            self.display = Xvfb()
        if expect_window:
            self.assertIsNotNone(size, "no splash window on the display: %s" % err)
        return report, size

    def probe_once(self, expect_window, *arguments, **config):
        config = dict(config)
        config.setdefault("class_path", PROBE_CLASSES)
        config.setdefault("main_class", "probe.SplashProbe")
        config["parameters"] = ("-Dprobe.hold=%s " % self.hold) + config.get("parameters", "")
        self.write_config(**config)
        for path in (self.echo, self.hold):
            if os.path.exists(path):
                os.remove(path)
        env = clean_env({"LAUNCHER_JVM_ROOT": self.jvm_root, "HOME": self.home,
                         "LAUNCHER_TRACE": self.trace, "DISPLAY": self.display.display})
        proc = subprocess.Popen([self.app] + list(arguments), env=env, cwd=self.dir,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            window = None
            size = None
            end = time.monotonic() + TIMEOUT
            while not os.path.exists(self.echo) and proc.poll() is None and time.monotonic() < end:
                time.sleep(0.1)
            if expect_window:
                window = self.display.wait_window("^Java$", proc)
                size = self.display.window_size(window) if window else None
            with open(self.hold, "w") as f:
                f.write("go\n")
            out, err = proc.communicate(timeout=TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 0, err)
        report = self.report() if os.path.exists(self.echo) else []
        return report, size if window else None, err.decode("utf-8", "replace")

    def test_the_splash_of_the_option_and_of_the_jar(self):
        os.makedirs(self.path("app"), exist_ok=True)
        splash = self.path("app", "splash image.png")
        image(splash, 200, 100)
        jar = self.make_jar(self.path("app", "app.jar"),
                            "Main-Class: probe.SplashProbe\nSplashScreen-Image: images/splash.gif\n",
                            ["probe/SplashProbe.class", "probe/Report.class"],
                            [("images/splash.gif", image(self.path("splash.gif"), 120, 60, "blue"))])
        for name, home in runtimes():
            with self.subTest(runtime=name, splash="-splash:"):
                report, size = self.run_probe(True, jre=home, parameters='"-splash:%EXEDIR%/splash image.png"')
                self.assertEqual(report, ["shown file:%s 200x100" % splash])
                self.assertEqual(size, (200, 100))
            with self.subTest(runtime=name, splash="SplashScreen-Image"):
                report, size = self.run_probe(True, jre=home, main_jar=jar, class_path=None, main_class=None)
                self.assertEqual(report, ["shown jar:file:%s!/images/splash.gif 120x60" % jar])
                self.assertEqual(size, (120, 60))
                self.assertIn("splash: the runtime's splash shows images/splash.gif of " + jar, self.traced())

    def test_no_runtime_splash(self):
        truncated = self.path("app", "truncated.png")
        whole = self.path("whole.png")
        data = image(whole, 200, 100)
        with open(truncated, "wb") as f:
            f.write(data[:60])
        # -nosplash names an image that would be shown without it. (The
        # Linux build draws no bitmap of its own, so "Splash Screen" does not
        # stand in the runtime's way here; the Windows tests cover that.)
        cases = [
            ("a missing image", {"parameters": "-splash:%s" % self.path("app", "missing.png")}, ()),
            ("a truncated image", {"parameters": "-splash:" + truncated}, ()),
            ("-nosplash", {"parameters": "-splash:" + whole}, ("-nosplash",)),
        ]
        for what, config, arguments in cases:
            with self.subTest(what):
                report, _ = self.run_probe(False, *arguments, **config)
                self.assertEqual(report, ["none"])


class RealApplicationsTest(ProgramTestCase):
    """Debian's jEdit and pdfsam, end to end: their first window seen."""

    def run_until_window(self, name, arguments=()):
        # Once more on a new display when the program or the runtime's splash
        # could not reach this one: on a loaded machine Xvfb now and then
        # refuses a connection.
        for attempt in range(2):
            if os.path.exists(self.trace):
                os.remove(self.trace)
            window, output = self.start_until_window(name, arguments)
            splash_refused = any("(no display?)" in line for line in self.traced())
            if not splash_refused and (window or X_REFUSED not in output):
                break
        self.assertIsNotNone(window, "no window %r; the launcher wrote: %s" % (name, output[-2000:]))
        return output

    def start_until_window(self, name, arguments):
        display = Xvfb()
        self.addCleanup(display.stop)
        env = clean_env({"LAUNCHER_JVM_ROOT": self.jvm_root, "HOME": self.home,
                         "LAUNCHER_TRACE": self.trace, "DISPLAY": display.display})
        with open(self.path("output.txt"), "wb") as log:
            proc = subprocess.Popen([self.app] + list(arguments), env=env, cwd=self.dir,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                    start_new_session=True)
            try:
                window = display.wait_window(name, proc, timeout=180)
            finally:
                if proc.poll() is None:
                    os.killpg(proc.pid, 9)
                proc.wait(timeout=TIMEOUT)
        with open(self.path("output.txt"), "rb") as f:
            return window, f.read().decode("utf-8", "replace")

    def test_jedit_from_its_jar_alone(self):
        if not os.path.isfile(JEDIT_JAR):
            self.skipTest("jEdit is not installed (scripts/setup.sh installs it)")
        self.write_ini("[Java Runtime Environment]\nMain Jar=%s\nJRE Path=%s\n" % (JEDIT_JAR, JDK_HOME))
        output = self.run_until_window("^jEdit - ", ["-nosettings", "-noserver"])
        self.assertNotIn("InaccessibleObjectException", output)
        self.assertIn("launch: jar %s (its manifest names org/gjt/sp/jedit/jEdit)" % JEDIT_JAR,
                      self.traced())

    def test_pdfsam_with_its_lib_folder(self):
        if not os.path.isdir(os.path.join(PDFSAM_HOME, "lib")):
            self.skipTest("pdfsam is not installed (scripts/setup.sh installs it)")
        # As its start script runs it.
        self.write_ini("[Class Path]\nClass Path=%s/lib/*\n"
                       "[Java Runtime Environment]\nMain Class=org.pdfsam.basic.App\nJRE Path=%s\n"
                       "Virtual Machine Parameters=-Xmx512M -splash:%s/resources/splash.gif "
                       "-Dapp.name=pdfsam-basic -Dapp.home=%s -Dbasedir=%s -Dprism.lcdtext=false "
                       "-Djdk.gtk.version=2\n" % (PDFSAM_HOME, JDK_HOME, PDFSAM_HOME, PDFSAM_HOME, PDFSAM_HOME))
        self.run_until_window("^PDF Split and Merge")
        traced = self.traced()
        class_path = [l for l in traced if l.startswith("launch: class path ")][0]
        self.assertIn("%s/lib/javafx-graphics.jar" % PDFSAM_HOME, class_path)
        self.assertIn("splash: the runtime's splash shows %s/resources/splash.gif" % PDFSAM_HOME, traced)


if __name__ == "__main__":
    unittest.main()
