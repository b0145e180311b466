"""Shared helpers of the real-JVM tests: the build's artefacts and scratch folders."""
import os
import random
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

PROBE_CLASSES = os.environ.get("PROBE_CLASSES", "")
PROBE_JAR = os.environ.get("PROBE_JAR", "")
JDK_HOME = os.environ.get("JDK_HOME", "/usr/lib/jvm/java-17-openjdk-amd64")
VM_SCENARIO = os.environ.get("VM_SCENARIO", "")
LAUNCHER = os.environ.get("LAUNCHER", "")
LIBJVM = os.path.join(JDK_HOME, "lib", "server", "libjvm.so")

# Generous: a VM starts in well under a second, but the machine is shared.
TIMEOUT = 120


SYSTEM_JVM_ROOT = "/usr/lib/jvm"


def clean_env(env=None):
    """The caller's environment without what would change a run: the tests
    decide the locale, and neither the caller's charset, runtimes, options
    nor trace leak in; then env on top."""
    full_env = dict(os.environ)
    for name in ("LANG", "LC_ALL", "LC_CTYPE", "JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS",
                 "JAVA_HOME", "LAUNCHER_TRACE", "LAUNCHER_JVM_ROOT"):
        full_env.pop(name, None)
    full_env.update(env or {})
    return full_env


def run(command, env=None, cwd=None):
    """Runs a command to its end; returns (exit code, stdout bytes, stderr bytes)."""
    done = subprocess.run(command, env=clean_env(env), cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr


def java_version(home):
    """JAVA_VERSION of a home's release file, or None."""
    try:
        with open(os.path.join(home, "release"), "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
    except OSError:
        return None
    for line in lines:
        if line.startswith("JAVA_VERSION="):
            return line.split("=", 1)[1].strip().strip('"')
    return None


def feature(version):
    """The feature release of a JAVA_VERSION: 1.8.0_392 gives 8, 25-ea 25."""
    digits = [part for part in version.replace("-", ".").replace("+", ".").split(".")]
    first = int("".join(c for c in digits[0] if c.isdigit()) or 0)
    if first == 1 and len(digits) > 1:
        return int("".join(c for c in digits[1] if c.isdigit()) or 0)
    return first


def installed_jdks():
    """(feature release, real path) of each runtime under /usr/lib/jvm with a
    release file and a server libjvm.so, oldest first; aliases once."""
    found = {}
    if os.path.isdir(SYSTEM_JVM_ROOT):
        for name in os.listdir(SYSTEM_JVM_ROOT):
            home = os.path.join(SYSTEM_JVM_ROOT, name)
            version = java_version(home)
            if version and os.path.exists(os.path.join(home, "lib", "server", "libjvm.so")):
                found[os.path.realpath(home)] = feature(version)
    return sorted((release, home) for home, release in found.items())


class ScratchTestCase(unittest.TestCase):
    """A test with a fresh folder of its own, removed afterwards."""

    def setUp(self):
        for name, value in (("PROBE_CLASSES", PROBE_CLASSES), ("JDK_HOME", JDK_HOME)):
            if not value or not os.path.isdir(value):
                self.fail("%s is not set to a folder; run through ctest" % name)
        self.dir = tempfile.mkdtemp(prefix="launcher-jvm-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def read_echo(self, path):
        """What EchoArgs recorded: (charset, java.home, [arguments])."""
        with open(path, "rb") as f:
            lines = f.read().decode("utf-8").split("\n")
        count = int(lines[2])
        return lines[0], lines[1], lines[3:3 + count]


def newest_runtime(minimum):
    """The newest runtime under /usr/lib/jvm of at least that feature
    release, as (release, home), or None."""
    found = [(release, home) for release, home in installed_jdks() if release >= minimum]
    return found[-1] if found else None


def display_taken(number):
    """True when display number is held: its lock file, its socket file, or
    a server answering on its abstract socket."""
    if (os.path.exists("/tmp/.X%d-lock" % number) or
            os.path.exists("/tmp/.X11-unix/X%d" % number)):
        return True
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect("\0/tmp/.X11-unix/X%d" % number)
        return True
    except OSError:
        return False
    finally:
        probe.close()


class Xvfb:
    """An X display of the caller's own; stop() ends this Xvfb by its
    process id.

    Not -displayfd: on this kind of machine the Xvfb of other sessions
    lose their lock files in /tmp while they run, so -displayfd takes a
    number whose abstract socket another server still holds, and clients,
    which try that socket first, reach the other server. So the number is
    one well above those that -displayfd hands out, free by every sign, and
    the server a client reaches there is checked to be this one by a screen
    size of its own."""

    def __init__(self):
        for _ in range(20):
            number = random.randrange(200, 1000)
            if display_taken(number):
                continue
            size = (1024 + random.randrange(1, 64), 768)
            display = ":%d" % number
            proc = subprocess.Popen(
                ["Xvfb", display, "-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            end = time.monotonic() + 60
            while proc.poll() is None and time.monotonic() < end and not display_taken(number):
                time.sleep(0.05)
            if proc.poll() is None and display_size(display) == size:
                self.proc, self.display = proc, display
                return
            stop_process(proc)
        raise RuntimeError("no free X display number found")

    def env(self):
        return {"DISPLAY": self.display}

    def visible_windows(self, name):
        """Ids of the visible windows whose name matches the pattern."""
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                              env=clean_env(self.env()), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        return done.stdout.decode().split()

    def window_size(self, window):
        done = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                              env=clean_env(self.env()), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        values = dict(line.split("=", 1) for line in done.stdout.decode().split() if "=" in line)
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def wait_window(self, name, process=None, timeout=120):
        """The first visible window whose name matches, or None after the
        timeout or once the process has ended."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            found = self.visible_windows(name)
            if found:
                return found[0]
            if process is not None and process.poll() is not None:
                return None
            time.sleep(0.2)
        return None

    def stop(self):
        stop_process(self.proc)


def display_size(display):
    """(width, height) of the screen a client of that display reaches, or
    None when none answers."""
    try:
        done = subprocess.run(["xdotool", "getdisplaygeometry"], env=clean_env({"DISPLAY": display}),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    values = done.stdout.split()
    return (int(values[0]), int(values[1])) if done.returncode == 0 and len(values) == 2 else None


def stop_process(proc):
    """Ends a process started here, by its own id, and reaps it."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=30)
