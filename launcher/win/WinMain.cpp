#include <windows.h>

#include "launcher/Launcher.h"
#include "launcher/win/WinInstanceChannel.h"
#include "launcher/win/WinPlatform.h"
#include "launcher/win/WinProcesses.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // The full command line is read by the platform; the tail and the show
    // command are not used.
    WinPlatform platform(instance);
    WinInstanceChannel instances;
    WinProcesses processes;
    return RunLauncher(platform, &instances, &processes);
}
