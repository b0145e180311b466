#pragma once
#include <string>
#include <vector>

#include "jre/ExecutableHeader.h"
#include "jre/JavaVersion.h"
#include "launcher/StringList.h"

class Launcher;
class Platform;

// One installed JRE within the version range, with a VM library.
struct JreCandidate {
    JavaVersion version;
    std::string home;  // ends with a separator
    // Where it was registered first (for the trace).
    std::string source;
    // False when nothing told the version: it is then 0.0.0.0, sorts after
    // every known one and matches no preferred version.
    bool versionKnown = true;
};

using CandidateList = std::vector<JreCandidate>;

// A VM library that exists but was built for another machine than the
// launcher's own, so it cannot be loaded.
struct ForeignLibrary {
    std::string path;
    ExecutableMachine machine;
};

// What the VM-library probe of a home found: the library to load (empty
// when none), and the libraries passed over on the way for their machine.
struct JvmLibraryProbe {
    std::string path;
    std::vector<ForeignLibrary> foreign;
};

// "AMD64, this launcher loads i386": why a library was passed over.
std::string ForeignMachineText(Platform& platform, const ForeignLibrary& library);

// Tries the VM-library locations under a home (which ends with a separator)
// in order; the first that exists and is not of another machine wins.
JvmLibraryProbe ProbeJvmLibrary(Platform& platform, const std::string& home);

// The full path of the VM library under a JRE home (which ends with a
// separator), or empty when there is none.
std::string FindJvmLibrary(Platform& platform, const std::string& home);

// True when folder holds the runtime library that marks a JRE home.
bool HasJavaDll(Platform& platform, const std::string& folder);

// A JRE beside the launcher: its own folder, else its "jre" subfolder.
// Success with an empty home when neither is one; false only when the
// launcher's own path cannot be had.
bool FindLocalJre(Launcher& launcher, std::string& home);

// Newest first, those of unknown version last; equal versions keep their
// order.
void SortCandidates(CandidateList& candidates);

// A version as the trace shows it: dotted, or "unknown".
std::string VersionText(const JavaVersion& version, bool known);

// Sorts the candidates and chooses one: the first preferred version that
// matches a candidate decides; without a match the newest candidate wins.
// Null when there is no candidate.
const JreCandidate* ChooseJre(const Launcher& launcher, CandidateList& candidates);

// The installed JREs within the configured range, preferred versions first:
// every registration the platform lists, then JAVA_HOME.
bool FindRegistryJre(Launcher& launcher, std::string& home, JavaVersion& version);
