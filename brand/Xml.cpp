/*
 * Scans manifest text once, left to right, recording where each element's tags and attribute
 * values lie so that an edit can splice in new bytes. ScanXml drives the small readers below and
 * keeps a stack of open elements, matching each end tag against the innermost one. NamespaceScopes
 * binds an element's xmlns declarations at its start tag and drops them at its end, so each
 * element's namespace is resolved as it is read. Any malformed construct ends the scan with one
 * Refusal.
 */
#include "brand/Xml.h"

#include <map>
#include <set>

#include "brand/Bytes.h"

namespace {

// The message of every refusal made through Fail.
const char* const kMalformed = "the executable's manifest is not well-formed XML";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Anything but whitespace, markup and quotes counts, so names get no further checks.
bool IsNameChar(char c)
{
    return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

[[noreturn]] void Fail()
{
    throw Refusal(kMalformed);
}

// Skips to after the first occurrence of terminator at or after at.
size_t SkipPast(const std::string& text, size_t at, const char* terminator)
{
    const size_t found = text.find(terminator, at);
    if (found == std::string::npos)
        Fail();
    // Example: for "<!--x-->" searched from 4, "-->" is found at 5, so the scan resumes at 8.
    return found + std::char_traits<char>::length(terminator);
}

// Returns the position after the name; an empty name, as in "< a" or "</>", is refused.
size_t ReadName(const std::string& text, size_t at, std::string& name)
{
    const size_t start = at;
    while (at < text.size() && IsNameChar(text[at]))
        ++at;
    if (at == start)
        Fail();
    name = text.substr(start, at - start);
    return at;
}

// May return text.size(); every caller checks before indexing.
size_t SkipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// The namespaces in scope while the text is read: for each prefix (empty:
// the default namespace) the values of the declarations of the elements
// open around the current one, the innermost last. An element's
// declarations are bound when its start tag is read and dropped when it
// ends, so that resolving a name costs the same at any depth.
class NamespaceScopes {
public:
    // Binds the xmlns attributes of an element; returns the prefixes bound.
    std::vector<std::string> Declare(const XmlElement& element)
    {
        // "xmlns:" with nothing after it is treated as an ordinary attribute. ScanXml refuses
        // duplicate attribute names first, so a prefix appears here at most once per element.
        std::vector<std::string> prefixes;
        for (const XmlAttribute& attribute : element.attributes) {
            if (attribute.name == "xmlns")
                prefixes.push_back("");
            else if (attribute.name.size() > 6 && attribute.name.compare(0, 6, "xmlns:") == 0)
                prefixes.push_back(attribute.name.substr(6));
            else
                continue;
            bound_[prefixes.back()].push_back(attribute.value);
        }
        return prefixes;
    }

    // Must receive exactly the list that Declare returned, once, or an outer binding is lost.
    void Drop(const std::vector<std::string>& prefixes)
    {
        for (const std::string& prefix : prefixes)
            bound_[prefix].pop_back();
    }

    std::string Resolve(const std::string& prefix) const
    {
        const auto found = bound_.find(prefix);
        // An unbound prefix resolves to an empty string, as does xmlns="".
        return found == bound_.end() || found->second.empty() ? "" : found->second.back();
    }

private:
    // One stack per prefix; the innermost binding is last.
    std::map<std::string, std::vector<std::string>> bound_;
};

}  // namespace

// Matches the qualified name exactly, prefix included.
const XmlAttribute* XmlElement::Attribute(const std::string& name) const
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == name)
            return &attribute;
    }
    return nullptr;
}

// Text between tags is skipped unread. open holds indices into elements, which stay valid while
// the vector grows.
std::vector<XmlElement> ScanXml(const std::string& text)
{
    std::vector<XmlElement> elements;
    std::vector<int> open;
    // What each open element bound, to be dropped at its end tag.
    std::vector<std::vector<std::string>> declared;
    NamespaceScopes scopes;
    bool rootSeen = false;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        // Comment and CDATA come before the general "<!" test, which refuses anything else, such
        // as a DOCTYPE; "<?" skips processing instructions and the XML declaration.
        if (text.compare(at, 4, "<!--") == 0) {
            at = SkipPast(text, at + 4, "-->");
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            at = SkipPast(text, at + 9, "]]>");
        } else if (text.compare(at, 2, "<?") == 0) {
            at = SkipPast(text, at + 2, "?>");
        } else if (text.compare(at, 2, "<!") == 0) {
            Fail();
        } else if (text.compare(at, 2, "</") == 0) {
            std::string name;
            // An end tag is its name, optional spaces and '>'; the name must equal the innermost
            // open element's, prefix included.
            size_t p = SkipSpace(text, ReadName(text, at + 2, name));
            if (open.empty() || p >= text.size() || text[p] != '>' ||
                elements[open.back()].qualifiedName != name)
                Fail();
            XmlElement& element = elements[open.back()];
            element.endTagStart = at;
            open.pop_back();
            scopes.Drop(declared.back());
            declared.pop_back();
            at = p + 1;
        } else {
            // A second top-level element is refused.
            if (open.empty() && rootSeen)
                Fail();
            XmlElement element;
            element.start = at;
            element.parent = open.empty() ? -1 : open.back();
            size_t p = ReadName(text, at + 1, element.qualifiedName);
            // Attribute names seen in this tag; a repeated one is refused.
            std::set<std::string> names;
            for (;;) {
                p = SkipSpace(text, p);
                if (p >= text.size())
                    Fail();
                if (text[p] == '>' || text.compare(p, 2, "/>") == 0)
                    break;
                XmlAttribute attribute;
                p = SkipSpace(text, ReadName(text, p, attribute.name));
                if (p >= text.size() || text[p] != '=')
                    Fail();
                p = SkipSpace(text, p + 1);
                if (p >= text.size() || (text[p] != '"' && text[p] != '\''))
                    Fail();
                // A value runs to the next quote of the same kind, so the other kind may appear
                // inside it.
                const size_t close = text.find(text[p], p + 1);
                if (close == std::string::npos)
                    Fail();
                attribute.valueStart = p + 1;
                attribute.valueEnd = close;
                attribute.value = text.substr(p + 1, close - p - 1);
                if (!names.insert(attribute.name).second)
                    Fail();
                element.attributes.push_back(std::move(attribute));
                p = close + 1;
            }
            // The break above leaves p on '>' or on the '/' of "/>".
            element.selfClosing = text[p] == '/';
            // Example: for "<a/>" at 0, p is 2 and startTagEnd is 4, which is also its
            // endTagStart.
            element.startTagEnd = p + (element.selfClosing ? 2 : 1);
            const size_t colon = element.qualifiedName.find(':');
            if (colon != std::string::npos) {
                element.prefix = element.qualifiedName.substr(0, colon);
                element.localName = element.qualifiedName.substr(colon + 1);
            } else {
                element.localName = element.qualifiedName;
            }
            if (element.selfClosing)
                element.endTagStart = element.startTagEnd;
            // Declaring before resolving lets an element's own xmlns apply to its name: <a:x
            // xmlns:a="u"/> resolves to "u".
            std::vector<std::string> prefixes = scopes.Declare(element);
            element.namespaceUri = scopes.Resolve(element.prefix);
            elements.push_back(std::move(element));
            const int index = static_cast<int>(elements.size()) - 1;
            if (elements[index].selfClosing) {
                // A self-closing element drops its bindings at once, because no end tag will.
                scopes.Drop(prefixes);
            } else {
                open.push_back(index);
                declared.push_back(std::move(prefixes));
            }
            rootSeen = true;
            at = elements[index].startTagEnd;
        }
    }
    // An unclosed element, or text with no element at all, such as empty text, is refused.
    if (!open.empty() || !rootSeen)
        Fail();
    return elements;
}
