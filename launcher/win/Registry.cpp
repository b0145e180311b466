#include "launcher/win/Registry.h"

#include <vector>

namespace {

// The value's type and its data as narrow text up to its first NUL, never
// past the size the system returned.
bool QueryValue(HKEY key, const std::string& name, DWORD& type, std::string& text)
{
    if (!key)
        return false;
    DWORD size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return false;
    std::vector<char> data(size);
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    std::string::size_type length = 0;
    while (length < size && length < data.size() && data[length] != '\0')
        ++length;
    text.assign(data.data(), length);
    return true;
}

std::string ExpandEnvironmentText(const std::string& text)
{
    const DWORD size = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (size == 0)
        return text;
    std::vector<char> expanded(size);
    const DWORD length = ExpandEnvironmentStringsA(text.c_str(), expanded.data(), size);
    if (length == 0 || length > size)
        return text;
    return std::string(expanded.data());
}

}  // namespace

UniqueRegKey OpenRegistryKey(HKEY root, const std::string& path)
{
    UniqueRegKey key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS)
        key.Release();  // the system leaves the handle undefined on failure
    return key;
}

StringList ListSubkeys(HKEY key)
{
    StringList names;
    if (!key)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[260];
        DWORD length = sizeof(name);
        const LONG result =
            RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // A name longer than the buffer (a long name of double-byte
        // characters) is no version and no product: that key is passed
        // over, and those after it are still listed.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

bool ReadRegistryString(HKEY key, const std::string& name, std::string& text)
{
    DWORD type = REG_NONE;
    return QueryValue(key, name, type, text);
}

bool ReadRegistryText(HKEY key, const std::string& name, std::string& text)
{
    DWORD type = REG_NONE;
    std::string value;
    if (!QueryValue(key, name, type, value) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    text = type == REG_EXPAND_SZ ? ExpandEnvironmentText(value) : value;
    return true;
}
