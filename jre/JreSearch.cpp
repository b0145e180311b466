/*
 * Finds a JRE for the launcher and the VM library inside it. ProbeJvmLibrary tries the platform's
 * VM-library locations under a home and passes over files built for another machine. FindLocalJre
 * looks beside the launcher's own module. For installed runtimes, FindRegistryJre gathers
 * candidates, sorts them and chooses one with ChooseJre, then traces the verdict of every
 * registration. ChooseJre sorts the list in place and returns a pointer into it, so the pointer is
 * used only while that list is alive and unchanged.
 */
#include "jre/JreSearch.h"

#include <algorithm>

#include "jre/InstalledRuntimes.h"
#include "launcher/Chars.h"
#include "launcher/Configuration.h"
#include "launcher/Launcher.h"
#include "launcher/Platform.h"

// Gives text such as "AMD64, this launcher loads i386", using the names from MachineName.
std::string ForeignMachineText(Platform& platform, const ForeignLibrary& library)
{
    return MachineName(library.machine) + ", this launcher loads " +
           MachineName(platform.LibraryMachine());
}

JvmLibraryProbe ProbeJvmLibrary(Platform& platform, const std::string& home)
{
    JvmLibraryProbe probe;
    const ExecutableMachine own = platform.LibraryMachine();
    for (const std::string& location : platform.VmLibraryLocations()) {
        const std::string path = home + location;
        if (!platform.FileExists(path))
            continue;
        // A library the process cannot load (error 193 on Windows) is passed
        // over for the next location; a file that is no executable at all is
        // taken, so that loading it reports what is wrong.
        std::string head;
        // When the launcher's own machine is unknown, or the head cannot be read, there is no
        // check at all and the file is taken.
        if (own.format != ExecutableMachine::kUnknown &&
            platform.ReadFileBytes(path, kExecutableHeadSize, head)) {
            const ExecutableMachine machine = ReadExecutableMachine(head);
            if (IsOtherMachine(machine, own)) {
                // The skipped file is recorded, so that a home with only foreign libraries gets
                // "other architecture" and not "no VM library".
                probe.foreign.push_back({path, machine});
                continue;
            }
        }
        probe.path = path;
        return probe;
    }
    // The path is left empty when no location qualified, and foreign can still list what was
    // skipped.
    return probe;
}

std::string FindJvmLibrary(Platform& platform, const std::string& home)
{
    return ProbeJvmLibrary(platform, home).path;
}

bool HasJavaDll(Platform& platform, const std::string& folder)
{
    return platform.FileExists(folder + platform.RuntimeLibraryMarker());
}

bool FindLocalJre(Launcher& launcher, std::string& home)
{
    std::string modulePath;
    if (!GetModulePath(launcher, modulePath))
        return false;
    Platform& platform = launcher.platform;
    const char separator = platform.PathSeparator();
    const std::string folder = FolderOf(modulePath, separator);

    home.clear();
    if (!folder.empty()) {
        // jreFolder ends with a separator like folder does, so either one can serve as a home.
        const std::string jreFolder = folder + "jre" + separator;
        if (HasJavaDll(platform, folder))
            home = folder;
        else if (HasJavaDll(platform, jreFolder))
            home = jreFolder;
    }
    // The result is true even when home stayed empty. Only a module path that cannot be had gives
    // false.
    return true;
}

void SortCandidates(CandidateList& candidates)
{
    // Known versions come before unknown ones, and newer before older. stable_sort keeps
    // registration order among equal versions: 11, unknown, 17, 11 sort to 17, 11 (first), 11
    // (second), unknown.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const JreCandidate& a, const JreCandidate& b) {
                         if (a.versionKnown != b.versionKnown)
                             return a.versionKnown;
                         return Compare(a.version, b.version) > 0;
                     });
}

std::string VersionText(const JavaVersion& version, bool known)
{
    return known ? Format(version) : "unknown";
}

namespace {

std::string Joined(const StringList& items, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? separator : "") + items[i];
    return text;
}

void TraceVerdicts(Launcher& launcher, const std::vector<RuntimeVerdict>& verdicts,
                   const JreCandidate* chosen)
{
    Trace& trace = launcher.trace;
    if (!trace.Enabled())
        return;
    trace.Line("source: installed runtimes (" +
               VersionRequirementText(launcher.minVersion, launcher.maxVersion) +
               ", preferred \"" + Joined(launcher.preferredVersions, ";") + "\")");
    for (const RuntimeVerdict& v : verdicts) {
        std::string line = "runtime: " + v.source + ": ";
        // An empty versionOrigin means the registration was rejected before its version was read
        // (no home, empty home, relative path). Its home is shown only when there is one.
        if (!v.versionOrigin.empty())
            line += "home " + v.home + ", version " +
                    (v.versionKnown ? Format(v.version) + " (" + v.versionOrigin + ")" : "unknown") +
                    ": ";
        else if (!v.home.empty())
            line += "home " + v.home + ": ";
        // The chosen candidate is recognised by its source, the name of the first registration of
        // its home.
        if (v.verdict == kCandidate)
            line += chosen && chosen->source == v.source ? "chosen" : "not chosen";
        else
            line += v.verdict;
        trace.Line(line);
    }
    if (chosen)
        trace.Line("source: installed runtimes: chose version " +
                   VersionText(chosen->version, chosen->versionKnown) + " of " + chosen->source);
    else
        trace.Line("source: installed runtimes: none");
}

}  // namespace

const JreCandidate* ChooseJre(const Launcher& launcher, CandidateList& candidates)
{
    if (candidates.empty())
        return nullptr;
    SortCandidates(candidates);
    // The order of the preferred list comes before version order. Because the list is already
    // sorted, each entry picks the newest candidate it matches.
    for (const std::string& preferred : launcher.preferredVersions) {
        JavaVersion pattern;
        pattern.Parse(preferred, 0);
        // A runtime of unknown version is none of the preferred ones, not
        // even for an empty or digitless entry.
        for (const JreCandidate& candidate : candidates) {
            if (candidate.versionKnown && Matches(candidate.version, pattern))
                return &candidate;
        }
    }
    // With no preferred match, the front of the sorted list is taken: the newest known version, or
    // an unknown one when nothing else is there.
    return &candidates.front();
}

bool FindRegistryJre(Launcher& launcher, std::string& home, JavaVersion& version)
{
    std::vector<RuntimeVerdict> verdicts;
    CandidateList candidates = GatherCandidates(launcher, verdicts);
    // chosen points into candidates, which lives until this function returns, so its fields are
    // copied out before then.
    const JreCandidate* chosen = ChooseJre(launcher, candidates);
    TraceVerdicts(launcher, verdicts, chosen);
    if (!chosen)
        return false;
    version = chosen->version;
    home = chosen->home;
    return true;
}
