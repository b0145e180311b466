#include "brand/Xml.h"

#include "brand/Bytes.h"

namespace {

const char* const kMalformed = "the executable's manifest is not well-formed XML";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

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
    return found + std::char_traits<char>::length(terminator);
}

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

size_t SkipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    return at;
}

// The namespace bound to prefix (empty: the default namespace) for the
// element at index, looking outwards through its ancestors.
std::string Resolve(const std::vector<XmlElement>& elements, int index, const std::string& prefix)
{
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (int i = index; i >= 0; i = elements[i].parent) {
        if (const XmlAttribute* declared = elements[i].Attribute(attribute))
            return declared->value;
    }
    return "";
}

}  // namespace

const XmlAttribute* XmlElement::Attribute(const std::string& name) const
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == name)
            return &attribute;
    }
    return nullptr;
}

std::vector<XmlElement> ScanXml(const std::string& text)
{
    std::vector<XmlElement> elements;
    std::vector<int> open;
    bool rootSeen = false;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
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
            size_t p = SkipSpace(text, ReadName(text, at + 2, name));
            if (open.empty() || p >= text.size() || text[p] != '>' ||
                elements[open.back()].qualifiedName != name)
                Fail();
            XmlElement& element = elements[open.back()];
            element.endTagStart = at;
            open.pop_back();
            at = p + 1;
        } else {
            if (open.empty() && rootSeen)
                Fail();
            XmlElement element;
            element.start = at;
            element.parent = open.empty() ? -1 : open.back();
            size_t p = ReadName(text, at + 1, element.qualifiedName);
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
                const size_t close = text.find(text[p], p + 1);
                if (close == std::string::npos)
                    Fail();
                attribute.valueStart = p + 1;
                attribute.valueEnd = close;
                attribute.value = text.substr(p + 1, close - p - 1);
                if (element.Attribute(attribute.name))
                    Fail();
                element.attributes.push_back(std::move(attribute));
                p = close + 1;
            }
            element.selfClosing = text[p] == '/';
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
            elements.push_back(std::move(element));
            const int index = static_cast<int>(elements.size()) - 1;
            elements[index].namespaceUri = Resolve(elements, index, elements[index].prefix);
            if (!elements[index].selfClosing)
                open.push_back(index);
            rootSeen = true;
            at = elements[index].startTagEnd;
        }
    }
    if (!open.empty() || !rootSeen)
        Fail();
    return elements;
}
