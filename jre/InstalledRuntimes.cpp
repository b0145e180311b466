#include "jre/InstalledRuntimes.h"

#include <map>

#include "jre/ReleaseFile.h"
#include "jre/RuntimeVersion.h"
#include "launcher/Chars.h"
#include "launcher/Launcher.h"

namespace {

// JAVA_HOME as one more registration, when it is set. Its name is the
// home's last folder name, for a version when the home has no release file.
bool JavaHomeRegistration(Platform& platform, InstalledRuntime& runtime)
{
    std::string value;
    if (!platform.EnvironmentValue(kJavaHomeSource, value))
        return false;
    runtime.source = kJavaHomeSource;
    runtime.hasHome = true;
    runtime.home = value;
    const char separator = platform.PathSeparator();
    std::string folder = value;
    while (!folder.empty() && EndsWithSeparator(folder, separator))
        folder.pop_back();
    const std::string::size_type last = FindLastChar(folder, separator);
    runtime.name = last == std::string::npos ? folder : folder.substr(last + 1);
    return true;
}

// The home without its trailing separators split into the folder above it
// (with its separator; empty when there is none) and its own folder name.
void SplitHome(const std::string& home, char separator, std::string& parent, std::string& name)
{
    std::string folder = home;
    while (!folder.empty() && EndsWithSeparator(folder, separator))
        folder.pop_back();
    const std::string::size_type last = FindLastChar(folder, separator);
    parent = last == std::string::npos ? std::string() : folder.substr(0, last + 1);
    name = last == std::string::npos ? folder : folder.substr(last + 1);
}

bool IsJreFolderName(const std::string& name)
{
    if (name.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != "jre"[i])
            return false;
    }
    return true;
}

bool ReleaseVersion(Platform& platform, const std::string& home, JavaVersion& version)
{
    std::string release;
    return ReadReleaseVersion(platform, home, release) && RuntimeVersionFromText(release, version);
}

// The version of a registration: its name where that is a version; else the
// release file in its home, or in the JDK 8 whose jre folder the home is;
// else the number in its name, or in the folder names of its home and of the
// folder above it. A classic key's name without digits is version 0.0.0.0;
// any other registration that none of these tells stays of unknown version.
void ReadVersion(Platform& platform, const InstalledRuntime& runtime, RuntimeVerdict& verdict)
{
    if (runtime.nameIsVersion &&
        (RuntimeVersionFromText(runtime.name, verdict.version) || runtime.classicKey)) {
        verdict.versionOrigin = "name";
        return;
    }
    std::string parent, folder;
    SplitHome(verdict.home, platform.PathSeparator(), parent, folder);
    if (ReleaseVersion(platform, verdict.home, verdict.version)) {
        verdict.versionOrigin = "release file";
        return;
    }
    if (!parent.empty() && IsJreFolderName(folder) &&
        ReleaseVersion(platform, parent, verdict.version)) {
        verdict.versionOrigin = "release file of its JDK";
        return;
    }
    if (RuntimeVersionFromName(runtime.name, verdict.version)) {
        verdict.versionOrigin = "name";
        return;
    }
    std::string above, parentName;
    SplitHome(parent, platform.PathSeparator(), above, parentName);
    if (RuntimeVersionFromName(folder, verdict.version) ||
        RuntimeVersionFromName(parentName, verdict.version)) {
        verdict.versionOrigin = "folder name";
        return;
    }
    verdict.version = JavaVersion();
    verdict.versionOrigin = "none";
    verdict.versionKnown = false;
}

bool InRange(const Launcher& launcher, const JavaVersion& version, bool known)
{
    // Nothing can be said of a runtime whose version nothing tells: it fits
    // only where no bound is set.
    if (!known)
        return IsUnbounded(launcher.minVersion) && IsUnbounded(launcher.maxVersion);
    // A cleared maximum (no digits) is no bound, as in the requirement text.
    if (Compare(version, launcher.maxVersion) > 0 && !IsUnbounded(launcher.maxVersion))
        return false;
    return Compare(version, launcher.minVersion) >= 0;
}

std::string ForeignVerdict(Platform& platform, const JvmLibraryProbe& probe)
{
    const ForeignLibrary& first = probe.foreign.front();
    return "other architecture: " + first.path + " is " + ForeignMachineText(platform, first);
}

// A registration's home and version, or the verdict of one that names no
// folder to search.
RuntimeVerdict ReadRegistration(Platform& platform, const InstalledRuntime& runtime)
{
    RuntimeVerdict verdict;
    verdict.source = runtime.source;
    verdict.home = runtime.home;
    if (!runtime.hasHome) {
        verdict.verdict = "no home";
        return verdict;
    }
    // An empty home would make the probe look in the current drive's root
    // or the current directory: it is no JRE.
    if (runtime.home.empty()) {
        verdict.verdict = "empty home";
        return verdict;
    }
    // Nor is a relative one (a JAVA_HOME of "jdk", say), which names a
    // different folder in every current directory.
    if (!platform.IsAbsolutePath(runtime.home)) {
        verdict.verdict = "not an absolute path";
        return verdict;
    }
    const char separator = platform.PathSeparator();
    if (!EndsWithSeparator(verdict.home, separator))
        verdict.home += separator;
    ReadVersion(platform, runtime, verdict);
    return verdict;
}

// Which of two registrations of one home tells its version better.
bool MoreSpecific(const RuntimeVerdict& a, const RuntimeVerdict& b)
{
    if (a.versionKnown != b.versionKnown)
        return a.versionKnown;
    return a.version.count > b.version.count;
}

// The verdict of a home, given at its first registration: out of range by
// the version its most specific registration tells, without a VM library,
// or a candidate.
void JudgeHome(Launcher& launcher, RuntimeVerdict& first, const RuntimeVerdict& settled,
               CandidateList& candidates)
{
    Platform& platform = launcher.platform;
    if (!InRange(launcher, settled.version, settled.versionKnown)) {
        first.verdict = "out of range";
        if (&settled != &first)
            first.verdict += " (version " + VersionText(settled.version, settled.versionKnown) +
                             " of " + settled.source + ")";
        return;
    }
    const JvmLibraryProbe probe = ProbeJvmLibrary(platform, first.home);
    if (probe.path.empty()) {
        first.verdict = probe.foreign.empty() ? "no VM library" : ForeignVerdict(platform, probe);
        return;
    }
    JreCandidate candidate;
    candidate.version = settled.version;
    candidate.versionKnown = settled.versionKnown;
    candidate.home = first.home;
    candidate.source = first.source;
    candidates.push_back(candidate);
    first.verdict = kCandidate;
}

}  // namespace

CandidateList GatherCandidates(Launcher& launcher, std::vector<RuntimeVerdict>& verdicts)
{
    Platform& platform = launcher.platform;
    std::vector<InstalledRuntime> runtimes = platform.InstalledRuntimes();
    InstalledRuntime javaHome;
    if (JavaHomeRegistration(platform, javaHome))
        runtimes.push_back(javaHome);

    // Each registration's home and version first, and which registrations
    // share a home: the range is tested once per home, with the version
    // its most specific registration tells.
    verdicts.clear();
    verdicts.reserve(runtimes.size());
    std::map<std::string, std::size_t> firstOfHome;  // folder identity -> registration
    std::vector<std::size_t> homes;                  // first registrations, in order
    std::vector<std::size_t> settledBy(runtimes.size());
    for (std::size_t i = 0; i < runtimes.size(); ++i) {
        RuntimeVerdict verdict = ReadRegistration(platform, runtimes[i]);
        if (verdict.verdict.empty()) {
            const auto found = firstOfHome.emplace(platform.FolderIdentity(verdict.home), i);
            if (found.second) {
                homes.push_back(i);
                settledBy[i] = i;
            } else {
                const std::size_t first = found.first->second;
                if (MoreSpecific(verdict, verdicts[settledBy[first]]))
                    settledBy[first] = i;
                verdict.verdict = "duplicate of " + verdicts[first].source;
            }
        }
        verdicts.push_back(verdict);
    }

    CandidateList candidates;
    for (const std::size_t i : homes)
        JudgeHome(launcher, verdicts[i], verdicts[settledBy[i]], candidates);
    return candidates;
}
