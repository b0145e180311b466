#include "launcher/Launcher.h"
#include "launcher/posix/PosixInstanceChannel.h"
#include "launcher/posix/PosixPlatform.h"

int main(int argc, char** argv)
{
    PosixPlatform platform(argc, argv, PosixPlatform::DefaultRuntimeRoots());
    PosixInstanceChannel instances;
    return RunLauncher(platform, &instances);
}
