#include <gtest/gtest.h>

#include <string>

#include "ui/FitText.h"

namespace {

// Widths of a proportional font: 'i' and '.' narrow, 'm' and 'w' wide,
// every other character 2.
long Width(const std::string& text)
{
    long width = 0;
    for (const char c : text)
        width += (c == 'i' || c == '.') ? 1 : (c == 'm' || c == 'w') ? 4 : 2;
    return width;
}

TEST(FitWithEllipsis, WholeWhenItFitsElseTheLongestBeginningThatFitsWithTheEllipsis)
{
    struct Case {
        const char* text;
        long width;
        const char* shown;
    };
    const Case cases[] = {
        {"https://adoptium.net", 41, "https://adoptium.net"},
        {"https://adoptium.net", 40, "https://adoptium.net"},  // exactly
        {"https://adoptium.net", 39, "https://adoptium.n..."},
        {"https://adoptium.net", 35, "https://adoptiu..."},  // the wide 'm' does not fit
        {"wmwm", 6, "..."},                                  // no character fits with the dots
        {"wmwm", 2, "..."},                                  // nor the dots themselves
        {"iiii", 4, "iiii"},
        {"iiiii", 4, "i..."},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitWithEllipsis(c.text, c.width, Width), c.shown)
            << c.text << " in " << c.width;
}

TEST(FitWithEllipsis, TheShownTextNeverExceedsTheWidthOnceACharacterFits)
{
    const std::string address = "https://example.com/downloads/java/runtime?os=windows&arch=x86";
    for (long width = Width("a..."); width < Width(address) + 3; ++width) {
        const std::string shown = FitWithEllipsis(address, width, Width);
        EXPECT_LE(Width(shown), width) << shown;
        if (shown != address) {
            // One more character would not have fitted.
            const std::string head = shown.substr(0, shown.size() - 3);
            EXPECT_EQ(address.compare(0, head.size(), head), 0) << shown;
            EXPECT_GT(Width(address.substr(0, head.size() + 1) + "..."), width) << shown;
        }
    }
}

}  // namespace
