"""The installed runtimes of a machine of today, registered as their
installers register them (names, value names and types), in the registry
view of the build (/reg:32 for the 32-bit launcher, /reg:64 for the 64-bit
one) under HKLM and HKCU, and JAVA_HOME.

Every registered home holds a VM library file, so that all of them are
candidates; only the one that should be chosen holds the test jvm.dll (a
double of a Java VM, as no Windows runtime exists on the build machine), the
others a decoy that cannot be loaded, so a wrong choice shows up as a load
error naming the decoy."""

import os
import shutil

from harness import LauncherTestCase, ini_text, windows_path

HKLM = "HKEY_LOCAL_MACHINE\\Software\\"
HKCU = "HKEY_CURRENT_USER\\Software\\"
DECOY = b"decoy: not a library\r\n"
# What a Temurin MSI writes beside "Path": the installer's feature flags.
TEMURIN_FLAGS = [("Main", ("dword", 1)), ("EnvironmentPath", ("dword", 1)),
                 ("JavaHome", ("dword", 0))]


def place(home, relative, source):
    """Puts a VM library at home\\relative: source is a built DLL's path, or
    bytes for a file that is no library."""
    path = os.path.join(home, *relative.split("\\"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(source, bytes):
        with open(path, "wb") as f:
            f.write(source)
    else:
        shutil.copyfile(source, path)
    return path


def write_release(home, version):
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, "release"), "wb") as f:
        f.write(b'IMPLEMENTOR="Test"\r\nJAVA_VERSION="%s"\r\n' % version.encode())


class RuntimesTestCase(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.jvm_dll = os.path.join(self.session.fakejvm_dir, "jvm.dll")
        self.other_dll = os.path.join(self.session.fakejvm_dir, "othermachine", "jvm.dll")

    def lay_out(self, homes, chosen):
        """homes: {name: (folder, VM library location)}; the chosen one gets
        the test jvm.dll, every other a decoy."""
        for name, (folder, location) in homes.items():
            place(folder, location, self.jvm_dll if name == chosen else DECOY)

    def assertRuns(self, app, **kwargs):
        result = self.run_app(app, **kwargs)
        self.assertEqual(result.exit_code, 0, result)
        self.assertTrue(result.record.created, result)
        return result

    def assertChooses(self, app, chosen, env):
        """A run that ends cleanly when a runtime is to be chosen, or finds
        none (exit code -1, no VM created) when none is."""
        if chosen is None:
            result = self.run_without_jre(app, env=env)
            self.assertEqual(result.exit_code, -1)
            self.assertFalse(result.record.created)
        else:
            self.assertRuns(app, env=env)


class ModernRegistrations(RuntimesTestCase):

    def home(self, name):
        return os.path.join(self.work, "homes", name)

    def test_the_worked_example_with_modern_registrations_present(self):
        versions = ["1.4", "1.4.2_05", "1.5", "1.5.0_06", "1.6"]
        homes = {v: (self.home("jre-" + v), "bin\\client\\jvm.dll") for v in versions}
        # Today's registrations no newer than what each case chooses: a tie
        # goes to the classic key, which comes first.
        homes.update({
            "zulu-6": (self.home("zulu-6"), "bin\\server\\jvm.dll"),
            "jdk-1.5": (self.home("liberica-1.5"), "bin\\server\\jvm.dll"),
            "user-1.4.2_05": (self.home("user-1.4.2_05"), "bin\\client\\jvm.dll"),
            "java-home": (self.home("java-home"), "bin\\server\\jvm.dll"),
        })
        write_release(self.home("java-home"), "1.5.0_01")
        keys = [(HKLM + "JavaSoft\\Java Runtime Environment\\" + v,
                 [("JavaHome", windows_path(homes[v][0]))]) for v in versions]
        keys += [
            (HKLM + "Azul Systems\\Zulu\\zulu-6",
             [("InstallationPath", windows_path(self.home("zulu-6")) + "\\")]),
            (HKLM + "BellSoft\\Liberica\\jdk-1.5",
             [("InstallationPath", windows_path(self.home("liberica-1.5")) + "\\")]),
            (HKCU + "JavaSoft\\Java Runtime Environment\\1.4.2_05",
             [("JavaHome", windows_path(self.home("user-1.4.2_05")))]),
        ]
        self.import_registry(keys)
        env = {"JAVA_HOME": windows_path(self.home("java-home"))}
        # Newer ones, above the maximum of the cases that have one.
        above = {
            "jdk-17": (self.home("jdk-17"), "bin\\server\\jvm.dll"),
            "temurin-8": (self.home("temurin-jre-8"), "bin\\server\\jvm.dll"),
            "zulu-11": (self.home("zulu-11"), "bin\\server\\jvm.dll"),
        }
        above_keys = [
            (HKLM + "JavaSoft\\JDK\\17.0.9", [("JavaHome", windows_path(self.home("jdk-17")))]),
            (HKLM + "Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI",
             [("Path", windows_path(self.home("temurin-jre-8")) + "\\")] + TEMURIN_FLAGS),
            (HKCU + "Azul Systems\\Zulu\\zulu-11",
             [("InstallationPath", windows_path(self.home("zulu-11")) + "\\")]),
        ]
        write_release(self.home("zulu-11"), "11.0.21")
        cases = [
            ("1.4", "any", "", "1.6", False),
            ("1.4", "any", "1.5", "1.5.0_06", False),
            ("1.4", "any", "1.7;1.4", "1.4.2_05", False),
            ("1.6.1", "any", "", None, False),
            ("1.4.2", "1.5", "", "1.5.0_06", True),
            ("1.5.0_06", "1.5.0_06", "", "1.5.0_06", True),
        ]
        for minimum, maximum, preferred, chosen, with_above in cases:
            with self.subTest(minimum=minimum, maximum=maximum, preferred=preferred):
                if with_above and not set(above) <= set(homes):
                    homes.update(above)
                    self.import_registry(above_keys)
                self.lay_out(homes, chosen)
                app = self.make_app(ini=ini_text(minimum=minimum, maximum=maximum,
                                                 preferred=preferred),
                                    folder="app-%s-%s-%s" % (minimum, maximum, preferred))
                self.assertChooses(app, chosen, env)

    def modern_machine(self):
        """Every layout once, as its installer writes it; returns the homes."""
        h = self.home
        homes = {
            "jre8": (h("jre1.8.0_392"), None),  # the classic key's files are gone
            "jdk17": (h("jdk-17"), "bin\\server\\jvm.dll"),
            "jdk8": (h("jdk1.8.0_392"), "jre\\bin\\server\\jvm.dll"),
            "temurin21": (h("jdk-21.0.2.13-hotspot"), "bin\\server\\jvm.dll"),
            "temurin8": (h("jre-8.0.392.8-hotspot"), "bin\\server\\jvm.dll"),
            "microsoft11": (h("jdk-11.0.21.9-hotspot"), "bin\\server\\jvm.dll"),
            "zulu11": (h("zulu-11"), "bin\\server\\jvm.dll"),
            "liberica8": (h("LibericaJDK-8"), "bin\\server\\jvm.dll"),
            "semeru17": (h("jdk-17.0.10.7-openj9"), "bin\\server\\jvm.dll"),
            "jdk22": (h("jdk-22"), "bin\\server\\jvm.dll"),
        }
        os.makedirs(homes["jre8"][0])
        write_release(homes["zulu11"][0], "11.0.22")
        write_release(homes["jdk22"][0], "22.0.1")
        w = {name: windows_path(folder) for name, (folder, _) in homes.items()}
        jre8 = [("JavaHome", w["jre8"]), ("MicroVersion", "0"),
                ("RuntimeLib", w["jre8"] + "\\bin\\server\\jvm.dll")]
        self.import_registry([
            (HKLM + "JavaSoft\\Java Runtime Environment", [("CurrentVersion", "1.8")]),
            (HKLM + "JavaSoft\\Java Runtime Environment\\1.8", jre8),
            (HKLM + "JavaSoft\\Java Runtime Environment\\1.8.0_392", jre8),
            (HKLM + "JavaSoft\\JDK", [("CurrentVersion", "17")]),
            (HKLM + "JavaSoft\\JDK\\17", [("JavaHome", w["jdk17"])]),
            (HKLM + "JavaSoft\\JDK\\17.0.9", [("JavaHome", w["jdk17"])]),
            (HKLM + "JavaSoft\\Java Development Kit\\1.8.0_392",
             [("JavaHome", w["jdk8"]), ("MicroVersion", "0")]),
            (HKLM + "Eclipse Adoptium\\JDK\\21.0.2.13\\hotspot\\MSI",
             [("Path", w["temurin21"] + "\\")] + TEMURIN_FLAGS),
            (HKLM + "Eclipse Adoptium\\JRE\\8.0.392.8\\hotspot\\MSI",
             [("Path", w["temurin8"] + "\\")] + TEMURIN_FLAGS),
            (HKLM + "Microsoft\\JDK\\11.0.21.9\\hotspot\\MSI",
             [("Path", w["microsoft11"] + "\\"), ("Main", ("dword", 1))]),
            (HKLM + "Azul Systems\\Zulu\\zulu-11",
             [("InstallationPath", w["zulu11"] + "\\"), ("CurrentVersion", "11.68.17")]),
            (HKLM + "BellSoft\\Liberica\\jdk-8", [("InstallationPath", w["liberica8"] + "\\")]),
            (HKCU + "Semeru\\JDK\\17.0.10.7\\openj9\\MSI",
             [("Path", w["semeru17"] + "\\"), ("Main", ("dword", 1))]),
        ])
        del homes["jre8"]
        return homes

    def test_every_layout_by_range_and_preference(self):
        homes = self.modern_machine()
        java_home = windows_path(homes["jdk22"][0])
        cases = [
            ("any", "any", "", False, "temurin21"),
            ("any", "any", "", True, "jdk22"),
            ("11", "17", "", True, "semeru17"),       # per-user (HKCU)
            ("any", "any", "11", True, "zulu11"),     # 11.0.22 by its release file
            ("any", "any", "17.0.9", True, "jdk17"),  # JDK\17 and JDK\17.0.9: one home
            ("1.8", "1.8", "", True, "jdk8"),         # Temurin's 8.0.392.8 ties, listed later
            ("1.8", "1.8", "1.8.0.0", True, "liberica8"),
            ("23", "any", "", True, None),
        ]
        for minimum, maximum, preferred, with_java_home, chosen in cases:
            with self.subTest(minimum=minimum, maximum=maximum, preferred=preferred,
                              java_home=with_java_home):
                self.lay_out(homes, chosen)
                app = self.make_app(ini=ini_text(minimum=minimum, maximum=maximum,
                                                 preferred=preferred),
                                    folder="app-%s-%s-%s-%s" % (minimum, maximum, preferred,
                                                                with_java_home))
                env = {"JAVA_HOME": java_home} if with_java_home else {}
                self.assertChooses(app, chosen, env)

    def test_vendor_values_that_name_no_runtime(self):
        # Every bad registration is newer than the good ones, which are a
        # "Path" without its trailing backslash and an "InstallationPath"
        # of type REG_EXPAND_SZ.
        gone = windows_path(self.home("gone")) + "\\"
        msi = HKLM + "Eclipse Adoptium\\JDK\\%s\\hotspot\\MSI"
        drive_c = os.path.join(self.session.env["WINEPREFIX"], "drive_c")
        expanded = os.path.join(drive_c, "e2e-runtimes", os.path.basename(self.work), "jdk-18")
        self.addCleanup(shutil.rmtree, os.path.dirname(expanded), True)
        homes = {"microsoft": (self.home("ms-17"), "bin\\server\\jvm.dll"),
                 "liberica": (expanded, "bin\\server\\jvm.dll")}
        self.import_registry([
            (msi % "21.0.2.13", [("Path", ("dword", 1))] + TEMURIN_FLAGS[:2]),
            (msi % "21.0.1.12", [("Path", ("binary", gone.encode()))]),
            (msi % "21.0.0.35", [("Path", ("multi", [gone]))]),
            (msi % "20.0.2.9", [("Path", "")]),
            (msi % "20.0.1.9", [("Path", gone)]),
            (msi % "19.0.2.7", []),
            (HKLM + "Azul Systems\\Zulu\\zulu-21", [("InstallationPath", ("dword", 0))]),
            (HKLM + "Azul Systems\\Zulu\\zulu-20", [("InstallationPath", "")]),
            (HKCU + "BellSoft\\Liberica\\jdk-19", [("InstallationPath", gone)]),
            (HKLM + "Microsoft\\JDK\\17.0.9.8\\hotspot\\MSI",
             [("Path", windows_path(self.home("ms-17")))]),
            (HKLM + "BellSoft\\Liberica\\jdk-18",
             [("InstallationPath", ("expand", "%SystemDrive%\\e2e-runtimes\\" +
                                    os.path.basename(self.work) + "\\jdk-18\\"))]),
        ])
        for preferred, chosen in (("", "liberica"), ("17", "microsoft")):
            with self.subTest(chosen):
                self.lay_out(homes, chosen)
                app = self.make_app(ini=ini_text(minimum="any", maximum="any",
                                                 preferred=preferred),
                                    folder="app-" + chosen)
                self.assertRuns(app)

    def test_a_vendor_key_with_thousands_of_subkeys(self):
        # One import of the whole key, as "reg add" per key would take hours.
        gone = windows_path(self.home("gone"))
        keys = [(HKLM + "Eclipse Adoptium\\JDK\\11.0.%d.1\\hotspot\\MSI" % i,
                 [("Path", "%s\\%d\\" % (gone, i))]) for i in range(3000)]
        keys.append((HKLM + "Eclipse Adoptium\\JDK\\8.0.402.6\\hotspot\\MSI",
                     [("Path", windows_path(self.home("jdk8")) + "\\")]))
        self.import_registry(keys)
        place(self.home("jdk8"), "bin\\server\\jvm.dll", self.jvm_dll)
        self.assertRuns(self.make_app(ini=ini_text(minimum="any", maximum="any")))

    def test_java_home_that_is_no_runtime(self):
        jdk17 = self.home("jdk-17")
        place(jdk17, "bin\\server\\jvm.dll", self.jvm_dll)
        self.import_registry([(HKLM + "JavaSoft\\JDK\\17", [("JavaHome", windows_path(jdk17))])])
        a_file = os.path.join(self.work, "java.exe")
        with open(a_file, "wb") as f:
            f.write(b"MZ")
        cases = [("empty", ""), ("relative", "jdk-99"), ("a file", windows_path(a_file)),
                 ("a missing folder", windows_path(self.home("gone-99")))]
        for what, value in cases:
            with self.subTest(what):
                app = self.make_app(ini=ini_text(minimum="any", maximum="any"),
                                    folder="app-" + what.replace(" ", "-"))
                # A relative JAVA_HOME would name this folder beside the
                # current directory: it is not taken.
                place(app.path("jdk-99"), "bin\\server\\jvm.dll", DECOY)
                self.assertRuns(app, env={"JAVA_HOME": value})


class Trace(RuntimesTestCase):
    """LAUNCHER_TRACE names a file: every decision of the run, one per line;
    unset, nothing is written anywhere."""

    def test_every_verdict(self):
        h = lambda name: os.path.join(self.work, "homes", name)
        w = lambda name: windows_path(h(name))
        place(h("jre-1.5"), "bin\\client\\jvm.dll", self.jvm_dll)
        os.makedirs(h("jre-1.7"))
        place(h("jdk-21"), "bin\\server\\jvm.dll", self.other_dll)
        place(h("jdk-17"), "bin\\server\\jvm.dll", self.jvm_dll)
        place(h("jdk-11"), "bin\\server\\jvm.dll", DECOY)
        self.import_registry([
            (HKLM + "JavaSoft\\Java Runtime Environment\\1.5", [("JavaHome", w("jre-1.5"))]),
            (HKLM + "JavaSoft\\Java Runtime Environment\\1.7", [("JavaHome", w("jre-1.7"))]),
            (HKLM + "JavaSoft\\JDK\\11", [("JavaHome", w("jdk-11"))]),
            (HKLM + "JavaSoft\\JDK\\17", [("JavaHome", w("jdk-17"))]),
            (HKLM + "JavaSoft\\JDK\\17.0.9", [("JavaHome", w("jdk-17") + "\\")]),
            (HKLM + "JavaSoft\\JDK\\21", [("JavaHome", w("jdk-21"))]),
            (HKLM + "Eclipse Adoptium\\JDK\\19.0.2.7\\hotspot\\MSI",
             [("Path", ("dword", 1))]),
            (HKCU + "Azul Systems\\Zulu\\zulu-18", [("InstallationPath", "")]),
        ])
        app = self.make_app(ini=ini_text(minimum="1.6", vm_params="-Dx=1"))
        trace = os.path.join(self.work, "trace.txt")
        self.assertRuns(app, env={"LAUNCHER_TRACE": windows_path(trace), "JAVA_HOME": "jdk"})
        with open(trace, "rb") as f:
            lines = f.read().decode("cp1252").split("\n")
        self.assertEqual(lines.pop(), "")  # every line ends with a line feed
        own, other = ("AMD64", "i386") if self.session.bits == 64 else ("i386", "AMD64")
        jdk17 = w("jdk-17") + "\\"
        expected = [
            "config: executable " + windows_path(app.exe),
            "config: file " + windows_path(app.ini),
            "config: [Java Runtime Environment] Minimum Version=1.6",
            "source: JRE Path: not set",
            "source: beside the launcher: no bin\\java.dll in the launcher's folder or its jre\\",
            "source: installed runtimes (minimum version 1.6, preferred \"\")",
            "runtime: HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.5: home %s\\, "
            "version 1.5 (name): out of range" % w("jre-1.5"),
            "runtime: HKLM\\Software\\JavaSoft\\Java Runtime Environment\\1.7: home %s\\, "
            "version 1.7 (name): no VM library" % w("jre-1.7"),
            "runtime: HKLM\\Software\\JavaSoft\\JDK\\11: home %s\\, version 11 (name): not chosen"
            % w("jdk-11"),
            "runtime: HKLM\\Software\\JavaSoft\\JDK\\17: home %s, version 17 (name): chosen" % jdk17,
            "runtime: HKLM\\Software\\JavaSoft\\JDK\\17.0.9: home %s, version 17.0.9 (name): "
            "duplicate of HKLM\\Software\\JavaSoft\\JDK\\17" % jdk17,
            "runtime: HKLM\\Software\\JavaSoft\\JDK\\21: home %s\\, version 21 (name): other "
            "architecture: %s\\bin\\server\\jvm.dll is %s, this launcher loads %s"
            % (w("jdk-21"), w("jdk-21"), other, own),
            "runtime: HKLM\\Software\\Eclipse Adoptium\\JDK\\19.0.2.7\\hotspot\\MSI: no home",
            "runtime: HKCU\\Software\\Azul Systems\\Zulu\\zulu-18: empty home",
            "runtime: JAVA_HOME: home jdk: not an absolute path",
            "source: installed runtimes: chose version 17.0.9 of "
            "HKLM\\Software\\JavaSoft\\JDK\\17",
            "source: installed runtimes %s: %sbin\\server\\jvm.dll" % (jdk17, jdk17),
            "vm: library %sbin\\server\\jvm.dll" % jdk17,
            "run: VM library loaded",
            "vm: option -Djava.class.path=app.jar",
            "vm: option -Dx=1",
            "run: VM created",
            "run: main returned",
            "exit: 0",
        ]
        for line in expected:
            self.assertIn(line, lines)
        positions = [lines.index(line) for line in expected]
        self.assertEqual(positions, sorted(positions))
        self.assertEqual(lines[-1], "exit: 0")

    def test_unset_writes_nothing(self):
        app = self.make_app(ini=ini_text())
        self.make_jre("app", "jre")
        before = sorted(os.listdir(app.folder))
        for env in ({}, {"LAUNCHER_TRACE": ""}):
            result = self.assertRuns(app, env=env)
            self.assertEqual(result.output, b"")
            self.assertEqual(sorted(os.listdir(app.folder)), before)

    def test_a_trace_file_that_cannot_be_written_changes_nothing(self):
        app = self.make_app(ini=ini_text())
        self.make_jre("app", "jre")
        for destination in (os.path.join(self.work, "missing", "trace.txt"), self.work):
            result = self.assertRuns(app, env={"LAUNCHER_TRACE": windows_path(destination)})
            self.assertEqual(result.output, b"")


class OtherMachine(RuntimesTestCase):
    """A VM library of the other Windows machine (the test jvm.dll built with
    the other MinGW compiler) in each source: passed over for the next
    location, source or runtime, where loading it would fail with 193."""

    def test_passed_over_in_every_source(self):
        for source in ("configured", "beside", "registry"):
            with self.subTest(source):
                base = os.path.join(self.work, source)
                other = os.path.join(base, "other")
                place(other, "bin\\client\\jvm.dll", self.other_dll)
                place(other, "bin\\java.dll", b"marker\r\n")
                good = os.path.join(base, "good")
                ini = ini_text(minimum="any", maximum="any",
                               jre_path=windows_path(other) if source == "configured" else None)
                app = self.make_app(ini=ini, folder=source + "/app")
                if source == "configured":
                    # Its next location is of the launcher's own machine.
                    place(other, "bin\\server\\jvm.dll", self.jvm_dll)
                elif source == "beside":
                    shutil.copytree(other, app.path("jre"))
                    place(good, "bin\\client\\jvm.dll", self.jvm_dll)
                    self.import_registry([(HKLM + "JavaSoft\\JDK\\11",
                                           [("JavaHome", windows_path(good))])])
                else:
                    place(good, "bin\\client\\jvm.dll", self.jvm_dll)
                    self.import_registry([
                        (HKLM + "JavaSoft\\JDK\\21", [("JavaHome", windows_path(other))]),
                        (HKLM + "JavaSoft\\JDK\\11", [("JavaHome", windows_path(good))]),
                    ])
                self.assertRuns(app)
                self.session.clear_registry()

    def test_a_truncated_library_is_loaded_and_reported(self):
        # A few bytes of a DLL are no PE file: the check cannot tell its
        # machine and does not pass it over, so the user sees the loader's
        # error for it instead of a runtime that silently goes missing.
        home = os.path.join(self.work, "truncated")
        with open(self.jvm_dll, "rb") as f:
            head = f.read(4)
        library = place(home, "bin\\client\\jvm.dll", head)
        place(home, "bin\\server\\jvm.dll", self.jvm_dll)
        app = self.make_app(ini=ini_text(jre_path=windows_path(home)))
        result = self.run_app(app, boxes=1)
        self.assertErrorBox(result.boxes[0], "Failed to load Java VM library: %s (errno = 193).\n"
                            % windows_path(library))
        self.assertEqual(result.exit_code, -1)
