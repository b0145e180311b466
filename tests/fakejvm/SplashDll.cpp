// A test-only splashscreen.dll: the entries of a Java runtime's
// splash-screen library, recording each call in the test jvm.dll's record
// file (FAKEJVM_RECORD), so that a test sees the splash calls and the VM's
// in one order. No Windows Java runtime can be had on the build machine;
// the real library is tested on Linux.
//
//   splash init                      SplashInit (fails, returning 0, with
//                                    FAKESPLASH_FAIL=init)
//   splash scale <factor>            SplashSetScaleFactor
//   splash file <path> <0|1>         SplashLoadFile, and whether the file
//                                    could be opened (its result)
//   splash memory <size> <hex>       SplashLoadMemory: the size and the
//                                    first 8 bytes
//   splash names <file> <jar>        SplashSetFileJarName ("-" for no jar)
//   splash close                     SplashClose
// SplashGetScaledImgNameMaxPstfixLen and SplashGetScaledImageName name no
// scaled variant (the display is not scaled).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HexBytes.h"

namespace {

std::string RecordPath()
{
    const char* path = std::getenv("FAKEJVM_RECORD");
    std::string result = path ? path : "";
    if (!result.empty() && result[0] == '/') {
        for (char& c : result) {
            if (c == '/')
                c = '\\';
        }
        result = "Z:" + result;
    }
    return result;
}

void Record(const std::string& line)
{
    const std::string path = RecordPath();
    if (path.empty())
        return;
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) int SplashInit()
{
    Record("splash init");
    const char* fail = std::getenv("FAKESPLASH_FAIL");
    return fail && std::string(fail) == "init" ? 0 : 1;
}

__declspec(dllexport) void SplashSetScaleFactor(float scale)
{
    Record("splash scale " + std::to_string(static_cast<int>(scale * 100 + 0.5f) / 100));
}

__declspec(dllexport) int SplashLoadFile(const char* fileName)
{
    std::FILE* file = std::fopen(fileName, "rb");
    if (file)
        std::fclose(file);
    Record(std::string("splash file ") + fileName + (file ? " 1" : " 0"));
    return file ? 1 : 0;
}

__declspec(dllexport) int SplashLoadMemory(void* data, int size)
{
    const std::string head = testsupport::HexBytes(data, static_cast<std::size_t>(size < 0 ? 0 : size < 8 ? size : 8));
    Record("splash memory " + std::to_string(size) + " " + head);
    return 1;
}

__declspec(dllexport) void SplashSetFileJarName(const char* fileName, const char* jarName)
{
    Record(std::string("splash names ") + (fileName ? fileName : "-") + " " +
           (jarName ? jarName : "-"));
}

__declspec(dllexport) void SplashClose()
{
    Record("splash close");
}

__declspec(dllexport) int SplashGetScaledImgNameMaxPstfixLen(const char* fileName)
{
    return static_cast<int>(std::string(fileName ? fileName : "").size()) + 8;
}

__declspec(dllexport) unsigned char SplashGetScaledImageName(const char*, const char*,
                                                             float* scale, char*, size_t)
{
    if (scale)
        *scale = 1;
    return 0;
}

}  // extern "C"
