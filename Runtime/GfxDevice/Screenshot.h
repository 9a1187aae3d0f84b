#pragma once
// Screenshots a script asks for: the request waits for the end of the next
// rendered frame, where the frame buffer is read back (once, or once per
// sub-pixel camera offset for a super-sized image), and an encoder thread
// writes the image as an RGB PNG file.
#include <cstdint>
#include <string>

struct RectInt;

constexpr int kMaxScreenshotSuperSize = 16;

// What a capture needs of the scene. The player's entries (the screen
// manager's size, the display's cameras and overlay hooks, every texture's
// mip bias) are the default; tests put their own in.
struct ScreenshotServices
{
    // False when there is no screen to read.
    bool (*screenSize)(int& width, int& height);
    // Around the super-sized renders: save the cameras, sampling limits and
    // mip biases, and put them back afterwards.
    void (*beginSuperSize)(int superSize);
    void (*endSuperSize)();
    // Draws the display with every screen camera shifted by (dx, dy) pixels.
    void (*renderShifted)(float dx, float dy, const RectInt& screen);
};
// Null puts the player's entries back.
void SetScreenshotServices(const ScreenshotServices* services);

// path: the documents folder joined to the script's file name. A new request
// replaces a pending one; the super size is clamped to 0..16.
void RequestScreenshot(const std::string& path, int superSize);
bool IsScreenshotPending();
bool GetPendingScreenshot(std::string& path, int& superSize);
void DropPendingScreenshot();
// Reads the pending request's image back and hands it to the encoder thread;
// nothing without a request or a graphics device.
void CaptureScreenshotNow();
// Waits until the encoder thread has written the last image.
void WaitForScreenshotEncoder();

// Tile pixel (x, y) of the render shifted by column i and row l lands at
// (x * n + i, y * n + l) of the super-sized image (RGBA32 rows).
void InterleaveScreenshotTile(const uint8_t* tile, int width, int height, int column, int row, int superSize, uint8_t* result);
