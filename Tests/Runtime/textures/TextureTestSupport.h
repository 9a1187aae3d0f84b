/*
 * Redirects the console stream into a temporary file for the lifetime of an object, and hands the
 * text back on request.
 */
#pragma once
// Helpers shared by the texture tests.
#include <cstdio>
#include <string>

#include "Runtime/core/logging/ConsoleOutput.h"

// Collects what the console receives while alive.
class ConsoleText
{
public:
    ConsoleText() : m_File(std::tmpfile()), m_Previous(SetConsoleStream(m_File)) {}
    ~ConsoleText()
    {
        // The old stream goes back first, so the console is not left writing to a closed file.
        SetConsoleStream(m_Previous);
        std::fclose(m_File);
    }
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    std::string Text() const
    {
        std::fflush(m_File);
        std::string text;
        std::rewind(m_File);
        char buffer[1024];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            text.append(buffer, n);
        return text;
    }

private:
    FILE* m_File;
    FILE* m_Previous;
};
