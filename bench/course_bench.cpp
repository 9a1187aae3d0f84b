// The course builder while the craft advances: norva-player runs the game's
// play scene headless on the fixed-length course (mode 3, world 4 level 1),
// the test driver moving the craft one piece ahead every second frame, so
// pieces are built and trimmed all along; the driver times, each frame, the
// stretch from its Update to its LateUpdate, where the builder's coroutine
// step runs. The peer is the same scene with the craft standing still: the
// course is built once and then only checked and trimmed every 0.5 s. The
// goal is a 95th percentile under 1 ms a frame while advancing.
//
//   course_bench --player PATH --content PATH --source DIR [--frames N] [--work DIR]
//
// The driver is a test script: use a build with the tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
struct Options
{
    std::string player;
    std::string content;
    std::string source;
    std::string work = "/tmp/norva-course-bench";
    int frames = 1200;
};

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The output of a command, or nothing when it fails.
bool Capture(const std::string& command, std::string& output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, read);
    return pclose(pipe) == 0;
}

struct Timing
{
    bool ok = false;
    double median = 0, p95 = 0, worst = 0;
    int frames = 0;
    int placed = 0;
};

Timing Run(const Options& options, const std::string& bundle, int advance)
{
    const int report = options.frames - 5;
    const std::string command = "XDG_DATA_HOME=" + Quote(options.work + "/data") + " " + Quote(options.player) + " --bundle " + Quote(bundle) +
                                " --headless --size 320x240 --fixed-dt 0.02 --frames " + std::to_string(options.frames) +
                                " -courseWorld 4 -courseLevel 1 -courseMode 3 -courseTiming 1 -courseQuiet 1 -courseAdvance " + std::to_string(advance) +
                                " -courseReport " + std::to_string(report) + " 2>&1";
    std::string output;
    Timing timing;
    if (!Capture(command, output))
        return timing;
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("Course timing over ([0-9]+) frames: median ([0-9.]+) ms, 95th percentile ([0-9.]+) ms, worst ([0-9.]+) ms")))
        return timing;
    timing.frames = std::atoi(match[1].str().c_str());
    timing.median = std::atof(match[2].str().c_str());
    timing.p95 = std::atof(match[3].str().c_str());
    timing.worst = std::atof(match[4].str().c_str());
    if (std::regex_search(output, match, std::regex("Course report at frame [0-9]+: ([0-9]+) placed")))
        timing.placed = std::atoi(match[1].str().c_str());
    timing.ok = true;
    return timing;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--player")
            options.player = value;
        else if (key == "--content")
            options.content = value;
        else if (key == "--source")
            options.source = value;
        else if (key == "--work")
            options.work = value;
        else if (key == "--frames")
            options.frames = std::max(100, std::atoi(value.c_str()));
    }
    if (options.player.empty() || options.content.empty() || options.source.empty())
    {
        std::fprintf(stderr, "usage: course_bench --player PATH --content PATH --source DIR [--frames N] [--work DIR]\n");
        return 2;
    }
    std::filesystem::create_directories(options.work);
    const std::string bundle = options.work + "/bundle";
    std::string built;
    if (!Capture(Quote(options.content) + " --out " + Quote(bundle) + " " + Quote(options.source + "/Content/builtin") + " " +
                     Quote(options.source + "/Content/vectorgraphics") + " " + Quote(options.source + "/Tests/fixtures/game-course") + " " +
                     Quote(options.source + "/Content/game/course") + " " + Quote(options.source + "/Content/game/panels") + " 2>&1",
                 built))
    {
        std::fprintf(stderr, "course_bench: norva-content failed:\n%s", built.c_str());
        return 1;
    }
    const Timing advancing = Run(options, bundle, 2);
    const Timing standing = Run(options, bundle, 0);
    if (!advancing.ok || !standing.ok)
    {
        std::fprintf(stderr, "course_bench: a run gave no timing (is the player a build with the tests?)\n");
        return 1;
    }
    std::printf("%-22s %8s %10s %10s %10s %8s\n", "course", "frames", "median ms", "p95 ms", "worst ms", "placed");
    std::printf("%-22s %8d %10.3f %10.3f %10.3f %8d\n", "craft advancing", advancing.frames, advancing.median, advancing.p95, advancing.worst,
                advancing.placed);
    std::printf("%-22s %8d %10.3f %10.3f %10.3f %8d\n", "craft standing (peer)", standing.frames, standing.median, standing.p95, standing.worst,
                standing.placed);
    std::printf("p95 advancing / standing: %.2f; goal p95 < 1 ms: %s\n", standing.p95 > 0 ? advancing.p95 / standing.p95 : 0.0,
                advancing.p95 < 1.0 ? "met" : "not met");
    return 0;
}
