// The tool's command line.
#include <gtest/gtest.h>

#include "BrandTestSupport.h"
#include "brand/CommandLine.h"

using namespace brandtest;

// Each valid text must give exactly its four parts. Each invalid one must give the same refusal
// text, which quotes the input and names the option passed in. Leading zeros are accepted ("007"
// gives 7). Refused are 65536, one past the 16-bit range; a twenty-digit part, far past it; a
// sign, a space, an empty part, commas and a hex prefix.
TEST(CommandLine, VersionNumbers)
{
    // In the refused cases the expected parts are left empty, because only the message is compared
    // there.
    const struct {
        const char* text;
        bool valid;
        VersionNumbers expected;
    } cases[] = {
        {"1.2.3.4", true, {{1, 2, 3, 4}}},
        {"0.0.0.0", true, {{0, 0, 0, 0}}},
        {"65535.65535.65535.65535", true, {{65535, 65535, 65535, 65535}}},
        {"007.1.1.1", true, {{7, 1, 1, 1}}},
        {"65536.0.0.0", false, {}},
        {"1.2.3.99999999999999999999", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.", false, {}},
        {"1..3.4", false, {}},
        {"-1.2.3.4", false, {}},
        {"+1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {" 1.2.3.4", false, {}},
        {"a.b.c.d", false, {}},
        {"1,2,3,4", false, {}},
        {"0x10.0.0.0", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.valid) {
            EXPECT_EQ(RefusalOf([&] { ParseVersionNumbers(c.text, "--file-version"); }),
                      std::string("--file-version: \"") + c.text + "\" is not four numbers from 0 to 65535 (A.B.C.D)");
            continue;
        }
        const VersionNumbers version = ParseVersionNumbers(c.text, "--file-version");
        // Compares all four parts rather than one, so a part parsed into the wrong slot also
        // fails.
        EXPECT_TRUE(std::equal(std::begin(version.parts), std::end(version.parts), std::begin(c.expected.parts)));
    }
}

// Options and the two file names interleave freely here. The first name met becomes INPUT and the
// second OUTPUT, wherever the options fall between them.
TEST(CommandLine, EveryOption)
{
    // A --set value splits at its first '=', so "CompanyName=A=B" gives the value "A=B" and
    // "Comments=" gives an empty one. The strings keep their command-line order and come out as
    // UTF-16.
    const CommandLine line = ParseCommandLine({"--icon", "app.ico", "in.exe", "--file-version", "1.2.3.4",
                                               "--product-version", "5.6.7.8", "--set", "CompanyName=A=B",
                                               "--set", "Comments=", "--execution-level", "highestAvailable",
                                               "--utf8", "--subsystem", "console", "out.exe"});
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.input, "in.exe");
    EXPECT_EQ(line.output, "out.exe");
    EXPECT_EQ(line.icon, "app.ico");
    ASSERT_TRUE(line.version.fileVersion);
    EXPECT_EQ(line.version.fileVersion->parts[3], 4);
    ASSERT_TRUE(line.version.productVersion);
    EXPECT_EQ(line.version.productVersion->parts[0], 5);
    ASSERT_EQ(line.version.strings.size(), 2u);
    EXPECT_EQ(line.version.strings[0].first, u"CompanyName");
    EXPECT_EQ(line.version.strings[0].second, u"A=B");
    EXPECT_EQ(line.version.strings[1].second, u"");
    EXPECT_EQ(line.executionLevel, "highestAvailable");
    EXPECT_TRUE(line.utf8);
    EXPECT_EQ(line.subsystem, "console");

    // --help alone is accepted with no file names at all.
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    // After "--", even a word starting with dashes is a file name. The lone "-" must count as the
    // second name, since a single name would be refused.
    EXPECT_EQ(ParseCommandLine({"--", "--in.exe", "-"}).input, "--in.exe");
    // The two UTF-8 bytes of é become the single UTF-16 unit U+00E9.
    EXPECT_EQ(ParseCommandLine({"a", "--set", "ProductName=caf\xc3\xa9", "b"}).version.strings[0].second, u"caf\u00e9");
}

// Every refusal text is compared in full. Names are matched case-sensitively, so "companyname" and
// "Console" fail. An option at the end lacks its value, while an empty --icon value lacks its
// file. The three bad --set values are a byte UTF-8 never uses, an overlong form and an encoded
// surrogate.
TEST(CommandLine, Refusals)
{
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "expected INPUT and OUTPUT, got 0 file names"},
        {{"in.exe"}, "expected INPUT and OUTPUT, got 1 file names"},
        {{"a", "b", "c"}, "expected INPUT and OUTPUT, got 3 file names"},
        {{"a", "b", "--bogus"}, "unknown option --bogus"},
        {{"a", "b", "--icon"}, "--icon needs a value"},
        {{"a", "b", "--icon", ""}, "--icon needs a file"},
        {{"a", "b", "--set", "CompanyName"}, "--set needs NAME=VALUE, not \"CompanyName\""},
        {{"a", "b", "--set", "Company=x"}, "--set: \"Company\" is not a version string name"},
        {{"a", "b", "--set", "companyname=x"}, "--set: \"companyname\" is not a version string name"},
        {{"a", "b", "--set", "Comments=\xff"}, "the value of Comments is not UTF-8 text"},
        {{"a", "b", "--set", "Comments=\xc0\xaf"}, "the value of Comments is not UTF-8 text"},
        {{"a", "b", "--set", "Comments=\xed\xa0\x80"}, "the value of Comments is not UTF-8 text"},
        {{"a", "b", "--execution-level", "admin"},
         "--execution-level: \"admin\" is not asInvoker, highestAvailable or requireAdministrator"},
        {{"a", "b", "--subsystem", "gui"}, "--subsystem: \"gui\" is not console or windows"},
        {{"a", "b", "--subsystem", "Console"}, "--subsystem: \"Console\" is not console or windows"},
        {{"a", "b", "--subsystem"}, "--subsystem needs a value"},
        {{"a", "b", "--product-version", "1.2"}, "--product-version: \"1.2\" is not four numbers from 0 to 65535 (A.B.C.D)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(RefusalOf([&] { ParseCommandLine(c.arguments); }), c.message);
    }
}
