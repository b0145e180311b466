/*
 * Checks ExpandVariables against a table of texts and their expected results. ExpandVariables
 * replaces each %NAME% span with the value that a VariableLookup finds for NAME. A map stands in
 * for that lookup and counts its calls, so a test can also check how often names are looked up.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "launcher/Variables.h"

namespace {

struct ExpandCase {
    const char* text;
    const char* expanded;
};

class ExpandVariablesTest : public ::testing::TestWithParam<ExpandCase> {};

// Answers from a fixed map and leaves value untouched when the name is absent.
class MapLookup : public VariableLookup {
public:
    explicit MapLookup(std::map<std::string, std::string> variables) : variables_(std::move(variables)) {}
    bool Find(const std::string& name, std::string& value) const override
    {
        ++lookups;
        auto found = variables_.find(name);
        if (found == variables_.end())
            return false;
        value = found->second;
        return true;
    }
    // Mutable because Find is const; it counts every call, whether the name is found or not.
    mutable int lookups = 0;

private:
    std::map<std::string, std::string> variables_;
};

TEST_P(ExpandVariablesTest, ReplacesSetNamesOnly)
{
    // EMPTY checks that an empty value still replaces its span. PERCENT checks that a value
    // holding %EXEDIR% is inserted as written. "A B" checks that a name may hold a blank.
    const MapLookup lookup({
        {"EXEDIR", "C:\\Apps\\Viewer"},
        {"EXEFILE", "C:\\Apps\\Viewer\\viewer.exe"},
        {"EMPTY", ""},
        {"PERCENT", "100%EXEDIR%"},
        {"A B", "blank"},
    });
    EXPECT_EQ(ExpandVariables(GetParam().text, lookup), GetParam().expanded) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, ExpandVariablesTest, ::testing::Values(
    ExpandCase{"lib\\viewer.jar", "lib\\viewer.jar"},
    ExpandCase{"", ""},
    ExpandCase{"%EXEDIR%\\lib\\viewer.jar", "C:\\Apps\\Viewer\\lib\\viewer.jar"},
    ExpandCase{"%EXEFILE%", "C:\\Apps\\Viewer\\viewer.exe"},
    ExpandCase{"%EXEDIR%\\a.jar;%EXEDIR%\\b.jar", "C:\\Apps\\Viewer\\a.jar;C:\\Apps\\Viewer\\b.jar"},
    ExpandCase{"-Dapp.home=%EXEDIR%", "-Dapp.home=C:\\Apps\\Viewer"},
    ExpandCase{"x%EMPTY%y", "xy"},
    ExpandCase{"%UNSET%\\lib", "%UNSET%\\lib"},            // not set: as written
    ExpandCase{"%UNSET%EXEDIR%", "%UNSETC:\\Apps\\Viewer"},  // the closing '%' may open the next
    ExpandCase{"100%", "100%"},                              // a lone '%'
    ExpandCase{"%", "%"},
    ExpandCase{"%%", "%%"},
    ExpandCase{"50%%EXEDIR%", "50%C:\\Apps\\Viewer"},
    ExpandCase{"%EXEDIR", "%EXEDIR"},                        // never closed
    ExpandCase{"%PERCENT%", "100%EXEDIR%"},                  // values are not expanded again
    ExpandCase{"%A B%", "blank"},
    ExpandCase{"%X=Y%", "%X=Y%"}));                          // '=' is in no name

TEST(ExpandVariables, AVeryLongNameStaysAsWritten)
{
    const std::string text = "%" + std::string(10000, 'N') + "%\\lib";
    const MapLookup lookup({});
    EXPECT_EQ(ExpandVariables(text, lookup), text);
    // There is one lookup for the 10000-character name: it is tried once as a whole and, not being
    // set, copied through unchanged.
    EXPECT_EQ(lookup.lookups, 1);
}

}  // namespace
