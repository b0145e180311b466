"""The Linux launcher binary end to end, with the real JVM.

Each test copies the launcher into a folder of its own (the configuration
file is found beside the executable's real path, so a symbolic link would
not do) and writes the INI file beside it. Runtimes are made of symbolic
links to the installed JDK's lib folder; a runtime that must not be chosen
is a decoy whose libjvm.so is an empty file, so that choosing it fails
loudly with the message naming its path.
"""
import os
import platform
import shutil
import unittest

from harness import (JDK_HOME, LAUNCHER, PROBE_CLASSES, SYSTEM_JVM_ROOT, ScratchTestCase,
                     installed_jdks, run)

DOWNLOAD = "https://adoptium.net"  # the launcher's own download page
# A library of another machine: the i386 C library, which Wine's 32-bit part
# brings (scripts/setup.sh installs it).
I386_LIBRARY = "/usr/lib/i386-linux-gnu/libc.so.6"
# The folder under lib/ where a Java 8 runtime of this machine keeps its VM.
JAVA8_ARCH = {"x86_64": "amd64", "aarch64": "aarch64", "i686": "i386"}.get(platform.machine(), "")
NOT_FOUND = "The Java Runtime Environment (JRE) was not found. Please download and install a JRE (%s) from:\n" + DOWNLOAD + "\n"


class LauncherTestCase(ScratchTestCase):

    def setUp(self):
        super().setUp()
        if not LAUNCHER or not os.path.isfile(LAUNCHER):
            self.fail("LAUNCHER is not set; run through ctest")
        self.app_dir = self.path("app")
        os.mkdir(self.app_dir)
        self.app = os.path.join(self.app_dir, "viewer")
        shutil.copy(LAUNCHER, self.app)
        # No installed runtimes unless a test makes some: the system's
        # folders are replaced by LAUNCHER_JVM_ROOT, the user's by HOME.
        self.jvm_root = self.path("jvm")
        os.mkdir(self.jvm_root)
        self.home = self.path("home")
        os.mkdir(self.home)
        self.echo = self.path("echo.txt")

    def write_ini(self, text, name="viewer.ini"):
        with open(os.path.join(self.app_dir, name), "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)

    def configure(self, main="probe.EchoArgs", jre_path=None, minimum="", maximum="",
                  preferred="", parameters="", download_page=None):
        lines = ["[Class Path]", "Class Path=" + PROBE_CLASSES,
                 "[Java Runtime Environment]", "Main Class=" + main,
                 "Virtual Machine Parameters=-Decho.out=%s %s" % (self.echo, parameters),
                 "Minimum Version=" + minimum, "Maximum Version=" + maximum,
                 "Preferred versions=" + preferred]
        if jre_path is not None:
            lines.append("JRE Path=" + jre_path)
        if download_page is not None:
            lines.append("Download Page=" + download_page)
        self.write_ini("\n".join(lines) + "\n")

    def runtime(self, folder, real=True, release=None):
        """A runtime folder: real (lib -> the JDK's lib) or a decoy, whose
        libjvm.so is an empty file that fails to load, naming itself."""
        os.makedirs(folder, exist_ok=True)
        if real:
            os.symlink(os.path.join(JDK_HOME, "lib"), os.path.join(folder, "lib"))
        else:
            os.makedirs(os.path.join(folder, "lib", "server"))
            open(os.path.join(folder, "lib", "server", "libjvm.so"), "wb").close()
            open(os.path.join(folder, "lib", "libjava.so"), "wb").close()
        if release is not None:
            with open(os.path.join(folder, "release"), "wb") as f:
                f.write(release if isinstance(release, bytes) else
                        ('IMPLEMENTOR="Test"\nJAVA_VERSION="%s"\n' % release).encode())
        return folder

    def launch(self, *arguments, env=None, cwd=None):
        # What main records comes from this run only.
        if os.path.exists(self.echo):
            os.remove(self.echo)
        full_env = {"LAUNCHER_JVM_ROOT": self.jvm_root, "HOME": self.home}
        full_env.update(env or {})
        return run([self.app] + list(arguments), env=full_env, cwd=cwd or self.dir)

    def assert_launched(self, result, arguments=None):
        code, _, err = result
        self.assertEqual(code, 0, err)
        _, _, got = self.read_echo(self.echo)
        if arguments is not None:
            self.assertEqual(got, arguments)


class ConfigurationTest(LauncherTestCase):

    def test_configuration_errors(self):
        cases = [
            ("no configuration file", None, "Java Class Path was not specified in INI file.\n"),
            ("no class path", "[Java Runtime Environment]\nMain Class=probe.EchoArgs\n",
             "Java Class Path was not specified in INI file.\n"),
            ("no main class", "[Class Path]\nClass Path=x.jar\n",
             "Main class was not specified in INI file.\n"),
            ("empty main class", "[Class Path]\nClass Path=x.jar\n[Java Runtime Environment]\nMain Class=\n",
             "Main class was not specified in INI file.\n"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                ini = os.path.join(self.app_dir, "viewer.ini")
                if os.path.exists(ini):
                    os.remove(ini)
                if text is not None:
                    self.write_ini(text)
                code, out, err = self.launch()
                self.assertEqual((code, out, err.decode()), (255, b"", message))

    def test_configuration_file_name_follows_the_executable(self):
        cases = [("viewer", "viewer.ini"), ("viewer.bin", "viewer.ini"), ("view.er.run", "view.er.ini")]
        for exe, ini in cases:
            with self.subTest(exe):
                shutil.rmtree(self.app_dir)
                os.mkdir(self.app_dir)
                self.app = os.path.join(self.app_dir, exe)
                shutil.copy(LAUNCHER, self.app)
                self.runtime(os.path.join(self.app_dir, "jre"))
                self.configure()
                if ini != "viewer.ini":
                    os.rename(os.path.join(self.app_dir, "viewer.ini"), os.path.join(self.app_dir, ini))
                self.assert_launched(self.launch("x"), ["x"])

    def test_names_ignore_case_and_values_are_trimmed(self):
        self.runtime(os.path.join(self.app_dir, "jre"))
        self.write_ini("; settings\r\n[CLASS PATH]\r\n  class path =  \"%s\"  \r\n"
                       "[java runtime environment]\r\nmain class = probe.EchoArgs\r\n"
                       "Virtual Machine Parameters=-Decho.out=%s\r\n" % (PROBE_CLASSES, self.echo))
        self.assert_launched(self.launch(), [])


class RuntimeSourcesTest(LauncherTestCase):
    """The configured folder, then the one beside the launcher, then the installed ones."""

    def test_sources_in_order(self):
        for what, setup in [
            ("configured folder before the one beside the launcher",
             lambda: (self.runtime(self.path("configured")),
                      self.runtime(os.path.join(self.app_dir, "jre"), real=False),
                      self.path("configured"))),
            ("configured folder without a trailing slash, whatever its version",
             lambda: (self.runtime(self.path("configured"), release="1.1"),
                      self.runtime(os.path.join(self.jvm_root, "jdk"), real=False, release="17"),
                      self.path("configured"))),
            ("configured folder without a VM library falls through to beside the launcher",
             lambda: (os.makedirs(self.path("empty")),
                      self.runtime(os.path.join(self.app_dir, "jre")),
                      self.path("empty") + "/")),
            ("launcher in the runtime's top folder before its jre/ folder",
             lambda: (self.runtime(self.app_dir),
                      self.runtime(os.path.join(self.app_dir, "jre"), real=False),
                      None)),
            ("jre/ beside the launcher before the installed runtimes",
             lambda: (self.runtime(os.path.join(self.app_dir, "jre")),
                      self.runtime(os.path.join(self.jvm_root, "jdk"), real=False, release="17"),
                      None)),
            ("installed runtimes last",
             lambda: (self.runtime(os.path.join(self.jvm_root, "jdk"), release="17.0.15"),
                      None, None)),
        ]:
            with self.subTest(what):
                self.tearDown_runtimes()
                jre_path = setup()[2]
                self.configure(jre_path=jre_path)
                self.assert_launched(self.launch("a"), ["a"])

    def tearDown_runtimes(self):
        for folder in (self.app_dir, self.jvm_root):
            for name in os.listdir(folder):
                if name != "viewer":
                    target = os.path.join(folder, name)
                    if os.path.islink(target) or not os.path.isdir(target):
                        os.remove(target)
                    else:
                        shutil.rmtree(target)
        for name in ("configured", "empty"):
            shutil.rmtree(self.path(name), ignore_errors=True)

    def test_vm_library_locations_in_order(self):
        real = os.path.join(JDK_HOME, "lib", "server", "libjvm.so")
        arch = JAVA8_ARCH
        cases = [
            ("lib/server before lib/client", ["lib/server/libjvm.so"], ["lib/client/libjvm.so"]),
            ("lib/client before the Java 8 layouts", ["lib/client/libjvm.so"],
             ["lib/%s/server/libjvm.so" % arch, "jre/lib/%s/server/libjvm.so" % arch]),
            ("a Java 8 JRE of its own", ["lib/%s/server/libjvm.so" % arch],
             ["lib/%s/client/libjvm.so" % arch, "jre/lib/%s/server/libjvm.so" % arch]),
            ("its client VM", ["lib/%s/client/libjvm.so" % arch],
             ["jre/lib/%s/server/libjvm.so" % arch]),
            ("the Java 8 layout of a JDK", ["jre/lib/%s/server/libjvm.so" % arch],
             ["jre/lib/%s/client/libjvm.so" % arch]),
            ("its client VM", ["jre/lib/%s/client/libjvm.so" % arch], []),
        ]
        for what, working, decoys in cases:
            with self.subTest(what):
                home = self.path("home-%d" % len(os.listdir(self.dir)))
                for relative in working + decoys:
                    os.makedirs(os.path.dirname(os.path.join(home, relative)), exist_ok=True)
                for relative in working:
                    os.symlink(real, os.path.join(home, relative))
                for relative in decoys:
                    open(os.path.join(home, relative), "wb").close()
                self.configure(jre_path=home)
                self.assert_launched(self.launch(), [])

    def test_no_runtime_anywhere(self):
        cases = [("", "", "latest version"), ("1.8", "", "minimum version 1.8"),
                 ("1.6", "1.6", "version between 1.6 and 1.6")]
        for minimum, maximum, requirement in cases:
            with self.subTest(requirement):
                self.configure(minimum=minimum, maximum=maximum)
                code, out, err = self.launch()
                self.assertEqual((code, out, err.decode()), (255, b"", NOT_FOUND % requirement))

    def test_download_page(self):
        page = "https://downloads.example.com/java?os=linux&arch=x64"
        self.configure(minimum="1.8", download_page=page)
        code, out, err = self.launch()
        self.assertEqual((code, out, err.decode()),
                         (255, b"", NOT_FOUND.replace(DOWNLOAD, page) % "minimum version 1.8"))
        # Not a web address: refused before any runtime is looked for.
        self.configure(download_page="file:///etc/passwd")
        code, out, err = self.launch()
        self.assertEqual((code, out), (255, b""))
        self.assertEqual(err.decode(), "The Download Page in the INI file is not an http:// or "
                                       "https:// address: file:///etc/passwd\n")

    def test_configured_decoy_names_the_library_and_the_loader_error(self):
        decoy = self.runtime(self.path("decoy"), real=False)
        self.configure(jre_path=decoy)
        code, _, err = self.launch()
        self.assertEqual(code, 255)
        library = os.path.join(decoy, "lib", "server", "libjvm.so")
        text = err.decode()
        self.assertTrue(text.startswith("Failed to load Java VM library: %s (errno = %s" % (library, library)), text)
        self.assertTrue(text.endswith(").\n"), text)


class InstalledRuntimeSelectionTest(LauncherTestCase):
    """Range and preference among the runtimes under the runtimes root."""

    VERSIONS = ["1.4", "1.4.2_05", "1.5", "1.5.0_06", "1.6"]

    def test_range_and_preference(self):
        cases = [
            ("1.4", "any", "", "1.6"),
            ("1.4", "any", "1.5", "1.5.0_06"),
            ("1.4", "any", "1.7;1.4", "1.4.2_05"),
            ("1.4.2", "1.5", "", "1.5.0_06"),
            ("1.5.0_06", "1.5.0_06", "", "1.5.0_06"),
            ("", "", "", "1.6"),
            ("1.6.1", "any", "", None),
        ]
        for minimum, maximum, preferred, expected in cases:
            with self.subTest(minimum=minimum, maximum=maximum, preferred=preferred):
                shutil.rmtree(self.jvm_root)
                os.mkdir(self.jvm_root)
                for i, version in enumerate(self.VERSIONS):
                    self.runtime(os.path.join(self.jvm_root, "jdk%d" % i),
                                 real=version == expected, release=version)
                self.configure(minimum=minimum, maximum=maximum, preferred=preferred)
                code, _, err = self.launch()
                if expected is None:
                    self.assertEqual(code, 255)
                    self.assertIn(DOWNLOAD, err.decode())
                else:
                    self.assertEqual(code, 0, err)

    def test_runtime_linked_in_from_elsewhere(self):
        # Debian's own aliases and a JDK unpacked elsewhere are both links.
        self.runtime(self.path("opt-jdk"), release="17.0.1")
        os.symlink(self.path("opt-jdk"), os.path.join(self.jvm_root, "linked"))
        os.symlink("linked", os.path.join(self.jvm_root, "alias"))
        self.configure(minimum="17")
        self.assert_launched(self.launch(), [])


class InstalledRuntimeFoldersTest(LauncherTestCase):
    """The folders the installed runtimes are taken from, in order: the
    system's (here LAUNCHER_JVM_ROOT), the user's SDKMAN and IDE folders
    (from HOME), then JAVA_HOME. Only the runtime that should be chosen is
    real; the others are decoys."""

    def lay_out(self, chosen):
        for folder in (self.jvm_root, self.home, self.path("java-home")):
            shutil.rmtree(folder, ignore_errors=True)
            os.mkdir(folder)
        homes = {
            "system": (os.path.join(self.jvm_root, "jdk-11"), "11.0.21"),
            "sdkman": (os.path.join(self.home, ".sdkman", "candidates", "java", "17.0.9-tem"),
                       "17.0.9"),
            "jdks": (os.path.join(self.home, ".jdks", "corretto-21.0.1"), "21.0.1"),
            "java_home": (self.path("java-home", "jdk-22"), "22.0.1"),
        }
        for name, (home, release) in homes.items():
            self.runtime(home, real=name == chosen, release=release)
        # SDKMAN's link to the version in use is the same runtime again.
        os.symlink("17.0.9-tem", os.path.join(os.path.dirname(homes["sdkman"][0]), "current"))
        return homes["java_home"][0]

    def test_range_and_preference_across_the_folders(self):
        cases = [
            ("any", "any", "", True, "java_home"),
            ("any", "any", "", False, "jdks"),
            ("any", "17", "", True, "sdkman"),
            ("any", "any", "11", True, "system"),
            ("23", "any", "", True, None),
        ]
        for minimum, maximum, preferred, java_home, chosen in cases:
            with self.subTest(minimum=minimum, maximum=maximum, preferred=preferred,
                              java_home=java_home):
                home = self.lay_out(chosen)
                self.configure(minimum=minimum, maximum=maximum, preferred=preferred)
                code, _, err = self.launch(env={"JAVA_HOME": home} if java_home else {})
                if chosen is None:
                    self.assertEqual((code, err.decode()), (255, NOT_FOUND % "minimum version 23"))
                else:
                    self.assertEqual(code, 0, err)


class Java8LayoutsTest(LauncherTestCase):
    """Java 8 runtimes as they lie on disk: a JRE of its own keeps its VM in
    lib/<arch>/server, and a JDK 8's jre folder (a usual JAVA_HOME) has no
    release file and no digit in its name; its version comes from the JDK's
    release file or folder name. A runtime whose version nothing tells comes
    after every known one. Only the runtime that should be chosen is real."""

    def java8(self, home, real, release=None):
        vm = os.path.join(home, "lib", JAVA8_ARCH, "server")
        os.makedirs(vm)
        if real:
            os.symlink(os.path.join(JDK_HOME, "lib", "server", "libjvm.so"),
                       os.path.join(vm, "libjvm.so"))
        else:
            open(os.path.join(vm, "libjvm.so"), "wb").close()
        if release is not None:
            with open(os.path.join(home, "release"), "w") as f:
                f.write('JAVA_VERSION="%s"\n' % release)

    def lay_out(self, chosen):
        for folder in (self.jvm_root, self.path("opt")):
            shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(self.jvm_root)
        self.runtime(os.path.join(self.jvm_root, "jdk-21"), real=chosen == "jdk-21",
                     release="21.0.2")
        self.runtime(os.path.join(self.jvm_root, "jdk-25"), real=chosen == "jdk-25", release="25")
        self.java8(os.path.join(self.jvm_root, "jre1.8.0_401"), chosen == "jre8", "1.8.0_401")
        jdk8_jre = self.path("opt", "jdk1.8.0_392", "jre")
        self.java8(jdk8_jre, chosen == "jdk8 jre")
        unknown = self.runtime(self.path("opt", "tools", "java"), real=chosen == "unknown")
        return {"jdk8 jre": jdk8_jre, "unknown": unknown}

    def test_java_8_layouts_and_homes_of_unknown_version(self):
        self.assertTrue(JAVA8_ARCH, "no Java 8 folder name known for " + platform.machine())
        cases = [
            # JAVA_HOME, maximum, preferred versions, the one chosen
            ("unknown", "", "", "jdk-25"),
            ("unknown", "", "1.8.0_401", "jre8"),
            ("jdk8 jre", "", "", "jdk-25"),
            ("jdk8 jre", "1.8", "", "jre8"),
            ("jdk8 jre", "1.8.0_400", "", "jdk8 jre"),
            ("jdk8 jre", "", "21;1.8", "jdk-21"),
            ("jdk8 jre", "", "1.8.0_392", "jdk8 jre"),
        ]
        for java_home, maximum, preferred, chosen in cases:
            with self.subTest(java_home=java_home, maximum=maximum, preferred=preferred):
                homes = self.lay_out(chosen)
                self.configure(maximum=maximum, preferred=preferred)
                trace = self.path("trace.txt")
                if os.path.exists(trace):
                    os.remove(trace)
                code, _, err = self.launch(env={"JAVA_HOME": homes[java_home],
                                                "LAUNCHER_TRACE": trace})
                with open(trace) as f:
                    self.assertEqual(code, 0, err.decode() + f.read())
        # What the trace says of each home.
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertIn("runtime: JAVA_HOME: home %s/, version 1.8.0.392 (folder name): chosen"
                      % homes["jdk8 jre"], lines)
        self.lay_out("jdk-25")
        self.configure()
        os.remove(trace)
        code, _, err = self.launch(env={"JAVA_HOME": homes["unknown"].rstrip("/"),
                                        "LAUNCHER_TRACE": trace})
        self.assertEqual(code, 0, err)
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertIn("runtime: JAVA_HOME: home %s/, version unknown: not chosen"
                      % homes["unknown"].rstrip("/"), lines)


class TraceTest(LauncherTestCase):
    """LAUNCHER_TRACE: what the launcher decided, line by line."""

    def lay_out(self):
        jdk17 = self.runtime(os.path.join(self.jvm_root, "jdk-17"), release="17.0.9")
        os.symlink("jdk-17", os.path.join(self.jvm_root, "jdk-17-alias"))
        self.runtime(os.path.join(self.jvm_root, "jdk-11"), real=False, release="11.0.2")
        self.runtime(os.path.join(self.jvm_root, "jdk-8"), real=False, release="1.8.0_392")
        os.makedirs(os.path.join(self.jvm_root, "jdk-19"))  # no VM library
        x86 = os.path.join(self.jvm_root, "jdk-21-x86")
        os.makedirs(os.path.join(x86, "lib", "server"))
        os.symlink(I386_LIBRARY, os.path.join(x86, "lib", "server", "libjvm.so"))
        self.configure(minimum="11")
        return jdk17

    def test_every_verdict_in_a_file(self):
        jdk17 = self.lay_out()
        trace = self.path("trace.txt")
        code, out, err = self.launch("a", env={"LAUNCHER_TRACE": trace, "JAVA_HOME": "jdk"})
        self.assertEqual((code, out, err), (0, b"", b""))
        with open(trace) as f:
            lines = f.read().splitlines()
        root = self.jvm_root
        expected = [
            "config: executable " + self.app,
            "config: file " + self.app + ".ini",
            "config: [Java Runtime Environment] Minimum Version=11",
            "source: JRE Path: not set",
            "source: beside the launcher: no lib/libjava.so in the launcher's folder or its jre/",
            "runtime: %s/jdk-11: home %s/jdk-11/, version 11.0.2 (release file): not chosen" % (root, root),
            "runtime: %s/jdk-17: home %s/jdk-17/, version 17.0.9 (release file): chosen" % (root, root),
            "runtime: %s/jdk-17-alias: home %s/jdk-17-alias/, version 17.0.9 (release file): "
            "duplicate of %s/jdk-17" % (root, root, root),
            "runtime: %s/jdk-19: home %s/jdk-19/, version 19 (name): no VM library" % (root, root),
            "runtime: %s/jdk-21-x86: home %s/jdk-21-x86/, version 21 (name): other architecture: "
            "%s/jdk-21-x86/lib/server/libjvm.so is i386, this launcher loads x86-64" % (root, root, root),
            "runtime: %s/jdk-8: home %s/jdk-8/, version 1.8.0.392 (release file): out of range" % (root, root),
            "runtime: JAVA_HOME: home jdk: not an absolute path",
            "source: installed runtimes: chose version 17.0.9 of %s/jdk-17" % root,
            "source: installed runtimes %s/: %s/lib/server/libjvm.so" % (jdk17, jdk17),
            "vm: library %s/lib/server/libjvm.so" % jdk17,
            "run: VM library loaded",
            "vm: option -Djava.class.path=" + PROBE_CLASSES,
            "run: VM created",
            "run: main returned",
        ]
        for line in expected:
            self.assertIn(line, lines)
        # In the order of the run, and the exit code last.
        positions = [lines.index(line) for line in expected]
        self.assertEqual(positions, sorted(positions))
        self.assertEqual(lines[-1], "exit: 0")

    def test_standard_error_and_unwritable_files(self):
        self.lay_out()
        code, _, err = self.launch(env={"LAUNCHER_TRACE": "-"})
        self.assertEqual(code, 0, err)
        text = err.decode()
        self.assertTrue(text.startswith("config: executable %s\n" % self.app), text)
        self.assertTrue(text.endswith("run: main returned\nexit: 0\n"), text)
        # A destination that cannot be written changes nothing.
        for destination in (self.path("missing", "trace.txt"), self.dir):
            code, out, err = self.launch(env={"LAUNCHER_TRACE": destination})
            self.assertEqual((code, out, err), (0, b"", b""))

    def test_unset_or_empty_writes_nothing(self):
        self.lay_out()
        before = sorted(os.listdir(self.dir) + ["echo.txt"])  # what main writes
        for env in ({}, {"LAUNCHER_TRACE": ""}):
            code, out, err = self.launch(env=env)
            self.assertEqual((code, out, err), (0, b"", b""))
            self.assertEqual(sorted(os.listdir(self.dir)), before)
            self.assertEqual(sorted(os.listdir(self.app_dir)), ["viewer", "viewer.ini"])


class BadRuntimeInputTest(LauncherTestCase):
    """Inputs that name no usable runtime: passed over, without a message."""

    def test_java_home_that_is_no_runtime(self):
        self.runtime(os.path.join(self.jvm_root, "jdk-17"), release="17.0.9")
        a_file = self.path("java")
        open(a_file, "wb").close()
        # A runtime in the current directory named like the relative one is
        # not taken: it is a decoy.
        self.runtime(self.path("jdk-99"), real=False, release="99")
        self.configure()
        cases = [("empty", ""), ("relative", "jdk-99"), ("a file", a_file),
                 ("a missing folder", self.path("gone-99")), ("the root", "/")]
        for what, value in cases:
            with self.subTest(what):
                code, out, err = self.launch(env={"JAVA_HOME": value})
                self.assertEqual((code, out, err), (0, b"", b""))

    def test_release_files_that_give_no_version(self):
        # Each version then comes from the folder's name.
        self.runtime(os.path.join(self.jvm_root, "jdk-11"), real=False, release=b"")
        self.runtime(os.path.join(self.jvm_root, "jdk-15"), real=False,
                     release=b"\x7fELF\x02\x01\x00JAVA_VERSION=\xff\xfe\x00\n\x00\x01")
        self.runtime(os.path.join(self.jvm_root, "jdk-13"),
                     release=b"#" * (1 << 20) + b'\nJAVA_VERSION="99"\n')
        self.configure(minimum="12", maximum="14")
        code, out, err = self.launch()
        self.assertEqual((code, out, err), (0, b"", b""))

    def test_library_of_another_machine_is_passed_over(self):
        x86 = os.path.join(self.jvm_root, "jdk-21")
        os.makedirs(os.path.join(x86, "lib", "server"))
        os.symlink(I386_LIBRARY, os.path.join(x86, "lib", "server", "libjvm.so"))
        self.runtime(os.path.join(self.jvm_root, "jdk-17"), release="17")
        configured = self.path("configured")
        os.makedirs(os.path.join(configured, "lib", "server"))
        os.makedirs(os.path.join(configured, "lib", "client"))
        os.symlink(I386_LIBRARY, os.path.join(configured, "lib", "server", "libjvm.so"))
        os.symlink(os.path.join(JDK_HOME, "lib", "server", "libjvm.so"),
                   os.path.join(configured, "lib", "client", "libjvm.so"))
        for what, jre_path in (("installed", None), ("configured", configured)):
            with self.subTest(what):
                self.configure(jre_path=jre_path)
                code, out, err = self.launch()
                self.assertEqual((code, out, err), (0, b"", b""))

    def test_truncated_library_is_loaded_and_reported(self):
        # A few bytes are no ELF file: not passed over as of another machine,
        # so the loader's message names it.
        home = self.path("truncated")
        os.makedirs(os.path.join(home, "lib", "server"))
        library = os.path.join(home, "lib", "server", "libjvm.so")
        with open(library, "wb") as f:
            f.write(b"\x7fEL")
        self.runtime(os.path.join(self.jvm_root, "jdk-17"), release="17")
        self.configure(jre_path=home)
        code, _, err = self.launch()
        self.assertEqual(code, 255)
        self.assertTrue(err.decode().startswith("Failed to load Java VM library: %s (errno = " % library),
                        err)


class RealJdksTest(LauncherTestCase):
    """The JDKs installed on this machine under /usr/lib/jvm, found as the
    launcher finds them by default (Debian's OpenJDK 17 and its alias, and
    any other JDK installed there)."""

    def run_installed(self, minimum, maximum="any"):
        self.configure(minimum=minimum, maximum=maximum)
        trace = self.path("trace.txt")
        if os.path.exists(trace):
            os.remove(trace)
        code, _, err = self.launch(env={"LAUNCHER_JVM_ROOT": SYSTEM_JVM_ROOT,
                                        "LAUNCHER_TRACE": trace})
        self.assertEqual(code, 0, err)
        _, java_home, _ = self.read_echo(self.echo)
        with open(trace) as f:
            return os.path.realpath(java_home), f.read()

    def test_openjdk_17_and_its_alias(self):
        others = [home for release, home in installed_jdks()
                  if release == 17 and home != os.path.realpath(JDK_HOME)]
        if others:
            self.skipTest("another Java 17 under %s (%s) could be chosen" % (SYSTEM_JVM_ROOT, others[0]))
        java_home, trace = self.run_installed("17", "17")
        self.assertEqual(java_home, os.path.realpath(JDK_HOME))
        alias = os.path.join(SYSTEM_JVM_ROOT, "java-1.17.0-openjdk-amd64")
        if os.path.islink(alias):
            # Debian's alias and the folder it names are one runtime.
            self.assertEqual(trace.count(": chosen\n"), 1, trace)
            self.assertRegex(trace, r"\n(runtime: /usr/lib/jvm/java-1\.17\.0-openjdk-amd64|"
                                    r"runtime: /usr/lib/jvm/java-17-openjdk-amd64)[^\n]*: duplicate of ")

    def test_the_newest_jdk_installed(self):
        newer = [(release, home) for release, home in installed_jdks() if release > 17]
        if not newer:
            self.skipTest("no JDK newer than 17 under %s (a fresh Debian 12 has only "
                          "OpenJDK 17)" % SYSTEM_JVM_ROOT)
        java_home, _ = self.run_installed("18")
        self.assertEqual(java_home, newer[-1][1])


class ArgumentsTest(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.runtime(os.path.join(self.app_dir, "jre"))

    def test_arguments_reach_main_as_given(self):
        arguments = ["", "two words", '"quoted"', "it's", "-nosplash", "/nosplash", "a\\b",
                     "\u00e9t\u00e9", "\u65e5\u672c"]
        self.configure(parameters="-Dfile.encoding=UTF-8")
        self.assert_launched(self.launch(*arguments), arguments)

    def test_quoted_vm_parameter_is_one_option(self):
        # Split at the blank, "b\"" would be an option the VM refuses.
        self.configure(parameters='-Dfile.encoding=UTF-8 "-Dx=a b"')
        self.assert_launched(self.launch(), [])


class ExecutableRelativeTest(LauncherTestCase):
    """Files named relative to the launcher, whatever the current directory."""

    def setUp(self):
        super().setUp()
        self.elsewhere = self.path("elsewhere")
        os.mkdir(self.elsewhere)

    def test_class_path_runtime_and_options_beside_the_launcher(self):
        shutil.copytree(PROBE_CLASSES, os.path.join(self.app_dir, "app classes"))
        self.runtime(os.path.join(self.app_dir, "runtime"))
        self.write_ini("[Class Path]\nClass Path=%EXEDIR%/app classes\n"
                       "[Java Runtime Environment]\nMain Class=probe.ShowEnvironment\n"
                       "JRE Path=%EXEDIR%/runtime\n"
                       "Virtual Machine Parameters=\"-Decho.out=%EXEDIR%/echo out.txt\" -Dkeep=%UNSET%\n")
        self.echo = os.path.join(self.app_dir, "echo out.txt")
        code, _, err = self.launch("EXEDIR", "EXEFILE", "SEEN", env={"SEEN": "50%"},
                                   cwd=self.elsewhere)
        self.assertEqual(code, 0, err)
        with open(self.echo, encoding="utf-8") as f:
            self.assertEqual(f.read().split("\n")[:3], [self.app_dir, self.app, "50%"])

    def test_relative_paths_still_follow_the_current_directory(self):
        shutil.copytree(PROBE_CLASSES, os.path.join(self.elsewhere, "classes"))
        self.runtime(os.path.join(self.app_dir, "jre"))
        self.write_ini("[Class Path]\nClass Path=classes\n"
                       "[Java Runtime Environment]\nMain Class=probe.EchoArgs\n"
                       "Virtual Machine Parameters=-Decho.out=%s\n" % self.echo)
        self.assert_launched(self.launch("x", cwd=self.elsewhere), ["x"])

    def test_one_file_application(self):
        # The jar appended to the launcher: the zip reader finds the jar's
        # directory from the end of the file and allows bytes before it.
        jar = self.path("app.jar")
        code, _, err = run([os.path.join(JDK_HOME, "bin", "jar"), "cf", jar, "-C", PROBE_CLASSES, "probe"])
        self.assertEqual(code, 0, err)
        with open(self.app, "ab") as exe, open(jar, "rb") as f:
            exe.write(f.read())
        self.runtime(os.path.join(self.app_dir, "jre"))
        self.write_ini("[Class Path]\nClass Path=%EXEFILE%\n"
                       "[Java Runtime Environment]\nMain Class=probe.EchoArgs\n"
                       "Virtual Machine Parameters=-Decho.out=" + self.echo + "\n")
        self.assert_launched(self.launch("one", "file", cwd=self.elsewhere), ["one", "file"])


class JavaFailuresTest(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.runtime(os.path.join(self.app_dir, "jre"))

    def test_outcomes(self):
        cases = [
            ("missing class", "org.demo.Missing", "", 255,
             ["java.lang.NoClassDefFoundError: org/demo/Missing",
              "Could not find the main class org/demo/Missing.\n"]),
            ("main throws", "probe.Throws", "", 1,
             ["java.lang.IllegalStateException: thrown by main"]),
            ("no static main", "probe.NoMain", "", 255, ["java.lang.NoSuchMethodError"]),
            ("unknown VM option", "probe.EchoArgs", "-Xbogus", 255,
             ["JNI exception: failed to create the Java VM.\n"]),
        ]
        for what, main, parameters, exit_code, expected in cases:
            with self.subTest(what):
                self.configure(main=main, parameters=parameters)
                code, _, err = self.launch()
                text = err.decode()
                self.assertEqual(code, exit_code, text)
                # In this order on standard error.
                position = 0
                for piece in expected:
                    found = text.find(piece, position)
                    self.assertGreaterEqual(found, 0, "%r not after %d in %r" % (piece, position, text))
                    position = found + len(piece)


if __name__ == "__main__":
    unittest.main()
