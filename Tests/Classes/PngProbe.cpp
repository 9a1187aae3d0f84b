// Prints what a screenshot holds, for the player's end-to-end cases:
// "WxH uniform R,G,B,A" when every pixel is that colour, else
// "WxH mixed R,G,B,A" with the first pixel's colour.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: player_png_probe FILE\n");
        return 2;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1]))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
        return 1;
    }
    bool uniform = true;
    for (size_t i = 4; i < pixels.size() && uniform; i += 4)
        uniform = std::memcmp(&pixels[i], &pixels[0], 4) == 0;
    std::printf("%ux%u %s %d,%d,%d,%d\n", image.width, image.height, uniform ? "uniform" : "mixed", pixels[0], pixels[1], pixels[2],
                pixels[3]);
    return 0;
}
