// Overwrites marker floats of a built file, so that a player case can load
// values the content builder refuses to write (JSON holds no NaN):
//   player_float_patch FILE MARKER=VALUE...
// Each MARKER is a float written by the builder; its four little-endian
// bytes must occur exactly once in FILE and are replaced by VALUE's ("nan",
// "inf", "-inf" or a number).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
bool ParseFloat(const std::string& text, float& value)
{
    if (text == "nan")
        value = std::numeric_limits<float>::quiet_NaN();
    else if (text == "inf")
        value = std::numeric_limits<float>::infinity();
    else if (text == "-inf")
        value = -std::numeric_limits<float>::infinity();
    else
    {
        char* end = nullptr;
        value = std::strtof(text.c_str(), &end);
        return end != text.c_str() && *end == '\0';
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s FILE MARKER=VALUE...\n", argv[0]);
        return 2;
    }
    std::vector<char> bytes;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int i = 2; i < argc; ++i)
    {
        const std::string pair = argv[i];
        const size_t equals = pair.find('=');
        float marker = 0.0f;
        float value = 0.0f;
        if (equals == std::string::npos || !ParseFloat(pair.substr(0, equals), marker) || !ParseFloat(pair.substr(equals + 1), value))
        {
            std::fprintf(stderr, "bad patch %s\n", pair.c_str());
            return 2;
        }
        // The machines this runs on store floats little-endian, as the file does.
        char from[4];
        char to[4];
        std::memcpy(from, &marker, 4);
        std::memcpy(to, &value, 4);
        size_t found = 0;
        size_t at = 0;
        for (size_t k = 0; k + 4 <= bytes.size(); ++k)
        {
            if (std::memcmp(&bytes[k], from, 4) == 0)
            {
                ++found;
                at = k;
            }
        }
        if (found != 1)
        {
            std::fprintf(stderr, "marker %s occurs %zu times in %s, expected once\n", pair.substr(0, equals).c_str(), found, argv[1]);
            return 1;
        }
        std::memcpy(&bytes[at], to, 4);
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
