#include <gtest/gtest.h>

#include <map>

#include "launcher/Variables.h"

namespace {

struct ExpandCase {
    const char* text;
    const char* expanded;
};

class ExpandVariablesTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandVariablesTest, ReplacesSetNamesOnly)
{
    const std::map<std::string, std::string> variables = {
        {"EXEDIR", "C:\\Apps\\Viewer"},
        {"EXEFILE", "C:\\Apps\\Viewer\\viewer.exe"},
        {"EMPTY", ""},
        {"PERCENT", "100%EXEDIR%"},
        {"A B", "blank"},
    };
    const auto lookup = [&variables](const std::string& name, std::string& value) {
        auto found = variables.find(name);
        if (found == variables.end())
            return false;
        value = found->second;
        return true;
    };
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
    int lookups = 0;
    const auto lookup = [&lookups](const std::string&, std::string&) {
        ++lookups;
        return false;
    };
    EXPECT_EQ(ExpandVariables(text, lookup), text);
    EXPECT_EQ(lookups, 1);
}

}  // namespace
