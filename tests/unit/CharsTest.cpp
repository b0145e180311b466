// The character helpers on text that holds a NUL byte, as registry values,
// files and environment values can: every scan ends at the NUL, as the
// system's own string functions would, instead of stepping in place.
#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "launcher/Chars.h"
#include "launcher/CommandLine.h"

namespace {

using namespace std::string_literals;

struct NulCase {
    std::string text;
    char c;
    std::string::size_type first;  // FindChar
    std::string::size_type last;   // FindLastChar
    std::string replaced;          // ReplaceChar(c -> '#')
    bool endsWith;                 // EndsWithSeparator(c)
};

class CharsAtNul : public ::testing::TestWithParam<NulCase> {};

TEST_P(CharsAtNul, ScansEndAtTheNul)
{
    const NulCase& test = GetParam();
    EXPECT_EQ(FindChar(test.text, test.c), test.first);
    EXPECT_EQ(FindLastChar(test.text, test.c), test.last);
    EXPECT_EQ(ReplaceChar(test.text, test.c, '#'), test.replaced);
    EXPECT_EQ(EndsWithSeparator(test.text, test.c), test.endsWith);
}

constexpr auto npos = std::string::npos;

INSTANTIATE_TEST_SUITE_P(Table, CharsAtNul, ::testing::Values(
    NulCase{"a\\b\0c\\"s, '\\', 1, 1, "a#b\0c\\"s, false},
    NulCase{"\0a.b"s, '.', npos, npos, "\0a.b"s, false},
    NulCase{"C:\\Java\\\0"s, '\\', 2, 7, "C:#Java#\0"s, false},
    NulCase{"abc"s, '\\', npos, npos, "abc", false},
    // A lead byte in a double-byte code page right before the NUL: the NUL
    // is no trail byte, and the scan still ends there.
    NulCase{"\x95\0\\"s, '\\', npos, npos, "\x95\0\\"s, false},
    NulCase{"C:\\Java\\", '\\', 2, 7, "C:#Java#", true}));

TEST(CharsAtNulScan, FromBeyondTheNulFindsNothing)
{
    EXPECT_EQ(FindChar("a\0b.c"s, '.', 1), npos);
    EXPECT_EQ(FindChar("a.b\0c.d"s, '.', 2), npos);
}

TEST(CharsAtNulScan, ConfigurationPathIgnoresDotsAfterTheNul)
{
    FakePlatform platform;  // the configuration path rule is the shared one
    std::string ini;
    EXPECT_TRUE(platform.ConfigurationPath("C:\\a.b\\app\0.exe"s, ini));
    EXPECT_EQ(ini, "C:\\a.ini");
    EXPECT_FALSE(platform.ConfigurationPath("C:\\app\0.exe"s, ini));
}

TEST(CharsAtNulScan, SplitParametersStopsAtTheNul)
{
    StringList items;
    SplitParameters("\0-Xmx1g"s, items);
    EXPECT_TRUE(items.empty());
    SplitParameters("-Xmx1g -Da\0 -Db"s, items);
    EXPECT_EQ(items, (StringList{"-Xmx1g", "-Da"}));
}

}  // namespace

namespace {

TEST(PathText, FolderAndTrailingSeparator)
{
    EXPECT_EQ(FolderOf("C:\\Apps\\viewer.exe", '\\'), "C:\\Apps\\");
    EXPECT_EQ(FolderOf("viewer.exe", '\\'), "");
    EXPECT_EQ(FolderOf("/viewer", '/'), "/");
    EXPECT_EQ(WithoutTrailingSeparator("C:\\Apps\\", '\\'), "C:\\Apps");
    EXPECT_EQ(WithoutTrailingSeparator("C:\\Apps", '\\'), "C:\\Apps");
    EXPECT_EQ(WithoutTrailingSeparator("/", '/'), "/");  // a root stays one
}

TEST(PathText, HexTextKeepsTheLowestDigits)
{
    EXPECT_EQ(HexText(0xa0f0, 4), "a0f0");
    EXPECT_EQ(HexText(0x1f, 4), "001f");
    EXPECT_EQ(HexText(0x123456789abcdef0ull, 8), "9abcdef0");
}

}  // namespace
