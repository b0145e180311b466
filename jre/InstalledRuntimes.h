#pragma once
#include <string>
#include <vector>

#include "jre/JavaVersion.h"
#include "jre/JreSearch.h"
#include "launcher/Platform.h"

class Launcher;

// What the search made of one registration of an installed runtime: its
// home and version, and why it is or is not a candidate. Kept for the trace.
struct RuntimeVerdict {
    std::string source;
    std::string home;            // with its separator once one was added
    JavaVersion version;
    // "name", "release file", "release file of its JDK", "folder name",
    // "none"; empty before it was read.
    std::string versionOrigin;
    bool versionKnown = true;    // false for "none": the version is then 0.0.0.0
    std::string verdict;         // kCandidate, "out of range", "no VM library", ...
};

// The verdict of a registration that is one of the candidates.
constexpr const char* kCandidate = "candidate";

// The source name of the JAVA_HOME registration.
constexpr const char* kJavaHomeSource = "JAVA_HOME";

// Every installed runtime, the platform's registrations first and JAVA_HOME
// last, tested against the launcher's version range and probed for a VM
// library of the launcher's own machine. The same home registered several
// times counts once, at the place of its first registration: its version is
// that of its most specific registration (a known version before an unknown
// one, then the most components, then the first), and that version is what
// the range is tested with. A runtime of unknown version is in range only
// when no bound is set. One verdict per registration, in order.
CandidateList GatherCandidates(Launcher& launcher, std::vector<RuntimeVerdict>& verdicts);
