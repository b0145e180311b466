"""One instance per user under Wine: the real launcher.exe, the test jvm.dll
(a double of a Java VM: no Windows Java runtime exists on the build
machine) recording each call of the forward method with the bytes of its
arguments and working directory ("forward", "forwardarg", "forwardcwd").

A first instance is held in main (hold_main) so that later starts meet it;
each start has its own record and trace file. Races are provoked: starts
launched together, starts while the first instance ends, a first instance
whose threads are all suspended. The 144-DPI session of the build tree is a
second Wine prefix with a wineserver of its own, standing in for another
logon session.

Wine is not Windows here: all its processes run as one user, so the pipe's
access list (checked in win_platform_tests) cannot be seen to turn another
user away, and Wine lets any process take the foreground, so the
AllowSetForegroundWindow a second start calls shows no effect of its own.
"""

import json
import os
import struct
import time

from harness import DEFAULT_TIMEOUT, HarnessError, Launch, LauncherTestCase, Record, Session, \
    ini_text, windows_path
from test_branding import BrandingTestCase

NAME = "com.example.viewer"
FORWARD_TO = "com.example.Main.open"


def message(arguments, folder):
    """A start as a second instance sends it (bytes)."""
    body = struct.pack("<I", len(arguments))
    for item in arguments + [folder]:
        body += struct.pack("<I", len(item)) + item
    return b"JLFW" + struct.pack("<I", len(body)) + body


class SingleInstanceTestCase(LauncherTestCase):

    def make_instance_app(self, forward_to=FORWARD_TO, name=NAME, **kwargs):
        app = self.make_app(ini=ini_text(instance_name=name, forward_to=forward_to, **kwargs))
        self.make_jre(app.folder, "jre")
        return app

    def trace_env(self, label):
        path = os.path.join(self.work, "trace-%s.txt" % label)
        return path, {"LAUNCHER_TRACE": windows_path(path)}

    def instance_lines(self, path):
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return [line.decode("latin-1") for line in f.read().split(b"\n")
                    if line.startswith(b"instance:")]

    def start_first(self, app, args=(b"first",), label="first", **kwargs):
        """A first instance held in main; waits until it holds the name."""
        trace, env = self.trace_env(label)
        env.update(kwargs.pop("env", {}))
        first = self.launch(app, args=list(args), env=env, hold_main=True, **kwargs)
        first.trace = trace
        end = time.monotonic() + DEFAULT_TIMEOUT
        while not any(line.startswith("instance: first instance")
                      for line in self.instance_lines(trace)):
            if time.monotonic() > end or first.poll() is not None:
                raise HarnessError("no first instance: %r" % self.instance_lines(trace))
            time.sleep(0.05)
        return first

    def run_start(self, app, args, label, **kwargs):
        """A later start run to its end: (exit code, its record, its trace)."""
        trace, env = self.trace_env(label)
        env.update(kwargs.pop("env", {}))
        launch = self.launch(app, args=args, env=env, **kwargs)
        code = launch.wait_exit()
        return code, launch.record(), self.instance_lines(trace)

    def wait_for_forwards(self, first, count):
        end = time.monotonic() + DEFAULT_TIMEOUT
        while len(first.record().forwards) < count and time.monotonic() < end:
            time.sleep(0.05)
        return first.record().forwards


class Forwarding(SingleInstanceTestCase):

    def test_arguments_and_working_directory_in_the_ansi_code_page(self):
        app = self.make_instance_app(splash="splash.bmp")
        first = self.start_first(app)
        folder = os.path.join(self.work, "Docs \u00e9t\u00e9")
        os.makedirs(folder)
        arguments = [b"two words", b'say"hi"', b"caf\xe9 \x80", b"", b"-nosplash"]
        code, record, trace = self.run_start(app, arguments, "second", cwd=folder)
        self.assertEqual(code, 0)
        self.assertFalse(os.path.exists(record.path), "the second start loaded a VM")
        self.assertEqual(trace, ["instance: forwarded to process %d" % first.pid])
        with open(os.path.join(self.work, "trace-second.txt"), "rb") as f:
            self.assertNotIn(b"[Display]", f.read(), "the second start read the splash keys")

        forwards = self.wait_for_forwards(first, 1)
        first.release_main()
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(forwards, [(arguments, windows_path(folder).encode("cp1252"))])
        events = first.record().lines
        self.assertLess(events.index("main com/example/App"), events.index("attach Forward To"))
        self.assertEqual(first.record().events("leaks"), ["0"])
        self.assertFalse(first.record().has("misuse"), first.record())

    def test_simultaneous_starts_run_exactly_one_vm(self):
        app = self.make_instance_app()
        launches = [self.launch(app, args=["together-%d" % i], hold_main=True) for i in range(5)]
        records = [launch.record_path for launch in launches]
        end = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < end:
            created = [Record(path) for path in records if Record(path).created]
            if len(created) == 1 and len(created[0].forwards) == 4:
                break
            time.sleep(0.1)
        for launch in launches:
            launch.release_main()
        codes = [launch.wait_exit() for launch in launches]
        self.assertEqual(codes, [0] * 5)
        created = [Record(path) for path in records if Record(path).created]
        self.assertEqual(len(created), 1)
        tokens = [b"together-%d" % i for i in range(5)]
        got = created[0].args + [arg for args, _ in created[0].forwards for arg in args]
        self.assertEqual(sorted(got), tokens)

    def test_starts_while_the_first_instance_ends_are_never_lost(self):
        app = self.make_instance_app()
        first = self.start_first(app)
        code, _, _ = self.run_start(app, ["before"], "before")
        self.assertEqual(code, 0)
        self.wait_for_forwards(first, 1)
        first.release_main()
        # Each start is delivered to the ending instance, or left unanswered
        # and then runs as the next first instance (main returns at once).
        results = [self.run_start(app, ["during-%d" % i], "during-%d" % i) for i in range(6)]
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual([code for code, _, _ in results], [0] * 6)
        got = [arg for args, _ in first.record().forwards for arg in args]
        for _, record, _ in results:
            got += record.args
            got += [arg for args, _ in record.forwards for arg in args]
        self.assertEqual(sorted(got), sorted([b"before"] + [b"during-%d" % i for i in range(6)]))
        self.assertTrue(any(record.created for _, record, _ in results),
                        "no start came after the first instance's end")

    def test_a_hung_first_instance_is_given_up_after_five_seconds(self):
        app = self.make_instance_app()
        first = self.start_first(app)
        status, answer = self.session.driver("suspend", first.pid)
        self.assertEqual(status, 0, answer)
        try:
            code, record, trace = self.run_start(app, ["second"], "second")
        finally:
            self.session.driver("resume", first.pid)
        self.assertEqual(code, 0)
        self.assertEqual(record.args, [b"second"])
        self.assertIn("instance: fell back: process %d did not acknowledge within 5 s; "
                      "running alone" % first.pid, trace)
        first.release_main()
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(first.record().forwards, [], "delivered a start its sender gave up")

    def test_bad_bytes_on_the_pipe_are_refused_and_the_instance_goes_on(self):
        app = self.make_instance_app()
        first = self.start_first(app)
        pipe = [line for line in self.instance_lines(first.trace)
                if line.startswith("instance: first instance, listening on ")][0].split(" on ", 1)[1]
        good = message([b"good"], b"C:\\")
        cases = [
            ("garbage", b"GET / HTTP/1.1\r\n\r\n", "not a message of this launcher"),
            # A pipe has no half-close: the rest is waited for, then refused.
            ("truncated", good[:12], "incomplete after 5 s"),
            ("oversized", b"JLFW" + struct.pack("<I", 1024 * 1024), "longer than 1048576 bytes"),
            ("malformed", good[:8] + struct.pack("<I", 0x7fffffff) + good[12:],
             "malformed: argument count"),
        ]
        for what, data, why in cases:
            with self.subTest(what):
                status, answer = self.session.driver("pipe", pipe, data.hex(), "--timeout", "10")
                self.assertEqual(status, 0, answer)
                self.assertEqual(answer["answer"], "", "answered a bad message")
                self.assertTrue(any(why in line for line in self.instance_lines(first.trace)))
        code, _, _ = self.run_start(app, ["after"], "after")
        self.assertEqual(code, 0)
        forwards = self.wait_for_forwards(first, 1)
        first.release_main()
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual([args for args, _ in forwards], [[b"after"]])

    def test_bad_values_show_a_message_and_end_with_minus_one(self):
        cases = [
            ("my viewer", FORWARD_TO,
             "Invalid single instance name: my viewer (1 to 64 letters, digits, '.', '_' or "
             "'-').\n"),
            (NAME, "open",
             "Invalid Forward To method: open (a class and its static method, such as "
             "com.example.Main.open).\n"),
        ]
        for name, forward_to, text in cases:
            with self.subTest(name=name, forward_to=forward_to):
                app = self.make_instance_app(name=name, forward_to=forward_to,
                                             splash="splash.bmp")
                result = self.run_app(app, boxes=1)
                self.assertErrorBox(result.boxes[0], text)
                self.assertEqual(result.exit_code, -1)
                self.assertFalse(result.record.created)


class WithoutForwardTo(SingleInstanceTestCase):

    def test_the_first_instances_window_is_brought_to_the_front(self):
        app = self.make_instance_app(forward_to=None)
        first = self.start_first(app, env={"FAKEJVM_MAIN_WINDOW": "Viewer window"})
        viewer = first.wait_window("FakeJvmMainWindow", title="Viewer window")
        # Another program's window takes the foreground.
        other_app = self.make_app(ini=ini_text(), folder="other")
        self.make_jre(other_app.folder, "jre")
        other = self.launch(other_app, env={"FAKEJVM_MAIN_WINDOW": "Other window"},
                            hold_main=True)
        other_window = other.wait_window("FakeJvmMainWindow", title="Other window")
        self.session.driver("activate", other_window["hwnd"])
        self.assertEqual(self.foreground()["hwnd"], other_window["hwnd"])

        code, record, trace = self.run_start(app, ["second"], "second")
        self.assertEqual(code, 0)
        self.assertFalse(record.created)
        end = time.monotonic() + 30
        while self.foreground()["hwnd"] != viewer["hwnd"] and time.monotonic() < end:
            time.sleep(0.1)
        self.assertEqual(self.foreground()["hwnd"], viewer["hwnd"])
        self.assertIn("instance: brought the main window to the front",
                      self.instance_lines(first.trace))
        for launch in (first, other):
            launch.release_main()
            self.assertEqual(launch.wait_exit(), 0)
        self.assertEqual(first.record().forwards, [])

    def foreground(self):
        status, answer = self.session.driver("foreground")
        self.assertEqual(status, 0, answer)
        return answer


class AnotherSession(SingleInstanceTestCase):

    def test_another_wine_prefix_does_not_see_the_first_instance(self):
        app = self.make_instance_app()
        first = self.start_first(app)
        other = Session(os.environ["WINE_HIDPI_SESSION_DIR"])
        record_path = os.path.join(self.work, "record-other.txt")
        trace, env = self.trace_env("other")
        env["FAKEJVM_RECORD"] = windows_path(record_path)
        launch = Launch(other, app.exe, tail=b"elsewhere", cwd=app.folder, env=env,
                        work_dir=self.work)
        self._launches.append(launch)
        self.assertEqual(launch.wait_exit(), 0)
        self.assertEqual(Record(record_path).args, [b"elsewhere"])
        self.assertTrue(self.instance_lines(trace)[0].startswith("instance: first instance"))
        first.release_main()
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(first.record().forwards, [])


class Utf8(BrandingTestCase, SingleInstanceTestCase):

    def test_arguments_and_working_directory_in_utf8(self):
        app = self.make_app(folder="Appli \u00e9t\u00e9")
        app.write_ini(ini_text(instance_name=NAME, forward_to=FORWARD_TO).encode("utf-8"))
        self.make_jre(app.folder, "jre")
        self.brand(self.session.launcher_exe, app.exe, "--utf8")
        first = self.start_first(app, args=["premi\u00e8re"], encoding="utf-8")
        # uidriver's own code page (1252) carries the working directory.
        folder = os.path.join(self.work, "Docs \u00e9t\u00e9")
        os.makedirs(folder)
        arguments = ["\u65e5\u672c\u8a9e", "two words", "caf\u00e9 \u20ac"]
        code, _, _ = self.run_start(app, arguments, "second", cwd=folder, encoding="utf-8")
        self.assertEqual(code, 0)
        forwards = self.wait_for_forwards(first, 1)
        first.release_main()
        self.assertEqual(first.wait_exit(), 0)
        self.assertEqual(first.record().events("acp"), ["65001"])
        self.assertEqual(first.record().args, ["premi\u00e8re".encode("utf-8")])
        self.assertEqual(forwards, [([a.encode("utf-8") for a in arguments],
                                     windows_path(folder).encode("utf-8"))])
