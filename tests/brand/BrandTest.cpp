// Branding a whole launcher executable.
#include <gtest/gtest.h>

#include "BrandTestSupport.h"
#include "brand/Brand.h"
#include "brand/Manifest.h"
#include "brand/PeImage.h"
#include "brand/Resources.h"
#include "brand/VersionResource.h"

using namespace brandtest;

namespace {

// Asks for every change at once: a two-image icon (a 16-pixel bitmap, and a 256-pixel PNG whose
// directory entry carries zero sizes as ICO entries do for 256), a four-part file version, a
// product name and a 3000-character comment, an execution level and the UTF-8 code page; the
// subsystem is left unset.
Branding FullBranding()
{
    Branding branding;
    branding.icon = ReadIconFile(IcoFile({{16, 16, 1, 32, BitmapImage(16, 7)}, {0, 0, 0, 0, PngImage(256, 8, 6)}}));
    branding.version.fileVersion = VersionNumbers{{4, 3, 2, 1}};
    branding.version.strings = {{u"ProductName", u"Viewer"}, {u"Comments", std::u16string(3000, u'c')}};
    branding.executionLevel = "highestAvailable";
    branding.utf8 = true;
    return branding;
}

// The four resource types branding may rewrite; any other resource must come through unchanged.
bool Changed(const Resource& r)
{
    return r.type == ResourceName::Number(kTypeIcon) || r.type == ResourceName::Number(kTypeGroupIcon) ||
           r.type == ResourceName::Number(kTypeVersion) || r.type == ResourceName::Number(kTypeManifest);
}

// A copy of the executable with the resources changed by edit.
template <typename Edit>
Bytes Edited(const Bytes& file, Edit edit)
{
    const PeImage image(file);
    std::vector<Resource> resources = ReadResources(image);
    edit(resources);
    // Rebuilding the image around the edited list lets a test make a launcher that lacks or alters
    // one resource.
    return WithResources(image, std::move(resources));
}

// The tests expect the text "accepted" when branding goes through without refusal.
std::string Refusing(const Bytes& file, const Branding& branding = Branding())
{
    return RefusalOf([&] { BrandLauncher(file, branding); });
}

}  // namespace

TEST(Brand, ChangesOnlyWhatItIsAskedTo)
{
    for (const std::string& path : LauncherFixtures()) {
        SCOPED_TRACE(path);
        Bytes input = ReadFile(path);
        // An empty zip end-of-central-directory record appended after the image, so the test can
        // check that branding keeps trailing data in place at the very end.
        const Bytes archive = {'P', 'K', 5, 6, 0, 0, 0, 0};
        input.insert(input.end(), archive.begin(), archive.end());

        const Bytes once = BrandLauncher(input, FullBranding());
        // Branding an already branded file with the same request must give identical bytes.
        EXPECT_EQ(BrandLauncher(once, FullBranding()), once);
        EXPECT_TRUE(std::equal(archive.begin(), archive.end(), once.end() - archive.size()));

        // Resources outside the four changed types must keep their count, order, type, name and
        // data.
        const std::vector<Resource> before = ResourcesOf(input);
        const std::vector<Resource> after = ResourcesOf(once);
        std::vector<const Resource*> keptBefore;
        std::vector<const Resource*> keptAfter;
        for (const Resource& r : before)
            if (!Changed(r))
                keptBefore.push_back(&r);
        for (const Resource& r : after)
            if (!Changed(r))
                keptAfter.push_back(&r);
        ASSERT_EQ(keptBefore.size(), keptAfter.size());
        for (size_t i = 0; i < keptBefore.size(); ++i) {
            EXPECT_EQ(keptBefore[i]->type, keptAfter[i]->type);
            EXPECT_EQ(keptBefore[i]->name, keptAfter[i]->name);
            EXPECT_EQ(keptBefore[i]->data, keptAfter[i]->data);
        }
        // Dialog 201, whose absence makes branding refuse the file, is also compared on its own.
        EXPECT_EQ(FindResource(before, kTypeDialog, 201)->data, FindResource(after, kTypeDialog, 201)->data);

        const VersionBlock version = ReadVersionResource(FindResource(after, kTypeVersion, 1)->data);
        EXPECT_EQ(VersionString(version, u"ProductName"), u"Viewer");
        EXPECT_EQ(VersionString(version, u"FileVersion"), u"4.3.2.1");
        EXPECT_EQ(VersionString(version, u"CompanyName"), u"Application vendor");
        const std::string manifest = Text(FindResource(after, kTypeManifest, 1)->data);
        EXPECT_NE(manifest.find("level=\"highestAvailable\""), std::string::npos);
        EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos);
    }
}

// With a default Branding, every resource keeps its data, in the same count and order.
TEST(Brand, NothingAskedChangesNoResource)
{
    for (const std::string& path : LauncherFixtures()) {
        SCOPED_TRACE(path);
        const Bytes input = ReadFile(path);
        const std::vector<Resource> before = ResourcesOf(input);
        const std::vector<Resource> after = ResourcesOf(BrandLauncher(input, Branding()));
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].data, after[i].data);
    }
}

TEST(Brand, TheSubsystemSwitchesBackAndForth)
{
    Branding console;
    console.subsystem = "console";
    Branding windows;
    windows.subsystem = "windows";
    for (const std::string& path : LauncherFixtures()) {
        SCOPED_TRACE(path);
        const Bytes input = ReadFile(path);
        const PeImage image(input);
        // Offsets come from the unbranded image; the comparison below relies on branding leaving
        // both fields where they were.
        const size_t field = image.SubsystemOffset();
        const size_t checksum = image.ChecksumOffset();
        const auto subsystem = [&](const Bytes& file) { return ByteView(file, "").U16(field); };
        ASSERT_EQ(subsystem(input), kSubsystemWindows);

        const Bytes asConsole = BrandLauncher(input, console);
        const Bytes back = BrandLauncher(asConsole, windows);
        EXPECT_EQ(subsystem(asConsole), kSubsystemConsole);
        // Switching back yields exactly what an empty branding gives, and switching to console
        // again reproduces the first result, so the switch depends only on the request.
        EXPECT_EQ(back, BrandLauncher(input, Branding()));
        EXPECT_EQ(BrandLauncher(back, console), asConsole);
        // Nothing but the field and the checksum differs, and the checksum
        // is right for each.
        ASSERT_EQ(asConsole.size(), back.size());
        for (size_t i = 0; i < back.size(); ++i) {
            if (asConsole[i] != back[i]) {
                EXPECT_TRUE((i >= field && i < field + 2) || (i >= checksum && i < checksum + 4)) << i;
            }
        }
        // Each output's stored checksum must match one recomputed over the whole file.
        for (const Bytes* file : {&asConsole, &back})
            EXPECT_EQ(PeChecksum(*file, checksum), ByteView(*file, "").U32(checksum));

        // With all other branding at once.
        Branding both = FullBranding();
        both.subsystem = "console";
        const Bytes branded = BrandLauncher(input, both);
        EXPECT_EQ(subsystem(branded), kSubsystemConsole);
        // Adding the subsystem change to full branding must not alter any resource compared with
        // full branding alone.
        const std::vector<Resource> expected = ResourcesOf(BrandLauncher(input, FullBranding()));
        const std::vector<Resource> got = ResourcesOf(branded);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].data, expected[i].data);
    }
}

TEST(Brand, RefusesWhatIsNotALauncher)
{
    const Bytes launcher = ReadFile(LauncherFixtures()[0]);
    const auto without = [&](uint16_t type, uint16_t name) {
        return Edited(launcher, [&](std::vector<Resource>& resources) {
            // The pointer's distance from data() turns the found resource into an iterator for
            // erase.
            resources.erase(FindResource(resources, type, name) - resources.data() + resources.begin());
        });
    };
    const Bytes otherProgram = Edited(launcher, [](std::vector<Resource>& resources) {
        Resource* manifest = FindResource(resources, kTypeManifest, 1);
        std::string text = Text(manifest->data);
        // Replaces the program name in the manifest (23 characters long) so that only the identity
        // check fails.
        text.replace(text.find("BravelleJavaClassLoader"), 23, "SomethingElse");
        manifest->data.assign(text.begin(), text.end());
    });
    EXPECT_EQ(Refusing(without(kTypeDialog, 201)), "not a launcher executable (no JRE dialog 201)");
    EXPECT_EQ(Refusing(without(kTypeGroupIcon, 128)), "not a launcher executable (no icon group 128)");
    EXPECT_EQ(Refusing(without(kTypeManifest, 1)), "not a launcher executable (no manifest)");
    EXPECT_EQ(Refusing(otherProgram), "not a launcher executable (its manifest names another program)");

    Branding versionOnly;
    versionOnly.version.strings = {{u"ProductName", u"x"}};
    // A missing version resource is refused only when version strings are asked for; the same file
    // with nothing asked is accepted.
    EXPECT_EQ(Refusing(without(kTypeVersion, 1), versionOnly), "the executable has no version resource");
    EXPECT_EQ(Refusing(without(kTypeVersion, 1)), "accepted");
}

TEST(Brand, RefusesASignedExecutable)
{
    Bytes launcher = ReadFile(LauncherFixtures()[1]);
    const PeImage image(launcher);
    // Points the certificate table entry at 16 zero bytes appended at the end of the file, enough
    // for branding to see a signature.
    PutU32(launcher, image.DirectoryOffset(kCertificateTable), static_cast<uint32_t>(launcher.size()));
    PutU32(launcher, image.DirectoryOffset(kCertificateTable) + 4, 16);
    launcher.resize(launcher.size() + 16, 0);
    EXPECT_EQ(Refusing(launcher, FullBranding()), "the executable is signed: brand it before signing it");
}
