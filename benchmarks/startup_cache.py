#!/usr/bin/env python3
"""Launch time with the startup cache, against the JDK's own `java`.

Three applications: Debian's Rhino shell (`-e 'print(1)'`, package rhino),
a generated application of 20,000 classes in one jar (many_classes.py
writes it into the build folder when it is missing) and Debian's jEdit,
timed to its first window under the X display of $DISPLAY (package jedit,
and xdotool). Each is started, on the same runtime, in four ways:

    java      the runtime's own bin/java with the same class path
    without   the Linux launcher, "Startup Cache" not set
    warm      the launcher with the cache, its archive made before
    cold      the launcher with the cache, its folder emptied before each
              run: the run that records the classes the application loads

taking turns (the order rotates every round), after warm-up rounds that are
dropped. Each run is timed from just before the process is spawned to its
end (for jEdit: to its first window, then it is ended). After a cold run
the recording is removed at once, so that the builder it started ends
without work and no build runs beside the next measurement; the builder's
work is timed on its own: its child, the launcher whose runtime writes the
archive from a recording. Printed per runtime and application: median,
quartiles, and the ratio of each median to java's, with the targets, and
the processor time each process used (user + system), which varies less
on a shared machine than the time on the clock.

    benchmarks/startup_cache.py [--runs 20] [--jdk FOLDER ...] [--mechanisms]

With --mechanisms the runtime's own bin/java measures the ways a cache can
be made, for the generated application: the class list the launcher records
(-XX:DumpLoadedClassList) and the ahead-of-time recording of Java 24 and
later (-XX:AOTMode=record) against a plain run, and warm, the static archive
made from the class list (with -XX:+AOTClassLinking from Java 24), the
dynamic archive (-XX:ArchiveClassesAtExit) and the ahead-of-time cache
(-XX:AOTMode=create) against a plain run: the measurement behind the choice
of mechanism.

Runtimes: OpenJDK 17 and every newer one under /usr/lib/jvm, unless --jdk
names them. Needs the linux-release build (cmake --preset linux-release &&
cmake --build --preset linux-release --target launcher); an application
whose files are missing is left out with a note.
"""
import argparse
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "linux-release")
WORK = os.path.join(BUILD, "bench-cache")
JVM_ROOT = "/usr/lib/jvm"
MANY_JAR = os.path.join(WORK, "many20k.jar")

APPLICATIONS = {
    "rhino": {
        "class_path": ["/usr/share/java/js.jar", "/usr/share/java/jline.jar"],
        "main": "org.mozilla.javascript.tools.shell.Main",
        "arguments": ["-e", "print(1)"],
        "output": b"1\n",
        "targets": {17: 0.55, 25: 0.50},
    },
    "classes20k": {
        "class_path": [MANY_JAR],
        "main": "gen.Main",
        "arguments": [],
        "output": None,
        "targets": {17: 0.30, 25: 0.16},
    },
    "jedit": {
        "class_path": ["/usr/share/jedit/jedit.jar"],
        "main": "org.gjt.sp.jedit.jEdit",
        "arguments": ["-nosplash", "-noserver", "-settings=" + os.path.join(WORK, "jedit-settings")],
        "output": None,
        "window": "jEdit - ",
        "targets": {17: 0.85, 25: 0.75},
    },
}
WAYS = ["java", "without", "warm", "cold"]
COLD_TARGET = 1.10


def release_version(home):
    try:
        with open(os.path.join(home, "release")) as f:
            for line in f:
                if line.startswith("JAVA_VERSION="):
                    return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return None


def feature(version):
    parts = version.split(".")
    return int(parts[1]) if parts[0] == "1" else int(parts[0].split("-")[0].split("+")[0])


def default_runtimes():
    """OpenJDK 17 and the newer runtimes, one per version (Debian links
    several names to one JDK)."""
    found = {}
    for name in sorted(os.listdir(JVM_ROOT)):
        home = os.path.realpath(os.path.join(JVM_ROOT, name))
        version = release_version(home)
        if version and feature(version) >= 17 and os.path.isfile(
                os.path.join(home, "lib", "server", "libjvm.so")):
            found.setdefault(version, home)
    return sorted(found.values(), key=lambda home: feature(release_version(home)))


def clean_environment():
    return {k: v for k, v in os.environ.items()
            if k not in ("JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS", "LAUNCHER_TRACE",
                         "LAUNCHER_CACHE_BUILD")}


def run_timed(command, env, expected=None, window=None):
    """One run; (milliseconds on the clock, processor milliseconds). With
    window, the run ends when a visible window of that name shows."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE if window is None else subprocess.DEVNULL,
                               stderr=subprocess.PIPE if window is None else subprocess.DEVNULL)
    out = err = b""
    if window is None:
        out, err = process.stdout.read(), process.stderr.read()
    else:
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", window],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        elapsed = (time.perf_counter() - start) * 1000
        process.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(process.pid, 0)
    if window is None:
        elapsed = (time.perf_counter() - start) * 1000
        code = os.waitstatus_to_exitcode(status)
        if code != 0 or err or (expected is not None and out != expected):
            sys.exit("%s: exit %d, stdout %r, stderr %r" % (" ".join(command), code, out[:200],
                                                           err[:500]))
    return elapsed, (usage.ru_utime + usage.ru_stime) * 1000


class Way:
    """One way of starting one application on one runtime."""

    def __init__(self, name, app_name, app, jdk, launcher):
        self.name = name
        self.app = app
        self.env = clean_environment()
        class_path = ":".join(app["class_path"])
        if name == "java":
            self.command = ([os.path.join(jdk, "bin", "java"), "-cp", class_path, app["main"]]
                            + app["arguments"])
            self.cache = None
            return
        folder = os.path.join(WORK, "%s-%s-%s" % (os.path.basename(jdk), app_name, name))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        executable = os.path.join(folder, "viewer")
        shutil.copy(launcher, executable)
        with open(executable + ".ini", "w") as f:
            f.write("[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=%s\n"
                    "JRE Path=%s\n%s" % (class_path, app["main"], jdk,
                                         "" if name == "without" else "Startup Cache=true\n"))
        self.command = [executable] + app["arguments"]
        self.cache = os.path.join(folder, "cache")
        self.folder = os.path.join(self.cache, "viewer")
        self.env["XDG_CACHE_HOME"] = self.cache

    def run(self):
        if self.name == "cold":
            shutil.rmtree(self.cache, ignore_errors=True)
        timed = run_timed(self.command, self.env, self.app["output"], self.app.get("window"))
        if self.name == "cold":
            # Its builder finds no recording and ends at once.
            shutil.rmtree(self.cache, ignore_errors=True)
        return timed

    def archives(self):
        return glob.glob(os.path.join(self.folder, "*.jsa")) if self.cache else []

    def make_archive(self):
        """One run that records, then the builder's work, waited for."""
        shutil.rmtree(self.cache, ignore_errors=True)
        run_timed(self.command, self.env, self.app["output"], self.app.get("window"))
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline:
            if self.archives() and not glob.glob(os.path.join(self.folder, "*.tmp")):
                return
            time.sleep(0.2)
        sys.exit("%s: the builder made no archive" % " ".join(self.command))

    def time_builder(self, jdk, runs):
        """The builder's work: its child, the launcher whose runtime writes
        the archive from a recording of the application's classes."""
        stem = os.path.basename(self.archives()[0])[:-len(".jsa")]
        recording = os.path.join(self.folder, stem + ".1.classlist.tmp")
        java = [os.path.join(jdk, "bin", "java"), "-XX:DumpLoadedClassList=" + recording,
                "-cp", ":".join(self.app["class_path"]), self.app["main"]] + self.app["arguments"]
        run_timed(java, clean_environment(), None, self.app.get("window"))
        env = dict(self.env, LAUNCHER_CACHE_BUILD="dump 1 2")
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run([self.command[0]], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            times.append((time.perf_counter() - start) * 1000)
        written = os.path.join(self.folder, stem + ".2.jsa.tmp")
        size = os.path.getsize(written)
        os.remove(written)
        os.remove(recording)
        return times, size


def summary(values):
    ordered = sorted(values)
    quartiles = statistics.quantiles(ordered, n=4)
    return statistics.median(ordered), quartiles[0], quartiles[2]


def measure(app_name, app, jdk, launcher, runs, warmup):
    ways = {name: Way(name, app_name, app, jdk, launcher) for name in WAYS}
    ways["warm"].make_archive()
    times = {name: ([], []) for name in WAYS}
    for round_number in range(warmup + runs):
        shift = round_number % len(WAYS)
        for name in WAYS[shift:] + WAYS[:shift]:
            to_exit, cpu = ways[name].run()
            if round_number >= warmup:
                times[name][0].append(to_exit)
                times[name][1].append(cpu)
    return times, ways["warm"].time_builder(jdk, max(3, runs // 4))


def compare_mechanisms(jdk, runs, warmup):
    """The runtime's own java, the generated application: recording and
    using each kind of cache, against a plain run."""
    release = feature(release_version(jdk))
    folder = os.path.join(WORK, "%s-mechanisms" % os.path.basename(jdk))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    java = [os.path.join(jdk, "bin", "java")]
    tail = ["-cp", MANY_JAR, "gen.Main"]
    env = clean_environment()
    path = lambda name: os.path.join(folder, name)
    made = [java + ["-XX:DumpLoadedClassList=" + path("app.classlist")] + tail,
            java + ["-Xshare:dump", "-XX:SharedClassListFile=" + path("app.classlist"),
                    "-XX:SharedArchiveFile=" + path("static.jsa")]
            + (["-XX:+AOTClassLinking"] if release >= 24 else []) + tail[:2],
            java + ["-XX:ArchiveClassesAtExit=" + path("dynamic.jsa")] + tail]
    commands = {
        "plain": java + tail,
        "record class list": java + ["-XX:DumpLoadedClassList=" + path("again.classlist")] + tail,
        "static warm": java + ["-XX:SharedArchiveFile=" + path("static.jsa")] + tail,
        "dynamic warm": java + ["-XX:SharedArchiveFile=" + path("dynamic.jsa")] + tail,
    }
    if release >= 24:
        made += [java + ["-XX:AOTMode=record", "-XX:AOTConfiguration=" + path("app.aotconf")] + tail,
                 java + ["-XX:AOTMode=create", "-XX:AOTConfiguration=" + path("app.aotconf"),
                         "-XX:AOTCache=" + path("app.aot")] + tail[:2]]
        commands["record aot"] = (java + ["-XX:AOTMode=record",
                                          "-XX:AOTConfiguration=" + path("again.aotconf")] + tail)
        commands["aot warm"] = java + ["-XX:AOTCache=" + path("app.aot")] + tail
    for command in made:
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
    times = {name: [] for name in commands}
    names = list(commands)
    for round_number in range(warmup + runs):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            elapsed, _ = run_timed(commands[name], env)
            if round_number >= warmup:
                times[name].append(elapsed)
    plain = summary(times["plain"])[0]
    print("  classes20k, spawn -> exit, the runtime's own java with each kind of cache")
    for name in names:
        median, p25, p75 = summary(times[name])
        print("    %-18s median %7.1f  p25 %7.1f  p75 %7.1f  x plain %5.2f"
              % (name, median, p25, p75, median / plain))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=20, help="counted runs of each (2 or more)")
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--jdk", action="append", help="a runtime's home; repeat for more")
    parser.add_argument("--mechanisms", action="store_true",
                        help="also compare the kinds of cache through the runtime's own java")
    options = parser.parse_args()
    if options.runs < 2:
        parser.error("--runs must be 2 or more")

    launcher = os.path.join(BUILD, "launcher")
    if not os.path.isfile(launcher):
        sys.exit("missing %s: build the linux-release preset first" % launcher)
    os.makedirs(WORK, exist_ok=True)
    if not os.path.isfile(MANY_JAR):
        subprocess.run([sys.executable, os.path.join(ROOT, "benchmarks", "many_classes.py"),
                        MANY_JAR], check=True)
    runtimes = options.jdk or default_runtimes()
    applications = {}
    for name, app in APPLICATIONS.items():
        missing = [path for path in app["class_path"] if not os.path.isfile(path)]
        if app.get("window") and (not os.environ.get("DISPLAY") or not shutil.which("xdotool")):
            missing.append("an X display ($DISPLAY) and xdotool")
        if missing:
            print("left out %s: missing %s" % (name, ", ".join(missing)))
        else:
            applications[name] = app

    print("Launch time, spawn to exit (jEdit: to its first window), %d alternating runs of each "
          "(%d warm-up rounds dropped), in ms" % (options.runs, options.warmup))
    for jdk in runtimes:
        release = feature(release_version(jdk))
        print("\nruntime: %s (Java %s)" % (jdk, release_version(jdk)))
        for app_name, app in applications.items():
            times, (builder, size) = measure(app_name, app, jdk, launcher, options.runs,
                                             options.warmup)
            targets = {"warm": app["targets"][min(app["targets"], key=lambda v: abs(v - release))],
                       "cold": COLD_TARGET}
            for index, label in ((0, "spawn -> exit"), (1, "processor time (user + system)")):
                java = summary(times["java"][index])[0]
                print("  %s, %s" % (app_name, label))
                for name in WAYS:
                    median, p25, p75 = summary(times[name][index])
                    ratio = median / java
                    target = ""
                    if index == 0 and name in targets:
                        target = "  target <= %.2f: %s" % (
                            targets[name], "met" if ratio <= targets[name] else "missed")
                    print("    %-8s median %7.1f  p25 %7.1f  p75 %7.1f  x java %5.2f%s"
                          % (name, median, p25, p75, ratio, target))
            median, p25, p75 = summary(builder)
            print("  %s, the builder's work (its child writing the archive, %.1f MB)" % (
                app_name, size / 1e6))
            print("    build    median %7.1f  p25 %7.1f  p75 %7.1f" % (median, p25, p75))
        if options.mechanisms and "classes20k" in applications:
            compare_mechanisms(jdk, options.runs, options.warmup)


if __name__ == "__main__":
    main()
