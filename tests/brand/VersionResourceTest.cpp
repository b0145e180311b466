// The version resource: read from what windres wrote, changed, written.
#include <gtest/gtest.h>

#include "BrandTestSupport.h"
#include "brand/VersionResource.h"

using namespace brandtest;

namespace {

VersionBlock LauncherVersion()
{
    const std::vector<Resource> resources = ResourcesOf(ReadFile(LauncherFixtures()[0]));
    return ReadVersionResource(FindResource(resources, kTypeVersion, 1)->data);
}

std::u16string StringOf(const VersionBlock& root, const std::u16string& name)
{
    return VersionString(root, name).value_or(u"<none>");
}

// The block tree after a trip through its bytes.
VersionBlock RoundTrip(const VersionBlock& root)
{
    return ReadVersionResource(WriteVersionResource(root));
}

bool SameNumbers(const VersionNumbers& a, const VersionNumbers& b)
{
    return std::equal(std::begin(a.parts), std::end(a.parts), std::begin(b.parts));
}

}  // namespace

TEST(VersionResource, ReadsTheLauncherResource)
{
    const VersionBlock root = LauncherVersion();
    EXPECT_EQ(StringOf(root, u"CompanyName"), u"Application vendor");
    EXPECT_EQ(StringOf(root, u"OriginalFilename"), u"launcher.exe");
    EXPECT_TRUE(SameNumbers(FixedFileVersion(root), {{1, 0, 0, 0}}));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].children[0].key, u"040904b0");
    EXPECT_EQ(root.children[1].key, u"VarFileInfo");
    // Written by the tool and read again: the same tree, the same bytes.
    const Bytes written = WriteVersionResource(root);
    EXPECT_EQ(WriteVersionResource(ReadVersionResource(written)), written);
    EXPECT_EQ(StringOf(ReadVersionResource(written), u"ProductName"), u"Java application");
}

TEST(VersionResource, AppliesChanges)
{
    const VersionNumbers v2 = {{2, 10, 65535, 0}};
    const VersionNumbers v3 = {{3, 0, 0, 7}};
    const struct {
        const char* name;
        VersionChanges changes;
        std::vector<std::pair<std::u16string, std::u16string>> expected;
    } cases[] = {
        {"numbers give their strings", {v2, v3, {}},
         {{u"FileVersion", u"2.10.65535.0"}, {u"ProductVersion", u"3.0.0.7"}}},
        {"a string given wins over the number", {v2, std::nullopt, {{u"FileVersion", u"2.10 beta"}}},
         {{u"FileVersion", u"2.10 beta"}, {u"ProductVersion", u"1.0.0.0"}}},
        {"the later of two wins", {std::nullopt, std::nullopt, {{u"CompanyName", u"A"}, {u"CompanyName", u"B"}}},
         {{u"CompanyName", u"B"}}},
        {"an empty value removes the string", {std::nullopt, std::nullopt, {{u"LegalCopyright", u""}}},
         {{u"LegalCopyright", u"<none>"}, {u"CompanyName", u"Application vendor"}}},
        {"a new string", {std::nullopt, std::nullopt, {{u"Comments", u"Built \u00e0 Paris \U0001F600"}}},
         {{u"Comments", u"Built \u00e0 Paris \U0001F600"}, {u"InternalName", u"launcher"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VersionBlock root = LauncherVersion();
        ApplyVersionChanges(root, c.changes);
        const VersionBlock back = RoundTrip(root);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(StringOf(back, name), value);
        if (c.changes.fileVersion) {
            EXPECT_TRUE(SameNumbers(FixedFileVersion(back), *c.changes.fileVersion));
        }
        if (c.changes.productVersion) {
            EXPECT_TRUE(SameNumbers(FixedProductVersion(back), *c.changes.productVersion));
        }
        // Changing it again the same way changes nothing more.
        VersionBlock again = back;
        ApplyVersionChanges(again, c.changes);
        EXPECT_EQ(WriteVersionResource(again), WriteVersionResource(back));
    }
}

TEST(VersionResource, LongStringsFitUpToTheBlockLimit)
{
    const std::u16string long10k(10000, u'x');
    VersionBlock one = LauncherVersion();
    ApplyVersionChanges(one, {std::nullopt, std::nullopt, {{u"Comments", long10k}}});
    EXPECT_EQ(StringOf(RoundTrip(one), u"Comments"), long10k);

    // Four of them pass the 16-bit length of the blocks that hold them.
    VersionBlock four = LauncherVersion();
    ApplyVersionChanges(four, {std::nullopt, std::nullopt,
                               {{u"Comments", long10k}, {u"CompanyName", long10k},
                                {u"ProductName", long10k}, {u"FileDescription", long10k}}});
    EXPECT_EQ(RefusalOf([&] { WriteVersionResource(four); }),
              "the version strings are too long: the version resource would exceed 65535 bytes");
}

TEST(VersionResource, MakesAStringTableWhereThereIsNone)
{
    VersionBlock root = LauncherVersion();
    root.children.erase(root.children.begin());  // StringFileInfo
    ApplyVersionChanges(root, {std::nullopt, std::nullopt, {{u"ProductName", u"Viewer"}}});
    const VersionBlock back = RoundTrip(root);
    EXPECT_EQ(StringOf(back, u"ProductName"), u"Viewer");
    // In the language and code page of the translation.
    EXPECT_EQ(back.children[0].children[0].key, u"040904b0");
}

TEST(VersionResource, RefusesDamagedResources)
{
    const Bytes good = WriteVersionResource(LauncherVersion());
    const auto patched16 = [&](size_t offset, uint16_t value) { return Patched16(good, offset, value); };
    // Blocks nested deeper than any version resource has them.
    VersionBlock deep = LauncherVersion();
    VersionBlock* leaf = &deep;
    for (int i = 0; i < 12; ++i) {
        leaf->children.push_back({u"x", 1, {}, {}});
        leaf = &leaf->children.back();
    }
    const size_t fixedInfo = 6 + 2 * 16 + 2;  // after "VS_VERSION_INFO" and its padding
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"cut short", Bytes(good.begin(), good.begin() + 40)},
        {"a length past the end", patched16(0, static_cast<uint16_t>(good.size() + 4))},
        {"a length below the header", patched16(0, 4)},
        {"another key", patched16(6, 'W')},
        {"a fixed part of another size", patched16(2, 48)},
        {"no fixed-part signature", patched16(fixedInfo, 0)},
        {"an unknown value type", patched16(4, 2)},
        {"a child longer than its parent", patched16(AlignUp(fixedInfo + 52, 4), 0xfff0)},
        {"nested too deep", WriteVersionResource(deep)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ReadVersionResource(c.data), Refusal);
    }
}
