#pragma once
#include <initializer_list>
#include <string>

#include "launcher/Platform.h"

// Error message boxes: the error icon, one OK button, the default caption.
constexpr unsigned kErrorBoxStyle = 0x10;  // MB_ICONERROR

// Fills the %s and %d placeholders of format, in order, with values (a %d
// takes its value already in decimal). "%%" gives one percent sign.
std::string FormatMessageText(const char* format, std::initializer_list<std::string> values);

// The one place a message reaches the user: a message box, or in a console
// program a line on standard error (the text, with a line feed added when
// it has none). Returns what the box returned; 1, as OK, for a line.
int ShowMessage(Platform& platform, WindowHandle owner, const std::string& text, unsigned style);

// A message as a line of standard error.
std::string MessageLine(const std::string& text);

// What a program without windows writes when no runtime fits: the
// not-found message and the download page's address, a line each.
std::string JreNotFoundLines(const std::string& message, const std::string& downloadPage);

void ReportError(Platform& platform, const char* text, WindowHandle owner);
void ReportErrorText(Platform& platform, WindowHandle owner, const char* format,
                     const std::string& text);
void ReportErrorCode(Platform& platform, WindowHandle owner, const char* format,
                     const std::string& text, long code);
// The same with the code as the platform words it (a number on Windows, the
// loader's own text elsewhere).
void ReportErrorCode(Platform& platform, WindowHandle owner, const char* format,
                     const std::string& text, const std::string& code);
