"""Shared helpers of the real-JVM tests: the build's artefacts and scratch folders."""
import os
import select
import shutil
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


class Xvfb:
    """An X display of the caller's own. Xvfb picks a free display number
    itself (-displayfd), so that sessions started at once never take the
    same one; stop() ends this Xvfb by its process id."""

    def __init__(self):
        reader, writer = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(writer)
        number = b""
        end = time.monotonic() + 60
        while time.monotonic() < end and not number.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], 1.0)
            if ready:
                chunk = os.read(reader, 16)
                if not chunk:
                    break
                number += chunk
        os.close(reader)
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError("Xvfb gave no display number")
        self.display = ":" + number.strip().decode()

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
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=30)
