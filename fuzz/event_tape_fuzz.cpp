// Feeds arbitrary text to the headless player's event tape reader. Whatever
// the bytes, the events that come out are in frame order, within the tape's
// limits, and nothing crashes or runs away.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Shell/EventTape.h"
#include "fuzz/FuzzEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<TapeEvent> events = ParseEventTape(text, "fuzz");
    uint32_t previousFrame = 0;
    for (const TapeEvent& event : events)
    {
        if (event.frame < previousFrame || event.frame > kMaximumTapeFrame)
            std::abort();
        previousFrame = event.frame;
        for (float value : event.values)
            if (!std::isfinite(value))
                std::abort();
        if (event.kind == TapeEventKind::Touch && (event.index < 0 || event.index > kMaximumTapeTouchID))
            std::abort();
        if ((event.kind == TapeEventKind::PadButton || event.kind == TapeEventKind::PadAxis || event.kind == TapeEventKind::PadDisconnect) &&
            (event.index < 0 || event.index >= kMaximumTapePads))
            std::abort();
    }
    return 0;
}
