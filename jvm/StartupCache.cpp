#include "jvm/StartupCache.h"

#include <cstring>

#include "jre/JavaVersion.h"
#include "jre/ReleaseFile.h"
#include "launcher/Chars.h"
#include "launcher/CommandLine.h"
#include "launcher/Launcher.h"

namespace {

// The first release whose runtime records the classes an application
// loads and writes a static archive of the application's classes from
// that list: older ones archive the JDK's own classes only.
constexpr int kFirstArchivingRelease = 13;
// The first release that links the archived classes ahead of time when
// asked (-XX:+AOTClassLinking), as its ahead-of-time cache does.
constexpr int kFirstAotLinkingRelease = 24;
// The first release known to take the "aot" log tag; older ones refuse to
// start with it.
constexpr int kFirstAotLogRelease = 25;

// The recording and the archive take tens of megabytes for a large
// application: the cache only records when this much room is left.
constexpr std::uint64_t kMinimumFreeBytes = std::uint64_t(1) << 30;

// The header of a static archive (0xf00baba2, little endian), the same
// from Java 13 on.
const char kStaticArchiveMagic[] = "\xa2\xab\x0b\xf0";

// Configured options with which the runtime either shares classes as the
// user set it up already, or refuses to record or to write an archive;
// the cache stays out of the way of both. An options file may hold any of
// them.
const char* const kConflictingOptions[] = {
    "-Xshare:",
    "-XX:SharedArchiveFile",
    "-XX:ArchiveClassesAtExit",
    "-XX:+AutoCreateSharedArchive",
    "-XX:SharedClassListFile",
    "-XX:DumpLoadedClassList",
    "-XX:+RecordDynamicDumpInfo",
    "-XX:AOT",
    "-XX:+AOT",
    "-XX:-AOT",
    "--patch-module",
    "--limit-modules",
    "--upgrade-module-path",
    "-Djdk.module.",
    "-XX:Flags=",
    "-XX:VMOptionsFile=",
};

// The variables whose options the runtime (or, for the last, the JDK's own
// java launcher) takes as if they were given with the configured ones.
const char* const kOptionVariables[] = {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",
                                        "JDK_JAVA_OPTIONS"};


// An archive not used for this long is removed when the cache makes
// another; so is one whose runtime is gone.
constexpr std::uint64_t kDaySeconds = 24 * 3600;
constexpr std::uint64_t kUnusedSeconds = 30 * kDaySeconds;
// How stale the record's time of last use may grow before a start writes
// it anew: one write a day at most.
constexpr std::uint64_t kUseRefreshSeconds = kDaySeconds;
// After a failed build the next recording waits this long: a runtime that
// always fails costs one recording run a day.
constexpr std::uint64_t kRetrySeconds = kDaySeconds;

constexpr const char* kClassPathOption = "-Djava.class.path=";

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A number of a record, as text; 0 when it is none.
std::uint64_t NumberOf(const std::string& text)
{
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The executable's name without its folder and extension: viewer.exe
// gives viewer.
std::string ApplicationName(const std::string& modulePath, char separator)
{
    std::string name = modulePath.substr(FolderOf(modulePath, separator).size());
    const std::string::size_type dot = FindLastChar(name, '.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// Size and modification time of a file, as text; "missing" for none.
std::string Stamp(Platform& platform, const std::string& path)
{
    Platform::FileInfo info;
    if (!platform.FileStatus(path, info))
        return "missing";
    return std::to_string(info.size) + " " + std::to_string(info.modified);
}

StringList ClassPathEntries(const StringList& vmOptions, char listSeparator)
{
    StringList entries;
    if (vmOptions.empty() || !StartsWith(vmOptions[0], kClassPathOption))
        return entries;
    const std::string classPath = vmOptions[0].substr(std::strlen(kClassPathOption));
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = FindChar(classPath, listSeparator, start);
        entries.push_back(classPath.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return entries;
        start = end + 1;
    }
}

// What an archive is made for: the runtime (its home and version), the
// executable that uses it, every configured option (the class path first)
// and the options the environment adds. Two copies of one application, or
// two configurations, keep archives of their own.
std::string ConfigurationText(const Launcher& launcher, const std::string& javaVersion,
                              const std::string& modulePath, const StringList& environment)
{
    std::string text = "home " + launcher.jreHome + "\nversion " + javaVersion +
                       "\nexecutable " + modulePath + "\n";
    for (const std::string& option : launcher.vmOptions)
        text += "option " + option + "\n";
    for (const std::string& variable : environment)
        text += "environment " + variable + "\n";
    return text;
}

// The files of the runtime's build and of the class path as they are on
// disk now: the runtime checks the same things and passes over an archive
// that does not fit without saying so.
std::string StampText(Platform& platform, const Launcher& launcher, const StringList& entries)
{
    const char separator = platform.PathSeparator();
    const std::string modules = launcher.jreHome + "lib" + separator + "modules";
    std::string text = "vm " + launcher.jvmPath + " " + Stamp(platform, launcher.jvmPath) + "\n";
    text += "modules " + modules + " " + Stamp(platform, modules) + "\n";
    for (const std::string& entry : entries)
        text += "entry " + entry + " " + Stamp(platform, entry) + "\n";
    return text;
}

// The value of one "name value" line of a record; empty when missing.
std::string RecordValue(const std::string& record, const std::string& name)
{
    const std::string prefix = name + " ";
    std::string::size_type start = 0;
    while (start < record.size()) {
        std::string::size_type end = record.find('\n', start);
        if (end == std::string::npos)
            end = record.size();
        if (record.compare(start, prefix.size(), prefix) == 0)
            return record.substr(start + prefix.size(), end - start - prefix.size());
        start = end + 1;
    }
    return std::string();
}

// The cache whose run the exit hook ends; it has no other way to find it.
std::atomic<StartupCache*> g_recording{nullptr};

void JNICALL CommitAtVmExit(jint)
{
    // Called by the VM while it exits the process (System.exit), before
    // the process ends.
    if (StartupCache* cache = g_recording.load())
        cache->Commit();
}

std::string ProcessText(unsigned long processId)
{
    return std::to_string(processId);
}

}  // namespace

int JavaFeatureVersion(const std::string& javaVersion)
{
    JavaVersion version;
    if (!version.Parse(javaVersion, 0))
        return 0;
    // Before Java 9 the feature release was the second number: 1.8.0_392.
    if (version.components[0] == 1 && version.count > 1)
        return version.components[1];
    return version.components[0];
}

StringList StartupCacheOptions(int feature, CacheMode mode, const CacheFiles& files)
{
    StringList options;
    if (feature < kFirstArchivingRelease || mode == CacheMode::None)
        return options;
    if (mode == CacheMode::Dump) {
        options.push_back("-Xshare:dump");
        options.push_back("-XX:SharedClassListFile=" + files.recording);
        options.push_back("-XX:SharedArchiveFile=" + files.temporary);
        if (feature >= kFirstAotLinkingRelease)
            options.push_back("-XX:+AOTClassLinking");
        return options;
    }
    if (mode == CacheMode::Use)
        options.push_back("-XX:SharedArchiveFile=" + files.archive);
    else
        options.push_back("-XX:DumpLoadedClassList=" + files.recording);
    // An archive the runtime cannot use is passed over, never a reason to
    // stop: whatever else set sharing to "on".
    options.push_back("-Xshare:auto");
    // The runtime's remarks on archives (one it passes over, classes it
    // leaves out) would land on the application's standard output.
    options.push_back("-Xlog:cds*=off");
    if (feature >= kFirstAotLogRelease)
        options.push_back("-Xlog:aot*=off");
    return options;
}

void Checksum::Add(const char* data, std::size_t size)
{
    // FNV-1a over 64-bit words: multiplying by an odd number is a bijection,
    // so a difference in one word is never lost again.
    size_ += size;
    while (size > 0) {
        if (pendingSize_ == 0 && size >= 8) {
            std::uint64_t word;
            std::memcpy(&word, data, 8);
            hash_ = (hash_ ^ word) * kFnvPrime;
            data += 8;
            size -= 8;
            continue;
        }
        pending_[pendingSize_++] = *data++;
        --size;
        if (pendingSize_ == 8) {
            std::uint64_t word;
            std::memcpy(&word, pending_, 8);
            hash_ = (hash_ ^ word) * kFnvPrime;
            pendingSize_ = 0;
        }
    }
}

std::uint64_t Checksum::Value() const
{
    std::uint64_t hash = hash_;
    for (std::size_t i = 0; i < pendingSize_; ++i)
        hash = (hash ^ static_cast<unsigned char>(pending_[i])) * kFnvPrime;
    hash = (hash ^ size_) * kFnvPrime;
    // The low bits of a product depend only on the low bits of its
    // factors, so the upper half of each word never reached the lower half
    // of the value, which file names take. Mixed (MurmurHash3's finalizer,
    // a bijection), every bit of the value depends on every bit of the state.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

std::uint64_t ContentChecksum(const std::string& bytes)
{
    Checksum checksum;
    checksum.Add(bytes.data(), bytes.size());
    return checksum.Value();
}

bool IsStaticArchive(const std::string& bytes)
{
    return bytes.size() > 4 && bytes.compare(0, 4, kStaticArchiveMagic, 4) == 0;
}

std::string CachePlace::Recording(unsigned long processId) const
{
    return folder + stem + "." + ProcessText(processId) + ".classlist.tmp";
}

std::string CachePlace::Temporary(unsigned long processId) const
{
    return folder + stem + "." + ProcessText(processId) + ".jsa.tmp";
}

std::string CacheRecord::Text() const
{
    return "key " + key + "\nvm " + vm + "\nused " + std::to_string(used) + "\nsize " +
           std::to_string(size) + "\nmodified " + std::to_string(modified) + "\n";
}

CacheRecord CacheRecord::Parse(const std::string& text)
{
    CacheRecord record;
    record.key = RecordValue(text, "key");
    record.vm = RecordValue(text, "vm");
    record.used = NumberOf(RecordValue(text, "used"));
    record.size = NumberOf(RecordValue(text, "size"));
    record.modified = NumberOf(RecordValue(text, "modified"));
    return record;
}

bool ReadCacheFile(Platform& platform, const std::string& path, std::string& text,
                   std::string& doubt)
{
    // Nothing in the folder is read before it is known to be the user's
    // own: a link or a pipe planted there would redirect the read or hang it.
    return platform.IsPrivate(path, doubt) && platform.ReadFileBytes(path, 4096, text);
}

bool ReplaceCacheFile(Platform& platform, const std::string& path, const std::string& text)
{
    const std::string temporary = path + "." + ProcessText(platform.ProcessId()) + ".tmp";
    platform.RemoveFile(temporary);
    if (platform.CreateNewFile(temporary, text) && platform.RenameFile(temporary, path))
        return true;
    platform.RemoveFile(temporary);
    return false;
}

bool LocateCache(Launcher& launcher, CachePlace& place)
{
    Platform& platform = launcher.platform;
    const char separator = platform.PathSeparator();
    const auto skip = [&launcher](const std::string& reason) {
        launcher.trace.Line("cache: skipped: " + reason);
        return false;
    };

    if (launcher.jreHome.empty())
        return skip("the runtime's home is unknown");
    std::string javaVersion;
    if (!ReadReleaseVersion(platform, launcher.jreHome, javaVersion))
        return skip("no JAVA_VERSION in " + launcher.jreHome + "release");
    place.feature = JavaFeatureVersion(javaVersion);
    if (place.feature < kFirstArchivingRelease)
        return skip("Java " + javaVersion +
                    " cannot archive an application's classes (13 or later can)");
    for (std::size_t i = 1; i < launcher.vmOptions.size(); ++i) {
        for (const char* conflicting : kConflictingOptions) {
            if (StartsWith(launcher.vmOptions[i], conflicting))
                return skip("the VM parameters hold " + launcher.vmOptions[i]);
        }
    }
    // The runtime reads these as if they came with the VM parameters.
    StringList environment;
    for (const char* variable : kOptionVariables) {
        std::string value;
        if (!platform.EnvironmentValue(variable, value) || value.empty())
            continue;
        StringList options;
        SplitParameters(value, options);
        for (const std::string& option : options) {
            for (const char* conflicting : kConflictingOptions) {
                if (StartsWith(option, conflicting))
                    return skip(std::string(variable) + " holds " + option);
            }
        }
        environment.push_back(std::string(variable) + "=" + value);
    }
    const StringList entries = ClassPathEntries(launcher.vmOptions, platform.PathListSeparator());
    for (const std::string& entry : entries) {
        // The runtime archives no classes loaded from a folder.
        Platform::FileInfo info;
        if (platform.FileStatus(entry, info) && info.folder)
            return skip("the class path holds the folder " + entry);
    }

    long error = 0;
    std::string root;
    if (!platform.ModulePath(place.executable, error))
        return skip("the launcher's own path is unknown");
    if (!platform.UserCacheFolder(root))
        return skip("the user has no cache folder");
    place.folder = root + ApplicationName(place.executable, separator) + separator;
    if (!platform.CreateFolder(place.folder))
        return skip("cannot create " + place.folder);
    // The runtime maps the archive as code, unchecked: a folder that
    // someone else can change (a cache root carried over from another
    // user's environment, say) is never used.
    std::string doubt;
    if (!platform.IsPrivate(place.folder, doubt))
        return skip(doubt);

    const std::string configuration =
        ConfigurationText(launcher, javaVersion, place.executable, environment);
    place.stem = "java" + std::to_string(place.feature) + "-" +
                 HexText(ContentChecksum(configuration), 16);
    place.key = HexText(ContentChecksum(configuration + StampText(platform, launcher, entries)), 16);
    place.jvmPath = launcher.jvmPath;
    return true;
}

void RemoveStaleArchives(Launcher& launcher, const CachePlace& keep)
{
    // Every runtime update leaves the archives of the old runtime behind,
    // and every change of configuration one of the old configuration.
    Platform& platform = launcher.platform;
    const std::uint64_t now = platform.CurrentTime();
    const std::string suffix = ".record";
    for (const std::string& name : platform.ListFolder(keep.folder)) {
        if (!StartsWith(name, "java") || !EndsWith(name, suffix))
            continue;
        const std::string stem = keep.folder + name.substr(0, name.size() - suffix.size());
        if (stem + suffix == keep.Record())
            continue;
        std::string text;
        std::string doubt;
        if (!ReadCacheFile(platform, stem + suffix, text, doubt))
            continue;
        const CacheRecord record = CacheRecord::Parse(text);
        Platform::FileInfo info;
        std::string why;
        if (record.vm.empty() || !platform.FileStatus(record.vm, info))
            why = "its runtime is gone";
        else if (record.used + kUnusedSeconds < now)
            why = "unused for " + std::to_string((now - record.used) / kDaySeconds) + " days";
        else
            continue;
        platform.RemoveFile(stem + ".jsa");
        platform.RemoveFile(stem + suffix);
        platform.RemoveFile(stem + ".failed");
        platform.RemoveFile(stem + ".lock");
        launcher.trace.Line("cache: removed " + stem + ".jsa (" + why + ")");
    }
}

StartupCache::~StartupCache()
{
    StartupCache* self = this;
    g_recording.compare_exchange_strong(self, nullptr);
}

void StartupCache::Skip(const std::string& reason)
{
    launcher_->trace.Line("cache: skipped: " + reason);
}

void StartupCache::Prepare(Launcher& launcher)
{
    launcher_ = &launcher;
    if (!launcher.startupCacheWanted) {
        launcher.trace.Line("cache: off (\"Startup Cache\" is not \"true\")");
        return;
    }
    if (!launcher.processes)
        return Skip("no builder can be started from here");
    if (!LocateCache(launcher, place_))
        return;
    Platform& platform = launcher.platform;
    files_.archive = place_.Archive();

    // Held while this run looks at the folder: no builder renames or
    // removes anything meanwhile.
    const std::unique_ptr<Processes::Lock> lock = launcher.processes->TryLock(place_.Lock());
    if (!lock)
        return Skip("a builder is making " + files_.archive + " now");
    RemoveLeftovers();

    std::string fault;
    if (!ArchiveFault(fault))
        return Skip(fault);
    if (fault.empty()) {
        mode_ = CacheMode::Use;
        for (const std::string& option : StartupCacheOptions(place_.feature, mode_, files_))
            launcher.vmOptions.push_back(option);
        launcher.trace.Line("cache: using " + files_.archive);
        return;
    }

    std::string when;
    if (FailedLately(when))
        return Skip(fault + ", and the last build failed " + when +
                    "; the next recording is a day after it");
    std::uint64_t freeBytes = 0;
    if (!platform.FreeSpace(place_.folder, freeBytes) || freeBytes < kMinimumFreeBytes)
        return Skip(fault + ", and only " + std::to_string(freeBytes >> 20) + " MB are free in " +
                    place_.folder);
    files_.recording = place_.Recording(platform.ProcessId());
    // Made here first, so that a folder the runtime could not write in is
    // found now.
    if (!platform.CreateNewFile(files_.recording, std::string()))
        return Skip(fault + ", and " + place_.folder + " cannot be written");

    mode_ = CacheMode::Record;
    for (const std::string& option : StartupCacheOptions(place_.feature, mode_, files_))
        launcher.vmOptions.push_back(option);
    g_recording.store(this);
    launcher.vmExitHook = &CommitAtVmExit;
    launcher.trace.Line("cache: recording for " + files_.archive + " (" + fault + ") in " +
                        files_.recording);
}

bool StartupCache::ArchiveFault(std::string& fault)
{
    Platform& platform = launcher_->platform;
    Platform::FileInfo archive;
    if (!platform.FileStatus(files_.archive, archive)) {
        fault = "no archive yet";
        return true;
    }
    std::string doubt;
    if (!platform.IsPrivate(files_.archive, doubt)) {
        fault = doubt;
        return false;
    }
    Platform::FileInfo info;
    if (!platform.FileStatus(place_.Record(), info)) {
        fault = "the archive has no record";
        return true;
    }
    std::string text;
    if (!ReadCacheFile(platform, place_.Record(), text, doubt)) {
        fault = doubt.empty() ? place_.Record() + " cannot be read" : doubt;
        return false;
    }
    CacheRecord record = CacheRecord::Parse(text);
    if (record.key != place_.key)
        fault = "the archive was made for another class path, runtime build or VM options";
    else if (record.size != archive.size)
        fault = "the archive's size is not the one recorded";
    else if (record.modified != archive.modified)
        fault = "the archive was changed since it was made";
    if (!fault.empty())
        return true;
    // Tells later sweeps that the archive is in use; at most once a day,
    // so that a start rarely writes anything.
    const std::uint64_t now = platform.CurrentTime();
    if (record.used + kUseRefreshSeconds <= now || record.used > now) {
        record.used = now;
        ReplaceCacheFile(platform, place_.Record(), record.Text());
    }
    return true;
}

bool StartupCache::FailedLately(std::string& when)
{
    Platform& platform = launcher_->platform;
    std::string text;
    std::string doubt;
    if (!ReadCacheFile(platform, place_.Failed(), text, doubt))
        return false;
    const std::uint64_t failed = NumberOf(RecordValue(text, "failed"));
    const std::uint64_t now = platform.CurrentTime();
    if (failed > now || failed + kRetrySeconds <= now)
        return false;
    const std::uint64_t minutes = (now - failed) / 60;
    when = minutes < 120 ? std::to_string(minutes) + " minutes ago"
                         : std::to_string(minutes / 60) + " hours ago";
    return true;
}

void StartupCache::RemoveLeftovers()
{
    // What runs and builders that ended abnormally left (a recording whose
    // builder never ran, an archive half written): the folder's lock is
    // held, so no builder is at work on them.
    Platform& platform = launcher_->platform;
    const std::string prefix = place_.stem + ".";
    const std::string suffix = ".tmp";
    for (const std::string& name : platform.ListFolder(place_.folder)) {
        if (name.size() > prefix.size() + suffix.size() && StartsWith(name, prefix.c_str()) &&
            EndsWith(name, suffix) && platform.RemoveFile(place_.folder + name))
            launcher_->trace.Line("cache: removed the leftover " + place_.folder + name);
    }
}

void StartupCache::Commit()
{
    if (mode_ != CacheMode::Record || committed_.exchange(true))
        return;
    StartupCache* self = this;
    g_recording.compare_exchange_strong(self, nullptr);
    Launcher& launcher = *launcher_;
    if (!launcher.javaVm) {
        // The VM was never created: nothing was recorded.
        launcher.platform.RemoveFile(files_.recording);
        launcher.trace.Line("cache: recorded nothing: the VM was not created");
        return;
    }
    // The recording is complete only once this process has ended: the
    // builder waits for that before it reads it.
    const std::string role = "build " + ProcessText(launcher.platform.ProcessId()) + " " + place_.key;
    if (launcher.processes->StartBackground(place_.executable, kCacheBuildVariable, role))
        launcher.trace.Line("cache: recorded " + files_.recording + "; a builder makes " +
                            files_.archive + " in the background");
    else
        launcher.trace.Line("cache: recorded " + files_.recording + ", but no builder could be started");
}
