#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Where the elements of an XML document lie in its text, so that an edit
// can change a few bytes and leave every other one as it was. Enough XML
// for manifests: elements, attributes, namespaces, comments, processing
// instructions, CDATA; no DTD.
struct XmlAttribute {
    std::string name;        // as written, with its prefix
    std::string value;       // as written, entities not expanded
    size_t valueStart = 0;   // of the value, inside the quotes
    size_t valueEnd = 0;
};

struct XmlElement {
    std::string qualifiedName;  // as written: "asmv3:application"
    std::string prefix;         // "asmv3", or empty
    std::string localName;      // "application"
    std::string namespaceUri;   // resolved from the xmlns attributes in scope
    std::vector<XmlAttribute> attributes;
    size_t start = 0;           // of its '<'
    size_t startTagEnd = 0;     // after the '>' of its start tag
    size_t endTagStart = 0;     // of its end tag's '<'; startTagEnd when empty
    bool selfClosing = false;
    int parent = -1;            // index in the document, -1 for the root

    const XmlAttribute* Attribute(const std::string& name) const;
};

// The elements in document order. Refuses text that is not well-formed
// in the ways that matter here (unclosed or mismatched tags, unquoted
// attributes, no root element).
std::vector<XmlElement> ScanXml(const std::string& text);
