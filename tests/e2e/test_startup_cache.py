"""The startup cache on Windows, end to end under Wine.

The VM library is the test-only jvm.dll (a double of a Java VM: no Windows
JRE exists here). Its record shows the options the launcher handed over;
asked for an archive, it writes a small file where a real VM writes its
archive, with a real archive's header, when the VM is destroyed or main
calls System.exit (FAKEJVM_EXIT). The real runtimes write and use archives
in the Linux end-to-end tests.

Wine sets %LOCALAPPDATA% of its processes from the prefix's profile
(C:\\users\\<user>\\AppData\\Local), whatever the Unix environment holds; each
test names its application uniquely and removes its cache folder there.
"""

import os
import re
import shutil
import uuid

from harness import LauncherTestCase, ini_text, windows_path

MAGIC = b"\xa8\xab\x0b\xf0"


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
        it that has its release file and base archives."""
        app = self.make_app(ini=ini_text(vm_params=vm_params, extra="Startup Cache=true\r\n"),
                            name=self.name)
        home = self.make_jre(app.folder, "jre")
        with open(os.path.join(home, "release"), "w") as f:
            f.write('JAVA_VERSION="17.0.15"\n')
        for base in ("classes.jsa", "classes_nocoops.jsa"):
            with open(os.path.join(home, "bin", "client", base), "wb") as f:
                f.write(b"base archive\n")
        return app

    def cache_files(self):
        return sorted(os.listdir(self.cache)) if os.path.isdir(self.cache) else []

    def test_the_options_reach_the_vm_and_the_archive_lands_in_local_app_data(self):
        app = self.app(vm_params="-Xmx64m")
        first = self.run_app(app)
        self.assertEqual(first.exit_code, 0, first)
        options = first.record.options
        self.assertEqual(options[:2], ["-Djava.class.path=app.jar", "-Xmx64m"])
        # After the configured options: the runtime writes under a name of
        # this process's own in the cache folder, the hook comes last.
        match = re.fullmatch(re.escape("-XX:ArchiveClassesAtExit=" + self.cache_windows) +
                             r"(java17-[0-9a-f]{8})\.\d+\.jsa\.tmp", options[2])
        self.assertIsNotNone(match, options)
        self.assertEqual(options[3:], ["-Xshare:auto", "-Xlog:cds*=off", "exit"])
        stem = match.group(1)
        self.assertEqual(self.cache_files(), [stem + ".jsa", stem + ".record"])
        with open(os.path.join(self.cache, stem + ".jsa"), "rb") as f:
            self.assertEqual(f.read(4), MAGIC)

        second = self.run_app(app)
        self.assertEqual(second.exit_code, 0, second)
        self.assertEqual(second.record.options,
                         ["-Djava.class.path=app.jar", "-Xmx64m",
                          "-XX:SharedArchiveFile=" + self.cache_windows + stem + ".jsa",
                          "-Xshare:auto", "-Xlog:cds*=off"])
        self.assertEqual(second.record.events("misuse"), [])

    def test_system_exit_keeps_its_status_and_the_hook_keeps_the_archive(self):
        # The hook is a JNICALL function: on 32-bit the VM calls it __stdcall.
        app = self.app()
        result = self.run_app(app, env={"FAKEJVM_EXIT": "3"})
        self.assertEqual(result.exit_code, 3, result)
        self.assertEqual(result.record.events("exit"), ["3"])
        self.assertEqual(result.record.events("misuse"), [])
        files = self.cache_files()
        self.assertEqual([os.path.splitext(name)[1] for name in files], [".jsa", ".record"], files)

        # The archive it kept is handed over next time.
        again = self.run_app(app, env={"FAKEJVM_EXIT": "3"})
        self.assertEqual(again.exit_code, 3, again)
        self.assertIn("-XX:SharedArchiveFile=" + self.cache_windows + files[0], again.record.options)

    def test_a_replaced_read_only_archive(self):
        # The runtime leaves its archives read-only; one that no longer fits
        # is replaced all the same.
        app = self.app()
        self.assertEqual(self.run_app(app).exit_code, 0)
        archive = [name for name in self.cache_files() if name.endswith(".jsa")][0]
        status, _, _ = self.session.wine(["cmd", "/c", "attrib", "+r", self.cache_windows + archive])
        self.assertEqual(status, 0)
        with open(os.path.join(self.cache, archive.replace(".jsa", ".record")), "w") as f:
            f.write("key another\n")
        result = self.run_app(app)
        self.assertEqual(result.exit_code, 0, result)
        self.assertTrue(result.record.options[1].startswith("-XX:ArchiveClassesAtExit="))
        self.assertEqual(len(self.cache_files()), 2, self.cache_files())
        self.assertIn("-XX:SharedArchiveFile=" + self.cache_windows + archive,
                      self.run_app(app).record.options)

    def test_a_value_other_than_true_changes_nothing(self):
        app = self.make_app(ini=ini_text(extra="Startup Cache=True\r\n"), name=self.name)
        self.make_jre(app.folder, "jre")
        result = self.run_app(app)
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.options, ["-Djava.class.path=app.jar"])
        self.assertFalse(os.path.exists(self.cache))
