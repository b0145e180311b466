#pragma once
#include <optional>
#include <string>
#include <vector>

#include "brand/Bytes.h"
#include "brand/IconFile.h"
#include "brand/VersionResource.h"
#include "resources/resource.h"

// The resources that make a launcher executable: the JRE-not-found
// dialog, the application icon's group and the manifest with the
// launcher's assembly identity.
constexpr uint16_t kLauncherDialog = IDD_JRE_NOT_FOUND;
constexpr uint16_t kLauncherIconGroup = IDI_APPLICATION_ICON;
constexpr uint16_t kManifestId = 1;

// What branding changes; whatever is left empty stays as it is.
struct Branding {
    std::optional<std::vector<IconImage>> icon;
    VersionChanges version;
    std::string executionLevel;
    bool utf8 = false;
    // "console" or "windows"; empty keeps the executable's.
    std::string subsystem;
};

// A branded copy of a launcher executable (32- or 64-bit): the icon group,
// version resource, manifest and subsystem changed as asked, every other
// resource and the data after the last section kept. Refuses a signed executable and
// anything that is not a launcher.
Bytes BrandLauncher(Bytes executable, const Branding& branding);
