#pragma once
#include <string>

// Where the values of %NAME% references come from.
class VariableLookup {
public:
    virtual ~VariableLookup() = default;
    // False when the variable is not set.
    virtual bool Find(const std::string& name, std::string& value) const = 0;
};

// Every %NAME% of text whose NAME is set is replaced by its value; every
// other '%' is an ordinary character, so a name that is not set, a lone '%'
// and "%%" stay as written. A name is not empty and holds no '='. Values are
// inserted as they are: a '%' inside one is not expanded again. A text
// without '%' comes back unchanged.
std::string ExpandVariables(const std::string& text, const VariableLookup& lookup);
