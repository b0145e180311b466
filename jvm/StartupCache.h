#pragma once
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/Platform.h"
#include "launcher/Processes.h"
#include "launcher/StringList.h"

class Launcher;
class Trace;

// The startup cache: an archive of the classes the application loads,
// which the runtime maps at start instead of loading, parsing and
// verifying them again (class-data sharing). Kept per user in a folder of
// the application's own, one archive per configuration (runtime,
// executable, options), and only for a configuration that asks for it.
//
// The user's own runs never pay for making it. The first run only records
// which classes the application loads (a class list, written by the
// runtime as it goes). When the program has ended (DestroyJavaVM returned,
// or the VM calls the exit hook, as System.exit does), the launcher starts
// itself again in the background: that builder (CacheBuilder.cpp) has the
// runtime write a static archive of the recorded classes in a child
// process of its own and gives it the archive's name once the runtime has
// finished. The next start hands the archive over.
//
// Beside the archive a record names what it was made for (with the
// runtime's build and the class path's files as they were), the archive's
// size and modification time and when it was last used, so that an archive
// that no longer fits or was changed on disk is made anew instead of being
// handed to the runtime, and one nothing uses any more is removed. Nothing
// in the folder is used unless only the user can change it.

// What the cache does in one process.
enum class CacheMode {
    None,    // not asked for, or skipped
    Use,     // an archive is handed to the runtime
    Record,  // the runtime records the classes the application loads
    Dump,    // the builder's child: the runtime writes the archive
};

// The feature release of a JAVA_VERSION: "17.0.15" gives 17, "1.8.0_392"
// gives 8, "25-ea" 25; 0 for a text without digits.
int JavaFeatureVersion(const std::string& javaVersion);

// The files a mode names: the archive to use, the recording to write or to
// read, the archive to write.
struct CacheFiles {
    std::string archive;
    std::string recording;
    std::string temporary;
};

// The VM options for a runtime of that feature release, to go after the
// configured ones; empty before Java 13 and for None.
StringList StartupCacheOptions(int feature, CacheMode mode, const CacheFiles& files);

// A checksum of bytes given in pieces of any size; the same bytes give the
// same value however they are cut. Every bit of the value depends on every
// byte.
class Checksum {
public:
    void Add(const char* data, std::size_t size);
    std::uint64_t Value() const;

private:
    std::uint64_t hash_ = 14695981039346656037ull;
    std::uint64_t size_ = 0;
    char pending_[8] = {};  // the start of a word not complete yet
    std::size_t pendingSize_ = 0;
};

// The checksum of the bytes in one piece.
std::uint64_t ContentChecksum(const std::string& bytes);

// True when the bytes begin as a complete static archive does: the
// runtime writes that header last.
bool IsStaticArchive(const std::string& bytes);

// Where the cache of one configuration keeps its files, and what its
// archive is made for.
struct CachePlace {
    int feature = 0;
    std::string folder;      // ends with a separator
    std::string stem;        // "java17-" and the configuration's checksum
    std::string key;         // the configuration with its files' stamps
    std::string jvmPath;
    std::string executable;  // the launcher's own path

    std::string Archive() const { return folder + stem + ".jsa"; }
    std::string Record() const { return folder + stem + ".record"; }
    // Held by the builder while it works.
    std::string Lock() const { return folder + stem + ".lock"; }
    // Written by a builder that failed, with the time.
    std::string Failed() const { return folder + stem + ".failed"; }
    // What the run of that process records.
    std::string Recording(unsigned long processId) const;
    // What the runtime started by that builder writes.
    std::string Temporary(unsigned long processId) const;
};

// Checks that the cache can serve this run (runtime version, options,
// options from the environment, class path, a cache folder that only the
// user can change) and finds its place; false, with a trace line saying
// why, when the launch is to go on without it.
bool LocateCache(Launcher& launcher, CachePlace& place);

// The record beside an archive.
struct CacheRecord {
    std::string key;
    std::string vm;              // the VM library of its runtime
    std::uint64_t used = 0;      // last used, in seconds since 1970
    std::uint64_t size = 0;      // the archive's size ...
    std::uint64_t modified = 0;  // ... and modification time when it was made

    std::string Text() const;
    static CacheRecord Parse(const std::string& text);
};

// Reads a file of the cache folder, never through a link or from a pipe;
// false when it is missing or not the user's alone (doubt says why then).
bool ReadCacheFile(Platform& platform, const std::string& path, std::string& text,
                   std::string& doubt);

// Writes a file of the cache folder in one step: a file of its own first,
// then the name.
bool ReplaceCacheFile(Platform& platform, const std::string& path, const std::string& text);

// Removes the archives of the folder other than keep's whose runtime is gone
// or that have not been used for 30 days.
void RemoveStaleArchives(Launcher& launcher, const CachePlace& keep);

// The cache of one run; the Launcher owns it.
class StartupCache {
public:
    StartupCache() = default;
    ~StartupCache();
    StartupCache(const StartupCache&) = delete;
    StartupCache& operator=(const StartupCache&) = delete;

    // Decides what the cache does in this run, just before the VM is
    // created: appends its options to the launcher's VM options and, when
    // the runtime is to record, sets the launcher's exit hook. Does nothing
    // unless the configuration asks for the cache; any trouble only means a
    // launch without it.
    void Prepare(Launcher& launcher);

    // Once the program has ended: starts the builder for what the run
    // recorded. Runs once, whichever comes first of the exit hook and the
    // end of DestroyJavaVM.
    void Commit();

    CacheMode Mode() const { return mode_; }
    const CachePlace& Place() const { return place_; }
    const CacheFiles& Files() const { return files_; }

private:
    // Why the archive cannot be handed over as it is, in fault; empty when
    // it can. False when the cache is not to be used at all.
    bool ArchiveFault(std::string& fault);
    // True when the last build failed less than a day ago.
    bool FailedLately(std::string& when);
    void RemoveLeftovers();
    void Skip(const std::string& reason);

    Launcher* launcher_ = nullptr;
    CacheMode mode_ = CacheMode::None;
    CachePlace place_;
    CacheFiles files_;
    std::atomic<bool> committed_{false};
};

// The environment variable that makes the launcher a builder of the cache
// ("build <recording process> <key>") or the builder's child that has the
// runtime write the archive ("dump <recording process> <builder process>").
constexpr const char* kCacheBuildVariable = "LAUNCHER_CACHE_BUILD";

// The JNI invocation interface's exit hook (the "exit" option's extraInfo).
using VmExitHook = void(JNICALL*)(jint code);
