#include "launcher/Trace.h"

#include "launcher/Platform.h"

Trace::Trace(Platform& platform) : platform_(platform)
{
    if (!platform.EnvironmentValue(kVariable, destination_))
        destination_.clear();
}

void Trace::Line(std::initializer_list<std::string_view> pieces)
{
    if (!Enabled())
        return;
    std::string text;
    for (const std::string_view piece : pieces)
        text.append(piece.data(), piece.size());
    Line(text);
}

void Trace::Line(const std::string& text)
{
    if (!Enabled())
        return;
    // One record per line: a value that holds a line break or another
    // control byte (a registry value may) cannot split or garble it. No
    // trail byte of a double-byte character is a control byte.
    std::string line = text;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    line += '\n';
    // One write per line, the file opened and closed each time: a run that
    // ends abruptly (System.exit, a crash in the VM) keeps every line so far.
    if (destination_ == kStandardError)
        platform_.WriteStandardError(line);
    else
        platform_.AppendToFile(destination_, line);
}
