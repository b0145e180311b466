"""The startup cache on Windows, end to end under Wine.

The VM library is the test-only jvm.dll (a double of a Java VM: no Windows
JRE exists here). Its record shows the options the launcher handed over and,
with FAKEJVM_PROCESS, the kind of process it runs in; asked to record, it
writes a small class list where a real VM writes one, when the VM is
destroyed or main calls System.exit (FAKEJVM_EXIT); asked for a static
archive (-Xshare:dump) it writes a file with a real archive's header and
ends the process, as Java 17 does. The builder and its child inherit the
launch's environment, so their VM's lines land in the same record. The real
runtimes record, build and use archives in the Linux end-to-end tests.

Wine sets %LOCALAPPDATA% of its processes from the prefix's profile
(C:\\users\\<user>\\AppData\\Local), whatever the Unix environment holds; each
test names its application uniquely and removes its cache folder there.
"""

import os
import re
import shutil
import time
import uuid

from harness import LauncherTestCase, Record, ini_text

MAGIC = b"\xa2\xab\x0b\xf0"
BELOW_NORMAL_PRIORITY_CLASS = 0x4000
FILE_TYPE_CHAR = 2  # the null device
# Generous: the builder starts the launcher twice more under Wine.
BUILD_TIMEOUT = 120


class StartupCache(LauncherTestCase):

    def setUp(self):
        super().setUp()
        status, out, _ = self.session.wine(["cmd", "/c", "echo", "%LOCALAPPDATA%"])
        self.assertEqual(status, 0)
        self.local_app_data = out.decode().strip()
        self.assertRegex(self.local_app_data, r"^C:\\users\\[^\\]+\\AppData\\Local$")
        self.name = "cache" + uuid.uuid4().hex[:8]
        self.cache_windows = self.local_app_data + "\\" + self.name + "\\"
        status, out, _ = self.session.wine(["winepath", "-u", self.cache_windows])
        self.assertEqual(status, 0)
        self.cache = out.decode().strip()
        self.addCleanup(shutil.rmtree, self.cache, True)

    def app(self, vm_params=None):
        """An application asking for the cache, with a Java 17 runtime beside
        it that has its release file."""
        app = self.make_app(ini=ini_text(vm_params=vm_params, extra="Startup Cache=true\r\n"),
                            name=self.name)
        home = self.make_jre(app.folder, "jre")
        with open(os.path.join(home, "release"), "w") as f:
            f.write('JAVA_VERSION="17.0.15"\n')
        return app

    def cache_files(self):
        return sorted(os.listdir(self.cache)) if os.path.isdir(self.cache) else []

    def archives(self):
        return [name for name in self.cache_files() if name.endswith(".jsa")]

    def wait_for_archive(self):
        """Waits until the builder has put an archive in place and removed
        the recording; the archive's name."""
        deadline = time.monotonic() + BUILD_TIMEOUT
        while time.monotonic() < deadline:
            files = self.cache_files()
            if self.archives() and not any(name.endswith(".tmp") for name in files):
                return self.archives()[0]
            time.sleep(0.2)
        self.fail("no archive within %d s: %r" % (BUILD_TIMEOUT, self.cache_files()))

    def run_cached(self, app, env=None):
        full = {"FAKEJVM_PROCESS": "1", "FAKEJVM_ENV": "LAUNCHER_CACHE_BUILD"}
        full.update(env or {})
        return self.run_app(app, env=full)

    def test_recorded_built_in_the_background_and_used(self):
        app = self.app(vm_params="-Xmx64m")
        first = self.run_cached(app)
        self.assertEqual(first.exit_code, 0, first)
        # The user's run: recorded, after the configured options, to a
        # name of this process's own in the cache folder; the hook last.
        options = first.record.options[:6]
        self.assertEqual(options[:2], ["-Djava.class.path=app.jar", "-Xmx64m"])
        match = re.fullmatch(re.escape("-XX:DumpLoadedClassList=" + self.cache_windows) +
                             r"(java17-[0-9a-f]{16})\.(\d+)\.classlist\.tmp", options[2])
        self.assertIsNotNone(match, options)
        self.assertEqual(options[3:], ["-Xshare:auto", "-Xlog:cds*=off", "exit"])
        stem, recorder = match.group(1), match.group(2)
        user = first.record.events("process")[0]
        self.assertNotEqual(user.split()[0], "priority=%d" % BELOW_NORMAL_PRIORITY_CLASS)

        archive = self.wait_for_archive()
        self.assertEqual(archive, stem + ".jsa")
        with open(os.path.join(self.cache, archive), "rb") as f:
            self.assertEqual(f.read(4), MAGIC)
        self.assertEqual(sorted(set(self.cache_files()) - {stem + ".lock"}),
                         [stem + ".jsa", stem + ".record"])

        # The builder's child, in the background: the launcher itself with
        # the variable, at below normal priority, without a console, its
        # output on the null device; its VM writes the archive from the
        # recording and calls no main.
        record = Record(self.record_path)
        self.assertEqual(len(record.events("create")), 2, record)
        self.assertEqual(record.events("main"), ["com/example/App"])
        builder_env = [line for line in record.events("env") if line.startswith("LAUNCHER_CACHE_BUILD=")]
        self.assertEqual(len(builder_env), 1, record)
        self.assertRegex(builder_env[0], r"^LAUNCHER_CACHE_BUILD=dump %s \d+$" % recorder)
        builder_pid = builder_env[0].rsplit(" ", 1)[1]
        self.assertEqual(record.events("process")[1],
                         "priority=%d console=0 stdout=%d" % (BELOW_NORMAL_PRIORITY_CLASS,
                                                               FILE_TYPE_CHAR))
        dump = record.options[6:]
        self.assertEqual(dump, [
            "-Djava.class.path=app.jar", "-Xmx64m", "-Xshare:dump",
            "-XX:SharedClassListFile=%s%s.%s.classlist.tmp" % (self.cache_windows, stem, recorder),
            "-XX:SharedArchiveFile=%s%s.%s.jsa.tmp" % (self.cache_windows, stem, builder_pid)])
        self.assertEqual(record.events("misuse"), [])

        second = self.run_cached(app)
        self.assertEqual(second.exit_code, 0, second)
        self.assertEqual(second.record.options,
                         ["-Djava.class.path=app.jar", "-Xmx64m",
                          "-XX:SharedArchiveFile=" + self.cache_windows + archive,
                          "-Xshare:auto", "-Xlog:cds*=off"])
        self.assertEqual(second.record.events("misuse"), [])

    def test_system_exit_keeps_its_status_and_the_hook_starts_the_builder(self):
        # The hook is a JNICALL function: on 32-bit the VM calls it __stdcall.
        app = self.app()
        result = self.run_cached(app, env={"FAKEJVM_EXIT": "3"})
        self.assertEqual(result.exit_code, 3, result)
        self.assertEqual(result.record.events("exit"), ["3"])
        self.assertEqual(result.record.events("misuse"), [])
        archive = self.wait_for_archive()

        # The archive it made is handed over next time.
        again = self.run_cached(app, env={"FAKEJVM_EXIT": "3"})
        self.assertEqual(again.exit_code, 3, again)
        self.assertIn("-XX:SharedArchiveFile=" + self.cache_windows + archive, again.record.options)

    def test_a_replaced_read_only_archive(self):
        # The runtime may leave its archives read-only; one that no longer
        # fits is replaced all the same.
        app = self.app()
        self.assertEqual(self.run_cached(app).exit_code, 0)
        archive = self.wait_for_archive()
        status, _, _ = self.session.wine(["cmd", "/c", "attrib", "+r", self.cache_windows + archive])
        self.assertEqual(status, 0)
        with open(os.path.join(self.cache, archive.replace(".jsa", ".record")), "w") as f:
            f.write("key another\n")
        result = self.run_cached(app)
        self.assertEqual(result.exit_code, 0, result)
        self.assertTrue(result.record.options[1].startswith("-XX:DumpLoadedClassList="))
        deadline = time.monotonic() + BUILD_TIMEOUT
        while time.monotonic() < deadline:
            with open(os.path.join(self.cache, archive.replace(".jsa", ".record"))) as f:
                if not f.read().startswith("key another"):
                    break
            time.sleep(0.2)
        self.assertEqual(self.wait_for_archive(), archive)
        self.assertIn("-XX:SharedArchiveFile=" + self.cache_windows + archive,
                      self.run_cached(app).record.options)

    def test_a_value_other_than_true_changes_nothing(self):
        app = self.make_app(ini=ini_text(extra="Startup Cache=True\r\n"), name=self.name)
        self.make_jre(app.folder, "jre")
        result = self.run_app(app)
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.options, ["-Djava.class.path=app.jar"])
        self.assertFalse(os.path.exists(self.cache))
