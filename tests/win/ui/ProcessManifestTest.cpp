#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The launcher's manifest as the system's loader reads it: this program
// carries the same generated manifest (ui_tests.rc), so the process's own
// activation context shows what the launcher's process gets. Wine reports
// every process as DPI-aware whatever its manifest says, so the DPI
// settings are read from the activation context, not from the DPI API.

namespace {

std::wstring Setting(const wchar_t* nameSpace, const wchar_t* name)
{
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, nameSpace, name, value, 128, &written))
        return L"(none, error " + std::to_wstring(GetLastError()) + L")";
    return value;
}

// Raw bytes of one kind of information about the process's default context.
std::vector<BYTE> ContextInformation(ULONG kind)
{
    std::vector<BYTE> buffer(1024);
    SIZE_T written = 0;
    if (!QueryActCtxW(0, nullptr, nullptr, kind, buffer.data(), buffer.size(), &written))
        return {};
    buffer.resize(written);
    return buffer;
}

TEST(ProcessManifest, DpiAwareAsJavaw)
{
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
              L"true/PM");
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor, system");
}

TEST(ProcessManifest, RunsAsInvokerWithoutUiAccess)
{
    const std::vector<BYTE> raw = ContextInformation(RunlevelInformationInActivationContext);
    ASSERT_GE(raw.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
    std::memcpy(&level, raw.data(), sizeof(level));
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST(ProcessManifest, SupportsVistaToWindows11)
{
    // The element layout grew a field in later systems; the identifiers are
    // looked for wherever they lie in the record.
    const std::vector<BYTE> raw = ContextInformation(CompatibilityInformationInActivationContext);
    ASSERT_GE(raw.size(), sizeof(DWORD));
    DWORD count = 0;
    std::memcpy(&count, raw.data(), sizeof(count));
    EXPECT_EQ(count, 5u);
    const GUID systems[] = {
        {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}},  // Vista
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},  // 7
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},  // 8
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},  // 8.1
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},  // 10, 11
    };
    for (const GUID& system : systems) {
        bool found = false;
        for (std::size_t at = sizeof(DWORD); at + sizeof(GUID) <= raw.size() && !found; ++at)
            found = std::memcmp(raw.data() + at, &system, sizeof(GUID)) == 0;
        EXPECT_TRUE(found) << std::hex << system.Data1;
    }
}

TEST(ProcessManifest, CommonControlsVersion6)
{
    // The library this program's imports were bound to, as the manifest's
    // dependency chose it: the side-by-side assembly, not the system
    // folder's version 5. (Wine's version 6 reports 5.81 as its version
    // number, so the assembly's folder is what tells them apart.)
    HMODULE controls = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(&InitCommonControlsEx), &controls));
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(controls, path, MAX_PATH), 0u);
    std::string folder = path;
    CharLowerA(folder.data());
    EXPECT_NE(folder.find("microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::string::npos)
        << path;
}

}  // namespace
