#pragma once
// PNG files of 8-bit RGBA images, through libpng.
#include <cstdint>
#include <string>

// Rows top first. Written beside the path and moved into place, so a file
// that exists is whole. False with a message when it cannot be written.
bool WritePngFile(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error);
