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
script's own (Xvfb), seen by polling xdotool every 20 ms; the process is
then ended. Printed per runtime: median, quartiles and the ratio of each
median to java -jar's, and how loaded the machine was (the load average
before and after).

jEdit is started with -nosettings -noserver, so that no run finds what an
earlier one left. The cache of the warm runs is made once, before the
measured rounds, by a run that ends normally (jEdit is closed through its
window, so that the runtime writes the archive at exit).

    benchmarks/first_window.py [--runs 15] [--jdk FOLDER ...]

Runtimes: OpenJDK 17 and the newest runtime under /usr/lib/jvm of Java 25
or later, unless --jdk names them. Needs the linux-release build (cmake
--preset linux-release && cmake --build --preset linux-release --target
launcher), jEdit (apt-get install jedit), Xvfb and xdotool.
"""
import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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


class Display:
    """An Xvfb of the script's own; it picks a free display number."""

    def __init__(self):
        reader, writer = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp"],
                                     pass_fds=(writer,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(writer)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([reader], [], [], 30)
            if not ready:
                raise RuntimeError("Xvfb gave no display")
            number += os.read(reader, 16)
        os.close(reader)
        self.name = ":" + number.decode().strip()

    def window(self):
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                              env=dict(os.environ, DISPLAY=self.name), capture_output=True)
        return done.stdout.split()[:1]

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=30)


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


def to_first_window(command, display, env):
    """Seconds from spawn to the first visible jEdit window."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        while True:
            if display.window():
                return time.perf_counter() - start
            if proc.poll() is not None:
                raise RuntimeError("%s ended with %s before its window" % (command[0], proc.returncode))
            if time.perf_counter() - start > 120:
                raise RuntimeError("no window within 120 s: %s" % command)
            time.sleep(0.02)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, 9)
        proc.wait()
        # The window must be gone before the next run looks for its own.
        while display.window():
            time.sleep(0.02)


def make_archive(exe, display, env):
    """One run that ends normally, so that the runtime writes the archive:
    jEdit is closed through its window."""
    proc = subprocess.Popen([exe] + ARGUMENTS, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not display.window():
        time.sleep(0.1)
    time.sleep(3)
    window = display.window()[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+q"],
                   env=dict(os.environ, DISPLAY=display.name), capture_output=True)
    proc.wait(timeout=120)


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
            env = dict(os.environ, DISPLAY=display.name, HOME=os.path.join(WORK, "home"),
                       XDG_CACHE_HOME=cache_home)
            env.pop("LAUNCHER_TRACE", None)
            commands = {
                "java -jar": [os.path.join(home, "bin", "java"), "-jar", JEDIT] + ARGUMENTS,
                "Main Jar": [launcher_app("plain-" + home_name, home, False)] + ARGUMENTS,
                "cache warm": [launcher_app("cached-" + home_name, home, True)] + ARGUMENTS,
            }
            make_archive(commands["cache warm"][0], display, env)
            archives = [n for n in os.listdir(os.path.join(cache_home, "jedit")) if n.endswith(".jsa")]
            times = {way: [] for way in WAYS}
            for round_number in range(options.warmup + options.runs):
                order = WAYS[round_number % len(WAYS):] + WAYS[:round_number % len(WAYS)]
                for way in order:
                    elapsed = to_first_window(commands[way], display, env)
                    if round_number >= options.warmup:
                        times[way].append(elapsed)
            print("\n%s (%s), spawn to first window, %d runs each, archive %s:" %
                  (home_name, home, options.runs, archives or "none"))
            base = statistics.median(times["java -jar"])
            for way in WAYS:
                low, median, high = quartiles(times[way])
                print("  %-10s median %5.0f ms  (quartiles %5.0f to %5.0f)  %.2f x java -jar" %
                      (way, median * 1000, low * 1000, high * 1000, median / base))
        print("\nload average after: %.2f %.2f %.2f" % os.getloadavg())
    finally:
        display.close()


if __name__ == "__main__":
    main()
