/*
 * Checks the parsing of Java version text and of runtime folder names into a JavaVersion of four
 * components plus a count of the components given. A first number of 2 to 8 is moved into the old
 * 1.N scheme, which shifts the numbers one place right and raises the count to at least 2. Text
 * with no leading number is refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "jre/RuntimeVersion.h"

namespace {

TEST(RuntimeVersion, NamesAndReleaseVersions)
{
    const struct {
        const char* text;
        bool found;
        // Always four values: positions beyond count must read zero.
        std::vector<int32_t> components;
        int32_t count;
    } cases[] = {
        {"1.8.0_392", true, {1, 8, 0, 392}, 4},
        {"17.0.9", true, {17, 0, 9, 0}, 3},
        {"21.0.2.13", true, {21, 0, 2, 13}, 4},
        {"21.0.2+13", true, {21, 0, 2, 13}, 4},
        {"9", true, {9, 0, 0, 0}, 1},
        // Java 8 and older in the new scheme read as 1.N.
        {"8.0.392.8", true, {1, 8, 0, 392}, 4},
        {"8.0.402", true, {1, 8, 0, 402}, 4},
        {"jdk-8", true, {1, 8, 0, 0}, 2},
        {"2", true, {1, 2, 0, 0}, 2},
        {"1.4.2_05", true, {1, 4, 2, 5}, 4},
        {"0", true, {0, 0, 0, 0}, 1},
        {"jdk", false, {0, 0, 0, 0}, 0},
        {"", false, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        JavaVersion version;
        EXPECT_EQ(RuntimeVersionFromText(c.text, version), c.found) << c.text;
        EXPECT_EQ(std::vector<int32_t>(version.components, version.components + 4), c.components)
            << c.text;
        EXPECT_EQ(version.count, c.count) << c.text;
    }
}

// Only the first run of version text in a folder name is read. In java-17-openjdk-amd64 the 64
// after amd is ignored, and in 21.0.2-tem parsing stops at the dash, giving count 3, while
// jdk-17.0.9+9 reads the build after '+' as a fourth number.
TEST(RuntimeVersion, OnlyTheFirstNumberOfAName)
{
    const struct {
        const char* name;
        bool found;
        std::vector<int32_t> components;
        int32_t count;
    } cases[] = {
        {"zulu-17", true, {17, 0, 0, 0}, 1},
        {"jdk-8", true, {1, 8, 0, 0}, 2},
        {"java-17-openjdk-amd64", true, {17, 0, 0, 0}, 1},
        {"temurin-25-jdk-amd64", true, {25, 0, 0, 0}, 1},
        {"jdk1.8.0_392", true, {1, 8, 0, 392}, 4},
        {"jdk-17.0.9+9", true, {17, 0, 9, 9}, 4},
        {"21.0.2-tem", true, {21, 0, 2, 0}, 3},
        {"current", false, {0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        JavaVersion version;
        EXPECT_EQ(RuntimeVersionFromName(c.name, version), c.found) << c.name;
        EXPECT_EQ(std::vector<int32_t>(version.components, version.components + 4), c.components)
            << c.name;
        EXPECT_EQ(version.count, c.count) << c.name;
    }
    // A NUL ends the name, as it ends every text the system hands over.
    JavaVersion version;
    // Seven bytes with a NUL right after jdk. The parse stops at the NUL, so -17 is never seen and
    // nothing is found.
    EXPECT_FALSE(RuntimeVersionFromName(std::string("jdk\0-17", 7), version));
}

}  // namespace
