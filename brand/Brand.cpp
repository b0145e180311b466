/*
 * Turns a launcher executable into a branded copy. It parses the PE image, reads the resource tree
 * into a flat list and checks that the list holds the launcher's dialog, icon group and manifest.
 * It then edits the icon group, the version resource and the manifest text in that list, as the
 * Branding asks. WithResources rebuilds the file from the image and the edited list. The subsystem
 * and the checksum are patched afterwards, at offsets that the input image reports.
 */
#include "brand/Brand.h"

#include <utility>

#include "brand/Manifest.h"
#include "brand/PeImage.h"
#include "brand/Resources.h"

namespace {

const char* const kLauncherAssemblyName = "Microsoft.Windows.BravelleJavaClassLoader";

// Refuses with the first missing piece, checked in this order: dialog, icon group, manifest, then
// the manifest's assembly name. Passing this check is what lets BrandLauncher use the manifest
// later without a null check.
void CheckIsLauncher(const std::vector<Resource>& resources)
{
    const char* missing = nullptr;
    if (!FindResource(resources, kTypeDialog, kLauncherDialog))
        missing = "no JRE dialog 201";
    else if (!FindResource(resources, kTypeGroupIcon, kLauncherIconGroup))
        missing = "no icon group 128";
    else if (const Resource* manifest = FindResource(resources, kTypeManifest, kManifestId)) {
        // Resource data is raw bytes; the manifest is copied into a narrow string for the XML
        // helpers.
        const std::string text(manifest->data.begin(), manifest->data.end());
        if (AssemblyName(text) != kLauncherAssemblyName)
            missing = "its manifest names another program";
    } else {
        missing = "no manifest";
    }
    if (missing)
        throw Refusal(std::string("not a launcher executable (") + missing + ")");
}

}  // namespace

Bytes BrandLauncher(Bytes executable, const Branding& branding)
{
    // Moved, not copied: the file may carry a large archive after its
    // sections.
    const PeImage image(std::move(executable));
    // A signature covers the bytes about to change, so a signed input is refused before any
    // parsing of resources.
    if (image.Directory(kCertificateTable).size != 0)
        throw Refusal("the executable is signed: brand it before signing it");
    if (image.Directory(kResourceDirectory).size == 0)
        throw Refusal("not a launcher executable (no resources)");
    std::vector<Resource> resources = ReadResources(image);
    CheckIsLauncher(resources);

    if (branding.icon)
        ReplaceIconGroup(resources, kLauncherIconGroup, *branding.icon);

    if (!branding.version.Empty()) {
        Resource* version = FindResource(resources, kTypeVersion, 1);
        if (!version)
            throw Refusal("the executable has no version resource");
        VersionBlock root = ReadVersionResource(version->data);
        ApplyVersionChanges(root, branding.version);
        version->data = WriteVersionResource(root);
    }

    if (!branding.executionLevel.empty() || branding.utf8) {
        // Never null here: CheckIsLauncher has already refused an executable without this
        // manifest.
        Resource* manifest = FindResource(resources, kTypeManifest, kManifestId);
        std::string text(manifest->data.begin(), manifest->data.end());
        // When both are asked for, the execution level is applied first and the UTF-8 edit works
        // on the result.
        if (!branding.executionLevel.empty())
            text = SetExecutionLevel(text, branding.executionLevel);
        if (branding.utf8)
            text = SetUtf8CodePage(text);
        manifest->data.assign(text.begin(), text.end());
    }

    Bytes branded = WithResources(image, std::move(resources));
    // The headers do not move: the fields lie where they lay in the input.
    if (!branding.subsystem.empty()) {
        // The subsystem is written only when asked for. The checksum is then recomputed over the
        // patched file, so this order is required.
        PutU16(branded, image.SubsystemOffset(),
               branding.subsystem == "console" ? kSubsystemConsole : kSubsystemWindows);
        PutU32(branded, image.ChecksumOffset(), PeChecksum(branded, image.ChecksumOffset()));
    }
    return branded;
}
