/*
 * Wires the POSIX platform, instance channel and processes into RunLauncher and returns its result
 * as the exit status.
 */
#include "launcher/Launcher.h"
#include "launcher/posix/PosixInstanceChannel.h"
#include "launcher/posix/PosixPlatform.h"
#include "launcher/posix/PosixProcesses.h"

int main(int argc, char** argv)
{
    PosixPlatform platform(argc, argv, PosixPlatform::DefaultRuntimeRoots());
    PosixInstanceChannel instances;
    PosixProcesses processes;
    return RunLauncher(platform, &instances, &processes);
}
