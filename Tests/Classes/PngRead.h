#pragma once
// Reads a PNG screenshot as RGBA rows from the top, for the test probes.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

inline bool ReadRGBA(const char* path, png_image& image, std::vector<png_byte>& pixels)
{
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
    {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        std::fprintf(stderr, "%s: %s\n", path, image.message);
        return false;
    }
    return true;
}
