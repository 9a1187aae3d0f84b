/*
 * Both functions share one string built on first use; setting it also changes what earlier
 * returned references show.
 */
#include "Runtime/core/utility/CopyBuffer.h"

namespace
{
std::string& CopyBufferText()
{
    static std::string text;
    return text;
}
} // namespace

const std::string& GetSystemCopyBuffer()
{
    return CopyBufferText();
}

void SetSystemCopyBuffer(const std::string& text)
{
    CopyBufferText() = text;
}
