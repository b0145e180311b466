// Version names of installed runtimes come from registry keys, folder names
// and release files written by every vendor. Reading one must end, and a
// version from it never starts with 2 to 8 (those read as 1.N).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "jre/RuntimeVersion.h"

namespace {

void CheckVersion(bool found, const JavaVersion& version)
{
    if (!found) {
        Check(version.count == 0);
        for (int32_t c : version.components)
            Check(c == 0);
        return;
    }
    Check(version.count >= 1 && version.count <= 4);
    Check(version.components[0] < 2 || version.components[0] > 8);
    for (int i = version.count; i < 4; ++i)
        Check(version.components[i] == 0);
    for (int32_t c : version.components)
        Check(c >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    JavaVersion version;
    CheckVersion(RuntimeVersionFromText(text, version), version);
    JavaVersion fromName;
    CheckVersion(RuntimeVersionFromName(text, fromName), fromName);
    return 0;
}
