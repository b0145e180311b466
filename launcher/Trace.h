#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

class Platform;

// A plain-text account of the launcher's decisions, for users and support:
// what was read, which runtimes were found and why one was taken. It is
// written only when the environment variable LAUNCHER_TRACE names a file to
// append to ("-" for standard error); otherwise the launcher writes nothing
// anywhere. Tracing never changes what the launcher does: a destination that
// cannot be written is ignored.
class Trace {
public:
    static constexpr const char* kVariable = "LAUNCHER_TRACE";
    static constexpr const char* kStandardError = "-";

    // Reads the destination from the environment.
    explicit Trace(Platform& platform);

    bool Enabled() const { return !destination_.empty(); }

    // Appends one line (a line feed is added).
    void Line(const std::string& text);
    // The same from pieces, joined only when the trace is on.
    void Line(std::initializer_list<std::string_view> pieces);

private:
    Platform& platform_;
    std::string destination_;
};
