#pragma once
#include <vector>

#include "launcher/Platform.h"

// Every Java runtime registered in the registry, in the order the search
// takes them: under HKEY_LOCAL_MACHINE the JavaSoft keys (the classic "Java
// Runtime Environment" first, then "JRE", "JDK", "Java Development Kit"),
// the vendors' MSI keys, Azul Zulu and BellSoft Liberica; then the same
// under HKEY_CURRENT_USER (per-user installs). Read in the process's own
// registry view: a 32-bit launcher sees the registrations of the 32-bit
// runtimes, the ones it can load.
std::vector<InstalledRuntime> ListRegisteredRuntimes();
