#include "jvm/CacheBuilder.h"

#include "jvm/StartupCache.h"
#include "jvm/VmHost.h"
#include "launcher/CommandLine.h"
#include "launcher/Launcher.h"

namespace {

// How long the runtime may take to write an archive: far more than the
// largest application needs, and a runtime that hangs is given up.
constexpr unsigned kDumpSeconds = 10 * 60;
// How long the builder waits for the run that recorded to end.
constexpr unsigned kRecorderSeconds = 60;
// What is read of a file to see whether it is an archive.
constexpr std::size_t kArchiveHeadBytes = 16;

// The process identifier of a role's text; 0 for none.
unsigned long ProcessOf(const std::string& text)
{
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value;
}

class Builder {
public:
    Builder(Launcher& launcher, Processes& processes, const CachePlace& place)
        : launcher_(launcher), platform_(launcher.platform), processes_(processes), place_(place)
    {
    }

    int Build(unsigned long recorder, const std::string& key)
    {
        const std::string archive = place_.Archive();
        const std::unique_ptr<Processes::Lock> lock = processes_.TryLock(place_.Lock());
        if (!lock) {
            Trace("another builder is making " + archive);
            return 0;
        }
        const std::string recording = place_.Recording(recorder);
        if (!processes_.WaitForEnd(recorder, kRecorderSeconds)) {
            Trace("gave up: the run that records for " + archive + " has not ended");
            return 1;
        }
        std::string doubt;
        if (!platform_.IsPrivate(recording, doubt)) {
            Trace("nothing to build: " + doubt);
            return 0;
        }
        if (key != place_.key) {
            platform_.RemoveFile(recording);
            Trace("dropped " + recording +
                  ": it was recorded for another class path, runtime build or VM options");
            return 0;
        }

        const unsigned long self = platform_.ProcessId();
        const std::string temporary = place_.Temporary(self);
        platform_.RemoveFile(temporary);
        const std::uint64_t started = platform_.CurrentTime();
        const std::string fault = Dump(recorder, self, temporary);
        platform_.RemoveFile(recording);
        if (!fault.empty()) {
            platform_.RemoveFile(temporary);
            // The next recording waits a day: a runtime that always fails
            // costs one recording run a day.
            ReplaceCacheFile(platform_, place_.Failed(),
                             "failed " + std::to_string(platform_.CurrentTime()) + "\n");
            Trace("failed to make " + archive + ": " + fault);
            return 1;
        }

        Platform::FileInfo info;
        platform_.FileStatus(temporary, info);
        CacheRecord record;
        record.key = place_.key;
        record.vm = place_.jvmPath;
        record.used = platform_.CurrentTime();
        record.size = info.size;
        record.modified = info.modified;
        // The record first: until the archive it names is in place, a
        // start finds the old archive's size or time wrong and passes it
        // over.
        if (!ReplaceCacheFile(platform_, place_.Record(), record.Text()) ||
            !platform_.RenameFile(temporary, archive)) {
            platform_.RemoveFile(temporary);
            Trace("made an archive, but " + archive + " or its record cannot be written");
            return 1;
        }
        platform_.RemoveFile(place_.Failed());
        const std::string took = std::to_string(platform_.CurrentTime() - started);
        RemoveStaleArchives(launcher_, place_);
        // The builder's line is its last word: whoever reads the trace
        // knows from it that the builder has finished, tidying included.
        Trace("created " + archive + " (" + std::to_string(info.size) + " bytes in " + took +
              " s)");
        return 0;
    }

private:
    // Has the runtime write the archive in a child process: what went
    // wrong, or empty when it wrote a complete one.
    std::string Dump(unsigned long recorder, unsigned long self, const std::string& temporary)
    {
        const Processes::ChildEnd end = processes_.RunChild(
            place_.executable, kCacheBuildVariable,
            "dump " + std::to_string(recorder) + " " + std::to_string(self), kDumpSeconds);
        if (!end.started)
            return "the runtime could not be started";
        if (!end.finished)
            return "the runtime took longer than " + std::to_string(kDumpSeconds / 60) +
                   " minutes";
        if (end.exitCode != 0)
            return "the runtime ended with exit code " + std::to_string(end.exitCode);
        std::string head;
        std::string doubt;
        if (!platform_.IsPrivate(temporary, doubt) ||
            !platform_.ReadFileBytes(temporary, kArchiveHeadBytes, head) || !IsStaticArchive(head))
            return "the runtime wrote no complete archive";
        return std::string();
    }

    void Trace(const std::string& text) { launcher_.trace.Line("cache: builder: " + text); }

    Launcher& launcher_;
    Platform& platform_;
    Processes& processes_;
    const CachePlace& place_;
};

// The builder's child: the VM writes the archive from the recording. A
// Java 17 runtime ends the process with the dump's exit code inside
// JNI_CreateJavaVM; later releases return from it.
int Dump(Launcher& launcher, const CachePlace& place, unsigned long recorder,
         unsigned long builder)
{
    CacheFiles files;
    files.recording = place.Recording(recorder);
    files.temporary = place.Temporary(builder);
    for (const std::string& option : StartupCacheOptions(place.feature, CacheMode::Dump, files))
        launcher.vmOptions.push_back(option);
    return LoadVmLibrary(launcher) && CreateVm(launcher) ? 0 : 1;
}

}  // namespace

int RunCacheBuilder(Platform& platform, Processes& processes, const std::string& role)
{
    // Nothing of a builder's may reach the user, not even a message.
    platform.silent = true;
    StringList words;
    SplitParameters(role, words);
    if (words.size() != 3 || (words[0] != "build" && words[0] != "dump"))
        return 1;
    const unsigned long recorder = ProcessOf(words[1]);

    int exitCode = 1;
    {
        Launcher launcher(platform);
        launcher.background = true;
        launcher.processes = &processes;
        CachePlace place;
        if (platform.InitializeModule() && launcher.Prepare() && LocateCache(launcher, place)) {
            if (words[0] == "build")
                exitCode = Builder(launcher, processes, place).Build(recorder, words[2]);
            else
                exitCode = Dump(launcher, place, recorder, ProcessOf(words[2]));
        }
    }
    platform.TerminateModule();
    return exitCode;
}
