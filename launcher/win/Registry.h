#pragma once
#include <windows.h>

#include <string>

#include "launcher/StringList.h"
#include "launcher/win/Handles.h"

// Read-only registry access.

// The key opened with KEY_READ, or an empty owner. root may be a predefined
// key or any open one.
UniqueRegKey OpenRegistryKey(HKEY root, const std::string& path);

// The names of the key's subkeys in the system's order. A name longer than
// MAX_PATH bytes is left out; any other enumeration error ends the list. No
// key gives no names.
StringList ListSubkeys(HKEY key);

// The value's data as narrow text up to its first NUL, whatever its type.
// False without a key, without such a value, or when it holds no data.
bool ReadRegistryString(HKEY key, const std::string& name, std::string& text);

// A string value: REG_SZ, or REG_EXPAND_SZ with its %variables% expanded.
// False for a value of another type (a DWORD, binary data), and as for
// ReadRegistryString.
bool ReadRegistryText(HKEY key, const std::string& name, std::string& text);
