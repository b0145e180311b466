// Reads a branded executable back through Windows' own functions and
// prints what they return as one JSON line (console program, test only):
//
//   versionprobe EXE
//
//   {"acp":1252,
//    "fileVersion":"1.2.3.4","productVersion":"1.2.3.4",
//    "translation":"040904b0",
//    "strings":{"CompanyName":"<hex of the ANSI bytes>",...},
//    "iconGroups":N,
//    "icons":[{"size":16,"width":16,"height":16,"pixel":"ff0000"},...],
//    "extracted":{"large":{...},"small":{...}},
//    "dialog201":"<hex>","manifest":"<hex>"}
//
// Version data through GetFileVersionInfoA and VerQueryValueA; icons by
// LoadImageA from the executable loaded as a data file and by
// ExtractIconExA; "pixel" is the colour (rrggbb) at the middle of the icon.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HexBytes.h"

namespace {

const char* const kStringNames[] = {
    "Comments",     "CompanyName",     "FileDescription",  "FileVersion",
    "InternalName", "LegalCopyright",  "LegalTrademarks",  "OriginalFilename",
    "PrivateBuild", "ProductName",     "ProductVersion",   "SpecialBuild",
};

std::string Dotted(DWORD high, DWORD low)
{
    char text[64];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", high >> 16, high & 0xffff, low >> 16, low & 0xffff);
    return text;
}

// Size and middle colour of an icon, as JSON.
std::string DescribeIcon(HICON icon)
{
    if (!icon)
        return "null";
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return "null";
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    const DWORD middle = pixels.empty() ? 0 : pixels[pixels.size() / 2 + bitmap.bmWidth / 2];
    char text[128];
    std::snprintf(text, sizeof text, "{\"width\":%ld,\"height\":%ld,\"pixel\":\"%06lx\"}", bitmap.bmWidth,
                  bitmap.bmHeight, middle & 0xffffff);
    return text;
}

std::string ResourceHex(HMODULE module, int id, LPCSTR type)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found)
        return "null";
    HGLOBAL loaded = LoadResource(module, found);
    return "\"" + testsupport::HexBytes(LockResource(loaded), SizeofResource(module, found)) + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: versionprobe EXE\n", stderr);
        return 2;
    }
    const char* exe = argv[1];
    std::string json = "{\"acp\":" + std::to_string(GetACP());

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe, &handle);
    std::vector<char> data(size);
    if (size && GetFileVersionInfoA(exe, 0, size, data.data())) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
            json += ",\"fileVersion\":\"" + Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + "\"";
            json += ",\"productVersion\":\"" + Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS) + "\"";
        }
        WORD* translation = nullptr;
        if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                           &length) && length >= 4) {
            char key[16];
            std::snprintf(key, sizeof key, "%04x%04x", translation[0], translation[1]);
            json += ",\"translation\":\"" + std::string(key) + "\",\"strings\":{";
            bool first = true;
            for (const char* name : kStringNames) {
                const std::string path = "\\StringFileInfo\\" + std::string(key) + "\\" + name;
                char* value = nullptr;
                if (VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value) {
                    json += std::string(first ? "" : ",") + "\"" + name + "\":\"" + testsupport::HexBytes(value, strlen(value)) + "\"";
                    first = false;
                }
            }
            json += "}";
        }
    }

    json += ",\"iconGroups\":" + std::to_string(ExtractIconExA(exe, -1, nullptr, nullptr, 0));
    HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    json += ",\"icons\":[";
    bool first = true;
    for (int size : {16, 32, 48, 256}) {
        HICON icon = module ? static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(128), IMAGE_ICON, size, size, 0))
                            : nullptr;
        json += std::string(first ? "" : ",") + "{\"size\":" + std::to_string(size) +
                ",\"icon\":" + DescribeIcon(icon) + "}";
        first = false;
        if (icon)
            DestroyIcon(icon);
    }
    json += "]";
    HICON large = nullptr;
    HICON smallIcon = nullptr;
    ExtractIconExA(exe, 0, &large, &smallIcon, 1);
    json += ",\"extracted\":{\"large\":" + DescribeIcon(large) + ",\"small\":" + DescribeIcon(smallIcon) + "}";
    if (large)
        DestroyIcon(large);
    if (smallIcon)
        DestroyIcon(smallIcon);
    json += ",\"dialog201\":" + (module ? ResourceHex(module, 201, MAKEINTRESOURCEA(5)) : "null");
    json += ",\"manifest\":" + (module ? ResourceHex(module, 1, MAKEINTRESOURCEA(24)) : "null");
    json += "}\n";
    if (module)
        FreeLibrary(module);
    std::fputs(json.c_str(), stdout);
    return 0;
}
