#pragma once
#include <string>

// Edits of the launcher's manifest that change only what they must: every
// other byte of the text stays as it was. Both refuse a manifest that is
// not well-formed.

// The execution level the program asks for: "asInvoker",
// "highestAvailable" or "requireAdministrator". Sets the level of an
// existing requestedExecutionLevel, else adds the trustInfo elements.
std::string SetExecutionLevel(const std::string& manifest, const std::string& level);

// Makes UTF-8 the process's ANSI code page (activeCodePage, honoured from
// Windows 10 1903 on), inside the existing windowsSettings where there is
// one. Setting it twice changes nothing more.
std::string SetUtf8CodePage(const std::string& manifest);

// The assembly name of the manifest's own identity ("" when it has none).
std::string AssemblyName(const std::string& manifest);
