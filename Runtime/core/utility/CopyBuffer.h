#pragma once
// The process's stand-in for the system clipboard. Main thread only.
#include <string>

const std::string& GetSystemCopyBuffer();
void SetSystemCopyBuffer(const std::string& text);

// No debugger can attach to the player on this platform.
inline bool IsDebuggerAttached()
{
    return false;
}
