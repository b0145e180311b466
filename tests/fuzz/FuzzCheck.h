#pragma once
#include <cstdlib>

// A property a fuzz target checks: a violation ends the run as a crash,
// which libFuzzer reports with the input that caused it.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
