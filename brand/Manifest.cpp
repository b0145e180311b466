#include "brand/Manifest.h"

#include <vector>

#include "brand/Bytes.h"
#include "brand/Xml.h"

namespace {

const char* const kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
const char* const kAsmV2 = "urn:schemas-microsoft-com:asm.v2";
const char* const kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
const char* const kSettings2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings";

// One element of a path below the root: found by its local name in one of
// the namespaces, or made in the first of them.
struct Step {
    std::string localName;
    std::vector<std::string> namespaces;
    std::string attributes;  // for a new element: ` name="value"`...
    std::string content;     // for a new element: empty makes it empty
};

bool Matches(const XmlElement& element, const Step& step)
{
    if (element.localName != step.localName)
        return false;
    for (const std::string& ns : step.namespaces) {
        if (element.namespaceUri == ns)
            return true;
    }
    return false;
}

// The manifest's elements, the root first, and the children of each, in
// document order: every edit looks at each element a few times at most, so
// that its cost grows with the manifest's size and not faster.
struct Document {
    std::vector<XmlElement> elements;
    std::vector<std::vector<int>> children;
};

// Refuses a manifest that is not an assembly manifest.
Document ScanManifest(const std::string& text)
{
    Document document;
    document.elements = ScanXml(text);
    const XmlElement& root = document.elements.front();
    if (root.localName != "assembly" || root.namespaceUri != kAsmV1)
        throw Refusal("the executable's manifest is not an assembly manifest");
    document.children.resize(document.elements.size());
    for (size_t i = 0; i < document.elements.size(); ++i) {
        if (document.elements[i].parent >= 0)
            document.children[document.elements[i].parent].push_back(static_cast<int>(i));
    }
    return document;
}

std::string NewLine(const std::string& text)
{
    return text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

// The blanks before the element when it starts its line, else nothing.
// Only those blanks are looked at, not the rest of a long line.
std::string IndentOf(const std::string& text, size_t position)
{
    size_t lineStart = position;
    while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t'))
        --lineStart;
    if (lineStart > 0 && text[lineStart - 1] != '\n')
        return "";
    return text.substr(lineStart, position - lineStart);
}

// Adds lines (each already indented relative to the new child's level) as
// the last content of the parent element.
std::string InsertChild(const std::string& text, const Document& document, int parentIndex,
                        const std::vector<std::string>& lines)
{
    const std::vector<XmlElement>& elements = document.elements;
    const XmlElement& parent = elements[parentIndex];
    const std::string nl = NewLine(text);
    const std::string parentIndent = IndentOf(text, parent.start);
    std::string childIndent = parentIndent + "  ";
    for (int child : document.children[parentIndex]) {
        const std::string indent = IndentOf(text, elements[child].start);
        if (!indent.empty()) {
            childIndent = indent;
            break;
        }
    }
    std::string block;
    for (size_t i = 0; i < lines.size(); ++i)
        block += (i ? nl : "") + childIndent + lines[i];

    std::string out = text;
    if (parent.selfClosing) {
        out.replace(parent.startTagEnd - 2, 2,
                    ">" + nl + block + nl + parentIndent + "</" + parent.qualifiedName + ">");
        return out;
    }
    size_t lineStart = parent.endTagStart;
    while (lineStart > parent.startTagEnd && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t'))
        --lineStart;
    if (lineStart > parent.startTagEnd && text[lineStart - 1] == '\n')
        out.insert(lineStart, block + nl);
    else
        out.insert(parent.endTagStart, nl + block + nl + parentIndent);
    return out;
}

// The lines of the new elements steps[from..] nested in one another, the
// first of them below parent.
std::vector<std::string> NewElements(const XmlElement& parent, const std::vector<Step>& steps,
                                     size_t from)
{
    std::vector<std::string> lines;
    std::vector<std::string> closing;
    std::string prefix = parent.prefix;
    std::string inScope = parent.namespaceUri;
    for (size_t i = from; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const std::string& ns = step.namespaces.front();
        std::string declaration;
        if (ns != inScope) {
            prefix.clear();
            declaration = " xmlns=\"" + ns + "\"";
            inScope = ns;
        }
        const std::string name = prefix.empty() ? step.localName : prefix + ":" + step.localName;
        const std::string indent(2 * (i - from), ' ');
        const std::string open = indent + "<" + name + declaration + step.attributes;
        if (i + 1 == steps.size()) {
            lines.push_back(step.content.empty() ? open + "/>"
                                                 : open + ">" + step.content + "</" + name + ">");
        } else {
            lines.push_back(open + ">");
            closing.push_back(indent + "</" + name + ">");
        }
    }
    lines.insert(lines.end(), closing.rbegin(), closing.rend());
    return lines;
}

// Makes the path of steps exist below the root: the elements found are
// reused, the rest are added below the deepest one found.
std::string EnsurePath(const std::string& text, const Document& document,
                       const std::vector<Step>& steps)
{
    const std::vector<XmlElement>& elements = document.elements;
    int current = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        int found = -1;
        for (int child : document.children[current]) {
            if (!Matches(elements[child], steps[i]))
                continue;
            // Of several, the one that already holds the next step.
            bool holdsNext = i + 1 == steps.size();
            for (int grandchild : document.children[child])
                holdsNext = holdsNext || Matches(elements[grandchild], steps[i + 1]);
            if (found < 0 || holdsNext)
                found = child;
            if (holdsNext)
                break;
        }
        if (found < 0)
            return InsertChild(text, document, current, NewElements(elements[current], steps, i));
        current = found;
    }
    return text;
}

// For each element, whether one of its ancestors matches the step; in one
// pass, since an element's parent comes before it.
std::vector<bool> InsideOf(const std::vector<XmlElement>& elements, const Step& step)
{
    std::vector<bool> inside(elements.size(), false);
    for (size_t i = 0; i < elements.size(); ++i) {
        const int parent = elements[i].parent;
        inside[i] = parent >= 0 && (inside[parent] || Matches(elements[parent], step));
    }
    return inside;
}

}  // namespace

std::string SetExecutionLevel(const std::string& manifest, const std::string& level)
{
    const Document document = ScanManifest(manifest);
    const std::vector<XmlElement>& elements = document.elements;
    const std::vector<std::string> trust = {kAsmV3, kAsmV2};
    const std::vector<bool> inTrustInfo = InsideOf(elements, {"trustInfo", trust, "", ""});
    for (size_t i = 0; i < elements.size(); ++i) {
        const XmlElement& element = elements[i];
        if (element.localName != "requestedExecutionLevel" || !inTrustInfo[i])
            continue;
        std::string out = manifest;
        if (const XmlAttribute* attribute = element.Attribute("level"))
            out.replace(attribute->valueStart, attribute->valueEnd - attribute->valueStart, level);
        else
            out.insert(element.start + 1 + element.qualifiedName.size(), " level=\"" + level + "\"");
        return out;
    }
    return EnsurePath(manifest, document, {
        {"trustInfo", trust, "", ""},
        {"security", trust, "", ""},
        {"requestedPrivileges", trust, "", ""},
        {"requestedExecutionLevel", trust, " level=\"" + level + "\" uiAccess=\"false\"", ""},
    });
}

std::string SetUtf8CodePage(const std::string& manifest)
{
    const Document document = ScanManifest(manifest);
    for (const XmlElement& element : document.elements) {
        if (element.localName != "activeCodePage" || element.namespaceUri != kSettings2019)
            continue;
        std::string out = manifest;
        if (element.selfClosing)
            out.replace(element.startTagEnd - 2, 2, ">UTF-8</" + element.qualifiedName + ">");
        else
            out.replace(element.startTagEnd, element.endTagStart - element.startTagEnd, "UTF-8");
        return out;
    }
    return EnsurePath(manifest, document, {
        {"application", {kAsmV3}, "", ""},
        {"windowsSettings", {kAsmV3}, "", ""},
        {"activeCodePage", {kSettings2019}, "", "UTF-8"},
    });
}

std::string AssemblyName(const std::string& manifest)
{
    const Document document = ScanManifest(manifest);
    const std::vector<XmlElement>& elements = document.elements;
    for (int child : document.children[0]) {
        if (elements[child].localName == "assemblyIdentity" && elements[child].namespaceUri == kAsmV1) {
            if (const XmlAttribute* name = elements[child].Attribute("name"))
                return name->value;
        }
    }
    return "";
}
