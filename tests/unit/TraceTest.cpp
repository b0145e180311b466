// The trace's switch and destinations, over the fake platform (a test
// double: it records what would have been written to files and standard
// error). The real file appends are tested with each platform layer.
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "launcher/Trace.h"

namespace {

TEST(Trace, UnsetOrEmptyWritesNothingAnywhere)
{
    for (const bool set : {false, true}) {
        FakePlatform platform;
        if (set)
            platform.environment[Trace::kVariable] = "";
        Trace trace(platform);
        EXPECT_FALSE(trace.Enabled());
        trace.Line("anything");
        EXPECT_TRUE(platform.appendedFiles.empty());
        EXPECT_TRUE(platform.standardError.empty());
    }
}

TEST(Trace, AppendsLinesToTheNamedFile)
{
    FakePlatform platform;
    platform.environment[Trace::kVariable] = "C:\\logs\\launch.txt";
    Trace trace(platform);
    ASSERT_TRUE(trace.Enabled());
    trace.Line("first");
    trace.Line("second");
    EXPECT_EQ(platform.appendedFiles["C:\\logs\\launch.txt"], "first\nsecond\n");
    EXPECT_TRUE(platform.standardError.empty());
}

TEST(Trace, DashMeansStandardError)
{
    FakePlatform platform;
    platform.environment[Trace::kVariable] = "-";
    Trace trace(platform);
    trace.Line("to stderr");
    EXPECT_EQ(platform.standardError, "to stderr\n");
    EXPECT_TRUE(platform.appendedFiles.empty());
}

TEST(Trace, ControlBytesCannotSplitALine)
{
    FakePlatform platform;
    platform.environment[Trace::kVariable] = "-";
    Trace trace(platform);
    const std::string text("runtime: a\nb\rc\td\0e\x7f\x95\\", 21);
    trace.Line(text);
    EXPECT_EQ(platform.standardError, "runtime: a?b?c?d?e?\x95\\\n");
}

}  // namespace
