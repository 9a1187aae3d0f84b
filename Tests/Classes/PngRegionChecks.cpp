// Region statistics of screenshots and their comparison between two runs
// of one scene (the camera effects' cases: a plain run against a run with
// an effect on the camera). Regions are X0,Y0,X1,Y1 in pixels, the end
// excluded, rows counted from the top; "all" is the whole image.
//
// --stats FILE REGION prints "mean R,G,B luma L neighbour N": the mean
// colour, the mean luma (0.2126 R + 0.7152 G + 0.0722 B) and the mean
// absolute difference between horizontally and vertically neighbouring
// pixels (over the three channels).
//
// --compare PLAIN EFFECT CHECK... prints one line per check, starting "ok"
// or "FAIL" with the figures it compared:
//   grey:REGION:T           every effect pixel has R, G and B within T
//   luma:REGION:T           the mean lumas are within T
//   mean:REGION:P           each mean channel within P percent of 255
//   smoother:REGION:F       the effect's neighbour difference is at most F
//                           times the plain one's
//   hsmoother:REGION:F      the same for horizontal neighbours only (a blur
//                           along x)
//   hsteps:REGION:T         no channel of the effect changes by more than T
//                           between horizontal neighbours (no blocky texels)
//   darker:REGION:F         the effect's mean luma is at most F times plain's
//   sepia:REGION:T          the effect's mean colour is within T of the
//                           plain pixels through the sepia matrix (clamped)
//   intermediate:REGION:N   the effect has at least N more pixels of a
//                           luma strictly between 24 and 231 than plain
//   split:ROW:X0,X1:D       on that row of the effect, the first columns
//                           where red and green reach 128 are at least D apart
//   differs:REGION:T        the mean absolute channel difference exceeds T
//   warp:KIND:A,B:REGION:T  the effect's pixels are plain's sampled where
//                           the displacement KIND (fisheye A,B = strength
//                           vector x,y; twirl or vortex A = angle in
//                           degrees, B = radius, centre 0.5) puts them, to a
//                           mean difference of at most T, and plain's at the
//                           same place differ at least twice as much
//   brighter:REGION:T       the effect's mean luma is at least T above plain's
//   dimmer:REGION:T         the effect's mean luma is at least T below plain's
//   near:REGION:T           every channel of every pixel within T of plain's
//   inverted:REGION:T       red is 255 less plain's red, green and blue are
//                           plain's, each to a mean difference of at most T
//   negated:REGION:T        every channel is 255 less plain's, to a mean
//                           difference of at most T
//   swapped:REGION:T        the effect's mean red is plain's mean blue and
//                           its mean blue plain's mean red, within T
//   sharper:REGION:F        the neighbour difference is at least F times plain's
//   wider:REGION:F          the luma range (5th to 95th percentile) is at
//                           least F times plain's
//   unclipped:REGION:N      at most N channels of the effect reach 255
//   ordered:REGION:T        no channel of a pixel falls more than T below
//                           that channel of a pixel darker in it in plain
//   noisier:REGION:V        the luma variance grows by at least V
//   tint:REGION:F           the effect's mean red is at least F times its
//                           mean green
//   redder:REGION:T         the effect's mean red is at least T above plain's
//   colour:REGION:R0,R1,G0,G1,B0,B1:N[:D]
//                           the effect has at least N more pixels whose
//                           channels lie in those ranges (ends included),
//                           and whose blue exceeds their red by D or more
//                           when D is given, than plain (a particle or
//                           trail colour)
//   moved:ROW:X0,X1:L:D     on that row, the first columns from X0 to X1
//                           whose luma reaches L (a bright line) in plain
//                           and in the effect are at least D apart
//   redfalls:REGION:T       in the effect, the region's right-most column
//                           has a mean red at least T above its left-most
#include "PngRead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Picture
{
    unsigned width = 0, height = 0;
    std::vector<png_byte> pixels;

    bool Read(const char* path)
    {
        png_image image;
        if (!ReadRGBA(path, image, pixels))
            return false;
        width = image.width;
        height = image.height;
        return true;
    }
    int At(unsigned x, unsigned y, unsigned c) const { return pixels[(size_t(y) * width + x) * 4 + c]; }
    double Luma(unsigned x, unsigned y) const { return 0.2126 * At(x, y, 0) + 0.7152 * At(x, y, 1) + 0.0722 * At(x, y, 2); }
};

struct Region
{
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool ParseRegion(const std::string& text, const Picture& picture, Region& region)
{
    if (text == "all")
    {
        region = {0, 0, picture.width, picture.height};
        return true;
    }
    char end = 0;
    if (std::sscanf(text.c_str(), "%u,%u,%u,%u%c", &region.x0, &region.y0, &region.x1, &region.y1, &end) != 4)
        return false;
    return region.x0 < region.x1 && region.y0 < region.y1 && region.x1 <= picture.width && region.y1 <= picture.height;
}

struct Stats
{
    double mean[3] = {0, 0, 0};
    double luma = 0;
    double neighbour = 0;
    // The same between horizontal neighbours only.
    double across = 0;
};

Stats Measure(const Picture& picture, const Region& region)
{
    Stats stats;
    double neighbours = 0, horizontal = 0;
    size_t pairs = 0, horizontalPairs = 0;
    for (unsigned y = region.y0; y < region.y1; ++y)
        for (unsigned x = region.x0; x < region.x1; ++x)
        {
            for (unsigned c = 0; c < 3; ++c)
            {
                stats.mean[c] += picture.At(x, y, c);
                if (x + 1 < region.x1)
                {
                    neighbours += std::abs(picture.At(x + 1, y, c) - picture.At(x, y, c));
                    horizontal += std::abs(picture.At(x + 1, y, c) - picture.At(x, y, c));
                }
                if (y + 1 < region.y1)
                    neighbours += std::abs(picture.At(x, y + 1, c) - picture.At(x, y, c));
            }
            pairs += (x + 1 < region.x1 ? 1 : 0) + (y + 1 < region.y1 ? 1 : 0);
            horizontalPairs += x + 1 < region.x1 ? 1 : 0;
            stats.luma += picture.Luma(x, y);
        }
    const double count = double(region.x1 - region.x0) * double(region.y1 - region.y0);
    for (double& mean : stats.mean)
        mean /= count;
    stats.luma /= count;
    stats.neighbour = pairs > 0 ? neighbours / (3.0 * double(pairs)) : 0.0;
    stats.across = horizontalPairs > 0 ? horizontal / (3.0 * double(horizontalPairs)) : 0.0;
    return stats;
}

// Where the displacement reads the source for the pixel at uv (y up).
bool Warp(const std::string& kind, double a, double b, double& u, double& v)
{
    if (kind == "fisheye")
    {
        const double cx = (u - 0.5) * 2.0, cy = (v - 0.5) * 2.0;
        u -= (1.0 - cy * cy) * b * cx;
        v -= (1.0 - cx * cx) * a * cy;
        return true;
    }
    const double ox = u - 0.5, oy = v - 0.5;
    const double distance = std::sqrt(ox * ox + oy * oy) / b;
    const double radians = a * 3.14159265358979 / 180.0;
    if (kind == "twirl")
    {
        const double c = std::cos(radians), s = std::sin(radians);
        const double rx = c * ox - s * oy, ry = s * ox + c * oy;
        const double t = std::min(1.0, distance);
        u = 0.5 + rx + (ox - rx) * t;
        v = 0.5 + ry + (oy - ry) * t;
        return true;
    }
    if (kind == "vortex")
    {
        const double closeness = std::max(0.0, 1.0 - distance);
        const double angle = closeness * closeness * radians;
        const double c = std::cos(angle), s = std::sin(angle);
        u = 0.5 + ox * c - oy * s;
        v = 0.5 + ox * s + oy * c;
        return true;
    }
    return false;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}

bool Check(const Picture& plain, const Picture& effect, const std::string& check, std::string& figures)
{
    const std::vector<std::string> parts = Split(check);
    const std::string& kind = parts[0];
    char line[256];
    Region region;
    if (kind == "split" && parts.size() == 4)
    {
        unsigned row = 0, x0 = 0, x1 = 0;
        if (std::sscanf(parts[1].c_str(), "%u", &row) != 1 || std::sscanf(parts[2].c_str(), "%u,%u", &x0, &x1) != 2 || row >= effect.height ||
            x1 > effect.width || x0 >= x1)
            return figures = "bad row or columns", false;
        auto first = [&](unsigned channel) {
            for (unsigned x = x0; x < x1; ++x)
                if (effect.At(x, row, channel) >= 128)
                    return int(x);
            return -1;
        };
        const int red = first(0), green = first(1);
        std::snprintf(line, sizeof(line), "red from %d green from %d", red, green);
        figures = line;
        return red >= 0 && green >= 0 && std::abs(red - green) >= std::atoi(parts[3].c_str());
    }
    if (kind == "moved" && parts.size() == 5)
    {
        unsigned row = 0, x0 = 0, x1 = 0;
        if (std::sscanf(parts[1].c_str(), "%u", &row) != 1 || std::sscanf(parts[2].c_str(), "%u,%u", &x0, &x1) != 2 || row >= effect.height ||
            x1 > effect.width || x0 >= x1)
            return figures = "bad row or columns", false;
        const double level = std::atof(parts[3].c_str());
        auto first = [&](const Picture& picture) {
            for (unsigned x = x0; x < x1; ++x)
                if (picture.Luma(x, row) >= level)
                    return int(x);
            return -1;
        };
        const int before = first(plain), after = first(effect);
        std::snprintf(line, sizeof(line), "bright from %d against %d", after, before);
        figures = line;
        return before >= 0 && after >= 0 && std::abs(after - before) >= std::atoi(parts[4].c_str());
    }
    if (kind == "colour" && (parts.size() == 4 || parts.size() == 5))
    {
        const int bluer = parts.size() == 5 ? std::atoi(parts[4].c_str()) : -256;
        int range[6] = {0, 0, 0, 0, 0, 0};
        if (!ParseRegion(parts[1], effect, region) ||
            std::sscanf(parts[2].c_str(), "%d,%d,%d,%d,%d,%d", &range[0], &range[1], &range[2], &range[3], &range[4], &range[5]) != 6)
            return figures = "bad region or ranges", false;
        auto count = [&](const Picture& picture) {
            long found = 0;
            for (unsigned y = region.y0; y < region.y1; ++y)
                for (unsigned x = region.x0; x < region.x1; ++x)
                {
                    bool inside = true;
                    for (unsigned c = 0; c < 3; ++c)
                        inside = inside && picture.At(x, y, c) >= range[2 * c] && picture.At(x, y, c) <= range[2 * c + 1];
                    found += inside && picture.At(x, y, 2) - picture.At(x, y, 0) >= bluer ? 1 : 0;
                }
            return found;
        };
        const long before = count(plain), after = count(effect);
        std::snprintf(line, sizeof(line), "%ld pixels in range against %ld", after, before);
        figures = line;
        return after - before >= std::atol(parts[3].c_str());
    }
    const size_t regionPart = kind == "warp" ? 3 : 1;
    if (parts.size() != regionPart + 2 || !ParseRegion(parts[regionPart], effect, region))
        return figures = "bad check", false;
    const double limit = std::atof(parts[regionPart + 1].c_str());
    const Stats a = Measure(plain, region), b = Measure(effect, region);
    if (kind == "grey")
    {
        int worst = 0;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
            {
                const int r = effect.At(x, y, 0), g = effect.At(x, y, 1), bl = effect.At(x, y, 2);
                worst = std::max(worst, std::max(r, std::max(g, bl)) - std::min(r, std::min(g, bl)));
            }
        std::snprintf(line, sizeof(line), "largest channel spread %d", worst);
        figures = line;
        return worst <= limit;
    }
    if (kind == "luma" || kind == "darker")
    {
        std::snprintf(line, sizeof(line), "luma %.2f against %.2f", b.luma, a.luma);
        figures = line;
        return kind == "luma" ? std::abs(b.luma - a.luma) <= limit : b.luma <= a.luma * limit;
    }
    if (kind == "mean")
    {
        std::snprintf(line, sizeof(line), "mean %.1f,%.1f,%.1f against %.1f,%.1f,%.1f", b.mean[0], b.mean[1], b.mean[2], a.mean[0], a.mean[1], a.mean[2]);
        figures = line;
        for (int c = 0; c < 3; ++c)
            if (std::abs(b.mean[c] - a.mean[c]) > 255.0 * limit / 100.0)
                return false;
        return true;
    }
    if (kind == "hsmoother")
    {
        std::snprintf(line, sizeof(line), "horizontal neighbour difference %.2f against %.2f", b.across, a.across);
        figures = line;
        return b.across <= a.across * limit;
    }
    if (kind == "hsteps")
    {
        int worst = 0;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x + 1 < region.x1; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(effect.At(x + 1, y, unsigned(c)) - effect.At(x, y, unsigned(c))));
        std::snprintf(line, sizeof(line), "largest step %d", worst);
        figures = line;
        return worst <= limit;
    }
    if (kind == "smoother")
    {
        std::snprintf(line, sizeof(line), "neighbour difference %.2f against %.2f", b.neighbour, a.neighbour);
        figures = line;
        return b.neighbour <= a.neighbour * limit;
    }
    if (kind == "sepia")
    {
        static const double kMatrix[3][3] = {{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}};
        double expected[3] = {0, 0, 0};
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
                for (int c = 0; c < 3; ++c)
                    expected[c] += std::min(255.0, kMatrix[c][0] * plain.At(x, y, 0) + kMatrix[c][1] * plain.At(x, y, 1) + kMatrix[c][2] * plain.At(x, y, 2));
        const double count = double(region.x1 - region.x0) * double(region.y1 - region.y0);
        std::snprintf(line, sizeof(line), "mean %.1f,%.1f,%.1f against %.1f,%.1f,%.1f", b.mean[0], b.mean[1], b.mean[2], expected[0] / count,
                      expected[1] / count, expected[2] / count);
        figures = line;
        for (int c = 0; c < 3; ++c)
            if (std::abs(b.mean[c] - expected[c] / count) > limit)
                return false;
        return true;
    }
    if (kind == "intermediate")
    {
        auto count = [&](const Picture& picture) {
            int n = 0;
            for (unsigned y = region.y0; y < region.y1; ++y)
                for (unsigned x = region.x0; x < region.x1; ++x)
                    n += picture.Luma(x, y) > 24.0 && picture.Luma(x, y) < 231.0 ? 1 : 0;
            return n;
        };
        const int before = count(plain), after = count(effect);
        std::snprintf(line, sizeof(line), "%d intermediate pixels against %d", after, before);
        figures = line;
        return after - before >= limit;
    }
    if (kind == "differs")
    {
        double total = 0;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
                for (unsigned c = 0; c < 3; ++c)
                    total += std::abs(effect.At(x, y, c) - plain.At(x, y, c));
        const double mean = total / (3.0 * double(region.x1 - region.x0) * double(region.y1 - region.y0));
        std::snprintf(line, sizeof(line), "mean difference %.2f", mean);
        figures = line;
        return mean > limit;
    }
    if (kind == "warp")
    {
        double a0 = 0, b0 = 0;
        if (std::sscanf(parts[2].c_str(), "%lf,%lf", &a0, &b0) != 2)
            return figures = "bad parameters", false;
        double mapped = 0, same = 0;
        size_t count = 0;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
            {
                double u = (x + 0.5) / plain.width, v = 1.0 - (y + 0.5) / plain.height;
                if (!Warp(parts[1], a0, b0, u, v))
                    return figures = "unknown displacement " + parts[1], false;
                const int sx = std::clamp(int(std::floor(u * plain.width)), 0, int(plain.width) - 1);
                const int sy = std::clamp(int(std::floor((1.0 - v) * plain.height)), 0, int(plain.height) - 1);
                for (unsigned c = 0; c < 3; ++c)
                {
                    mapped += std::abs(effect.At(x, y, c) - plain.At(unsigned(sx), unsigned(sy), c));
                    same += std::abs(effect.At(x, y, c) - plain.At(x, y, c));
                }
                count += 3;
            }
        mapped /= double(count);
        same /= double(count);
        std::snprintf(line, sizeof(line), "difference %.2f where displaced, %.2f in place", mapped, same);
        figures = line;
        return mapped <= limit && same >= 2.0 * mapped;
    }
    if (kind == "brighter")
    {
        std::snprintf(line, sizeof(line), "luma %.2f against %.2f", b.luma, a.luma);
        figures = line;
        return b.luma - a.luma >= limit;
    }
    if (kind == "dimmer")
    {
        std::snprintf(line, sizeof(line), "luma %.2f against %.2f", b.luma, a.luma);
        figures = line;
        return a.luma - b.luma >= limit;
    }
    if (kind == "near" || kind == "inverted" || kind == "negated")
    {
        int worst = 0;
        double total = 0;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
                for (unsigned c = 0; c < 3; ++c)
                {
                    const bool flipped = kind == "negated" || (kind == "inverted" && c == 0);
                    const int expected = flipped ? 255 - plain.At(x, y, c) : plain.At(x, y, c);
                    const int difference = std::abs(effect.At(x, y, c) - expected);
                    worst = std::max(worst, difference);
                    total += difference;
                }
        const double mean = total / (3.0 * double(region.x1 - region.x0) * double(region.y1 - region.y0));
        std::snprintf(line, sizeof(line), "largest difference %d, mean %.2f", worst, mean);
        figures = line;
        return kind == "near" ? worst <= limit : mean <= limit;
    }
    if (kind == "swapped")
    {
        std::snprintf(line, sizeof(line), "mean %.1f,%.1f,%.1f against %.1f,%.1f,%.1f", b.mean[0], b.mean[1], b.mean[2], a.mean[0], a.mean[1], a.mean[2]);
        figures = line;
        return std::abs(b.mean[0] - a.mean[2]) <= limit && std::abs(b.mean[2] - a.mean[0]) <= limit && std::abs(b.mean[1] - a.mean[1]) <= limit;
    }
    if (kind == "sharper")
    {
        std::snprintf(line, sizeof(line), "neighbour difference %.2f against %.2f", b.neighbour, a.neighbour);
        figures = line;
        return b.neighbour >= a.neighbour * limit;
    }
    auto lumas = [&](const Picture& picture) {
        std::vector<double> values;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
                values.push_back(picture.Luma(x, y));
        return values;
    };
    if (kind == "wider")
    {
        auto range = [&](const Picture& picture) {
            std::vector<double> values = lumas(picture);
            std::sort(values.begin(), values.end());
            return values[values.size() * 95 / 100] - values[values.size() * 5 / 100];
        };
        const double before = range(plain), after = range(effect);
        std::snprintf(line, sizeof(line), "luma range %.2f against %.2f", after, before);
        figures = line;
        return after >= before * limit;
    }
    if (kind == "unclipped")
    {
        int clipped = 0;
        for (unsigned y = region.y0; y < region.y1; ++y)
            for (unsigned x = region.x0; x < region.x1; ++x)
                for (unsigned c = 0; c < 3; ++c)
                    clipped += effect.At(x, y, c) >= 255 ? 1 : 0;
        std::snprintf(line, sizeof(line), "%d clipped channels", clipped);
        figures = line;
        return clipped <= limit;
    }
    if (kind == "ordered")
    {
        // Each channel in plain's order: every pixel must reach, within T,
        // the brightest effect value of those clearly darker in plain.
        double worst = 0.0;
        for (unsigned c = 0; c < 3; ++c)
        {
            std::vector<std::pair<int, int>> values;
            for (unsigned y = region.y0; y < region.y1; ++y)
                for (unsigned x = region.x0; x < region.x1; ++x)
                    values.emplace_back(plain.At(x, y, c), effect.At(x, y, c));
            std::sort(values.begin(), values.end());
            int darkerMax = -1;
            size_t lag = 0;
            for (size_t k = 0; k < values.size(); ++k)
            {
                while (lag < k && values[lag].first < values[k].first - 2)
                    darkerMax = std::max(darkerMax, values[lag++].second);
                worst = std::max(worst, double(darkerMax - values[k].second));
            }
        }
        std::snprintf(line, sizeof(line), "largest fall %.0f", worst);
        figures = line;
        return worst <= limit;
    }
    if (kind == "tint")
    {
        std::snprintf(line, sizeof(line), "mean red %.1f green %.1f", b.mean[0], b.mean[1]);
        figures = line;
        return b.mean[0] >= b.mean[1] * limit;
    }
    if (kind == "redder")
    {
        std::snprintf(line, sizeof(line), "mean red %.1f against %.1f", b.mean[0], a.mean[0]);
        figures = line;
        return b.mean[0] >= a.mean[0] + limit;
    }
    if (kind == "redfalls")
    {
        auto columnRed = [&](unsigned x) {
            double sum = 0;
            for (unsigned y = region.y0; y < region.y1; ++y)
                sum += effect.At(x, y, 0);
            return sum / double(region.y1 - region.y0);
        };
        const double right = columnRed(region.x1 - 1), left = columnRed(region.x0);
        std::snprintf(line, sizeof(line), "red %.1f at the right, %.1f at the left", right, left);
        figures = line;
        return right >= left + limit;
    }
    if (kind == "noisier")
    {
        auto variance = [&](const Picture& picture) {
            const std::vector<double> values = lumas(picture);
            double mean = 0, sum = 0;
            for (double v : values)
                mean += v;
            mean /= double(values.size());
            for (double v : values)
                sum += (v - mean) * (v - mean);
            return sum / double(values.size());
        };
        const double before = variance(plain), after = variance(effect);
        std::snprintf(line, sizeof(line), "luma variance %.2f against %.2f", after, before);
        figures = line;
        return after - before >= limit;
    }
    return figures = "unknown check", false;
}
} // namespace

int RegionStats(const char* path, const char* regionText)
{
    Picture picture;
    Region region;
    if (!picture.Read(path))
        return 1;
    if (!ParseRegion(regionText, picture, region))
    {
        std::fprintf(stderr, "'%s' is no region of a %ux%u image\n", regionText, picture.width, picture.height);
        return 1;
    }
    const Stats stats = Measure(picture, region);
    std::printf("mean %.2f,%.2f,%.2f luma %.2f neighbour %.2f\n", stats.mean[0], stats.mean[1], stats.mean[2], stats.luma, stats.neighbour);
    return 0;
}

int CompareRegions(const char* plainPath, const char* effectPath, int count, char** checks)
{
    Picture plain, effect;
    if (!plain.Read(plainPath) || !effect.Read(effectPath))
        return 1;
    if (plain.width != effect.width || plain.height != effect.height)
    {
        std::fprintf(stderr, "%ux%u and %ux%u differ in size\n", plain.width, plain.height, effect.width, effect.height);
        return 1;
    }
    for (int i = 0; i < count; ++i)
    {
        std::string figures;
        const bool passed = Check(plain, effect, checks[i], figures);
        std::printf("%s %s: %s\n", passed ? "ok" : "FAIL", checks[i], figures.c_str());
    }
    return 0;
}
