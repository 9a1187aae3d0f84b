// The whole player on a crowded scene: 10,000 sprites, each moved by a
// script every frame, and the same scene standing still. The program writes
// the scene, builds its bundle with norva-content and runs norva-player on
// it headless, in a window (on a virtual X server of its own when no display
// exists) and on the null graphics device, the engine's own work alone.
//
//   player_bench --player PATH --content PATH --source DIR [--sprites N]
//                [--frames N] [--work DIR] [--repeat N] [--peer PATH]
//                [--modes headless,window,null]
//
// A run's cost per frame is the difference between a long run and a short
// one divided by their frames, so start-up drops out; start-up itself is the
// short run's wall time. Each figure is the median of --repeat runs; on a
// shared machine the ratios are what to read, so a second player (--peer, a
// build of another commit) runs in turn with the first, run by run, and
// every figure is printed as a ratio to the peer's as well.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Builds a moving and a static sprite scene, then times a player executable on each of them in the
// chosen modes. WriteScene and BuildBundle prepare both bundles before the first measurement.
// MeasurePlayer starts the player twice through Run, which launches the child with Spawn and waits
// for it, and MedianOf reduces the repeated results for Report and ReportRatio. Failure travels in
// the ok flags of RunResult and Measure, and their figures are used only when the flag is true.
// Within a scene, the headless result has to come before the windowed one for the ratio between
// them to be printed.
extern char** environ;

namespace
{
struct Options
{
    std::string player;
    std::string content;
    std::string source;
    std::string work = "/tmp/norva-player-bench";
    std::string peer;
    std::vector<std::string> modes = {"headless", "window", "null"};
    int sprites = 10000;
    int frames = 300;
    int repeat = 1;
};

struct RunResult
{
    bool ok = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakKilobytes = 0;
};

// Starts a child without waiting for it and returns whether it started; the caller owns the pid
// and has to reap it. The entries of extraEnvironment override inherited variables of the same
// name. The first argument is used as a path as it stands, since posix_spawn does not search PATH.
bool Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment, pid_t& pid)
{
    // The pointers refer to the characters of the caller's strings, so those strings have to stay
    // unchanged until posix_spawn returns.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry(*e);
        bool replaced = false;
        // Compares names up to and including the '=', so "DISPLAY=:91" replaces "DISPLAY=:0" but
        // leaves "DISPLAY_X=1" alone. Every extra entry needs an '=': without one the compared
        // length is zero and each inherited entry would count as replaced.
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    // Filled only once environment is complete, because a later push_back could move the strings
    // and leave these pointers dangling.
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output is discarded so that it cannot mix with the result table on this
    // program's stdout.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns the error number itself, which is why strerror gets that value and not
    // errno.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        std::fprintf(stderr, "player_bench: cannot start %s: %s\n", argv[0], std::strerror(error));
    return error == 0;
}

// Runs one child to its end and measures it. If it cannot be started or waited for, the default
// result comes back with ok false. The wall time starts before the spawn, so process creation is
// part of it.
RunResult Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
{
    RunResult result;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (!Spawn(arguments, environment, pid))
        return result;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and reports the usage of that child alone, where getrusage with
    // RUSAGE_CHILDREN would add up all the earlier runs.
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // User and system time together, over all of the child's threads, so it can exceed the wall
    // time. With 1.6 s user and 0.5 s system the sum is 1 + 1.1 = 2.1 s.
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // On Linux ru_maxrss is in kilobytes, which Report relies on when it divides by 1024 for
    // megabytes.
    result.peakKilobytes = usage.ru_maxrss;
    // A child killed by a signal counts as failed, like one with a nonzero exit code. The message
    // below prints the raw wait status, so an exit code of 1 appears as 256.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok)
        std::fprintf(stderr, "player_bench: %s failed (status %d)\n", arguments[0].c_str(), status);
    return result;
}

// The first-run game's settings and sprite, with a scene of its own. The
// camera sees about 13 by 10 units; the sprites fill it in a grid.
bool WriteScene(const std::string& source, const std::string& folder, int sprites, bool moving)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Overwriting lets a work folder from an earlier run be used again. A missing source file, or
    // a folder that could not be created, shows up here as a failed copy.
    for (const char* name : {"Info.json", "globalgamemanagers.json", "globalgamemanagers.assets.json", "sharedassets0.json", "checker.png"})
    {
        if (!std::filesystem::copy_file(source + "/Content/firstrun/" + name, folder + "/" + name, std::filesystem::copy_options::overwrite_existing, error))
            return false;
    }
    std::ofstream out(folder + "/level0.json");
    out << "{\n  \"file\": \"level0\",\n  \"objects\": [\n"
           "    {\"class\": \"GameObject\", \"pathID\": 1, \"name\": \"Main Camera\", \"fields\": {\"m_Name\": \"Main Camera\", \"m_IsActive\": true, \"m_Tag\": 5,\n"
           "     \"m_Component\": [{\"component\": {\"ref\": \"CameraTransform\"}}, {\"component\": {\"ref\": \"Camera\"}}]}},\n"
           "    {\"class\": \"Transform\", \"pathID\": 2, \"name\": \"CameraTransform\", \"fields\": {\"m_GameObject\": {\"ref\": \"Main Camera\"}}},\n"
           "    {\"class\": \"Camera\", \"pathID\": 3, \"name\": \"Camera\", \"fields\": {\"m_GameObject\": {\"ref\": \"Main Camera\"}, \"m_Enabled\": true, \"m_ClearFlags\": 2,\n"
           "     \"m_BackGroundColor\": {\"r\": 0, \"g\": 0, \"b\": 0, \"a\": 1}, \"orthographic\": true, \"orthographic size\": 5, \"near clip plane\": 0.3, \"far clip plane\": 20}}";
    // The default 10,000 sprites make 80 rows of 125.
    const int columns = 125;
    // Starts above the camera objects' ids 1 to 3. Each sprite takes four ids, 10 to 13 and then
    // 14 to 17, even in the static scene where the fourth stays unused, so a sprite has the same
    // ids in both scenes.
    long long pathID = 10;
    for (int i = 0; i < sprites; ++i)
    {
        const std::string n = std::to_string(i);
        const long long object = pathID, transform = pathID + 1, renderer = pathID + 2, mover = pathID + 3;
        pathID += 4;
        // Columns run from -6.2 to 6.2 in steps of 0.1, both ends included.
        const double x = -6.2 + 12.4 * double(i % columns) / double(columns - 1);
        // The divisor is the row count rounded up, not the count less one, so a single row does
        // not divide by zero. With 80 rows the step is 0.115 and the last row lies at about 4.49.
        const double y = -4.6 + 9.2 * double(i / columns) / double((sprites + columns - 1) / columns);
        // Each object writes the comma before itself, so the list never ends in a stray one. The
        // names carry the sprite's index because the refs between the objects go by name.
        out << ",\n    {\"class\": \"GameObject\", \"pathID\": " << object << ", \"name\": \"S" << n << "\", \"fields\": {\"m_Name\": \"S" << n
            << "\", \"m_IsActive\": true, \"m_Component\": [{\"component\": {\"ref\": \"T" << n << "\"}}, {\"component\": {\"ref\": \"R" << n << "\"}}";
        if (moving)
            out << ", {\"component\": {\"ref\": \"M" << n << "\"}}";
        out << "]}},\n    {\"class\": \"Transform\", \"pathID\": " << transform << ", \"name\": \"T" << n << "\", \"fields\": {\"m_GameObject\": {\"ref\": \"S" << n
            << "\"}, \"m_LocalPosition\": {\"x\": " << x << ", \"y\": " << y << ", \"z\": 5}, \"m_LocalScale\": {\"x\": 0.08, \"y\": 0.08, \"z\": 1}}},\n"
            << "    {\"class\": \"SpriteRenderer\", \"pathID\": " << renderer << ", \"name\": \"R" << n << "\", \"fields\": {\"m_GameObject\": {\"ref\": \"S" << n
            << "\"}, \"m_Sprite\": {\"ref\": \"CheckerSprite\", \"file\": \"sharedassets0.assets\"}, \"m_Materials\": [{\"ref\": \"SpriteMaterial\", \"file\": \"sharedassets0.assets\"}]}}";
        // Has to follow the same condition as the component list above, which refers to this
        // object by its name.
        if (moving)
            out << ",\n    {\"class\": \"ManagedBehaviour\", \"pathID\": " << mover << ", \"name\": \"M" << n << "\", \"fields\": {\"m_GameObject\": {\"ref\": \"S" << n
                << "\"}, \"m_Enabled\": true, \"m_Script\": {\"class\": \"Example.Mover\"}, \"speed\": 0.002, \"range\": 0.05, \"reportEvery\": 0}}";
    }
    out << "\n  ]\n}\n";
    return bool(out);
}

// Success is judged by the content tool's exit status alone; what the tool prints is discarded by
// Spawn.
bool BuildBundle(const Options& options, const std::string& scene, const std::string& bundle)
{
    const RunResult built =
        Run({options.content, "--out", bundle, options.source + "/Content/builtin", scene});
    return built.ok;
}

struct Measure
{
    bool ok = false;
    double startupSeconds = 0;
    double wallPerFrame = 0;
    double cpuPerFrame = 0;
    long peakKilobytes = 0;
};

// Makes one measurement from a short and a long run with otherwise equal arguments. If either
// fails, the returned Measure keeps ok false and zero figures, since neither run gives a cost per
// frame on its own.
Measure MeasurePlayer(const Options& options, const std::string& player, const std::string& bundle, const std::vector<std::string>& mode,
                      const std::vector<std::string>& environment)
{
    // Has to stay below the minimum of 40 that main enforces for --frames; otherwise the divisor
    // below could become zero or negative.
    const int shortFrames = 20;
    auto arguments = [&](int frames) {
        // A fixed step without waiting: the frame rate is the work's, not the
        // frame pacing's.
        std::vector<std::string> a = {player, "--bundle", bundle, "--frames", std::to_string(frames), "--fixed-dt", "0.016"};
        a.insert(a.end(), mode.begin(), mode.end());
        return a;
    };
    Measure measure;
    const RunResult shortRun = Run(arguments(shortFrames), environment);
    const RunResult longRun = Run(arguments(options.frames), environment);
    if (!shortRun.ok || !longRun.ok)
        return measure;
    const double frames = double(options.frames - shortFrames);
    measure.ok = true;
    // Still includes the 20 short frames: at 10 ms a frame they are 0.2 s of this figure.
    measure.startupSeconds = shortRun.wallSeconds;
    // If 20 frames take 1.5 s and 300 take 4.3 s, the cost is 2.8 s / 280 = 10 ms a frame. Noise
    // on very cheap frames can make the difference zero or negative, which Report and ReportRatio
    // check for.
    measure.wallPerFrame = (longRun.wallSeconds - shortRun.wallSeconds) / frames;
    measure.cpuPerFrame = (longRun.cpuSeconds - shortRun.cpuSeconds) / frames;
    measure.peakKilobytes = longRun.peakKilobytes;
    return measure;
}

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 yields index 2, which is 3. An empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The median of every figure over the repeated runs; failed runs drop out.
Measure MedianOf(const std::vector<Measure>& runs)
{
    // Each figure gets its own median, so the four reported values may come from different runs.
    std::vector<double> startup, wall, cpu, peak;
    for (const Measure& m : runs)
    {
        if (!m.ok)
            continue;
        startup.push_back(m.startupSeconds);
        wall.push_back(m.wallPerFrame);
        cpu.push_back(m.cpuPerFrame);
        peak.push_back(double(m.peakKilobytes));
    }
    Measure median;
    // One successful run is enough for a result.
    median.ok = !wall.empty();
    median.startupSeconds = Median(startup);
    median.wallPerFrame = Median(wall);
    median.cpuPerFrame = Median(cpu);
    median.peakKilobytes = long(Median(peak));
    return median;
}

void Report(const char* scene, const char* mode, const char* player, const Measure& m)
{
    if (!m.ok)
    {
        std::printf("%-8s %-10s %-6s failed\n", scene, mode, player);
        return;
    }
    // A cost of 0.008 s prints as 125.0 fps and 8.00 ms. A cost of zero or less prints 0 fps
    // instead of an infinite or negative rate.
    std::printf("%-8s %-10s %-6s %8.1f fps %9.2f ms/frame %9.2f ms CPU/frame %8.0f MB peak %7.2f s start\n", scene, mode, player,
                m.wallPerFrame > 0 ? 1.0 / m.wallPerFrame : 0.0, m.wallPerFrame * 1e3, m.cpuPerFrame * 1e3, double(m.peakKilobytes) / 1024.0,
                m.startupSeconds);
}

// Prints m relative to peer, which may be another player or the same one in another mode. The fps
// ratio divides the other way round from the rest: at 8 ms against 10 ms it reads 1.25x, so above
// 1 is faster there, while below 1 is cheaper in the other columns. Without usable figures for the
// divisor no line is printed.
void ReportRatio(const char* scene, const char* mode, const char* what, const Measure& m, const Measure& peer)
{
    if (!m.ok || !peer.ok || peer.wallPerFrame <= 0 || peer.cpuPerFrame <= 0 || peer.startupSeconds <= 0)
        return;
    std::printf("%-8s %-10s %-6s %8.2fx fps %8.2fx CPU/frame %8.2fx peak %7.2fx start\n", scene, mode, what, peer.wallPerFrame / m.wallPerFrame,
                m.cpuPerFrame / peer.cpuPerFrame, double(m.peakKilobytes) / double(peer.peakKilobytes), m.startupSeconds / peer.startupSeconds);
}

// Splits at commas and drops empty items, so "null,,window" gives two entries and an empty text
// gives none.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size())
    {
        // Without a further comma find returns npos, which min turns into the end of the text. The
        // last item is then taken and start moves past the size, which ends the loop.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// A virtual X server for the windowed runs when there is no display.
pid_t StartVirtualDisplay(std::string& display)
{
    // Gives a display number from 90 to 589 taken from the process id, so that benches running
    // side by side seldom pick the same one.
    display = ":" + std::to_string(90 + getpid() % 500);
    pid_t pid = 0;
    if (!Spawn({"/usr/bin/Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, pid))
        return 0;
    // Spawn returns as soon as the process exists; the pause gives the server time to accept
    // connections before the first player needs it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return pid;
}
} // namespace

// Returns 2 for bad usage or an unknown mode and 1 when a scene cannot be built. A failed player
// run is printed as failed and does not change the exit status.
int main(int argc, char** argv)
{
    Options options;
    // Reads options in pairs of key and value. An unknown key is skipped together with its value,
    // and a last key without a value is not looked at.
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
        else if (key == "--sprites")
            options.sprites = std::max(1, std::atoi(value.c_str()));
        else if (key == "--frames")
            options.frames = std::max(40, std::atoi(value.c_str()));
        else if (key == "--repeat")
            options.repeat = std::clamp(std::atoi(value.c_str()), 1, 50);
        else if (key == "--peer")
            options.peer = value;
        else if (key == "--modes")
            options.modes = SplitList(value);
    }
    if (options.player.empty() || options.content.empty() || options.source.empty())
    {
        std::fprintf(stderr, "usage: player_bench --player PATH --content PATH --source DIR [--sprites N] [--frames N] [--work DIR] "
                             "[--repeat N] [--peer PATH] [--modes headless,window,null]\n");
        return 2;
    }
    const std::string scenes[2] = {"moving", "static"};
    for (const std::string& scene : scenes)
    {
        if (!WriteScene(options.source, options.work + "/" + scene, options.sprites, scene == "moving") ||
            !BuildBundle(options, options.work + "/" + scene, options.work + "/" + scene + "-bundle"))
        {
            std::fprintf(stderr, "player_bench: cannot build the %s scene\n", scene.c_str());
            return 1;
        }
    }

    // Stays empty when a display exists, since the player then inherits the right variables from
    // this process.
    std::vector<std::string> windowEnvironment;
    pid_t xvfb = 0;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    {
        std::string display;
        xvfb = StartVirtualDisplay(display);
        windowEnvironment.push_back("DISPLAY=" + display);
    }

    std::printf("%d sprites, %d frames, cost per frame net of start-up, medians of %d runs%s\n", options.sprites, options.frames, options.repeat,
                options.peer.empty() ? "" : ", player and peer in turn");
    for (const std::string& scene : scenes)
    {
        const std::string bundle = options.work + "/" + scene + "-bundle";
        // Index 0 holds the player and 1 the peer. They start anew for each scene with ok false,
        // so a mode list with "window" first, or without "headless", prints no ratio to headless.
        Measure headless[2];
        for (const std::string& mode : options.modes)
        {
            std::vector<std::string> arguments, environment;
            if (mode == "headless")
                arguments = {"--headless"};
            else if (mode == "null")
                arguments = {"--headless", "-force-gfx-null"};
            else if (mode == "window")
                environment = windowEnvironment;
            else
            {
                std::fprintf(stderr, "player_bench: unknown mode %s\n", mode.c_str());
                return 2;
            }
            std::vector<Measure> runs[2];
            for (int r = 0; r < options.repeat; ++r)
            {
                runs[0].push_back(MeasurePlayer(options, options.player, bundle, arguments, environment));
                if (!options.peer.empty())
                    runs[1].push_back(MeasurePlayer(options, options.peer, bundle, arguments, environment));
            }
            const Measure player = MedianOf(runs[0]);
            Report(scene.c_str(), mode.c_str(), "player", player);
            if (!options.peer.empty())
            {
                const Measure peer = MedianOf(runs[1]);
                Report(scene.c_str(), mode.c_str(), "peer", peer);
                ReportRatio(scene.c_str(), mode.c_str(), "/peer", player, peer);
                if (mode == "headless")
                    headless[1] = peer;
                // Relates the peer's windowed run to its own headless one, as the "/headl" line
                // below does for the player, so the cost of the window can be compared between the
                // two.
                if (mode == "window")
                    ReportRatio(scene.c_str(), mode.c_str(), "peer/h", peer, headless[1]);
            }
            if (mode == "headless")
                headless[0] = player;
            if (mode == "window")
                ReportRatio(scene.c_str(), mode.c_str(), "/headl", player, headless[0]);
        }
    }
    // Only a server started here is stopped. The test matters because kill with pid 0 would signal
    // this program's whole process group. Waiting afterwards reaps the child.
    if (xvfb != 0)
    {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return 0;
}
