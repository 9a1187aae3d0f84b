/*
 * Sends printf-style text to one console stream, first offering it to an installable hook that can
 * keep it from the stream. PrintConsole and PrintConsoleLongText end in PrintConsoleAtLevel, while
 * WriteConsoleText goes to the stream directly. Hook and stream are the shared state; both are
 * atomics, so a printing thread reads either the old pointer or the new one.
 */
#include "Runtime/core/logging/ConsoleOutput.h"

#include <atomic>
#include <cstring>
#include <string>

namespace
{
std::atomic<ConsolePrintHook> s_ConsolePrintHook{nullptr};
std::atomic<FILE*> s_ConsoleStream{nullptr};

FILE* GetConsoleStream()
{
    FILE* stream = s_ConsoleStream.load(std::memory_order_relaxed);
    return stream != nullptr ? stream : stderr;
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    s_ConsolePrintHook.store(hook);
}

ConsolePrintHook GetConsolePrintHook()
{
    return s_ConsolePrintHook.load();
}

FILE* SetConsoleStream(FILE* stream)
{
    // The old stream is handed back unclosed, so a caller can restore it with a second call.
    FILE* previous = s_ConsoleStream.exchange(stream);
    return previous != nullptr ? previous : stderr;
}

void PrintConsoleAtLevel(int level, const char* format, va_list arguments)
{
    if (format == nullptr)
        return;
    bool printToStream = true;
    if (ConsolePrintHook hook = s_ConsolePrintHook.load())
    {
        va_list hookArguments;
        // The hook may consume its argument list, and vfprintf below still needs an unread one.
        va_copy(hookArguments, arguments);
        printToStream = hook(level, format, hookArguments);
        va_end(hookArguments);
    }
    if (!printToStream)
        return;
    // Flushed per message so that the output survives a crash.
    FILE* stream = GetConsoleStream();
    vfprintf(stream, format, arguments);
    fflush(stream);
}

void WriteConsoleText(const char* text)
{
    if (text == nullptr)
        return;
    FILE* stream = GetConsoleStream();
    fputs(text, stream);
    fflush(stream);
}

void PrintConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleAtLevel(kConsoleLevelPlain, format, arguments);
    va_end(arguments);
}

// With maxPiece 4, "abcdefghij\n\nk" prints as "abcd", "efgh", "ij" and "k": long lines are cut
// and blank lines vanish.
void PrintConsoleLongText(const char* text, int maxPiece)
{
    if (text == nullptr)
        return;
    // Anything but a positive piece length would never advance.
    const size_t pieceLimit = maxPiece > 0 ? static_cast<size_t>(maxPiece) : kConsoleLongTextPiece;

    const char* cursor = text;
    while (IsLineBreak(*cursor))
        ++cursor;
    std::string piece;
    while (*cursor != '\0')
    {
        const char* lineEnd = cursor + strcspn(cursor, "\r\n");
        size_t length = static_cast<size_t>(lineEnd - cursor);
        if (length > pieceLimit)
            length = pieceLimit;
        piece.assign(cursor, length);
        PrintConsole("%s\n", piece.c_str());
        cursor += length;
        // After a cut the cursor is still inside the line, so there are no breaks to skip.
        if (cursor == lineEnd)
        {
            while (IsLineBreak(*cursor))
                ++cursor;
        }
    }
}
