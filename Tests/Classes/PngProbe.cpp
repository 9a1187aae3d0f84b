// Prints what a screenshot holds, for the player's end-to-end cases:
// "WxH uniform R,G,B,A" when every pixel is that colour, else
// "WxH mixed R,G,B,A" with the first pixel's colour. With --diff A B it
// compares two screenshots of one size: "same", or "differ x X0..X1 y
// Y0..Y1" (the box of the pixels that differ, rows counted from the top).
// With --at FILE X,Y... it prints "X,Y R,G,B,A" for each pixel named
// (rows counted from the top). With --halves FILE T it compares the left
// half of a screenshot with its right half: "halves within T" when no
// channel of any pixel differs by more than T, else "halves differ by D at
// X,Y" (the largest difference, at its left-half pixel). With --near GOLDEN
// SHOT T N it compares a screenshot with a golden one of the same size:
// "near" when at most N pixels have a channel more than T apart, else "off
// K pixels, by up to D at X,Y". --stats and --compare measure regions
// (PngRegionChecks.cpp).
#include "PngRead.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

int Diff(const char* first, const char* second)
{
    png_image a, b;
    std::vector<png_byte> pa, pb;
    if (!ReadRGBA(first, a, pa) || !ReadRGBA(second, b, pb))
        return 1;
    if (a.width != b.width || a.height != b.height)
    {
        std::fprintf(stderr, "%ux%u and %ux%u differ in size\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    unsigned x0 = a.width, y0 = a.height, x1 = 0, y1 = 0;
    for (unsigned y = 0; y < a.height; ++y)
        for (unsigned x = 0; x < a.width; ++x)
        {
            const size_t at = (size_t(y) * a.width + x) * 4;
            if (std::memcmp(&pa[at], &pb[at], 4) == 0)
                continue;
            x0 = x < x0 ? x : x0;
            x1 = x > x1 ? x : x1;
            y0 = y < y0 ? y : y0;
            y1 = y > y1 ? y : y1;
        }
    if (x0 == a.width)
        std::printf("same\n");
    else
        std::printf("differ x %u..%u y %u..%u\n", x0, x1, y0, y1);
    return 0;
}

int Halves(const char* path, int tolerance)
{
    png_image image;
    std::vector<png_byte> pixels;
    if (!ReadRGBA(path, image, pixels))
        return 1;
    const unsigned half = image.width / 2;
    int largest = 0;
    unsigned atX = 0, atY = 0;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < half; ++x)
            for (unsigned c = 0; c < 4; ++c)
            {
                const int left = pixels[(size_t(y) * image.width + x) * 4 + c];
                const int right = pixels[(size_t(y) * image.width + x + half) * 4 + c];
                if (std::abs(left - right) > largest)
                {
                    largest = std::abs(left - right);
                    atX = x;
                    atY = y;
                }
            }
    if (largest <= tolerance)
        std::printf("halves within %d\n", tolerance);
    else
        std::printf("halves differ by %d at %u,%u\n", largest, atX, atY);
    return 0;
}

int Near(const char* golden, const char* shot, int tolerance, long allowed)
{
    png_image a, b;
    std::vector<png_byte> pa, pb;
    if (!ReadRGBA(golden, a, pa) || !ReadRGBA(shot, b, pb))
        return 1;
    if (a.width != b.width || a.height != b.height)
    {
        std::fprintf(stderr, "%ux%u and %ux%u differ in size\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    long off = 0;
    int largest = 0;
    unsigned atX = 0, atY = 0;
    for (unsigned y = 0; y < a.height; ++y)
        for (unsigned x = 0; x < a.width; ++x)
        {
            int worst = 0;
            for (unsigned c = 0; c < 4; ++c)
            {
                const size_t at = (size_t(y) * a.width + x) * 4 + c;
                const int d = std::abs(int(pa[at]) - int(pb[at]));
                worst = d > worst ? d : worst;
            }
            if (worst > tolerance)
                ++off;
            if (worst > largest)
            {
                largest = worst;
                atX = x;
                atY = y;
            }
        }
    if (off <= allowed)
        std::printf("near\n");
    else
        std::printf("off %ld pixels, by up to %d at %u,%u\n", off, largest, atX, atY);
    return 0;
}

int At(const char* path, int count, char** points)
{
    png_image image;
    std::vector<png_byte> pixels;
    if (!ReadRGBA(path, image, pixels))
        return 1;
    for (int i = 0; i < count; ++i)
    {
        unsigned x = 0, y = 0;
        char end = 0;
        if (std::sscanf(points[i], "%u,%u%c", &x, &y, &end) != 2 || x >= image.width || y >= image.height)
        {
            std::fprintf(stderr, "'%s' is no pixel of a %ux%u image\n", points[i], image.width, image.height);
            return 1;
        }
        const png_byte* pixel = &pixels[(size_t(y) * image.width + x) * 4];
        std::printf("%u,%u %d,%d,%d,%d\n", x, y, pixel[0], pixel[1], pixel[2], pixel[3]);
    }
    return 0;
}
} // namespace

int RegionStats(const char* path, const char* region);
int CompareRegions(const char* plain, const char* effect, int count, char** checks);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--stats") == 0)
        return RegionStats(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "--compare") == 0)
        return CompareRegions(argv[2], argv[3], argc - 4, argv + 4);
    if (argc == 4 && std::strcmp(argv[1], "--diff") == 0)
        return Diff(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "--near") == 0)
        return Near(argv[2], argv[3], std::atoi(argv[4]), std::atol(argv[5]));
    if (argc == 4 && std::strcmp(argv[1], "--halves") == 0)
        return Halves(argv[2], std::atoi(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "--at") == 0)
        return At(argv[2], argc - 3, argv + 3);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: player_png_probe FILE | player_png_probe --diff FILE FILE | player_png_probe --at FILE X,Y... | player_png_probe --halves FILE T\n"
                             "       player_png_probe --near GOLDEN SHOT T N\n"
                             "       player_png_probe --stats FILE REGION | player_png_probe --compare PLAIN EFFECT CHECK...\n");
        return 2;
    }
    png_image image;
    std::vector<png_byte> pixels;
    if (!ReadRGBA(argv[1], image, pixels))
        return 1;
    bool uniform = true;
    for (size_t i = 4; i < pixels.size() && uniform; i += 4)
        uniform = std::memcmp(&pixels[i], &pixels[0], 4) == 0;
    std::printf("%ux%u %s %d,%d,%d,%d\n", image.width, image.height, uniform ? "uniform" : "mixed", pixels[0], pixels[1], pixels[2],
                pixels[3]);
    return 0;
}
