#pragma once
#include <windows.h>

#include <string>

// Writes all of text to a file or pipe handle, through short writes; false
// when a write fails.
inline bool WriteWhole(HANDLE file, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(file, p, static_cast<DWORD>(left), &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}
