#!/usr/bin/env python3
"""Spawn to first window: Debian's jEdit started from its jar, three ways,
on each runtime:

    java -jar   the runtime's own bin/java -jar /usr/share/jedit/jedit.jar
    Main Jar    the Linux launcher with "Main Jar" alone
    cache warm  the same with "Startup Cache=true", its archive made by an
                earlier run

taking turns (the order rotates every round), after warm-up rounds that are
dropped. Each run is timed from just before the process is spawned to the
moment its first window ("jEdit - ...") is visible on a display of the
script's own (Xvfb), seen by polling xdotool every 50 ms; the process is
then ended. Printed per runtime: median, quartiles, the ratio of each
median to java -jar's and the median of the ratios of the runs of one
round (which the drift of a shared machine's speed affects less), and how
loaded the machine was (the load average before and after). A run whose
program could not reach the display (Xvfb on a loaded machine now and then
refuses a connection) is repeated and counted.

jEdit is started with -nosettings -noserver, so that no run finds what an
earlier one left. The cache of the warm runs is made once, before the
measured rounds, by a run that ends as a program ends (SIGTERM a few
seconds after its window) and the archive the cache then makes of it in
the background.

    benchmarks/first_window.py [--runs 15] [--jdk FOLDER ...]

Runtimes: OpenJDK 17 and the newest runtime under /usr/lib/jvm of Java 25
or later, unless --jdk names them. Needs the linux-release build (cmake
--preset linux-release && cmake --build --preset linux-release --target
launcher), jEdit (apt-get install jedit), Xvfb and xdotool.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "linux"))
from harness import Xvfb  # noqa: E402
BUILD = os.path.join(ROOT, "build", "linux-release")
WORK = os.path.join(BUILD, "bench-window")
JVM_ROOT = "/usr/lib/jvm"
JEDIT = "/usr/share/jedit/jedit.jar"
ARGUMENTS = ["-nosettings", "-noserver"]
WAYS = ["java -jar", "Main Jar", "cache warm"]
TITLE = "^jEdit - "


def release_feature(home):
    try:
        with open(os.path.join(home, "release")) as f:
            for line in f:
                if line.startswith("JAVA_VERSION="):
                    version = line.split("=", 1)[1].strip().strip('"')
                    first = version.split(".")[0].split("-")[0]
                    return int(first) if first.isdigit() else 0
    except OSError:
        pass
    return 0


def default_runtimes():
    homes = [os.path.join(JVM_ROOT, "java-17-openjdk-amd64")]
    newer = sorted((release_feature(os.path.join(JVM_ROOT, name)), os.path.join(JVM_ROOT, name))
                   for name in os.listdir(JVM_ROOT)
                   if not os.path.islink(os.path.join(JVM_ROOT, name)))
    newer = [home for feature, home in newer if feature >= 25]
    return homes + newer[-1:]


class Display(Xvfb):
    """The tests' own Xvfb (a display number no other session holds, checked
    by a screen size of its own), looked at for jEdit's window."""

    def window(self):
        try:
            return self.visible_windows(TITLE)[:1]
        except subprocess.TimeoutExpired:
            return []


def launcher_app(name, home, cache):
    """A folder with the launcher as `name` and its INI file."""
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    exe = os.path.join(folder, "jedit")
    shutil.copy(os.path.join(BUILD, "launcher"), exe)
    with open(os.path.join(folder, "jedit.ini"), "w") as f:
        f.write("[Java Runtime Environment]\nMain Jar=%s\nJRE Path=%s\n" % (JEDIT, home))
        if cache:
            f.write("Startup Cache=true\n")
    return exe


class NoWindow(Exception):
    """The process ended before its window."""


def to_first_window(command, display, env):
    """Seconds from spawn to the first visible jEdit window."""
    log = open(os.path.join(WORK, "output.log"), "ab")
    start = time.perf_counter()
    proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)
    log.close()
    try:
        while True:
            if display.window():
                return time.perf_counter() - start
            if proc.poll() is not None:
                raise NoWindow("%s ended with %s before its window (its output: %s)" %
                               (command[0], proc.returncode, os.path.join(WORK, "output.log")))
            if time.perf_counter() - start > 120:
                raise RuntimeError("no window within 120 s: %s" % command)
            time.sleep(0.05)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, 9)
        proc.wait()
        # The window must be gone before the next run looks for its own.
        gone = time.perf_counter() + 30
        while display.window() and time.perf_counter() < gone:
            time.sleep(0.05)


def measured(command, display, env, failures):
    """to_first_window, again after a run whose process could not reach the
    display (on a loaded machine Xvfb sometimes refuses a connection):
    such runs are counted, not timed."""
    for _ in range(3):
        try:
            return to_first_window(command, display, env)
        except NoWindow:
            failures.append(command[0])
            time.sleep(1)
    return to_first_window(command, display, env)


def make_archive(exe, display, env):
    """One run that ends as a program ends, so that the startup cache has
    what it needs for its archive: a few seconds after its window, jEdit
    gets SIGTERM, on which the runtime exits as on System.exit (the
    launcher's exit hook sees it); then the archive the cache makes from
    that run in the background is waited for."""
    with open(os.path.join(WORK, "output.log"), "ab") as log:
        proc = subprocess.Popen([exe] + ARGUMENTS, env=env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log)
    end = time.monotonic() + 120
    while not display.window():
        if proc.poll() is not None or time.monotonic() > end:
            raise RuntimeError("jEdit showed no window to make the archive with (its output: %s)"
                               % os.path.join(WORK, "output.log"))
        time.sleep(0.1)
    time.sleep(5)
    proc.terminate()
    proc.wait(timeout=120)
    # The archive is made from what that run recorded, in the background.
    folder = os.path.join(env["XDG_CACHE_HOME"], "jedit")
    end = time.monotonic() + 300
    while time.monotonic() < end:
        if os.path.isdir(folder) and any(n.endswith(".jsa") for n in os.listdir(folder)):
            return
        time.sleep(0.5)
    raise RuntimeError("no archive in %s after the recording run" % folder)


def quartiles(values):
    values = sorted(values)
    q = statistics.quantiles(values, n=4) if len(values) > 1 else values * 3
    return q[0], statistics.median(values), q[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--jdk", action="append")
    options = parser.parse_args()
    if not os.path.isfile(JEDIT):
        sys.exit("jEdit is not installed: apt-get install jedit")
    if not os.path.isfile(os.path.join(BUILD, "launcher")):
        sys.exit("no build/linux-release/launcher: cmake --preset linux-release && "
                 "cmake --build --preset linux-release --target launcher")
    display = Display()
    try:
        print("load average before: %.2f %.2f %.2f; %d processors" %
              (*os.getloadavg(), os.cpu_count()))
        for home in options.jdk or default_runtimes():
            home_name = os.path.basename(home.rstrip("/"))
            cache_home = os.path.join(WORK, "cache-" + home_name)
            shutil.rmtree(cache_home, ignore_errors=True)
            env = dict(os.environ, DISPLAY=display.display, HOME=os.path.join(WORK, "home"),
                       XDG_CACHE_HOME=cache_home)
            env.pop("LAUNCHER_TRACE", None)
            commands = {
                "java -jar": [os.path.join(home, "bin", "java"), "-jar", JEDIT] + ARGUMENTS,
                "Main Jar": [launcher_app("plain-" + home_name, home, False)] + ARGUMENTS,
                "cache warm": [launcher_app("cached-" + home_name, home, True)] + ARGUMENTS,
            }
            for attempt in range(3):
                try:
                    make_archive(commands["cache warm"][0], display, env)
                    break
                except RuntimeError:
                    if attempt == 2:
                        raise
            archives = [n for n in os.listdir(os.path.join(cache_home, "jedit")) if n.endswith(".jsa")]
            times = {way: [] for way in WAYS}
            failures = []
            for round_number in range(options.warmup + options.runs):
                order = WAYS[round_number % len(WAYS):] + WAYS[:round_number % len(WAYS)]
                for way in order:
                    elapsed = measured(commands[way], display, env, failures)
                    if round_number >= options.warmup:
                        times[way].append(elapsed)
                print("  round %d: %s" % (round_number + 1, ", ".join(
                    "%s %.0f ms" % (way, times[way][-1] * 1000) for way in WAYS if times[way])),
                    file=sys.stderr, flush=True)
            print("\n%s (%s), spawn to first window, %d runs each, archive %s; "
                  "runs that ended before their window, repeated: %d" %
                  (home_name, home, options.runs, archives or "none", len(failures)))
            base = statistics.median(times["java -jar"])
            for way in WAYS:
                low, median, high = quartiles(times[way])
                # Each run against java -jar's of the same round: the drift
                # of a shared machine's speed cancels out.
                paired = statistics.median(t / j for t, j in zip(times[way], times["java -jar"]))
                print("  %-10s median %5.0f ms  (quartiles %5.0f to %5.0f)  %.2f x java -jar, "
                      "paired by round %.2f x" %
                      (way, median * 1000, low * 1000, high * 1000, median / base, paired))
        print("\nload average after: %.2f %.2f %.2f" % os.getloadavg())
    finally:
        display.stop()


if __name__ == "__main__":
    main()
