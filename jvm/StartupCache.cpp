#include "jvm/StartupCache.h"

#include <cstring>

#include "jre/JavaVersion.h"
#include "jre/ReleaseFile.h"
#include "launcher/Chars.h"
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

// The archives the runtime maps before the application's own, beside its
// VM library; without them it cannot write or use one of the application's
// classes, and a Java 17 runtime asked to write one anyway ends the
// process. It turns to the second on its own when the heap is too large
// for compressed pointers.
const char* const kBaseArchives[] = {"classes.jsa", "classes_nocoops.jsa"};

constexpr const char* kClassPathOption = "-Djava.class.path=";

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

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

// What an archive is made for, beyond the runtime its name stands for:
// the VM library and base archive of that runtime's build, every
// configured option (the class path first) and every class-path entry as
// it is on disk now. The runtime checks the same things and passes over an
// archive that does not fit without saying so.
std::string ArchiveKey(Platform& platform, const Launcher& launcher, const StringList& entries)
{
    const char separator = platform.PathSeparator();
    const std::string libraryFolder = FolderOf(launcher.jvmPath, separator);
    std::string text = "vm " + launcher.jvmPath + " " + Stamp(platform, launcher.jvmPath) + "\n";
    for (const char* base : kBaseArchives)
        text += std::string("base ") + base + " " + Stamp(platform, libraryFolder + base) + "\n";
    for (const std::string& option : launcher.vmOptions)
        text += "option " + option + "\n";
    for (const std::string& entry : entries)
        text += "entry " + entry + " " + Stamp(platform, entry) + "\n";
    return HexText(ContentChecksum(text), 16);
}

std::string RecordText(const std::string& key, std::uint64_t size, std::uint64_t checksum)
{
    return "key " + key + "\nsize " + std::to_string(size) + "\nchecksum " + HexText(checksum, 16) +
           "\n";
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
    return (hash ^ size_) * kFnvPrime;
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
    for (const char* base : kBaseArchives) {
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
    const std::string folder = root + ApplicationName(modulePath, separator) + separator;
    if (!platform.CreateFolder(folder))
        return Skip("cannot create " + folder);

    const std::string stem =
        "java" + std::to_string(feature) + "-" +
        HexText(ContentChecksum(launcher.jreHome + "\n" + javaVersion), 8);
    archive_ = folder + stem + ".jsa";
    record_ = folder + stem + ".record";
    RemoveLeftovers(folder, stem);

    key_ = ArchiveKey(platform, launcher, entries);
    const std::string fault = ArchiveFault(key_);
    if (fault.empty()) {
        mode_ = CacheMode::Use;
        for (const std::string& option : StartupCacheOptions(feature, mode_, archive_, ""))
            launcher.vmOptions.push_back(option);
        trace_->Line("cache: using " + archive_);
        return;
    }

    std::uint64_t freeBytes = 0;
    if (!platform.FreeSpace(folder, freeBytes) || freeBytes < kMinimumFreeBytes)
        return Skip(fault + ", and only " + std::to_string(freeBytes >> 20) + " MB are free in " +
                    folder);
    const std::string unique = "." + std::to_string(platform.ProcessId());
    temporary_ = folder + stem + unique + ".jsa.tmp";
    recordTemporary_ = folder + stem + unique + ".record.tmp";
    // Made here first, so that a folder the runtime could not write in is
    // found now: the runtime would end the process over it at exit.
    if (!platform.CreateNewFile(temporary_))
        return Skip(fault + ", and " + folder + " cannot be written");

    mode_ = CacheMode::Create;
    for (const std::string& option : StartupCacheOptions(feature, mode_, archive_, temporary_))
        launcher.vmOptions.push_back(option);
    g_writing.store(this);
    launcher.vmExitHook = &CommitAtVmExit;
    trace_->Line("cache: creating " + archive_ + " (" + fault + "); the runtime writes " +
                 temporary_ + " at exit");
}

std::string StartupCache::ArchiveFault(const std::string& key)
{
    Platform& platform = *platform_;
    std::string record;
    Platform::FileInfo info;
    if (!platform.FileStatus(archive_, info))
        return "no archive yet";
    if (!platform.ReadFileBytes(record_, 4096, record))
        return "the archive has no record";
    if (RecordValue(record, "key") != key)
        return "the archive was made for another class path, runtime build or VM options";
    if (RecordValue(record, "size") != std::to_string(info.size))
        return "the archive's size is not the one recorded";
    // Read in pieces, never whole: an archive may hold tens of megabytes.
    Checksum checksum;
    if (!platform.ReadFileInPieces(archive_, checksum) ||
        HexText(checksum.Value(), 16) != RecordValue(record, "checksum"))
        return "the archive's contents are not the ones recorded";
    return std::string();
}

void StartupCache::RemoveLeftovers(const std::string& folder, const std::string& stem)
{
    // What runs that ended abnormally left, or what another instance is
    // still to write: the runtime makes its file anew at exit, and a file
    // it is writing cannot be taken from it (Windows) or goes with its
    // writer (POSIX), whose rename then fails.
    const std::string prefix = stem + ".";
    const std::string suffix = ".tmp";
    for (const std::string& name : platform_->ListFolder(folder)) {
        if (name.size() > prefix.size() + suffix.size() && StartsWith(name, prefix.c_str()) &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            platform_->RemoveFile(folder + name))
            trace_->Line("cache: removed the leftover " + folder + name);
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
    Checksum checksum;
    if (!platform.ReadFileBytes(temporary_, kArchiveHeadBytes, head) || !IsDynamicArchive(head) ||
        !platform.ReadFileInPieces(temporary_, checksum)) {
        platform.RemoveFile(temporary_);
        trace_->Line("cache: kept nothing: the runtime wrote no complete archive");
        return;
    }
    const std::string record = RecordText(key_, checksum.Size(), checksum.Value());
    if (!platform.RenameFile(temporary_, archive_)) {
        platform.RemoveFile(temporary_);
        trace_->Line("cache: kept nothing: " + archive_ + " cannot be replaced");
        return;
    }
    // The record last: until it is in place, the archive counts as not
    // made for this configuration and is made anew.
    platform.RemoveFile(recordTemporary_);
    if (!platform.AppendToFile(recordTemporary_, record) ||
        !platform.RenameFile(recordTemporary_, record_)) {
        platform.RemoveFile(recordTemporary_);
        trace_->Line("cache: created " + archive_ + ", but its record cannot be written");
        return;
    }
    trace_->Line("cache: created " + archive_ + " (" + std::to_string(checksum.Size()) +
                 " bytes)");
}
