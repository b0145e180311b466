#include "jre/InstalledRuntimes.h"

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

// The version of a registration: its name where that is a version, else the
// release file in its home, else the number in its name.
void ReadVersion(Platform& platform, const InstalledRuntime& runtime, RuntimeVerdict& verdict)
{
    if (runtime.nameIsVersion) {
        RuntimeVersionFromText(runtime.name, verdict.version);
        verdict.versionOrigin = "name";
        return;
    }
    std::string release;
    if (ReadReleaseVersion(platform, verdict.home, release) &&
        RuntimeVersionFromText(release, verdict.version)) {
        verdict.versionOrigin = "release file";
        return;
    }
    verdict.versionOrigin = RuntimeVersionFromName(runtime.name, verdict.version) ? "name" : "none";
}

bool InRange(const Launcher& launcher, const JavaVersion& version)
{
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

// The verdict of one registration; appends it to the candidates when it is
// one, or merges it into the candidate of the same home.
RuntimeVerdict Judge(Launcher& launcher, const InstalledRuntime& runtime,
                     CandidateList& candidates)
{
    Platform& platform = launcher.platform;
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
    if (!InRange(launcher, verdict.version)) {
        verdict.verdict = "out of range";
        return verdict;
    }
    for (JreCandidate& candidate : candidates) {
        if (platform.SameFolder(candidate.home, verdict.home)) {
            if (verdict.version.count > candidate.version.count)
                candidate.version = verdict.version;
            verdict.verdict = "duplicate of " + candidate.source;
            return verdict;
        }
    }
    const JvmLibraryProbe probe = ProbeJvmLibrary(platform, verdict.home);
    if (probe.path.empty()) {
        verdict.verdict = probe.foreign.empty() ? "no VM library" : ForeignVerdict(platform, probe);
        return verdict;
    }
    candidates.push_back({verdict.version, verdict.home, runtime.source});
    verdict.verdict = kCandidate;
    return verdict;
}

}  // namespace

CandidateList GatherCandidates(Launcher& launcher, std::vector<RuntimeVerdict>& verdicts)
{
    Platform& platform = launcher.platform;
    std::vector<InstalledRuntime> runtimes = platform.InstalledRuntimes();
    InstalledRuntime javaHome;
    if (JavaHomeRegistration(platform, javaHome))
        runtimes.push_back(javaHome);

    CandidateList candidates;
    verdicts.clear();
    for (const InstalledRuntime& runtime : runtimes)
        verdicts.push_back(Judge(launcher, runtime, candidates));
    return candidates;
}
