/*
 * Builds message texts from printf-like formats and sends every message through ShowMessage. That
 * sends it nowhere when the platform is silent, to standard error in a console program, and to a
 * message box otherwise. The Report functions differ only in how they fill the format.
 */
#include "launcher/ErrorReport.h"

#include "launcher/Messages.h"

std::string FormatMessageText(const char* format, std::initializer_list<std::string> values)
{
    std::string result;
    auto next = values.begin();
    for (const char* p = format; *p; ++p) {
        // Each %s or %d takes the next value. A placeholder with no value left yields nothing,
        // extra values are dropped, and a lone % is copied: "%s failed (%d)" with {"x", "5"} gives
        // "x failed (5)".
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
            if (next != values.end())
                result += *next++;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            result += '%';
            ++p;
        } else {
            result += *p;
        }
    }
    return result;
}

int ShowMessage(Platform& platform, WindowHandle owner, const std::string& text, unsigned style)
{
    // A silent run shows nothing and returns 0, which stands for no button.
    if (platform.silent)
        return 0;
    // A console program may run where nobody could press OK: a script, a
    // build server.
    if (platform.Streams().IsConsoleProgram()) {
        platform.WriteStandardError(MessageLine(text));
        return 1;
    }
    return platform.ShowMessage(owner, text, style);
}

std::string MessageLine(const std::string& text)
{
    // A line feed is added only when missing: "" becomes "\n", and "done\n" stays as it is.
    if (!text.empty() && text.back() == '\n')
        return text;
    return text + '\n';
}

std::string JreNotFoundLines(const std::string& message, const std::string& downloadPage)
{
    return MessageLine(message) + downloadPage + '\n';
}

void ReportError(Platform& platform, const char* text, WindowHandle owner)
{
    ShowMessage(platform, owner, text, kErrorBoxStyle);
}

void ReportErrorText(Platform& platform, WindowHandle owner, const char* format,
                     const std::string& text)
{
    ShowMessage(platform, owner, FormatMessageText(format, {text}), kErrorBoxStyle);
}

void ReportErrorCode(Platform& platform, WindowHandle owner, const char* format,
                     const std::string& text, long code)
{
    ReportErrorCode(platform, owner, format, text, std::to_string(code));
}

void ReportErrorCode(Platform& platform, WindowHandle owner, const char* format,
                     const std::string& text, const std::string& code)
{
    ShowMessage(platform, owner, FormatMessageText(format, {text, code}), kErrorBoxStyle);
}
