// A manifest's text as a damaged executable holds it. The edits either
// refuse it or leave well-formed text in which the setting is in effect,
// and making the same edit again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "brand/Bytes.h"
#include "brand/Manifest.h"
#include "brand/Xml.h"
#include "FuzzCheck.h"

namespace {

bool HasUtf8CodePage(const std::string& text)
{
    for (const XmlElement& element : ScanXml(text)) {
        if (element.localName == "activeCodePage" &&
            element.namespaceUri == "http://schemas.microsoft.com/SMI/2019/WindowsSettings" &&
            text.compare(element.startTagEnd, element.endTagStart - element.startTagEnd, "UTF-8") == 0)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        AssemblyName(text);
        const std::string level = SetExecutionLevel(text, "highestAvailable");
        ScanXml(level);
        Check(level.find("level=\"highestAvailable\"") != std::string::npos);
        Check(SetExecutionLevel(level, "highestAvailable") == level);

        const std::string utf8 = SetUtf8CodePage(text);
        Check(HasUtf8CodePage(utf8));
        Check(SetUtf8CodePage(utf8) == utf8);
    } catch (const Refusal&) {
    }
    return 0;
}
