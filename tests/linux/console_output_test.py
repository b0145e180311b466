"""The Linux launcher as the console program it is, with the real JVM:
exit codes as java gives them, Ctrl+C and termination running the
program's shutdown hooks, and "Output File" catching what the program and
the VM write."""
import os
import re
import select
import signal
import subprocess
import time
import unittest

from harness import JDK_HOME, PROBE_CLASSES, TIMEOUT, clean_env, run
from launcher_test import LauncherTestCase

START_LINE = re.compile(rb"--- \d{4}-\d\d-\d\d \d\d:\d\d:\d\d, process (\d+) ---")


class ExitCodeTest(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.runtime(os.path.join(self.app_dir, "jre"))

    def test_exit_codes_are_javas(self):
        cases = [
            ("main returns", "probe.Prints", [], 0),
            ("main throws", "probe.Prints", ["throw"], 1),
            ("System.exit(3)", "probe.Exits", ["3"], 3),
            ("System.exit(0) from a thread", "probe.Exits", ["0", "thread"], 0),
        ]
        java = os.path.join(JDK_HOME, "bin", "java")
        for what, main, arguments, expected in cases:
            with self.subTest(what):
                self.configure(main=main)
                code, _, err = self.launch(*arguments)
                self.assertEqual(code, expected, err)
                java_code, _, _ = run([java, "-cp", PROBE_CLASSES, main] + arguments)
                self.assertEqual(java_code, expected)

    def test_ctrl_c_and_termination_run_the_shutdown_hooks(self):
        # The VM's own signal handlers run the hooks and end the process with
        # 128 + the signal, as under java: the launcher must leave them be.
        self.configure(main="probe.Hook")
        for name, number in (("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM)):
            with self.subTest(name):
                hook_file = self.path("hook-%s.txt" % name)
                env = clean_env({"LAUNCHER_JVM_ROOT": self.jvm_root, "HOME": self.home})
                proc = subprocess.Popen([self.app, hook_file], env=env, cwd=self.dir,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                try:
                    ready, _, _ = select.select([proc.stdout], [], [], TIMEOUT)
                    self.assertTrue(ready, "no word from the program")
                    self.assertEqual(proc.stdout.readline(), b"ready\n")
                    proc.send_signal(number)
                    self.assertEqual(proc.wait(timeout=TIMEOUT), 128 + number)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    proc.stdout.close()
                    proc.stderr.close()
                with open(hook_file, "rb") as f:
                    self.assertEqual(f.read(), b"hook ran\n")


class OutputFileTest(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.runtime(os.path.join(self.app_dir, "jre"))

    def configure_output(self, output, parameters=""):
        self.configure(main="probe.Prints", parameters=parameters)
        with open(os.path.join(self.app_dir, "viewer.ini"), "ab") as f:
            f.write(b"Output File=" + output.encode() + b"\n")

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_the_program_the_vm_and_an_uncaught_exception_land_in_it(self):
        log = self.path("logs", "deeper", "output.log")
        self.configure_output("%HOME%/../logs/deeper/output.log", parameters="-Xlog:gc")
        runs = []
        for argument in ("first", "throw"):
            code, out, err = self.launch(argument)
            runs.append((code, out, err))
        self.assertEqual(runs, [(0, b"", b""), (1, b"", b"")])
        lines = self.read(log).split(b"\n")
        starts = [i for i, line in enumerate(lines) if START_LINE.fullmatch(line)]
        self.assertEqual(len(starts), 2, lines)
        self.assertEqual(starts[0], 0)
        first, second = lines[starts[0]:starts[1]], lines[starts[1]:]
        for part, word in ((first, b"first"), (second, b"throw")):
            self.assertIn(b"out: " + word, part)
            self.assertIn(b"err: " + word, part)
            self.assertTrue(any(re.search(rb"\[info\]\[gc *\] Using ", line) for line in part), part)
        self.assertIn(b"Exception in thread \"main\" java.lang.IllegalStateException: "
                      b"thrown after printing", second)
        self.assertTrue(any(line.strip().startswith(b"at probe.Prints.main") for line in second))

    def test_a_file_past_one_megabyte_rolls_over(self):
        log = self.path("output.log")
        old = b"x" * (1024 * 1024) + b"\n"
        with open(log, "wb") as f:
            f.write(old)
        with open(log + ".1", "wb") as f:
            f.write(b"older\n")
        self.configure_output(log)
        self.assertEqual(self.launch("new")[0], 0)
        self.assertEqual(self.read(log + ".1"), old)
        lines = self.read(log).split(b"\n")
        self.assertTrue(START_LINE.fullmatch(lines[0]), lines)
        self.assertEqual(lines[1:], [b"out: new", b"err: new", b""])

    def test_a_file_that_cannot_be_used_changes_nothing(self):
        plain = self.path("plain.txt")
        with open(plain, "wb") as f:
            f.write(b"a file, not a folder\n")
        read_only = self.path("read-only.log")
        with open(read_only, "wb") as f:
            f.write(b"keep\n")
        os.chmod(read_only, 0o444)
        folder = self.path("a-folder")
        os.mkdir(folder)
        cases = [
            ("folder cannot be made", os.path.join(plain, "logs", "output.log")),
            ("a folder", folder),
            ("10,000 characters", os.path.join(self.dir, "n" * (10000 - len(self.dir) - 1))),
            ("read-only file", read_only),
        ]
        for what, path in cases:
            with self.subTest(what):
                if path == read_only and os.geteuid() == 0:
                    self.skipTest("running as root, which writes to read-only files")
                self.configure_output(path)
                self.assertEqual(self.launch("x"), (0, b"out: x\n", b"err: x\n"))
        self.assertEqual(self.read(plain), b"a file, not a folder\n")
        self.assertEqual(self.read(read_only), b"keep\n")
        self.assertEqual(os.listdir(folder), [])

    def test_instances_started_together_keep_every_line_whole(self):
        log = self.path("output.log")
        self.configure_output(log)
        env = clean_env({"LAUNCHER_JVM_ROOT": self.jvm_root, "HOME": self.home})
        procs = [subprocess.Popen([self.app, "run%d" % i], env=env, cwd=self.dir,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) for i in range(4)]
        self.assertEqual([p.wait(timeout=TIMEOUT) for p in procs], [0] * 4)
        lines = self.read(log).split(b"\n")
        pids = sorted(int(m.group(1)) for m in map(START_LINE.fullmatch, lines) if m)
        self.assertEqual(pids, sorted(p.pid for p in procs), lines)
        for i in range(4):
            self.assertEqual(lines.count(b"out: run%d" % i), 1, lines)
            self.assertEqual(lines.count(b"err: run%d" % i), 1, lines)


if __name__ == "__main__":
    unittest.main()
