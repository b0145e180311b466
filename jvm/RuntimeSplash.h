#pragma once
#include <string>

class Launcher;

// The Java runtime's own splash screen: the image a jar's manifest names
// (SplashScreen-Image) or -splash:FILE among the VM parameters, shown by
// the runtime's splash-screen library (bin\splashscreen.dll,
// lib/libsplashscreen.so) before the VM is created, as the java command
// shows it. That library is the one java.awt.SplashScreen talks to once
// the program runs: the program can draw on the splash or close it, and it
// closes by itself when the program's first window appears. PNG, GIF
// (animated too) and JPEG work, with transparency.

// The image to show: a file, or an entry of a jar; nothing when file is
// empty.
struct SplashImage {
    std::string file;  // a path, or the entry's name when jar is set
    std::string jar;
};

// The one place that decides whether the runtime's splash is shown. Not
// with the launcher's own bitmap configured (it wins), not in a run that
// shows no splash (-nosplash on the command line, the console flavour on
// Windows, the cache's builder), not in a headless VM (-Djava.awt.headless=true, as java
// has it); otherwise -splash:FILE, else the Main Jar's SplashScreen-Image,
// else none.
SplashImage ChooseRuntimeSplash(Launcher& launcher);

// Loads the splash library of the runtime the VM library belongs to and
// shows the image. A missing library, a library that cannot start (no
// display), a missing or damaged image: no splash, no message, and the
// launch goes on.
void ShowRuntimeSplash(Launcher& launcher, const SplashImage& image);
