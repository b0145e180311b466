"""The startup cache end to end: the Linux launcher with the real runtimes
recording, building and using archives of the application's classes.

Each test gives the launcher a cache folder of its own (XDG_CACHE_HOME) and
reads what the cache did from the "cache:" lines of the launcher's trace
(LAUNCHER_TRACE), which the builder the run starts in the background
appends to as well: a run that recorded waits for the builder's last line.
A run with the cache must end as one without it: with the application's
exit code, and with nothing on standard output or error that the
application did not print (the probes print nothing).

The application is the probe classes in a jar: a runtime archives no
classes from a folder.
"""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

from harness import (JDK_HOME, PROBE_CLASSES, PROBE_JAR, SYSTEM_JVM_ROOT, TIMEOUT, clean_env,
                     feature, installed_jdks, java_version, run)
from launcher_test import LauncherTestCase

MAGIC = b"\xa2\xab\x0b\xf0"
# Generous: the builder starts a runtime that writes the archive.
BUILD_TIMEOUT = 300
SLOW_ARCHIVE_WRITE = os.environ.get("SLOW_ARCHIVE_WRITE", "")


def newer_runtime():
    """The newest runtime under /usr/lib/jvm newer than Java 17, or None."""
    newer = [home for release, home in installed_jdks() if release > 17]
    return newer[-1] if newer else None


def builder_processes(recorder=None):
    """Process ids of the running builders (of the run recorder, if given)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        for entry in environment:
            if entry.startswith(b"LAUNCHER_CACHE_BUILD=build ") and (
                    recorder is None or entry.split()[1] == str(recorder).encode()):
                found.append(int(name))
    return found


class StartupCacheTestCase(LauncherTestCase):
    jdk = JDK_HOME

    def setUp(self):
        super().setUp()
        if not PROBE_JAR or not os.path.isfile(PROBE_JAR):
            self.fail("PROBE_JAR is not set; run through ctest")
        self.cache_root = self.path("cache")
        self.folder = os.path.join(self.cache_root, "viewer")
        self.trace = self.path("trace.txt")
        self.class_log = self.path("class-load.log")
        self.version = java_version(self.jdk)
        self.make_runtime(os.path.join(self.app_dir, "jre"), self.version)

    def make_runtime(self, folder, version):
        """A runtime folder: lib links to the runtime's own, and a release
        file with the given version (none when None)."""
        os.makedirs(folder, exist_ok=True)
        os.symlink(os.path.join(self.jdk, "lib"), os.path.join(folder, "lib"))
        if version is not None:
            with open(os.path.join(folder, "release"), "w") as f:
                f.write('JAVA_VERSION="%s"\n' % version)
        return folder

    def configure_cache(self, main="probe.EchoArgs", class_path=None, parameters="",
                        cache="true", jre_path=None):
        lines = ["[Class Path]", "Class Path=" + (class_path or PROBE_JAR),
                 "[Java Runtime Environment]", "Main Class=" + main,
                 "Virtual Machine Parameters=-Decho.out=%s %s" % (self.echo, parameters)]
        if cache is not None:
            lines.append("Startup Cache=" + cache)
        if jre_path is not None:
            lines.append("JRE Path=" + jre_path)
        self.write_ini("\n".join(lines) + "\n")

    def launch_cached(self, *arguments, env=None, wait=True):
        """One run; (exit code, stdout, stderr, the trace's cache lines).
        When it recorded, the lines of the builder it started too, once that
        has ended (unless wait is false)."""
        for path in (self.trace, self.class_log):
            if os.path.exists(path):
                os.remove(path)
        full_env = {"XDG_CACHE_HOME": self.cache_root, "LAUNCHER_TRACE": self.trace}
        full_env.update(env or {})
        code, out, err = self.launch(*arguments, env=full_env)
        lines = self.cache_lines()
        if wait and any(line.startswith("cache: recorded ") for line in lines):
            lines = self.wait_for_builder()
        return code, out, err, lines

    def wait_for_builder(self):
        """The trace's cache lines once the builder has said how it ended."""
        deadline = time.monotonic() + BUILD_TIMEOUT
        while time.monotonic() < deadline:
            lines = self.cache_lines()
            if any(line.startswith("cache: builder: ") for line in lines):
                return lines
            time.sleep(0.1)
        self.fail("the builder did not end within %d s: %s" % (BUILD_TIMEOUT, self.cache_lines()))

    def cache_lines(self):
        if not os.path.exists(self.trace):
            return []
        with open(self.trace) as f:
            return [line.rstrip("\n") for line in f if line.startswith("cache:")]

    def assert_clean(self, result, code=0):
        """Ended as the application ends, and printed nothing of its own."""
        self.assertEqual(result[:3], (code, b"", b""), result[3])

    def assert_did(self, result, *pieces):
        """The trace says each piece, in this order."""
        text = "\n".join(result[3])
        position = 0
        for piece in pieces:
            found = text.find(piece, position)
            self.assertGreaterEqual(found, 0, "%r not after %d in:\n%s" % (piece, position, text))
            position = found + len(piece)

    def cache_files(self):
        return sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []

    def archive(self):
        archives = [name for name in self.cache_files() if name.endswith(".jsa")]
        self.assertEqual(len(archives), 1, self.cache_files())
        return os.path.join(self.folder, archives[0])

    def assert_only_the_archive(self):
        """An archive, its record and its builders' lock, nothing left
        half-done beside them."""
        files = self.cache_files()
        self.assertEqual(len(files), 3, files)
        stem = os.path.splitext(self.archive())[0]
        self.assertEqual([os.path.join(self.folder, name) for name in files],
                         [stem + ".jsa", stem + ".lock", stem + ".record"])
        with open(self.archive(), "rb") as f:
            self.assertEqual(f.read(4), MAGIC)

    def loaded_from_the_archive(self, class_name):
        with open(self.class_log) as f:
            for line in f:
                if " %s source: " % class_name in line:
                    return "source: shared objects file" in line
        self.fail("%s was not loaded" % class_name)


class CreateAndUse(StartupCacheTestCase):

    def test_the_first_run_creates_the_archive_and_the_second_uses_it(self):
        self.configure_cache(parameters="-Xlog:class+load=info:file=" + self.class_log)
        first = self.launch_cached("a")
        self.assert_clean(first)
        self.assert_did(first, "cache: recording for ", "(no archive yet)", "cache: builder: created ")
        self.assert_only_the_archive()
        self.assertFalse(self.loaded_from_the_archive("probe.EchoArgs"))
        written = os.stat(self.archive()).st_mtime_ns

        second = self.launch_cached("b")
        self.assert_clean(second)
        self.assert_did(second, "cache: using " + self.archive())
        self.assertEqual(self.read_echo(self.echo)[2], ["b"])
        # The runtime took the application's class from the archive.
        self.assertTrue(self.loaded_from_the_archive("probe.EchoArgs"))
        self.assertEqual(os.stat(self.archive()).st_mtime_ns, written)
        self.assert_only_the_archive()

    def test_system_exit_keeps_its_status_and_leaves_a_complete_archive(self):
        for where in ("main", "thread"):
            with self.subTest(where):
                shutil.rmtree(self.cache_root, ignore_errors=True)
                self.configure_cache(main="probe.Exits")
                arguments = ["3"] if where == "main" else ["3", "thread"]
                created = self.launch_cached(*arguments)
                self.assert_clean(created, 3)
                self.assert_did(created, "cache: recording for ", "cache: builder: created ")
                self.assert_only_the_archive()
                used = self.launch_cached(*arguments)
                self.assert_clean(used, 3)
                self.assert_did(used, "cache: using ")

    def test_off_unless_exactly_true(self):
        for value in ("TRUE", "yes", None):
            with self.subTest(value):
                self.configure_cache(cache=value)
                result = self.launch_cached()
                self.assert_clean(result)
                self.assertEqual(result[3], ['cache: off ("Startup Cache" is not "true")'])
                self.assertFalse(os.path.exists(self.cache_root))


class DamagedOrUnfitting(StartupCacheTestCase):
    """A Java 17 runtime crashes on an archive with damaged bytes and one
    cut short; one made for another class path it passes over silently."""

    def damage(self, how):
        with open(self.archive(), "rb") as f:
            data = bytearray(f.read())
        if how == "corrupted":
            middle = len(data) // 2
            for i in range(middle, middle + 4096):
                data[i] ^= 0x5A
        elif how == "truncated":
            data = data[:len(data) // 2]
        elif how == "header zeroed":
            data[:4096] = bytes(4096)
        os.chmod(self.archive(), 0o644)
        with open(self.archive(), "wb") as f:
            f.write(data)

    def test_a_damaged_archive_is_made_anew(self):
        self.configure_cache()
        self.assert_clean(self.launch_cached())
        for how, reason in (("corrupted", "the archive was changed since it was made"),
                            ("truncated", "the archive's size is not the one recorded"),
                            ("header zeroed", "the archive was changed since it was made")):
            with self.subTest(how):
                self.damage(how)
                result = self.launch_cached()
                self.assert_clean(result)
                self.assert_did(result, "(%s)" % reason, "cache: builder: created ")
                self.assert_only_the_archive()
        self.assert_did(self.launch_cached(), "cache: using ")

    def test_a_replaced_jar_makes_it_anew_and_another_class_path_makes_its_own(self):
        other = self.path("other.jar")
        shutil.copy(PROBE_JAR, other)
        self.configure_cache(class_path=PROBE_JAR + ":" + other)
        self.assert_did(self.launch_cached(), "cache: builder: created ")
        archive = self.archive()
        os.utime(other, ns=(1, 1000000000))
        made = self.launch_cached()
        self.assert_clean(made)
        self.assert_did(made, "(the archive was made for another class path, runtime "
                        "build or VM options)", "cache: builder: created " + archive)
        self.assert_only_the_archive()
        self.assert_did(self.launch_cached(), "cache: using " + archive)

        self.configure_cache()
        own = self.launch_cached()
        self.assert_clean(own)
        self.assert_did(own, "(no archive yet)", "cache: builder: created ")
        self.assertNotIn("cache: builder: created " + archive, own[3])

    def test_a_runtime_update_gets_an_archive_of_its_own(self):
        self.configure_cache()
        self.assert_did(self.launch_cached(), "cache: builder: created ")
        first = self.archive()
        with open(os.path.join(self.app_dir, "jre", "release"), "w") as f:
            f.write('JAVA_VERSION="%s.1"\n' % self.version)
        updated = self.launch_cached()
        self.assert_clean(updated)
        self.assert_did(updated, "cache: builder: created ")
        archives = [name for name in self.cache_files() if name.endswith(".jsa")]
        self.assertEqual(len(archives), 2, self.cache_files())
        self.assertIn(os.path.basename(first), archives)

        os.remove(os.path.join(self.app_dir, "jre", "release"))
        without = self.launch_cached()
        self.assert_clean(without)
        self.assert_did(without, "cache: skipped: no JAVA_VERSION in ")


class Troubles(StartupCacheTestCase):
    """Each ends in a normal launch."""

    def test_a_cache_folder_that_cannot_be_made(self):
        with open(self.cache_root, "w") as f:
            f.write("a file where the folder would be\n")
        self.configure_cache()
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: skipped: cannot create " + self.folder + "/")

    def make_folder_read_only(self):
        if os.geteuid() == 0:
            # Root writes in any folder its modes forbid: a read-only mount.
            if not self.mount(["--bind", self.folder, self.folder]) or subprocess.run(
                    ["mount", "-o", "remount,bind,ro", self.folder], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, timeout=TIMEOUT).returncode != 0:
                self.skipTest("root cannot mount a read-only folder here")
        else:
            os.chmod(self.folder, 0o555)
            self.addCleanup(os.chmod, self.folder, 0o755)

    def test_a_cache_folder_that_cannot_be_written(self):
        os.makedirs(self.folder)
        self.make_folder_read_only()
        self.configure_cache()
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: skipped: no archive yet, and " + self.folder + "/ cannot be written")

    def test_a_full_disk(self):
        os.makedirs(self.cache_root)
        if os.geteuid() != 0 or not self.mount(["-t", "tmpfs", "-o", "size=1m", "tmpfs",
                                                 self.cache_root]):
            self.skipTest("no small file system can be mounted here")
        self.configure_cache()
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: skipped: no archive yet, and only ",
                        " MB are free in " + self.folder + "/")
        self.assertEqual([name for name in self.cache_files() if not name.endswith(".lock")], [])

    def mount(self, arguments):
        """Mounts as asked (the last argument is the folder); unmounted at
        the end of the test."""
        done = subprocess.run(["mount"] + arguments, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        if done.returncode != 0:
            return False
        self.addCleanup(subprocess.run, ["umount", arguments[-1]], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        return True

    def test_a_folder_on_the_class_path(self):
        # The runtime would end the process over classes it cannot archive.
        self.configure_cache(class_path=PROBE_CLASSES)
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: skipped: the class path holds the folder " + PROBE_CLASSES)

    def environment(self):
        return clean_env({"XDG_CACHE_HOME": self.cache_root, "LAUNCHER_JVM_ROOT": self.jvm_root,
                          "HOME": self.home})

    def test_two_launches_at_once(self):
        self.configure_cache()
        processes = [subprocess.Popen([self.app], env=self.environment(), cwd=self.dir,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE) for _ in range(2)]
        for process in processes:
            out, err = process.communicate(timeout=TIMEOUT)
            self.assertEqual((process.returncode, out, err), (0, b"", b""))
        # Each recorded and started a builder: one makes the archive, the
        # other finds it at work (or, later, nothing to do).
        self.wait_until(lambda: self.archives() and not builder_processes())
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: using ")
        self.assert_only_the_archive()

    def archives(self):
        return [name for name in self.cache_files() if name.endswith(".jsa")]

    def wait_until(self, condition, timeout=BUILD_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.1)
        self.fail("waited %d s in vain: %s" % (timeout, self.cache_files()))

    def test_a_builder_at_work_and_killed_halfway(self):
        # The builder's runtime is held back after the first part of the
        # archive, before its header.
        self.configure_cache()
        recorded = self.launch_cached(env={"LD_PRELOAD": SLOW_ARCHIVE_WRITE}, wait=False)
        self.assert_clean(recorded)
        self.assert_did(recorded, "cache: recording for ", "cache: recorded ")
        archive = os.path.join(self.folder, recorded[3][0].split()[3])

        def half_written():
            return any(name.endswith(".jsa.tmp") and os.path.getsize(os.path.join(self.folder, name))
                       for name in self.cache_files())
        self.wait_until(half_written)
        builders = builder_processes()
        self.assertEqual(len(builders), 1)

        # Starts while it works launch as if there were no cache.
        for _ in range(2):
            result = self.launch_cached()
            self.assert_clean(result)
            self.assertEqual(result[3], ["cache: skipped: a builder is making %s now" % archive])

        # Killed with its runtime: nothing a start would use is left.
        os.killpg(os.getpgid(builders[0]), signal.SIGKILL)
        self.wait_until(lambda: not builder_processes(), timeout=TIMEOUT)
        self.assertEqual(self.archives(), [])
        leftovers = [name for name in self.cache_files() if name.endswith(".tmp")]
        self.assertTrue(leftovers, self.cache_files())

        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: removed the leftover ", "cache: recording for " + archive,
                        "cache: builder: created " + archive)
        self.assert_only_the_archive()
        self.assert_did(self.launch_cached(), "cache: using " + archive)

    def test_a_folder_that_turns_read_only_before_the_build(self):
        self.configure_cache()
        os.makedirs(self.folder)
        result = self.launch_cached(wait=False)
        self.assert_clean(result)
        self.assert_did(result, "cache: recorded ")
        self.make_folder_read_only()
        self.assertIn("cache: builder: failed to make ", "\n".join(self.wait_for_builder()))
        self.assertEqual(self.archives(), [])
        # The next run cannot record there: it launches without the cache.
        again = self.launch_cached()
        self.assert_clean(again)
        self.assert_did(again, "cache: skipped: no archive yet, and ", " cannot be written")

    def test_a_recording_for_another_runtime_build_is_dropped(self):
        self.configure_cache()
        self.assert_did(self.launch_cached(), "cache: builder: created ")
        archive = self.archive()
        stem = os.path.splitext(archive)[0]
        written = os.stat(archive).st_mtime_ns
        # A recording whose run has ended, made before the runtime or a jar
        # changed: its key is not this configuration's.
        recorder = 4000000
        while os.path.exists("/proc/%d" % recorder):
            recorder += 1
        recording = "%s.%d.classlist.tmp" % (stem, recorder)
        with open(recording, "w") as f:
            f.write("java/lang/Object id: 0\nprobe/EchoArgs id: 1\n")
        os.remove(self.trace)
        env = self.environment()
        env.update({"LAUNCHER_TRACE": self.trace,
                    "LAUNCHER_CACHE_BUILD": "build %d 0123456789abcdef" % recorder})
        done = subprocess.run([self.app], env=env, cwd=self.dir, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"", b""))
        self.assertEqual(self.cache_lines(), [
            "cache: builder: dropped %s: it was recorded for another class path, runtime build "
            "or VM options" % recording])
        self.assertFalse(os.path.exists(recording))
        self.assertEqual(os.stat(archive).st_mtime_ns, written)
        self.assert_did(self.launch_cached(), "cache: using " + archive)


class Trust(StartupCacheTestCase):
    """The runtime maps the archive as code, unchecked: nothing in the cache
    that someone else could have changed is used, or even read."""

    def test_what_others_could_change_is_never_used(self):
        def pipe(path):
            os.remove(path)
            os.mkfifo(path)
            return "is neither a file nor a folder"

        def link(path):
            shutil.copy(path, path + ".copy")
            os.remove(path)
            os.symlink(path + ".copy", path)
            return "is a symbolic link"

        def writable(path):
            os.chmod(path, 0o775)
            return "can be written by others"

        def foreign(path):
            os.chown(path, 65534, 65534)
            return "belongs to user 65534, not to user 0"

        cases = [("a pipe named like the record", ".record", pipe),
                 ("a record that is a link", ".record", link),
                 ("a folder others can write in", None, writable),
                 ("an archive that is a link", ".jsa", link)]
        if os.geteuid() == 0:
            cases += [("another user's folder", None, foreign),
                      ("another user's archive", ".jsa", foreign)]
        self.configure_cache()
        for what, suffix, change in cases:
            with self.subTest(what):
                shutil.rmtree(self.cache_root, ignore_errors=True)
                self.assert_did(self.launch_cached(), "cache: builder: created ")
                path = self.folder if suffix is None else os.path.splitext(self.archive())[0] + suffix
                doubt = change(path)
                before = self.cache_files()
                # A pipe would hold the start until someone writes to it.
                result = self.launch_cached()
                self.assert_clean(result)
                self.assertEqual(result[3], ["cache: skipped: %s %s" % (path, doubt)])
                self.assertEqual(self.cache_files(), before)

    def test_options_from_the_environment(self):
        self.configure_cache()
        # The runtime reads _JAVA_OPTIONS after the launcher's own options;
        # sharing turned off there ends a run that writes an archive.
        code, out, err, lines = self.launch_cached(env={"_JAVA_OPTIONS": "-Xshare:off"})
        self.assertEqual((code, out, err), (0, b"", b"Picked up _JAVA_OPTIONS: -Xshare:off\n"))
        self.assertEqual(lines, ["cache: skipped: _JAVA_OPTIONS holds -Xshare:off"])

        # Options from the environment are part of the configuration: each
        # set keeps an archive of its own.
        for value, did in (("-Dlauncher.test=1", "cache: builder: created "),
                           ("-Dlauncher.test=2", "cache: builder: created "),
                           ("-Dlauncher.test=1", "cache: using ")):
            result = self.launch_cached(env={"JAVA_TOOL_OPTIONS": value})
            self.assertEqual(result[:2], (0, b""))
            self.assert_did(result, did)
        self.assertEqual(len([name for name in self.cache_files() if name.endswith(".jsa")]), 2)


class Growth(StartupCacheTestCase):
    """Configurations that share a cache folder keep their own archives, and
    archives nothing uses any more are removed."""

    def alternate(self, first, second):
        """first() and second() set up one configuration each: taking turns,
        each makes its archive once and uses it afterwards."""
        for turn, did in ((0, "cache: builder: created "), (1, "cache: using "), (2, "cache: using ")):
            for configure in (first, second):
                with self.subTest(turn=turn, configuration=configure.__name__):
                    configure()
                    result = self.launch_cached()
                    self.assert_clean(result)
                    self.assert_did(result, did)

    def test_an_installed_and_a_portable_copy(self):
        # The same configuration file beside each, naming the copy's own jar
        # and one installed runtime.
        shutil.copy(PROBE_JAR, self.app_dir)
        runtime = self.make_runtime(self.path("installed-jre"), self.version)
        self.configure_cache(class_path="%EXEDIR%/probe.jar", jre_path=runtime)
        portable = self.path("portable")
        shutil.copytree(self.app_dir, portable, symlinks=True)
        installed = self.app

        def first():
            self.app = installed

        def second():
            self.app = os.path.join(portable, "viewer")
        self.alternate(first, second)

    def test_two_runtimes_of_one_version(self):
        # Homes that differ in one byte only, at an offset of 4 to 7 in an
        # 8-byte word of the text the archive's name is made from.
        padding = "x" * ((4 - len(self.dir) - 1) % 8)
        homes = [self.make_runtime(self.path(padding + letter), self.version) for letter in "ab"]

        def first():
            self.configure_cache(jre_path=homes[0])

        def second():
            self.configure_cache(jre_path=homes[1])
        self.alternate(first, second)

    def test_archives_of_a_removed_runtime_or_unused_for_a_month_are_removed(self):
        removed = self.make_runtime(self.path("removed-jre"), self.version)
        self.configure_cache(jre_path=removed)
        self.assert_did(self.launch_cached(), "cache: builder: created ")
        gone = self.archive()
        shutil.rmtree(removed)
        self.configure_cache()
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: removed %s (its runtime is gone)" % gone, "cache: builder: created ")
        self.assert_only_the_archive()

        unused = self.archive()
        record = os.path.splitext(unused)[0] + ".record"
        with open(record) as f:
            text = f.read()
        used = int(re.search(r"^used (\d+)$", text, re.M).group(1))
        with open(record, "w") as f:
            f.write(text.replace("used %d" % used, "used %d" % (used - 31 * 24 * 3600)))
        self.configure_cache(parameters="-Xss2m")
        result = self.launch_cached()
        self.assert_clean(result)
        self.assert_did(result, "cache: removed %s (unused for 31 days)" % unused, "cache: builder: created ")
        self.assert_only_the_archive()


class NewerRuntime(StartupCacheTestCase):
    """The same on the newest other runtime installed, when there is one."""
    jdk = newer_runtime()

    def setUp(self):
        if self.jdk is None:
            self.skipTest("no runtime newer than Java 17 under %s" % SYSTEM_JVM_ROOT)
        super().setUp()

    def test_create_use_and_system_exit(self):
        self.configure_cache(parameters="-Xlog:class+load=info:file=" + self.class_log)
        created = self.launch_cached()
        self.assert_clean(created)
        self.assert_did(created, "cache: recording for ", "cache: builder: created ")
        self.assertIn("/java%d-" % feature(self.version), self.archive())
        self.assert_only_the_archive()
        used = self.launch_cached()
        self.assert_clean(used)
        self.assert_did(used, "cache: using ")
        self.assertTrue(self.loaded_from_the_archive("probe.EchoArgs"))

        shutil.rmtree(self.cache_root)
        self.configure_cache(main="probe.Exits")
        exited = self.launch_cached("3")
        self.assert_clean(exited, 3)
        self.assert_did(exited, "cache: builder: created ")
        self.assert_only_the_archive()


if __name__ == "__main__":
    unittest.main()
