/*
 * Walks the registry layouts that Java installers write, under HKLM and then HKCU, and appends one
 * InstalledRuntime per version subkey found. Walk holds the root, its short name and the shared
 * output vector. VersionKeys covers layouts with the home in a value of the version key, and
 * VendorMsiKeys covers the nested vendor MSI layout. A missing key opens as an empty owner and
 * lists no subkeys, so absent layouts add nothing, while entries without a readable home still go
 * in with hasHome false.
 */
#include "launcher/win/RegisteredRuntimes.h"

#include <string>

#include "launcher/win/Registry.h"

namespace {

// How one layout stores a runtime's home.
enum class HomeValue {
    kAnyType,  // the classic "JavaHome": whatever the value holds, as text
    kString,   // REG_SZ or REG_EXPAND_SZ only
};

class Walk {
public:
    Walk(HKEY root, const char* rootName, std::vector<InstalledRuntime>& out)
        : root_(root), rootName_(rootName), out_(out)
    {
    }

    // <key>\<version> with the home in a value of that key.
    void VersionKeys(const std::string& key, const char* valueName, HomeValue type,
                     bool nameIsVersion, bool classicKey = false)
    {
        UniqueRegKey parent = OpenRegistryKey(root_, key);
        for (const std::string& name : ListSubkeys(parent.Get())) {
            // If this key fails to open, the read below fails on the null key and the runtime is
            // still pushed, with hasHome false.
            UniqueRegKey version = OpenRegistryKey(parent.Get(), name);
            InstalledRuntime runtime;
            // For root name HKLM, key Software\JavaSoft\JDK and subkey 17, source is
            // HKLM\Software\JavaSoft\JDK\17.
            runtime.source = Source(key + "\\" + name);
            runtime.name = name;
            runtime.nameIsVersion = nameIsVersion;
            runtime.classicKey = classicKey;
            // kAnyType takes the value as text whatever its type; kString accepts only REG_SZ, or
            // REG_EXPAND_SZ with its variables expanded.
            runtime.hasHome = type == HomeValue::kAnyType
                                  ? ReadRegistryString(version.Get(), valueName, runtime.home)
                                  : ReadRegistryText(version.Get(), valueName, runtime.home);
            out_.push_back(runtime);
        }
    }

    // The MSI installers of Temurin, Semeru, Microsoft and others:
    // <vendor>\<JRE|JDK>\<version>\<vm>\MSI, string value "Path". Beside it
    // a "JavaHome" may be a DWORD flag of the installer's options; it is
    // never read.
    void VendorMsiKeys(const std::string& vendor)
    {
        for (const char* kind : {"JRE", "JDK"}) {
            const std::string key = "Software\\" + vendor + "\\" + kind;
            UniqueRegKey parent = OpenRegistryKey(root_, key);
            for (const std::string& version : ListSubkeys(parent.Get())) {
                UniqueRegKey versionKey = OpenRegistryKey(parent.Get(), version);
                for (const std::string& vm : ListSubkeys(versionKey.Get())) {
                    const std::string msi = vm + "\\MSI";
                    // One relative path reaches the MSI key below each vm subkey without opening
                    // the vm key itself.
                    UniqueRegKey msiKey = OpenRegistryKey(versionKey.Get(), msi);
                    InstalledRuntime runtime;
                    runtime.source = Source(key + "\\" + version + "\\" + msi);
                    // Named by the version key, not the vm, so several vms under one version give
                    // entries with the same name.
                    runtime.name = version;
                    runtime.nameIsVersion = true;
                    runtime.hasHome = ReadRegistryText(msiKey.Get(), "Path", runtime.home);
                    out_.push_back(runtime);
                }
            }
        }
    }

private:
    std::string Source(const std::string& key) const { return rootName_ + "\\" + key; }

    HKEY root_;
    std::string rootName_;
    std::vector<InstalledRuntime>& out_;
};

void ListUnder(HKEY root, const char* rootName, std::vector<InstalledRuntime>& out)
{
    Walk walk(root, rootName, out);
    walk.VersionKeys("Software\\JavaSoft\\Java Runtime Environment", "JavaHome",
                     HomeValue::kAnyType, true, true);
    walk.VersionKeys("Software\\JavaSoft\\JRE", "JavaHome", HomeValue::kString, true);
    walk.VersionKeys("Software\\JavaSoft\\JDK", "JavaHome", HomeValue::kString, true);
    walk.VersionKeys("Software\\JavaSoft\\Java Development Kit", "JavaHome", HomeValue::kString,
                     true);
    for (const char* vendor :
         {"Eclipse Adoptium", "Eclipse Foundation", "AdoptOpenJDK", "Semeru", "Microsoft"})
        walk.VendorMsiKeys(vendor);
    // Named after the product, not the version ("zulu-17", "jdk-8").
    walk.VersionKeys("Software\\Azul Systems\\Zulu", "InstallationPath", HomeValue::kString,
                     false);
    walk.VersionKeys("Software\\BellSoft\\Liberica", "InstallationPath", HomeValue::kString,
                     false);
}

}  // namespace

std::vector<InstalledRuntime> ListRegisteredRuntimes()
{
    std::vector<InstalledRuntime> runtimes;
    // Machine-wide entries precede the per-user ones in the returned list.
    ListUnder(HKEY_LOCAL_MACHINE, "HKLM", runtimes);
    ListUnder(HKEY_CURRENT_USER, "HKCU", runtimes);
    return runtimes;
}
