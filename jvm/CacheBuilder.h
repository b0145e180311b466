#pragma once
#include <string>

class Platform;
class Processes;

// The startup cache's builder: the launcher started again in the background
// after a run that recorded the classes its application loads. It prepares
// the run as the user's run did (configuration, runtime), takes the
// archive's lock, waits until the recording run has ended, and has the
// runtime write a static archive of the recorded classes in a child
// process: the launcher once more, whose VM writes the archive and ends
// ("dump"). What either prints goes to the null device, and neither shows
// a window or a message. Exit code 0 when the archive was made or there
// was nothing to do.
//
// role is the value of kCacheBuildVariable: "build <recording process>
// <key>" for the builder, "dump <recording process> <builder process>" for
// its child.
int RunCacheBuilder(Platform& platform, Processes& processes, const std::string& role);
