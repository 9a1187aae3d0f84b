#pragma once
// The screenshot a script asked for this frame (NorvaEngine.Application's
// CaptureScreenshot); the end of the frame takes it.
#include <cstdint>
#include <string>

struct ScreenshotRequest
{
    std::string path;      // the documents folder joined to the script's file name
    int32_t superSize = 0; // 0 to 16
};

// False when no script asked since the last take; a take clears the request.
bool TakeScreenshotRequest(ScreenshotRequest& request);
bool PeekScreenshotRequest(ScreenshotRequest& request);
