/*
 * Checks that the JAVA_VERSION value is picked out of a runtime's release file text, and that the
 * file is found directly under a home folder and read through the platform layer.
 */
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "jre/ReleaseFile.h"

namespace {

TEST(ReleaseFile, JavaVersionLine)
{
    // Each case gives release text, whether a version must be found, and the value expected. A key
    // that only begins with JAVA_VERSION, an empty quoted value and empty text all count as not
    // found. Both line ends, LF and CRLF, and an unquoted value with no line end are accepted.
    const struct {
        const char* text;
        bool found;
        const char* version;
    } cases[] = {
        {"IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\n", true, "17.0.15"},
        {"JAVA_VERSION=\"1.8.0_292\"\r\nOS_NAME=\"Linux\"\r\n", true, "1.8.0_292"},
        {"JAVA_VERSION=21", true, "21"},  // unquoted, no line end
        {"JAVA_VERSION_DATE=\"2025-04-15\"\n", false, ""},
        {"JAVA_VERSION=\"\"\n", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string version;
        EXPECT_EQ(ReleaseJavaVersion(c.text, version), c.found) << c.text;
        // The output is compared only when a version is found, so what ReleaseJavaVersion leaves
        // in version on failure is not pinned down here.
        if (c.found) {
            EXPECT_EQ(version, c.version);
        }
    }
}

// Over the fake platform's files (a test double); the real file reading is
// tested with each platform layer.
TEST(ReleaseFile, ReadFromTheHome)
{
    FakePlatform platform;
    platform.fileContents["C:\\Java\\jdk-21\\release"] = "JAVA_VERSION=\"21.0.2\"\n";
    std::string version;
    // The release file is looked up directly under the home, which ends in a separator. A home
    // without that file yields false.
    EXPECT_TRUE(ReadReleaseVersion(platform, "C:\\Java\\jdk-21\\", version));
    EXPECT_EQ(version, "21.0.2");
    EXPECT_FALSE(ReadReleaseVersion(platform, "C:\\Java\\none\\", version));
}

}  // namespace
