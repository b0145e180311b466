#include "launcher/Trace.h"

#include "launcher/Platform.h"

Trace::Trace(Platform& platform) : platform_(platform)
{
    if (!platform.EnvironmentValue(kVariable, destination_))
        destination_.clear();
}

void Trace::Line(const std::string& text)
{
    if (!Enabled())
        return;
    // One write per line, the file opened and closed each time: a run that
    // ends abruptly (System.exit, a crash in the VM) keeps every line so far.
    const std::string line = text + "\n";
    if (destination_ == kStandardError)
        platform_.WriteStandardError(line);
    else
        platform_.AppendToFile(destination_, line);
}
