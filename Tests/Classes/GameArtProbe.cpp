// Looks at the game's screenshots for what its art must show, for the
// game's end-to-end cases:
//   --no-grey-tile FILE N       fails when an N x N block of the picture is
//                               all flat grey (a placeholder tile)
//   --silhouettes X0 Y0 X1 Y1 FILE...
//                               the shapes in the box (the pixels unlike the
//                               box's commonest colour) differ between every
//                               two pictures by at least a tenth of their union
//   --no-gaps FILE TRACK GROUND T
//                               no pixel of the track's colour lies within two
//                               pixels (across or down) of the ground's colour,
//                               each channel within T: the walls close the
//                               track, with no gap wider than a pixel
//   --contrast FILE MIN X,Y X,Y [X,Y X,Y]...
//                               each pair of pixels differs in lightness by a
//                               contrast ratio (the lighter's relative
//                               luminance + 0.05 over the darker's) of at
//                               least MIN: a mark reads against what lies
//                               beside it at a glance (3 is the least a
//                               shape of a user interface should have)
// Colours are R,G,B. Each prints what it found; it exits 1 on a failure.
#include "PngRead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
struct Picture
{
    unsigned width = 0, height = 0;
    std::vector<png_byte> rgba;
    const png_byte* At(unsigned x, unsigned y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

bool Read(const char* path, Picture& picture)
{
    png_image image;
    if (!ReadRGBA(path, image, picture.rgba))
        return false;
    picture.width = image.width;
    picture.height = image.height;
    return true;
}

bool ParseColour(const char* text, int (&rgb)[3])
{
    return std::sscanf(text, "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

bool Near(const png_byte* p, const int (&rgb)[3], int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - rgb[c]) > tolerance)
            return false;
    return true;
}

bool Grey(const png_byte* p)
{
    const int lo = std::min({int(p[0]), int(p[1]), int(p[2])}), hi = std::max({int(p[0]), int(p[1]), int(p[2])});
    const int mean = (int(p[0]) + int(p[1]) + int(p[2])) / 3;
    return hi - lo <= 10 && mean >= 60 && mean <= 215;
}

int NoGreyTile(const char* path, int size)
{
    Picture picture;
    if (!Read(path, picture) || size < 1)
        return 1;
    // Counts of grey pixels over the rectangle from the origin, so any
    // block's count is four look-ups.
    const unsigned w = picture.width, h = picture.height;
    std::vector<unsigned> sums(size_t(w + 1) * (h + 1), 0);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            sums[size_t(y + 1) * (w + 1) + x + 1] = (Grey(picture.At(x, y)) ? 1 : 0) + sums[size_t(y) * (w + 1) + x + 1] +
                                                    sums[size_t(y + 1) * (w + 1) + x] - sums[size_t(y) * (w + 1) + x];
    const unsigned n = unsigned(size);
    for (unsigned y = 0; y + n <= h; ++y)
        for (unsigned x = 0; x + n <= w; ++x)
        {
            const unsigned count = sums[size_t(y + n) * (w + 1) + x + n] - sums[size_t(y) * (w + 1) + x + n] - sums[size_t(y + n) * (w + 1) + x] +
                                   sums[size_t(y) * (w + 1) + x];
            if (count == n * n)
            {
                const png_byte* p = picture.At(x, y);
                std::printf("%s: a grey tile %d,%d,%d at %u,%u\n", path, p[0], p[1], p[2], x, y);
                return 1;
            }
        }
    std::printf("%s: no grey tile\n", path);
    return 0;
}

int Silhouettes(int x0, int y0, int x1, int y1, int count, char** paths)
{
    std::vector<std::vector<bool>> masks;
    for (int i = 0; i < count; ++i)
    {
        Picture picture;
        if (!Read(paths[i], picture))
            return 1;
        if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || unsigned(x1) > picture.width || unsigned(y1) > picture.height)
        {
            std::fprintf(stderr, "%s: the box is not inside the %ux%u picture\n", paths[i], picture.width, picture.height);
            return 1;
        }
        std::map<unsigned, int> colours;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const png_byte* p = picture.At(x, y);
                ++colours[(unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]];
            }
        unsigned ground = 0;
        int most = -1;
        for (const auto& [colour, seen] : colours)
            if (seen > most)
                most = seen, ground = colour;
        const int rgb[3] = {int(ground >> 16), int((ground >> 8) & 255), int(ground & 255)};
        std::vector<bool> mask;
        int shape = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const bool in = !Near(picture.At(x, y), rgb, 40);
                mask.push_back(in);
                shape += in ? 1 : 0;
            }
        if (shape < 20)
        {
            std::printf("%s: no shape in the box\n", paths[i]);
            return 1;
        }
        masks.push_back(std::move(mask));
    }
    double least = 1.0;
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
        {
            int both = 0, either = 0;
            for (size_t i = 0; i < masks[a].size(); ++i)
            {
                both += masks[a][i] != masks[b][i] ? 1 : 0;
                either += masks[a][i] || masks[b][i] ? 1 : 0;
            }
            const double part = double(both) / double(either);
            if (part < 0.1)
            {
                std::printf("%s and %s have alike shapes (%.3f of their union differs)\n", paths[a], paths[b], part);
                return 1;
            }
            least = std::min(least, part);
        }
    std::printf("silhouettes distinct, at least %.3f of each pair's union differs\n", least);
    return 0;
}

int NoGaps(const char* path, const char* trackText, const char* groundText, int tolerance)
{
    Picture picture;
    int track[3] = {}, ground[3] = {};
    if (!Read(path, picture))
        return 1;
    if (!ParseColour(trackText, track) || !ParseColour(groundText, ground))
    {
        std::fprintf(stderr, "colours are R,G,B\n");
        return 1;
    }
    int trackPixels = 0;
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
        {
            if (!Near(picture.At(x, y), track, tolerance))
                continue;
            ++trackPixels;
            for (int d = 1; d <= 2; ++d)
            {
                const int around[4][2] = {{int(x) - d, int(y)}, {int(x) + d, int(y)}, {int(x), int(y) - d}, {int(x), int(y) + d}};
                for (const auto& [ax, ay] : around)
                    if (ax >= 0 && ay >= 0 && unsigned(ax) < picture.width && unsigned(ay) < picture.height &&
                        Near(picture.At(unsigned(ax), unsigned(ay)), ground, tolerance))
                    {
                        std::printf("%s: the track at %u,%u meets the ground at %d,%d\n", path, x, y, ax, ay);
                        return 1;
                    }
            }
        }
    if (trackPixels == 0)
    {
        std::printf("%s: no track in the picture\n", path);
        return 1;
    }
    std::printf("%s: no gaps, %d track pixels\n", path, trackPixels);
    return 0;
}
// The relative luminance of a pixel's sRGB colour.
double Luminance(const png_byte* p)
{
    double channels[3];
    for (int c = 0; c < 3; ++c)
    {
        const double v = p[c] / 255.0;
        channels[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}

int Contrast(const char* path, double least, int count, char** points)
{
    Picture picture;
    if (!Read(path, picture) || count < 2 || count % 2 != 0)
        return 1;
    int failed = 0;
    for (int i = 0; i < count; i += 2)
    {
        unsigned at[2][2];
        for (int k = 0; k < 2; ++k)
            if (std::sscanf(points[i + k], "%u,%u", &at[k][0], &at[k][1]) != 2 || at[k][0] >= picture.width || at[k][1] >= picture.height)
            {
                std::fprintf(stderr, "%s is no point of the picture\n", points[i + k]);
                return 1;
            }
        const double a = Luminance(picture.At(at[0][0], at[0][1])), b = Luminance(picture.At(at[1][0], at[1][1]));
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        const bool ok = ratio >= least;
        std::printf("%s: %s against %s, contrast %.2f%s\n", path, points[i], points[i + 1], ratio, ok ? "" : " (too little)");
        failed += ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--no-grey-tile") == 0)
        return NoGreyTile(argv[2], std::atoi(argv[3]));
    if (argc >= 8 && std::strcmp(argv[1], "--silhouettes") == 0)
        return Silhouettes(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argc - 6, argv + 6);
    if (argc == 6 && std::strcmp(argv[1], "--no-gaps") == 0)
        return NoGaps(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    if (argc >= 6 && std::strcmp(argv[1], "--contrast") == 0)
        return Contrast(argv[2], std::atof(argv[3]), argc - 4, argv + 4);
    std::fprintf(stderr, "usage: game_art_probe --no-grey-tile FILE N | --silhouettes X0 Y0 X1 Y1 FILE FILE... | --no-gaps FILE TRACK GROUND T"
                         " | --contrast FILE MIN X,Y X,Y...\n");
    return 2;
}
