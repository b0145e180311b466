#include "jvm/StartupCache.h"

#include <cstring>

#include "jre/JavaVersion.h"
#include "jre/ReleaseFile.h"
#include "launcher/Chars.h"
#include "launcher/CommandLine.h"
#include "launcher/Launcher.h"

namespace {

// The first release whose runtime writes an archive of the application's
// classes at exit (-XX:ArchiveClassesAtExit).
constexpr int kFirstArchivingRelease = 13;
// The first release known to take the "aot" log tag; older ones refuse to
// start with it.
constexpr int kFirstAotLogRelease = 25;

// A runtime whose archive cannot be written ends the whole process, with a
// message, however the application ended: the archive is only asked for
// when this much room is left, far more than any archive takes.
constexpr std::uint64_t kMinimumFreeBytes = std::uint64_t(1) << 30;

// The header of an archive of an application's classes (0xf00baba8, little
// endian), the same from Java 13 on.
const char kDynamicArchiveMagic[] = "\xa8\xab\x0b\xf0";
// What is read of a file to see whether it is an archive.
constexpr std::size_t kArchiveHeadBytes = 16;

// Configured options with which the runtime either shares classes as the
// user set it up already, or refuses to write an archive and ends the
// process; the cache stays out of the way of both. An options file may
// hold any of them.
const char* const kConflictingOptions[] = {
    "-Xshare:",
    "-XX:SharedArchiveFile",
    "-XX:ArchiveClassesAtExit",
    "-XX:+AutoCreateSharedArchive",
    "-XX:SharedClassListFile",
    "-XX:DumpLoadedClassList",
    "-XX:+RecordDynamicDumpInfo",
    "-XX:AOT",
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

// The first release that ships a base archive for a heap without
// compressed pointers beside the default one.
constexpr int kFirstNoCoopsArchiveRelease = 15;

// An archive not used for this long is removed when the cache makes
// another; so is one whose runtime is gone.
constexpr std::uint64_t kUnusedSeconds = 30 * 24 * 3600;
// How stale the record's time of last use may grow before a start writes
// it anew: one write a day at most.
constexpr std::uint64_t kUseRefreshSeconds = 24 * 3600;

constexpr const char* kClassPathOption = "-Djava.class.path=";

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The archives the runtime maps before the application's own, beside its
// VM library; without them it cannot write or use one of the application's
// classes, and a Java 17 runtime asked to write one anyway ends the
// process. From Java 15 on it turns to the second on its own when the heap
// is too large for compressed pointers; Java 13 and 14 ship only the first.
StringList BaseArchives(int feature)
{
    if (feature < kFirstNoCoopsArchiveRelease)
        return {"classes.jsa"};
    return {"classes.jsa", "classes_nocoops.jsa"};
}

// A number of a record or a name, as text; 0 when it is none.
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

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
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
std::string StampText(Platform& platform, const Launcher& launcher, const StringList& bases,
                      const StringList& entries)
{
    const std::string libraryFolder = FolderOf(launcher.jvmPath, platform.PathSeparator());
    std::string text = "vm " + launcher.jvmPath + " " + Stamp(platform, launcher.jvmPath) + "\n";
    for (const std::string& base : bases)
        text += "base " + base + " " + Stamp(platform, libraryFolder + base) + "\n";
    for (const std::string& entry : entries)
        text += "entry " + entry + " " + Stamp(platform, entry) + "\n";
    return text;
}

// What the cache knows of an archive it made: what it was made for, the
// VM library of its runtime, when it was last used, and its size and
// modification time as the file system reported them just before it was
// given the archive's name. The archive's bytes are not read again at
// start: a change through the file system (a write, a truncation, another
// file put in its place) changes the size or the time, and the folder is
// the user's alone.
struct Record {
    std::string key;
    std::string vm;
    std::uint64_t used = 0;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;

    std::string Text() const
    {
        return "key " + key + "\nvm " + vm + "\nused " + std::to_string(used) + "\nsize " +
               std::to_string(size) + "\nmodified " + std::to_string(modified) + "\n";
    }
};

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

Record ParseRecord(const std::string& text)
{
    Record record;
    record.key = RecordValue(text, "key");
    record.vm = RecordValue(text, "vm");
    record.used = NumberOf(RecordValue(text, "used"));
    record.size = NumberOf(RecordValue(text, "size"));
    record.modified = NumberOf(RecordValue(text, "modified"));
    return record;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Tells later sweeps that the archive of a record is in use; at most once
// a day, so that a start rarely writes anything.
void NoteUse(Platform& platform, const std::string& path, Record record)
{
    const std::uint64_t now = platform.CurrentTime();
    if (record.used + kUseRefreshSeconds > now && record.used <= now)
        return;
    record.used = now;
    const std::string temporary =
        path + "." + std::to_string(platform.ProcessId()) + ".tmp";
    platform.RemoveFile(temporary);
    if (!platform.CreateNewFile(temporary, record.Text()) || !platform.RenameFile(temporary, path))
        platform.RemoveFile(temporary);
}

// The cache whose archive the runtime is writing; the exit hook has no
// other way to find it.
std::atomic<StartupCache*> g_writing{nullptr};

void JNICALL CommitAtVmExit(jint)
{
    // Called by the VM while it exits the process (System.exit), after it
    // wrote the archive and before the process ends.
    if (StartupCache* cache = g_writing.load())
        cache->Commit();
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

StringList StartupCacheOptions(int feature, CacheMode mode, const std::string& archive,
                               const std::string& temporary)
{
    StringList options;
    if (feature < kFirstArchivingRelease || mode == CacheMode::None)
        return options;
    if (mode == CacheMode::Use)
        options.push_back("-XX:SharedArchiveFile=" + archive);
    else
        options.push_back("-XX:ArchiveClassesAtExit=" + temporary);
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

bool IsDynamicArchive(const std::string& bytes)
{
    return bytes.size() > 4 && bytes.compare(0, 4, kDynamicArchiveMagic, 4) == 0;
}

StartupCache::~StartupCache()
{
    StartupCache* self = this;
    g_writing.compare_exchange_strong(self, nullptr);
}

void StartupCache::Skip(const std::string& reason)
{
    trace_->Line("cache: skipped: " + reason);
}

void StartupCache::Prepare(Launcher& launcher)
{
    platform_ = &launcher.platform;
    trace_ = &launcher.trace;
    if (!launcher.startupCacheWanted) {
        trace_->Line("cache: off (\"Startup Cache\" is not \"true\")");
        return;
    }
    Platform& platform = *platform_;
    const char separator = platform.PathSeparator();

    if (launcher.jreHome.empty())
        return Skip("the runtime's home is unknown");
    std::string javaVersion;
    if (!ReadReleaseVersion(platform, launcher.jreHome, javaVersion))
        return Skip("no JAVA_VERSION in " + launcher.jreHome + "release");
    const int feature = JavaFeatureVersion(javaVersion);
    if (feature < kFirstArchivingRelease)
        return Skip("Java " + javaVersion +
                    " cannot archive an application's classes (13 or later can)");

    const std::string libraryFolder = FolderOf(launcher.jvmPath, separator);
    const StringList bases = BaseArchives(feature);
    for (const std::string& base : bases) {
        Platform::FileInfo info;
        if (!platform.FileStatus(libraryFolder + base, info) || info.folder)
            return Skip("the runtime has no " + libraryFolder + base);
    }
    for (std::size_t i = 1; i < launcher.vmOptions.size(); ++i) {
        for (const char* conflicting : kConflictingOptions) {
            if (StartsWith(launcher.vmOptions[i], conflicting))
                return Skip("the VM parameters hold " + launcher.vmOptions[i]);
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
                    return Skip(std::string(variable) + " holds " + option);
            }
        }
        environment.push_back(std::string(variable) + "=" + value);
    }
    const StringList entries = ClassPathEntries(launcher.vmOptions, platform.PathListSeparator());
    for (const std::string& entry : entries) {
        // The runtime refuses to archive classes loaded from a folder, and
        // ends the process over it.
        Platform::FileInfo info;
        if (platform.FileStatus(entry, info) && info.folder)
            return Skip("the class path holds the folder " + entry);
    }

    std::string modulePath;
    long error = 0;
    std::string root;
    if (!platform.ModulePath(modulePath, error))
        return Skip("the launcher's own path is unknown");
    if (!platform.UserCacheFolder(root))
        return Skip("the user has no cache folder");
    folder_ = root + ApplicationName(modulePath, separator) + separator;
    if (!platform.CreateFolder(folder_))
        return Skip("cannot create " + folder_);
    // The runtime maps the archive as code, unchecked: a folder that
    // someone else can change (a cache root carried over from another
    // user's environment, say) is never used.
    std::string doubt;
    if (!platform.IsPrivate(folder_, doubt))
        return Skip(doubt);

    const std::string configuration =
        ConfigurationText(launcher, javaVersion, modulePath, environment);
    const std::string stem =
        "java" + std::to_string(feature) + "-" + HexText(ContentChecksum(configuration), 16);
    archive_ = folder_ + stem + ".jsa";
    record_ = folder_ + stem + ".record";
    jvmPath_ = launcher.jvmPath;
    RemoveLeftovers(stem);

    key_ = HexText(ContentChecksum(configuration + StampText(platform, launcher, bases, entries)),
                   16);
    std::string fault;
    if (!ArchiveFault(fault))
        return Skip(fault);
    if (fault.empty()) {
        mode_ = CacheMode::Use;
        for (const std::string& option : StartupCacheOptions(feature, mode_, archive_, ""))
            launcher.vmOptions.push_back(option);
        trace_->Line("cache: using " + archive_);
        return;
    }

    std::uint64_t freeBytes = 0;
    if (!platform.FreeSpace(folder_, freeBytes) || freeBytes < kMinimumFreeBytes)
        return Skip(fault + ", and only " + std::to_string(freeBytes >> 20) + " MB are free in " +
                    folder_);
    const std::string unique = "." + std::to_string(platform.ProcessId());
    temporary_ = folder_ + stem + unique + ".jsa.tmp";
    recordTemporary_ = folder_ + stem + unique + ".record.tmp";
    // Made here first, so that a folder the runtime could not write in is
    // found now: the runtime would end the process over it at exit.
    if (!platform.CreateNewFile(temporary_, std::string()))
        return Skip(fault + ", and " + folder_ + " cannot be written");

    mode_ = CacheMode::Create;
    for (const std::string& option : StartupCacheOptions(feature, mode_, archive_, temporary_))
        launcher.vmOptions.push_back(option);
    g_writing.store(this);
    launcher.vmExitHook = &CommitAtVmExit;
    trace_->Line("cache: creating " + archive_ + " (" + fault + "); the runtime writes " +
                 temporary_ + " at exit");
}

bool StartupCache::ArchiveFault(std::string& fault)
{
    Platform& platform = *platform_;
    Platform::FileInfo info;
    if (!platform.FileStatus(archive_, info)) {
        fault = "no archive yet";
        return true;
    }
    // Nothing in the folder is read or handed over before it is known to
    // be the user's own: a link or a pipe planted there would redirect the
    // read or hang it.
    std::string doubt;
    if (!platform.IsPrivate(archive_, doubt)) {
        fault = doubt;
        return false;
    }
    if (!platform.FileStatus(record_, info)) {
        fault = "the archive has no record";
        return true;
    }
    std::string text;
    if (!platform.IsPrivate(record_, doubt) || !platform.ReadFileBytes(record_, 4096, text)) {
        fault = doubt.empty() ? record_ + " cannot be read" : doubt;
        return false;
    }
    const Record record = ParseRecord(text);
    Platform::FileInfo archive;
    platform.FileStatus(archive_, archive);
    if (record.key != key_)
        fault = "the archive was made for another class path, runtime build or VM options";
    else if (record.size != archive.size)
        fault = "the archive's size is not the one recorded";
    else if (record.modified != archive.modified)
        fault = "the archive was changed since it was made";
    else
        NoteUse(platform, record_, record);
    return true;
}

void StartupCache::RemoveLeftovers(const std::string& stem)
{
    // What runs that ended abnormally left, or what another instance is
    // still to write: the runtime makes its file anew at exit, and a file
    // it is writing cannot be taken from it (Windows) or goes with its
    // writer (POSIX), whose rename then fails.
    const std::string prefix = stem + ".";
    const std::string suffix = ".tmp";
    for (const std::string& name : platform_->ListFolder(folder_)) {
        if (name.size() > prefix.size() + suffix.size() && StartsWith(name, prefix.c_str()) &&
            EndsWith(name, suffix) && platform_->RemoveFile(folder_ + name))
            trace_->Line("cache: removed the leftover " + folder_ + name);
    }
}

void StartupCache::RemoveStaleArchives()
{
    // Every runtime update leaves the archives of the old runtime behind,
    // and every change of configuration one of the old configuration.
    Platform& platform = *platform_;
    const std::uint64_t now = platform.CurrentTime();
    const std::string recordSuffix = ".record";
    for (const std::string& name : platform.ListFolder(folder_)) {
        if (!StartsWith(name, "java") || !EndsWith(name, recordSuffix))
            continue;
        const std::string stem = folder_ + name.substr(0, name.size() - recordSuffix.size());
        if (stem + recordSuffix == record_)
            continue;
        std::string text;
        std::string doubt;
        if (!platform.IsPrivate(stem + recordSuffix, doubt) ||
            !platform.ReadFileBytes(stem + recordSuffix, 4096, text))
            continue;
        const Record record = ParseRecord(text);
        Platform::FileInfo info;
        std::string why;
        if (record.vm.empty() || !platform.FileStatus(record.vm, info))
            why = "its runtime is gone";
        else if (record.used + kUnusedSeconds < now)
            why = "unused for " + std::to_string((now - record.used) / (24 * 3600)) + " days";
        else
            continue;
        platform.RemoveFile(stem + ".jsa");
        platform.RemoveFile(stem + recordSuffix);
        trace_->Line("cache: removed " + stem + ".jsa (" + why + ")");
    }
}

void StartupCache::Commit()
{
    if (mode_ != CacheMode::Create || committed_.exchange(true))
        return;
    Platform& platform = *platform_;
    StartupCache* self = this;
    g_writing.compare_exchange_strong(self, nullptr);

    std::string head;
    Platform::FileInfo info;
    if (!platform.ReadFileBytes(temporary_, kArchiveHeadBytes, head) || !IsDynamicArchive(head) ||
        !platform.FileStatus(temporary_, info)) {
        platform.RemoveFile(temporary_);
        trace_->Line("cache: kept nothing: the runtime wrote no complete archive");
        return;
    }
    Record record;
    record.key = key_;
    record.vm = jvmPath_;
    record.used = platform.CurrentTime();
    record.size = info.size;
    record.modified = info.modified;
    // The record first: until the archive it names is in place, a start
    // finds the old archive's size or time wrong and passes it over.
    platform.RemoveFile(recordTemporary_);
    if (!platform.CreateNewFile(recordTemporary_, record.Text()) ||
        !platform.RenameFile(recordTemporary_, record_)) {
        platform.RemoveFile(recordTemporary_);
        platform.RemoveFile(temporary_);
        trace_->Line("cache: kept nothing: the record of " + archive_ + " cannot be written");
        return;
    }
    if (!platform.RenameFile(temporary_, archive_)) {
        platform.RemoveFile(temporary_);
        trace_->Line("cache: kept nothing: " + archive_ + " cannot be replaced");
        return;
    }
    trace_->Line("cache: created " + archive_ + " (" + std::to_string(info.size) + " bytes)");
    RemoveStaleArchives();
}
