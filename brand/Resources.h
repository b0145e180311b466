#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "brand/Bytes.h"

class PeImage;

// A resource type or name: a number, or a text (UTF-16, as stored).
struct ResourceName {
    bool isNumber = true;
    uint16_t number = 0;
    std::u16string text;

    static ResourceName Number(uint16_t number) { return {true, number, {}}; }
};

bool operator==(const ResourceName& a, const ResourceName& b);
inline bool operator!=(const ResourceName& a, const ResourceName& b) { return !(a == b); }

// The order of a resource directory: named entries first, without regard
// to ASCII case (as the loader searches them), then numbers ascending.
bool NameLess(const ResourceName& a, const ResourceName& b);

// One leaf of the resource tree: type, name and language lead to its data.
struct Resource {
    ResourceName type;
    ResourceName name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    Bytes data;
};

// The standard resource types the tool deals with.
constexpr uint16_t kTypeIcon = 3;
constexpr uint16_t kTypeDialog = 5;
constexpr uint16_t kTypeGroupIcon = 14;
constexpr uint16_t kTypeVersion = 16;
constexpr uint16_t kTypeManifest = 24;

// Every resource of the image's resource section, in directory order.
// Refuses a tree that is not the three levels the loader reads (type,
// name, language), that shares or repeats entries, or whose offsets lead
// outside the image.
std::vector<Resource> ReadResources(const PeImage& image);

// A resource section for the given address: the directory tables
// (breadth first), the name strings, the data entries, then each
// resource's data on an 8-byte boundary. The result depends only on the
// resources, not on their order in the list. Refuses duplicates.
Bytes WriteResources(std::vector<Resource> resources, uint32_t sectionRva);

// The image with its resource section rewritten to hold resources (see
// WriteResources and ReplaceResourceSection).
Bytes WithResources(const PeImage& image, std::vector<Resource> resources);

// The first resource of that type and name, any language; null when none.
const Resource* FindResource(const std::vector<Resource>& resources, uint16_t type, uint16_t name);
Resource* FindResource(std::vector<Resource>& resources, uint16_t type, uint16_t name);
