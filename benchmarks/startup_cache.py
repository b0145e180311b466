#!/usr/bin/env python3
"""Launch time with the startup cache, against the JDK's own `java`.

Two applications: Debian's Rhino shell (`-e 'print(1)'`, package rhino) and
the project's sample (sample.Main from sample.jar). Each is started, on the
same runtime, in four ways:

    java      the runtime's own bin/java with the same class path
    without   the Linux launcher, "Startup Cache" not set
    warm      the launcher with the cache, its archive made by an earlier run
    cold      the launcher with the cache, its folder emptied before each
              run: the run that writes the archive (at exit)

taking turns (the order rotates every round), after warm-up rounds that are
dropped. Each run is timed from just before the process is spawned to its
end, the runtime's shutdown and, when cold, the writing of the archive
included; the sample also reports the moment main was entered (it prints
the epoch nanoseconds first thing with -Dsample.timing=true), so that the
cold run's cost can be told apart: before main, or at exit. The processor
time the process used (user + system) is printed too: on a shared machine
it varies less than the time on the clock. Printed per
runtime and application: median, quartiles, and the ratio of each median to
java's, with the targets warm <= 0.70 x java and cold <= 1.5 x java (spawn
to exit).

    benchmarks/startup_cache.py [--runs 20] [--jdk FOLDER ...] [--aot]

With --aot, runtimes of Java 24 and later are also measured with the
ahead-of-time cache, through their own bin/java: the dynamic archive the
launcher uses (-XX:SharedArchiveFile) against an AOT cache
(-XX:AOTCache), warm, and the run that makes each (-XX:ArchiveClassesAtExit
against -XX:AOTCacheOutput, which starts a second runtime to assemble the
cache).

Runtimes: OpenJDK 17 and every newer one under /usr/lib/jvm that has a
default class data archive, unless --jdk names them. Needs the
linux-release build (cmake --preset linux-release && cmake --build --preset
linux-release --target launcher sample_jar) and Rhino (apt-get install
rhino); an application whose files are missing is left out with a note.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "linux-release")
WORK = os.path.join(BUILD, "bench-cache")
JVM_ROOT = "/usr/lib/jvm"

APPLICATIONS = {
    "rhino": {
        "class_path": ["/usr/share/java/js.jar", "/usr/share/java/jline.jar"],
        "main": "org.mozilla.javascript.tools.shell.Main",
        "arguments": ["-e", "print(1)"],
        "output": b"1\n",
    },
    "sample": {
        "class_path": [os.path.join(BUILD, "sample", "sample.jar")],
        "main": "sample.Main",
        "arguments": [],
        "vm_options": ["-Dsample.timing=true"],
        "output": None,
    },
}
WAYS = ["java", "without", "warm", "cold"]
TARGETS = {"warm": 0.70, "cold": 1.5}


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
    """OpenJDK 17 and the newer runtimes that can share classes, one per
    version (Debian links several names to one JDK)."""
    found = {}
    for name in sorted(os.listdir(JVM_ROOT)):
        home = os.path.realpath(os.path.join(JVM_ROOT, name))
        version = release_version(home)
        if (version and feature(version) >= 17
                and os.path.isfile(os.path.join(home, "lib", "server", "classes.jsa"))):
            found.setdefault(version, home)
    return sorted(found.values(), key=lambda home: feature(release_version(home)))


class Way:
    """One way of starting one application on one runtime."""

    def __init__(self, name, app_name, app, jdk, launcher):
        self.name = name
        self.expected = app["output"]
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS",
                                 "LAUNCHER_TRACE")}
        class_path = ":".join(app["class_path"])
        vm_options = app.get("vm_options", [])
        if name == "java":
            self.command = ([os.path.join(jdk, "bin", "java")] + vm_options + ["-cp", class_path,
                            app["main"]] + app["arguments"])
            self.cache = None
            return
        folder = os.path.join(WORK, "%s-%s-%s" % (os.path.basename(jdk), app_name, name))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        executable = os.path.join(folder, app_name)
        shutil.copy(launcher, executable)
        with open(executable + ".ini", "w") as f:
            f.write("[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=%s\n"
                    "Virtual Machine Parameters=%s\nJRE Path=%s\n%s"
                    % (class_path, app["main"], " ".join(vm_options), jdk,
                       "" if name == "without" else "Startup Cache=true\n"))
        self.command = [executable] + app["arguments"]
        self.cache = os.path.join(folder, "cache")
        self.env["XDG_CACHE_HOME"] = self.cache

    def run(self):
        """One run; milliseconds from spawn to the end of the process, and to
        main when the application says (else None)."""
        if self.name == "cold":
            shutil.rmtree(self.cache, ignore_errors=True)
        spawned = time.time_ns()
        start = time.perf_counter()
        process = subprocess.Popen(self.command, env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = process.stdout.read(), process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = (time.perf_counter() - start) * 1000
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0 or err or (self.expected is not None and out != self.expected):
            sys.exit("%s: exit %d, stdout %r, stderr %r" % (" ".join(self.command),
                                                           process.returncode, out[:200], err[:500]))
        to_main = None
        for line in out.decode(errors="replace").splitlines():
            if line.startswith("main-entered "):
                to_main = (int(line.split()[1]) - spawned) / 1e6
        return elapsed, to_main, (usage.ru_utime + usage.ru_stime) * 1000

    def archives(self):
        folder = self.cache and os.path.join(self.cache, os.path.basename(self.command[0]))
        if not folder or not os.path.isdir(folder):
            return []
        return [name for name in os.listdir(folder) if name.endswith(".jsa")]


def summary(values):
    ordered = sorted(values)
    quartiles = statistics.quantiles(ordered, n=4)
    return statistics.median(ordered), quartiles[0], quartiles[2]


def measure(app_name, app, jdk, launcher, runs, warmup):
    ways = {name: Way(name, app_name, app, jdk, launcher) for name in WAYS}
    ways["warm"].run()  # makes the archive the warm runs use
    if not ways["warm"].archives():
        sys.exit("%s on %s: the cache made no archive" % (app_name, jdk))
    times = {name: ([], [], []) for name in WAYS}
    for round_number in range(warmup + runs):
        shift = round_number % len(WAYS)
        for name in WAYS[shift:] + WAYS[:shift]:
            to_exit, to_main, cpu = ways[name].run()
            if round_number >= warmup:
                times[name][0].append(to_exit)
                if to_main is not None:
                    times[name][1].append(to_main)
                times[name][2].append(cpu)
    # A cold run leaves an archive behind: it did write one every time.
    if not ways["cold"].archives():
        sys.exit("%s on %s: the cold runs made no archive" % (app_name, jdk))
    return times


def compare_mechanisms(app_name, app, jdk, runs, warmup):
    """The runtime's own java with each of its two caches, warm and cold."""
    folder = os.path.join(WORK, "%s-%s-mechanisms" % (os.path.basename(jdk), app_name))
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    java = [os.path.join(jdk, "bin", "java")] + app.get("vm_options", [])
    tail = ["-cp", ":".join(app["class_path"]), app["main"]] + app["arguments"]
    dynamic = os.path.join(folder, "app.jsa")
    aot = os.path.join(folder, "app.aot")
    commands = {
        "dynamic warm": java + ["-XX:SharedArchiveFile=" + dynamic] + tail,
        "aot warm": java + ["-XX:AOTCache=" + aot] + tail,
        "dynamic cold": java + ["-XX:ArchiveClassesAtExit=" + os.path.join(folder, "cold.jsa")] + tail,
        "aot cold": java + ["-XX:AOTCacheOutput=" + os.path.join(folder, "cold.aot")] + tail,
    }
    env = {k: v for k, v in os.environ.items()
           if k not in ("JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS")}
    for made, command in ((dynamic, java + ["-XX:ArchiveClassesAtExit=" + dynamic] + tail),
                          (aot, java + ["-XX:AOTCacheOutput=" + aot] + tail)):
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.isfile(made):
            sys.exit("%s was not made" % made)
    times = {name: [] for name in commands}
    names = list(commands)
    for round_number in range(warmup + runs):
        shift = round_number % len(names)
        for name in names[shift:] + names[:shift]:
            for leftover in ("cold.jsa", "cold.aot"):
                if os.path.exists(os.path.join(folder, leftover)):
                    os.remove(os.path.join(folder, leftover))
            start = time.perf_counter()
            subprocess.run(commands[name], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if round_number >= warmup:
                times[name].append((time.perf_counter() - start) * 1000)
    print("  %s, spawn -> exit, the runtime's own java with each cache" % app_name)
    for name in names:
        median, p25, p75 = summary(times[name])
        print("    %-13s median %7.1f  p25 %7.1f  p75 %7.1f" % (name, median, p25, p75))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=20, help="counted runs of each (2 or more)")
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--jdk", action="append", help="a runtime's home; repeat for more")
    parser.add_argument("--aot", action="store_true",
                        help="also compare the dynamic archive with the AOT cache (Java 24+)")
    options = parser.parse_args()
    if options.runs < 2:
        parser.error("--runs must be 2 or more")

    launcher = os.path.join(BUILD, "launcher")
    if not os.path.isfile(launcher):
        sys.exit("missing %s: build the linux-release preset first" % launcher)
    runtimes = options.jdk or default_runtimes()
    applications = {}
    for name, app in APPLICATIONS.items():
        missing = [path for path in app["class_path"] if not os.path.isfile(path)]
        if missing:
            print("left out %s: missing %s" % (name, ", ".join(missing)))
        else:
            applications[name] = app

    print("Launch time, spawn to exit, %d alternating runs of each (%d warm-up rounds dropped), in ms"
          % (options.runs, options.warmup))
    for jdk in runtimes:
        print("\nruntime: %s (Java %s)" % (jdk, release_version(jdk)))
        for app_name, app in applications.items():
            times = measure(app_name, app, jdk, launcher, options.runs, options.warmup)
            for index, label in ((0, "spawn -> exit"), (1, "spawn -> main"),
                                 (2, "processor time (user + system)")):
                if not times["java"][index]:
                    continue
                java = summary(times["java"][index])[0]
                print("  %s, %s" % (app_name, label))
                for name in WAYS:
                    median, p25, p75 = summary(times[name][index])
                    ratio = median / java
                    target = ""
                    if index == 0 and name in TARGETS:
                        target = "  target <= %.2f: %s" % (
                            TARGETS[name], "met" if ratio <= TARGETS[name] else "missed")
                    print("    %-8s median %7.1f  p25 %7.1f  p75 %7.1f  x java %5.2f%s"
                          % (name, median, p25, p75, ratio, target))
            if options.aot and feature(release_version(jdk)) >= 24:
                compare_mechanisms(app_name, app, jdk, options.runs, options.warmup)


if __name__ == "__main__":
    main()
