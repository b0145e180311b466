#pragma once
#include <jni.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "launcher/Platform.h"
#include "launcher/StringList.h"

class Launcher;
class Trace;

// The startup cache: an archive of the application's classes that the
// runtime maps at start instead of loading and verifying them again
// (class-data sharing). Kept per user in a folder of the application's own,
// one archive per runtime, and only for a configuration that asks for it.
//
// The runtime writes a new archive at exit, under a name of this process's
// own; the launcher gives it the archive's name only after the runtime has
// finished writing it (DestroyJavaVM returned, or the VM calls the exit
// hook, as System.exit does). A run that ends abnormally leaves that
// temporary file only, which a later start removes. Each configuration
// (runtime, executable, options, options from the environment) has an
// archive of its own name; beside it a record names what it was made for
// (with the runtime's build and the class path's files as they were), the
// archive's size and modification time and when it was last used, so that
// an archive that no longer fits or was changed on disk is made anew
// instead of being handed to the runtime, and one nothing uses any more is
// removed. Nothing in the folder is used unless only the user can change it.

// What the cache does in one run.
enum class CacheMode {
    None,    // not asked for, or skipped
    Use,     // an archive is handed to the runtime
    Create,  // the runtime writes one at exit
};

// The feature release of a JAVA_VERSION: "17.0.15" gives 17, "1.8.0_392"
// gives 8, "25-ea" 25; 0 for a text without digits.
int JavaFeatureVersion(const std::string& javaVersion);

// The VM options for a runtime of that feature release, to go after the
// configured ones; empty before Java 13, which cannot archive an
// application's classes at exit.
StringList StartupCacheOptions(int feature, CacheMode mode, const std::string& archive,
                               const std::string& temporary);

// A checksum of bytes given in pieces of any size; the same bytes give the
// same value however they are cut. Any one changed word changes it.
class Checksum : public FilePieces {
public:
    bool Take(const char* data, std::size_t size) override
    {
        Add(data, size);
        return true;
    }
    void Add(const char* data, std::size_t size);
    std::uint64_t Value() const;
    // How many bytes it was given.
    std::uint64_t Size() const { return size_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
    std::uint64_t size_ = 0;
    char pending_[8] = {};  // the start of a word not complete yet
    std::size_t pendingSize_ = 0;
};

// The checksum of the bytes in one piece.
std::uint64_t ContentChecksum(const std::string& bytes);

// True when the bytes begin as a complete archive of the application's
// classes does: the runtime writes that header last.
bool IsDynamicArchive(const std::string& bytes);

// The cache of one run; the Launcher owns it.
class StartupCache {
public:
    StartupCache() = default;
    ~StartupCache();
    StartupCache(const StartupCache&) = delete;
    StartupCache& operator=(const StartupCache&) = delete;

    // Decides what the cache does in this run, just before the VM is
    // created: appends its options to the launcher's VM options and, when
    // the runtime is to write an archive, sets the launcher's exit hook.
    // Does nothing unless the configuration asks for the cache; any trouble
    // only means a launch without it.
    void Prepare(Launcher& launcher);

    // Once the runtime has finished writing: makes the archive it wrote the
    // cache's archive, or removes what it left. Runs once, whichever comes
    // first of the exit hook and the end of DestroyJavaVM.
    void Commit();

    CacheMode Mode() const { return mode_; }
    const std::string& Archive() const { return archive_; }
    const std::string& Temporary() const { return temporary_; }

private:
    // Why the archive cannot be handed over as it is, in fault; empty when
    // it can. False when the cache is not to be used at all.
    bool ArchiveFault(std::string& fault);
    void RemoveLeftovers(const std::string& stem);
    // Removes the other archives of the folder whose runtime is gone or
    // that have not been used for a long time.
    void RemoveStaleArchives();
    void Skip(const std::string& reason);

    Platform* platform_ = nullptr;
    Trace* trace_ = nullptr;
    CacheMode mode_ = CacheMode::None;
    std::string folder_;
    std::string jvmPath_;
    std::string archive_;
    std::string record_;
    std::string temporary_;
    std::string recordTemporary_;
    std::string key_;
    std::atomic<bool> committed_{false};
};

// The JNI invocation interface's exit hook (the "exit" option's extraInfo).
using VmExitHook = void(JNICALL*)(jint code);
