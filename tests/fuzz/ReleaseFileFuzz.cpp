// The release file of a runtime's home is read as it is found: any bytes,
// of any length up to what the reader takes. The reader must end, and what
// it returns must be a value from a JAVA_VERSION line of the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "jre/ReleaseFile.h"
#include "jre/RuntimeVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string version;
    if (ReleaseJavaVersion(text, version)) {
        Check(!version.empty());
        Check(version.find('\n') == std::string::npos);
        Check(text.find("JAVA_VERSION=") != std::string::npos);
        Check(text.find(version) != std::string::npos);
        JavaVersion parsed;
        if (RuntimeVersionFromText(version, parsed))
            Check(parsed.count >= 1 && parsed.count <= 4);
    } else {
        Check(version.empty());
    }
    return 0;
}
