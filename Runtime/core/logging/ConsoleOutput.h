#pragma once
// The console: engine messages and plain printf-style output go to one stream
// (stderr unless redirected), which the platform layer may intercept.
#include <cstdarg>
#include <cstdio>

// Called as hook(level, format, arguments); answers true when the text should
// go to the console stream as well.
typedef bool (*ConsolePrintHook)(int level, const char* format, va_list arguments);

void SetConsolePrintHook(ConsolePrintHook hook);
ConsolePrintHook GetConsolePrintHook();

// Console level of plain output.
constexpr int kConsoleLevelPlain = 5;
// Longest piece PrintConsoleLongText prints on one line by default.
constexpr int kConsoleLongTextPiece = 1023;

void PrintConsoleAtLevel(int level, const char* format, va_list arguments);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleLongText(const char* text, int maxPiece = -1);
// The text as it is, straight to the console stream: no hook, no formatting
// and no allocation of its own. For reports made when memory has run out.
void WriteConsoleText(const char* text);

// Redirects the console stream (tests capture the exact text this way); null
// goes back to stderr. Answers the stream used before.
FILE* SetConsoleStream(FILE* stream);
