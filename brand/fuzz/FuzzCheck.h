#pragma once
// What the branding tool's fuzz targets share: a check that stops the run
// where libFuzzer sees it, and resources compared as the tool keeps them.
#include <cstdlib>
#include <vector>

#include "brand/Resources.h"

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

inline bool SameResources(const std::vector<Resource>& a, const std::vector<Resource>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].name != b[i].name || a[i].language != b[i].language ||
            a[i].codePage != b[i].codePage || a[i].data != b[i].data)
            return false;
    }
    return true;
}
