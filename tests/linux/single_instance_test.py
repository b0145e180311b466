"""One instance per user, end to end: the Linux launcher with the real JVM.

The application is probe.Forwarded: its main records its arguments and
keeps the VM running (a non-daemon thread, as a window's event thread
would) until the test creates a stop file; its forward method records
each start handed to it, with the working directory. Each start has a
trace file of its own. The channel lives in a private folder of the test's
own (XDG_RUNTIME_DIR), so tests never meet each other's instances.

Races are provoked, not waited for: starts launched together, starts while
the first instance ends, a first instance stopped (SIGSTOP) or killed
(SIGKILL) with its socket file left behind. The checks count starts: every
start's token appears exactly once, as a main or as a forwarded start.
"""
import os
import signal
import socket
import struct
import subprocess
import time

from harness import PROBE_CLASSES, TIMEOUT, clean_env
from launcher_test import LauncherTestCase

NAME = "test.viewer"


def message(arguments, folder):
    """A start as a second instance sends it."""
    body = struct.pack("<I", len(arguments))
    for item in arguments + [folder]:
        data = item.encode("utf-8")
        body += struct.pack("<I", len(data)) + data
    return b"JLFW" + struct.pack("<I", len(body)) + body


class SingleInstanceTestCase(LauncherTestCase):

    def setUp(self):
        super().setUp()
        self.runtime(os.path.join(self.app_dir, "jre"))
        self.run_dir = self.path("run")
        os.mkdir(self.run_dir, 0o700)
        self.out = self.path("forwarded.txt")
        self.stop = self.path("stop")
        self.processes = []
        self.addCleanup(self.end_processes)
        self.configure_instance()

    def configure_instance(self, name=NAME, forward="probe.Forwarded.open"):
        lines = ["[Class Path]", "Class Path=" + PROBE_CLASSES,
                 "[Java Runtime Environment]", "Main Class=probe.Forwarded",
                 "Virtual Machine Parameters=-Dfile.encoding=UTF-8 -Dforwarded.out=%s "
                 "-Dforwarded.stop=%s" % (self.out, self.stop),
                 "[Single Instance]", "Name=" + name]
        if forward is not None:
            lines.append("Forward To=" + forward)
        self.write_ini("\n".join(lines) + "\n")

    def env(self, trace):
        return clean_env({"LAUNCHER_JVM_ROOT": self.jvm_root, "HOME": self.home,
                          "XDG_RUNTIME_DIR": self.run_dir, "DISPLAY": "", "WAYLAND_DISPLAY": "",
                          "LAUNCHER_TRACE": self.path(trace)})

    def start(self, *arguments, cwd=None, trace="trace-first.txt", env=None):
        """A launcher left running; its standard error goes to a file."""
        err = open(self.path(trace + ".err"), "wb")
        self.addCleanup(err.close)
        full_env = self.env(trace)
        full_env.update(env or {})
        proc = subprocess.Popen([self.app] + list(arguments), env=full_env,
                                cwd=cwd or self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=err)
        self.processes.append(proc)
        return proc

    def second(self, *arguments, cwd=None, trace="trace-second.txt"):
        """A start run to its end: (exit code, stdout, stderr)."""
        done = subprocess.run([self.app] + list(arguments), env=self.env(trace),
                              cwd=cwd or self.dir, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=TIMEOUT)
        return done.returncode, done.stdout, done.stderr

    def end_processes(self):
        with open(self.stop, "wb"):
            pass
        for proc in self.processes:
            try:
                proc.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def records(self):
        """What the application recorded: (kind, fields) per line."""
        if not os.path.exists(self.out):
            return []
        with open(self.out, encoding="utf-8") as f:
            return [tuple(line.split("\t")) for line in f.read().split("\n") if line]

    def wait_for_records(self, count, what="records"):
        end = time.monotonic() + TIMEOUT
        while len(self.records()) < count and time.monotonic() < end:
            time.sleep(0.05)
        self.assertGreaterEqual(len(self.records()), count, "%s: %r" % (what, self.records()))
        return self.records()

    def trace(self, name):
        try:
            with open(self.path(name), encoding="utf-8", errors="replace") as f:
                return [line for line in f.read().splitlines() if line.startswith("instance:")]
        except FileNotFoundError:
            return []

    def wait_for_first_instance(self, trace="trace-first.txt"):
        """Until that start holds the name (long before its VM is up)."""
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if any(line.startswith("instance: first instance") for line in self.trace(trace)):
                return
            time.sleep(0.01)
        self.fail("no first instance: %r" % self.trace(trace))

    def finish(self, proc):
        with open(self.stop, "wb"):
            pass
        self.assertEqual(proc.wait(timeout=TIMEOUT), 0)

    def tokens(self):
        """Every argument of every start recorded, main's and forwarded."""
        seen = []
        for record in self.records():
            seen += list(record[1:]) if record[0] == "main" else list(record[2:])
        return seen


class ForwardingTest(SingleInstanceTestCase):

    def test_arguments_and_working_directory_reach_the_forward_method(self):
        first = self.start("first")
        self.wait_for_first_instance()
        folder = self.path("Documents of Ann")
        os.mkdir(folder)
        arguments = ["two words", '"quoted"', "it's", "", "\u00e9t\u00e9", "\u65e5\u672c",
                     "-nosplash"]
        code, out, err = self.second(*arguments, cwd=folder)
        self.assertEqual((code, out, err), (0, b"", b""))
        records = self.wait_for_records(2)
        self.finish(first)
        self.assertEqual(records, [("main", "first"), tuple(["forward", folder] + arguments)])
        self.assertEqual(self.trace("trace-second.txt"),
                         ["instance: forwarded to process %d" % first.pid])
        # The second start loaded no VM at all.
        with open(self.path("trace-second.txt"), encoding="utf-8") as f:
            self.assertNotIn("vm: library", f.read())
        first_trace = self.trace("trace-first.txt")
        self.assertIn("instance: first instance, listening on %s/%s.socket"
                      % (self.run_dir, NAME), first_trace)
        self.assertIn("instance: gave up the name", first_trace)

    def test_an_exception_of_the_method_is_described_and_the_instance_goes_on(self):
        first = self.start("first")
        self.wait_for_first_instance()
        self.assertEqual(self.second("throw")[0], 0)
        self.assertEqual(self.second("after")[0], 0)
        records = self.wait_for_records(2)
        self.finish(first)
        self.assertEqual(records, [("main", "first"), ("forward", self.dir, "after")])
        with open(self.path("trace-first.txt.err"), encoding="utf-8") as f:
            err = f.read()
        self.assertIn('Exception in thread "Forward To" java.lang.IllegalStateException: '
                      "asked to throw", err)

    def test_a_missing_method_lets_each_start_run_on_its_own(self):
        self.configure_instance(forward="probe.Forwarded.noSuchMethod")
        first = self.start("first")
        self.wait_for_records(1)
        second = self.start("second", trace="trace-second.txt")
        self.wait_for_records(2)
        self.finish(first)
        self.assertEqual(second.wait(timeout=TIMEOUT), 0)
        self.assertEqual(sorted(self.records()), [("main", "first"), ("main", "second")])
        self.assertIn("instance: fell back: process %d cannot deliver starts; running alone"
                      % first.pid, self.trace("trace-second.txt"))

    def test_fifty_rapid_starts_make_one_vm_and_forty_nine_deliveries_in_order(self):
        # The first holds the name, but its VM is still starting: the
        # earliest starts are answered once its main is called, the rest at
        # once. Each start is launched as soon as the one before it ended.
        first = self.start("start-00")
        self.wait_for_first_instance()
        began = time.monotonic()
        for i in range(1, 50):
            code, out, err = self.second("start-%02d" % i, trace="trace-%02d.txt" % i)
            self.assertEqual((code, out, err), (0, b"", b""), "start %d" % i)
        elapsed = time.monotonic() - began
        records = self.wait_for_records(50)
        self.finish(first)
        print("49 starts handed over in %.2f s" % elapsed)
        self.assertEqual(records, [("main", "start-00")] +
                         [("forward", self.dir, "start-%02d" % i) for i in range(1, 50)])

    def test_simultaneous_starts_run_exactly_one_vm(self):
        starts = [self.start("together-%02d" % i, trace="trace-%02d.txt" % i) for i in range(20)]
        records = self.wait_for_records(20)
        mains = [r for r in records if r[0] == "main"]
        self.assertEqual(len(mains), 1, records)
        self.assertEqual(sorted(self.tokens()), ["together-%02d" % i for i in range(20)])
        with open(self.stop, "wb"):
            pass
        for proc in starts:
            self.assertEqual(proc.wait(timeout=TIMEOUT), 0)


class EndingAndFaultsTest(SingleInstanceTestCase):

    def test_starts_while_the_first_instance_ends_are_never_lost(self):
        # Starts follow one another while the first instance's VM ends:
        # each is delivered to it, or (unanswered) becomes a first instance
        # itself, which ends at once too (the stop file is there).
        first = self.start("first")
        self.wait_for_records(1)
        tokens = ["start-%02d" % i for i in range(40)]
        for i, token in enumerate(tokens):
            if i == 10:
                with open(self.stop, "wb"):
                    pass
            code, out, err = self.second(token, trace="trace-%02d.txt" % i)
            self.assertEqual(code, 0, err)
        self.assertEqual(first.wait(timeout=TIMEOUT), 0)
        self.assertEqual(sorted(self.tokens()), sorted(["first"] + tokens))
        traces = [self.trace("trace-%02d.txt" % i) for i in range(40)]
        met_ending = sum(1 for lines in traces
                         if any("closed the connection unanswered" in line for line in lines))
        became_first = sum(1 for lines in traces
                           if any(line.startswith("instance: first instance") for line in lines))
        print("%d of 40 starts became a first instance themselves, %d of them after an ending "
              "one left them unanswered" % (became_first, met_ending))
        self.assertGreater(became_first, 0, "the race was not met: no start came after the end")

    def test_after_a_kill_of_the_first_instance_the_next_start_runs_and_takes_over(self):
        first = self.start("first")
        self.wait_for_records(1)
        socket_file = os.path.join(self.run_dir, NAME + ".socket")
        self.assertTrue(os.path.exists(socket_file))
        first.kill()
        first.wait(timeout=TIMEOUT)
        self.assertTrue(os.path.exists(socket_file), "the killed instance left no socket file")
        next_first = self.start("next", trace="trace-next.txt")
        self.wait_for_records(2)
        code, _, _ = self.second("then")
        self.assertEqual(code, 0)
        records = self.wait_for_records(3)
        self.finish(next_first)
        self.assertEqual(records, [("main", "first"), ("main", "next"),
                                   ("forward", self.dir, "then")])
        self.assertIn("instance: first instance, listening on " + socket_file,
                      self.trace("trace-next.txt"))

    def test_a_hung_first_instance_is_given_up_after_five_seconds(self):
        first = self.start("first")
        self.wait_for_records(1)
        os.kill(first.pid, signal.SIGSTOP)
        try:
            second = self.start("second", trace="trace-second.txt")
            records = self.wait_for_records(2)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        self.finish(first)
        self.assertEqual(second.wait(timeout=TIMEOUT), 0)
        self.assertEqual(records[:2], [("main", "first"), ("main", "second")])
        self.assertIn("instance: fell back: process %d did not acknowledge within 5 s; "
                      "running alone" % first.pid, self.trace("trace-second.txt"))
        # Woken, the first must not deliver what its sender has given up.
        self.assertNotIn("forward", [r[0] for r in self.records()])

    def test_bad_messages_written_to_the_socket_are_refused_without_harm(self):
        first = self.start("first")
        self.wait_for_records(1)
        socket_file = os.path.join(self.run_dir, NAME + ".socket")
        good = message(["good"], "/")
        cases = [
            ("garbage", b"GET / HTTP/1.1\r\n\r\n", "not a message of this launcher"),
            ("truncated", good[:12], "cut short"),
            ("oversized", b"JLFW" + struct.pack("<I", 1024 * 1024), "longer than 1048576 bytes"),
            ("malformed", good[:8] + struct.pack("<I", 0x7fffffff) + good[12:],
             "malformed: argument count"),
        ]
        for what, data, why in cases:
            with self.subTest(what):
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                    client.settimeout(TIMEOUT)
                    client.connect(socket_file)
                    client.sendall(data)
                    client.shutdown(socket.SHUT_WR)
                    try:
                        answer = client.recv(16)
                    except ConnectionResetError:  # closed with bytes left unread
                        answer = b""
                    self.assertEqual(answer, b"", "answered a bad message")
                self.assertTrue(any(why in line for line in self.trace("trace-first.txt")))
        # And another user cannot so much as connect.
        result = subprocess.run(
            ["python3", "-c", "import socket; s = socket.socket(socket.AF_UNIX); "
             "s.connect(%r)" % socket_file],
            user=65534, capture_output=True, timeout=TIMEOUT) if os.geteuid() == 0 else None
        if result is None:
            print("skipped: another user's connection needs root to set up")
        else:
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"PermissionError", result.stderr)
        # The first instance still takes a good start.
        self.assertEqual(self.second("after")[0], 0)
        records = self.wait_for_records(2)
        self.finish(first)
        self.assertEqual(records, [("main", "first"), ("forward", self.dir, "after")])

    def test_a_folder_that_is_not_private_turns_single_instance_off(self):
        cases = [("mode 0777", 0o777, None), ("mode 0750", 0o750, None)]
        if os.geteuid() == 0:
            cases.append(("owned by nobody", 0o700, 65534))
        else:
            print("skipped: a folder of another user needs root to make")
        for what, mode, owner in cases:
            with self.subTest(what):
                folder = self.path("shared-" + what.replace(" ", "-"))
                os.mkdir(folder)
                os.chmod(folder, mode)
                if owner is not None:
                    os.chown(folder, owner, owner)
                self.run_dir = folder
                if os.path.exists(self.out):
                    os.remove(self.out)
                if os.path.exists(self.stop):
                    os.remove(self.stop)
                traces = ["trace-%s-%s.txt" % (what.replace(" ", "-"), start)
                          for start in ("one", "two")]
                first = self.start("one", trace=traces[0])
                second = self.start("two", trace=traces[1])
                records = self.wait_for_records(2)
                self.finish(first)
                self.assertEqual(second.wait(timeout=TIMEOUT), 0)
                self.assertEqual(sorted(records), [("main", "one"), ("main", "two")])
                for trace in traces:
                    self.assertTrue(any(line.startswith("instance: fell back: " + folder) and
                                        line.endswith("running as if single instance were off")
                                        for line in self.trace(trace)), self.trace(trace))
                self.assertEqual(os.listdir(folder), [], "wrote into a folder it refused")


class ScopeTest(SingleInstanceTestCase):

    def test_without_a_runtime_folder_a_private_one_under_tmp_is_used(self):
        env_first = self.env("trace-first.txt")
        del env_first["XDG_RUNTIME_DIR"]
        name = "test.viewer.%d" % os.getpid()
        self.configure_instance(name=name)
        folder = "/tmp/java-launcher-%d" % os.geteuid()
        self.addCleanup(lambda: os.path.exists(folder + "/" + name + ".lock") and
                        os.remove(folder + "/" + name + ".lock"))
        first = subprocess.Popen([self.app, "first"], env=env_first, cwd=self.dir,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.processes.append(first)
        self.wait_for_records(1)
        done = subprocess.run([self.app, "second"], env=env_first, cwd=self.dir,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 0)
        self.wait_for_records(2)
        self.finish(first)
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        self.assertIn("instance: first instance, listening on %s/%s.socket" % (folder, name),
                      self.trace("trace-first.txt"))

    def test_each_display_and_each_name_has_an_instance_of_its_own(self):
        first = self.start("first")
        self.wait_for_records(1)
        display = self.start("other-display", trace="trace-display.txt", env={"DISPLAY": ":7"})
        self.wait_for_records(2)
        self.configure_instance(name="test.other")
        name = self.start("other-name", trace="trace-name.txt")
        self.wait_for_records(3)
        self.finish(first)
        for proc in (display, name):
            self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
        self.assertEqual(sorted(self.records()), [("main", "first"), ("main", "other-display"),
                                                  ("main", "other-name")])


if __name__ == "__main__":
    import unittest
    unittest.main()
