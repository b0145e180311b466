#pragma once
// What the branding tool's fuzz targets share: a check that stops the run
// where libFuzzer sees it.
#include <cstdlib>

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
