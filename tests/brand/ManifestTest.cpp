// Manifest edits: only the bytes they must change.
#include <gtest/gtest.h>

#include "BrandTestSupport.h"
#include "brand/Manifest.h"
#include "brand/Xml.h"

using namespace brandtest;

namespace {

// Returns a fixture's manifest, resource type manifest with id 1, as raw text.
std::string ManifestOf(const std::string& path)
{
    const std::vector<Resource> resources = ResourcesOf(ReadFile(path));
    return Text(FindResource(resources, kTypeManifest, 1)->data);
}

// Replaces only the first occurrence. If `from` is missing, it records a test failure and returns
// the text unchanged, so the comparison that uses it fails as well.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// This is the exact element the UTF-8 edit writes. It declares its own default namespace, so it
// needs no prefix wherever it lands.
const char* const kCodePage =
    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>";

}  // namespace

// Each edit must add one whole block just before </assembly>, indented two spaces per level, and
// leave every other byte alone. The new level element always carries uiAccess="false".
TEST(Manifest, AddsWhatAMinimalManifestLacks)
{
    const std::string manifest = ManifestOf(LauncherFixtures()[2]);
    ASSERT_EQ(manifest.find("trustInfo"), std::string::npos);
    EXPECT_EQ(SetExecutionLevel(manifest, "highestAvailable"),
              Replaced(manifest, "</assembly>",
                       "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
                       "    <security>\n"
                       "      <requestedPrivileges>\n"
                       "        <requestedExecutionLevel level=\"highestAvailable\" uiAccess=\"false\"/>\n"
                       "      </requestedPrivileges>\n"
                       "    </security>\n"
                       "  </trustInfo>\n"
                       "</assembly>"));
    EXPECT_EQ(SetUtf8CodePage(manifest),
              Replaced(manifest, "</assembly>",
                       "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
                       "    <windowsSettings>\n"
                       "      " + std::string(kCodePage) + "\n"
                       "    </windowsSettings>\n"
                       "  </application>\n"
                       "</assembly>"));
}

TEST(Manifest, ChangesTheLauncherManifestInPlace)
{
    const std::string manifest = ManifestOf(LauncherFixtures()[0]);
    // The launcher manifest already requests asInvoker, so only the attribute value may change.
    EXPECT_EQ(SetExecutionLevel(manifest, "requireAdministrator"),
              Replaced(manifest, "level=\"asInvoker\"", "level=\"requireAdministrator\""));
    // Inside the windowsSettings of the asm.v3 application, not the
    // compatibility section's application.
    EXPECT_EQ(SetUtf8CodePage(manifest),
              Replaced(manifest, "    </windowsSettings>",
                       "      " + std::string(kCodePage) + "\n    </windowsSettings>"));
}

// Applying both edits to their own result must change nothing, so no second block or code page
// appears. A level set over another level must end as if set once, because the element is
// rewritten in place.
TEST(Manifest, EditsTwiceAsOnce)
{
    for (const std::string& path : {LauncherFixtures()[0], LauncherFixtures()[2]}) {
        SCOPED_TRACE(path);
        const std::string manifest = ManifestOf(path);
        const std::string once = SetUtf8CodePage(SetExecutionLevel(manifest, "asInvoker"));
        EXPECT_EQ(SetUtf8CodePage(SetExecutionLevel(once, "asInvoker")), once);
        EXPECT_EQ(SetExecutionLevel(SetExecutionLevel(manifest, "requireAdministrator"), "asInvoker"),
                  SetExecutionLevel(manifest, "asInvoker"));
    }
}

// Each case runs one edit, either the code page or the level requireAdministrator, against a
// manifest shaped unlike the fixtures, and compares the whole resulting text.
TEST(Manifest, OtherShapes)
{
    const std::string head = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
    const struct {
        const char* name;
        std::string manifest;
        bool utf8;  // else the execution level "requireAdministrator"
        std::string expected;
    } cases[] = {
        {"an empty windowsSettings",
         head + "\n  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <windowsSettings/>\n  </application>\n</assembly>",
         true,
         head + "\n  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <windowsSettings>\n      " +
             kCodePage + "\n    </windowsSettings>\n  </application>\n</assembly>"},
        {"prefixed elements",
         head + "<asmv3:application xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\"><asmv3:windowsSettings>"
                "</asmv3:windowsSettings></asmv3:application></assembly>",
         true,
         head + "<asmv3:application xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\"><asmv3:windowsSettings>\n  " +
             kCodePage + "\n</asmv3:windowsSettings></asmv3:application></assembly>"},
        {"a prefixed trustInfo gets prefixed children",
         head + "<v3:trustInfo xmlns:v3=\"urn:schemas-microsoft-com:asm.v3\"></v3:trustInfo></assembly>", false,
         head + "<v3:trustInfo xmlns:v3=\"urn:schemas-microsoft-com:asm.v3\">\n  <v3:security>\n    "
                "<v3:requestedPrivileges>\n      <v3:requestedExecutionLevel level=\"requireAdministrator\" "
                "uiAccess=\"false\"/>\n    </v3:requestedPrivileges>\n  </v3:security>\n</v3:trustInfo></assembly>"},
        {"another code page", head + "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>" +
                                  "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
                                  "Legacy</activeCodePage></windowsSettings></application></assembly>",
         true,
         head + "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>" + kCodePage +
             "</windowsSettings></application></assembly>"},
        {"an empty code page", head + "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>" +
                                   "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\"/>"
                                   "</windowsSettings></application></assembly>",
         true,
         head + "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>" + kCodePage +
             "</windowsSettings></application></assembly>"},
        {"a level without its attribute",
         head + "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\"><security><requestedPrivileges>"
                "<requestedExecutionLevel uiAccess='false'/></requestedPrivileges></security></trustInfo></assembly>",
         false,
         head + "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\"><security><requestedPrivileges>"
                "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess='false'/></requestedPrivileges>"
                "</security></trustInfo></assembly>"},
        {"a trustInfo of another namespace is not the one Windows reads",
         head + "<trustInfo xmlns=\"urn:example\"><security><requestedPrivileges><requestedExecutionLevel "
                "level=\"asInvoker\"/></requestedPrivileges></security></trustInfo></assembly>",
         false,
         head + "<trustInfo xmlns=\"urn:example\"><security><requestedPrivileges><requestedExecutionLevel "
                "level=\"asInvoker\"/></requestedPrivileges></security></trustInfo>\n"
                "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <security>\n      <requestedPrivileges>\n"
                "        <requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>\n"
                "      </requestedPrivileges>\n    </security>\n  </trustInfo>\n</assembly>"},
        {"line ends kept", "<?xml version=\"1.0\"?>\r\n" + head + "\r\n  <description>x</description>\r\n</assembly>\r\n",
         true,
         "<?xml version=\"1.0\"?>\r\n" + head + "\r\n  <description>x</description>\r\n"
             "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n    <windowsSettings>\r\n      " +
             kCodePage + "\r\n    </windowsSettings>\r\n  </application>\r\n</assembly>\r\n"},
        {"comments and CDATA are not elements",
         head + "<!-- <application xmlns=\"urn:schemas-microsoft-com:asm.v3\"> --><![CDATA[<windowsSettings>]]></assembly>",
         true,
         head + "<!-- <application xmlns=\"urn:schemas-microsoft-com:asm.v3\"> --><![CDATA[<windowsSettings>]]>\n"
                "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <windowsSettings>\n      " +
             kCodePage + "\n    </windowsSettings>\n  </application>\n</assembly>"},
    };
    // A self-closing windowsSettings is opened into a pair. Prefixed parents keep their prefix,
    // and new children of a prefixed trustInfo take it, staying in asm.v3. An existing
    // activeCodePage, with another value or empty, is replaced whole. A level element without a
    // level gets one before its other attributes, which keep their quotes. An asm.v2 trustInfo is
    // edited in place, while one in another namespace is left and an asm.v3 block added. Inserted
    // lines use CRLF where the manifest does, and tags inside comments or CDATA are not elements.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.utf8 ? SetUtf8CodePage(c.manifest) : SetExecutionLevel(c.manifest, "requireAdministrator"),
                  c.expected);
    }
}

// A declaration counts inside its element only: a sibling after it, and the
// element's parent, see the outer one again.
TEST(Manifest, NamespacesHoldInsideTheirElement)
{
    const std::vector<XmlElement> elements = ScanXml(
        "<r xmlns=\"u1\" xmlns:p=\"p1\"><a xmlns=\"u2\" xmlns:p=\"p2\"><p:b/></a><c/><p:d xmlns:p=\"p3\"/>"
        "<p:e/><f xmlns=\"\"/><g/></r>");
    std::vector<std::string> uris;
    for (const XmlElement& element : elements)
        uris.push_back(element.localName + "=" + element.namespaceUri);
    // Trace: r takes u1. a redeclares both, so a is u2 and p:b is p2. Once a closes, c is u1
    // again. p:d declares p3 for itself, but p:e after it is back to p1. xmlns="" leaves f with no
    // namespace, and g returns to u1.
    EXPECT_EQ(uris, (std::vector<std::string>{"r=u1", "a=u2", "b=p2", "c=u1", "d=p3", "e=p1", "f=",
                                              "g=u1"}));
}

// Manifests of half a megabyte in the shapes that make a careless scan slow
// (its work growing with the square of the size): deep nesting, many
// siblings on one line, many attributes, many nested elements of the name
// looked for. An edit looks at each element a few times at most, so these
// take a moment.
TEST(Manifest, LargeManifestsOfEveryShape)
{
    const std::string head = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">";
    const size_t size = 512 * 1024;
    // Appends opens until head, opens and the closes still to come pass size, then adds that many
    // closes. The text is therefore balanced and at least size bytes long. With an empty close, as
    // for siblings, it is just a run of self-closing elements.
    const auto repeated = [&](const std::string& open, const std::string& close) {
        std::string text = head;
        size_t count = 0;
        for (; text.size() + count * close.size() < size; ++count)
            text += open;
        for (size_t i = 0; i < count; ++i)
            text += close;
        return text + "</assembly>";
    };
    // Starts from the root tag without its '>', then adds a0="", a1="" and so on until size. The
    // names all differ because a repeated attribute is refused.
    std::string attributes = head.substr(0, head.size() - 1);
    for (int i = 0; attributes.size() < size; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    attributes += "></assembly>";
    const struct {
        const char* name;
        std::string manifest;
    } cases[] = {
        {"deep", repeated("<a>", "</a>")},
        {"siblings", repeated("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"/>", "")},
        {"attributes", attributes},
        {"namespaces", repeated("<x:a xmlns:x=\"urn:x\">", "</x:a>")},
        {"nested levels", repeated("<requestedExecutionLevel>", "</requestedExecutionLevel>")},
    };
    // Both edits must finish and write their element in each shape. The nested
    // requestedExecutionLevel elements lie outside any trustInfo and have no attributes, so the
    // self-closing element found must be a newly inserted one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks that each builder really reached half a megabyte.
        ASSERT_GE(c.manifest.size(), size);
        const std::string level = SetExecutionLevel(c.manifest, "requireAdministrator");
        EXPECT_NE(level.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
                  std::string::npos);
        EXPECT_NE(SetUtf8CodePage(c.manifest).find(kCodePage), std::string::npos);
    }
}

// Each of the three calls must refuse each text: empty, not XML, an unclosed root, mismatched
// tags, an unquoted or repeated attribute, a DOCTYPE, a second root, an unclosed comment, a root
// that is not assembly, and an assembly outside the asm.v1 namespace.
TEST(Manifest, RefusesWhatIsNotAnAssemblyManifest)
{
    const char* const cases[] = {
        "",
        "plain text",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><a></b></assembly>",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" x=1></assembly>",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" x=\"1\" x=\"2\"></assembly>",
        "<!DOCTYPE assembly><assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"></assembly>",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"></assembly><assembly/>",
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><!-- unclosed</assembly>",
        "<html></html>",
        "<assembly></assembly>",
    };
    for (const char* manifest : cases) {
        SCOPED_TRACE(manifest);
        EXPECT_THROW(SetUtf8CodePage(manifest), Refusal);
        EXPECT_THROW(SetExecutionLevel(manifest, "asInvoker"), Refusal);
        EXPECT_THROW(AssemblyName(manifest), Refusal);
    }
}

// The name comes from the root's own assemblyIdentity. One inside a dependency does not count, and
// with no other the result is empty rather than a refusal.
TEST(Manifest, AssemblyName)
{
    EXPECT_EQ(AssemblyName(ManifestOf(LauncherFixtures()[0])), "Microsoft.Windows.BravelleJavaClassLoader");
    EXPECT_EQ(AssemblyName("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><dependency><assemblyIdentity "
                           "name=\"Other\"/></dependency></assembly>"),
              "");
}
