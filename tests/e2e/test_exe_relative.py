"""Files named relative to the launcher: %EXEDIR% and %EXEFILE% in the
configuration, with the launcher started from another current directory (as
a file association or a shortcut's "Start in" does), and the two variables in
the environment the VM and the Java program see. The VM is the test jvm.dll
(a double of a Java VM), which records its options and, through
FAKEJVM_ENV, the environment."""

import os

from harness import LauncherTestCase, ini_text, windows_path
from ui_support import SPLASH_CLASS, write_bitmap


class ExecutableRelative(LauncherTestCase):

    def elsewhere(self):
        folder = os.path.join(self.work, "elsewhere")
        os.makedirs(folder, exist_ok=True)
        return folder

    def test_class_path_runtime_and_options_beside_the_launcher(self):
        ini = ini_text(class_path="%EXEDIR%\\lib\\viewer.jar;%EXEDIR%\\lib\\util.jar",
                       vm_params='"-Dviewer.home=%EXEDIR%" -Dkeep=%UNSET%',
                       jre_path="%EXEDIR%\\runtime")
        app = self.make_app(ini=ini, folder="Program Files/Viewer")
        self.make_jre(app.folder, "runtime", marker=False)
        result = self.run_app(app, cwd=self.elsewhere(), env={"FAKEJVM_ENV": "EXEDIR,EXEFILE"})
        self.assertEqual(result.exit_code, 0, result)
        folder = windows_path(app.folder)
        self.assertEqual(result.record.options,
                         ["-Djava.class.path=%s\\lib\\viewer.jar;%s\\lib\\util.jar" % (folder, folder),
                          "-Dviewer.home=" + folder, "-Dkeep=%UNSET%"])
        self.assertEqual(result.record.events("env"),
                         ["EXEDIR=" + folder, "EXEFILE=" + windows_path(app.exe)])
        # The configuration keeps what the author wrote.
        self.assertEqual(app.read_ini(), ini.encode("cp1252"))

    def test_a_value_without_percent_is_unchanged(self):
        app = self.make_app(ini=ini_text(class_path="lib\\viewer.jar", vm_params="-Dx=50%"))
        self.make_jre(app.folder, "jre")
        result = self.run_app(app, cwd=self.elsewhere())
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.options, ["-Djava.class.path=lib\\viewer.jar", "-Dx=50%"])

    def test_splash_beside_the_launcher(self):
        app = self.make_app(ini=ini_text() + "[Display]\r\nSplash Screen=%EXEDIR%\\splash.bmp\r\n")
        write_bitmap(app.path("splash.bmp"), 64, 32)
        self.make_jre(app.folder, "jre")
        with self.launch(app, cwd=self.elsewhere(), hold_main=True) as launch:
            window = launch.wait_window(SPLASH_CLASS)
            rect = window["rect"]
            self.assertEqual((rect["right"] - rect["left"], rect["bottom"] - rect["top"]), (64, 32))
            launch.release_main()
            self.assertEqual(launch.wait_exit(), 0)

    def test_one_file_application(self):
        # A jar appended to the executable: Windows loads the image and
        # ignores the bytes after it; the class path names the file itself.
        app = self.make_app(ini=ini_text(class_path="%EXEFILE%"))
        with open(app.exe, "ab") as f:
            f.write(b"PK\x03\x04" + b"\0" * 4096 + b"PK\x05\x06" + b"\0" * 18)
        self.make_jre(app.folder, "jre")
        result = self.run_app(app, cwd=self.elsewhere())
        self.assertEqual(result.exit_code, 0, result)
        self.assertEqual(result.record.options, ["-Djava.class.path=" + windows_path(app.exe)])
