/*
 * Turns a text tape of input events into a list ordered by frame number. LoadEventTape checks the
 * file and reads it into memory, then ParseEventTape cuts it into lines, validates the frame and
 * passes the rest to ParseText or ParseEvent. Those two fill one event and answer with a
 * description of the problem, empty on success. A bad line is logged and dropped while parsing
 * goes on, so it does not make a load fail. The small parsers return false and leave their result
 * untouched when the text does not fit.
 */
#include "Platform/Shell/EventTape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/input/KeyNames.h"
#include "Runtime/shell/DeviceInfo.h"

namespace
{
// Pairs a word of the tape with the code stored in the event; the tables below are the complete
// vocabulary for phases, buttons and axes.
struct NamedValue
{
    const char* name;
    int32_t value;
};

const NamedValue kTouchPhases[] = {{"began", 0}, {"moved", 1}, {"stationary", 2}, {"ended", 3}, {"cancelled", 4}};
const NamedValue kPadButtons[] = {{"a", kTapePadA}, {"b", kTapePadB}, {"x", kTapePadX}, {"y", kTapePadY}, {"up", kTapePadUp},
                                  {"down", kTapePadDown}, {"left", kTapePadLeft}, {"right", kTapePadRight},
                                  {"lshoulder", kTapePadLeftShoulder}, {"rshoulder", kTapePadRightShoulder},
                                  {"ltrigger", kTapePadLeftTrigger}, {"rtrigger", kTapePadRightTrigger}, {"pause", kTapePadPause}};
const NamedValue kPadAxes[] = {{"leftx", kTapePadLeftX}, {"lefty", kTapePadLeftY}, {"rightx", kTapePadRightX}, {"righty", kTapePadRightY}};

// The match is exact and case-sensitive, so "Began" is not found. N is deduced from the table, and
// a new row needs no change here.
template<size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& name, int32_t& value)
{
    for (const NamedValue& entry : table)
    {
        if (name == entry.name)
        {
            value = entry.value;
            return true;
        }
    }
    return false;
}

bool ParseUnsigned(const std::string& text, uint32_t minimum, uint32_t maximum, uint32_t& value)
{
    // The digit test refuses signs and blanks, which strtoul would accept: "-1" would come back as
    // a huge number. Ten digits are enough for any 32-bit value; a larger one such as 9999999999
    // is left to the range check.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long parsed = std::strtoul(text.c_str(), nullptr, 10);
    if (parsed < minimum || parsed > maximum)
        return false;
    value = uint32_t(parsed);
    return true;
}

bool ParseFloat(const std::string& text, float limit, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // The whole token has to be used up, so "1.5x" fails at the 'x'. strtod also reads "nan" and
    // "inf", which isfinite refuses. The limit itself is allowed: 1 and -1 pass for a limit of 1.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > double(limit))
        return false;
    value = float(parsed);
    return true;
}

bool ParseUpDown(const std::string& text, bool& pressed)
{
    if (text == "down" || text == "up")
    {
        pressed = text == "down";
        return true;
    }
    return false;
}

bool IsValidUtf8Text(const std::string& text)
{
    // c_str() ends at the first NUL, so a text with a NUL inside comes back shorter and fails the
    // size comparison, just as an empty answer does.
    return ValidUtf8OrEmpty(text.c_str()).size() == text.size();
}

// Splits at runs of blanks and tabs. Tokens are never empty, which lets callers look at the first
// character of one without a check.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        if (at > start)
            tokens.push_back(line.substr(start, at - start));
    }
    return tokens;
}

// Fills event from the tokens after the frame; an empty answer means it parsed.
std::string ParseEvent(const std::vector<std::string>& t, TapeEvent& event)
{
    // The caller has made sure of at least two tokens; t[0] is the frame, so n counts the frame
    // and the kind as well. On a problem the event may be half filled and must be dropped.
    const std::string& kind = t[1];
    const size_t n = t.size();
    if (kind == "touch")
    {
        event.kind = TapeEventKind::Touch;
        uint32_t id = 0;
        // Six tokens, as in "12 touch 0 began 100 200". The count is checked before anything past
        // t[1] is read.
        if (n != 6)
            return "a touch needs an ID, a phase and a position";
        if (!ParseUnsigned(t[2], 0, uint32_t(kMaximumTapeTouchID), id))
            return Format("a touch ID is a number from 0 to %d", int(kMaximumTapeTouchID));
        event.index = int32_t(id);
        if (!Lookup(kTouchPhases, t[3], event.code))
            return "the touch phase '" + t[3] + "' is not began, moved, stationary, ended or cancelled";
        if (!ParseFloat(t[4], 1.0e6f, event.values[0]) || !ParseFloat(t[5], 1.0e6f, event.values[1]))
            return "a touch position is two numbers";
        return std::string();
    }
    if (kind == "key")
    {
        event.kind = TapeEventKind::Key;
        // The state is the last token because a key name may contain blanks.
        if (n < 4 || !ParseUpDown(t[n - 1], event.pressed))
            return "a key needs a name, then down or up";
        std::string name = t[2];
        // Joins the tokens between the kind and the state with single blanks. In "5 key left shift
        // down" n is 5, so the loop adds just t[3] and the name is "left shift".
        for (size_t i = 3; i + 1 < n; ++i)
            name += " " + t[i];
        event.index = StringToKey(name);
        // StringToKey answers 0 for a name it does not know, so 0 cannot serve as a key here.
        if (event.index == 0)
            return "'" + name + "' names no key";
        return std::string();
    }
    if (kind == "pad")
    {
        uint32_t index = 0;
        // The highest index is one less than the number of pads. The length test comes first
        // because t[2] may not exist.
        if (n < 3 || !ParseUnsigned(t[2], 0, uint32_t(kMaximumTapePads - 1), index))
            return Format("a pad index is a number from 0 to %d", int(kMaximumTapePads - 1));
        event.index = int32_t(index);
        // Each form is recognised by its word and its exact token count together, so "5 pad 0
        // button a" without a state falls through to the general message at the end.
        if (n == 4 && t[3] == "disconnect")
        {
            event.kind = TapeEventKind::PadDisconnect;
            return std::string();
        }
        if (n == 6 && t[3] == "button")
        {
            event.kind = TapeEventKind::PadButton;
            if (!Lookup(kPadButtons, t[4], event.code))
                return "the pad button '" + t[4] + "' is unknown";
            if (!ParseUpDown(t[5], event.pressed))
                return "a pad button is down or up";
            return std::string();
        }
        if (n == 6 && t[3] == "axis")
        {
            event.kind = TapeEventKind::PadAxis;
            if (!Lookup(kPadAxes, t[4], event.code))
                return "the pad axis '" + t[4] + "' is unknown";
            if (!ParseFloat(t[5], 1.0f, event.values[0]))
                return "a pad axis value lies in -1..1";
            return std::string();
        }
        return "a pad event is button, axis or disconnect";
    }
    if (kind == "accel")
    {
        event.kind = TapeEventKind::Accel;
        if (n != 5)
            return "an acceleration is three numbers";
        for (int i = 0; i < 3; ++i)
            if (!ParseFloat(t[2 + size_t(i)], 1000.0f, event.values[i]))
                return "an acceleration is three numbers";
        return std::string();
    }
    if (kind == "resize")
    {
        event.kind = TapeEventKind::Resize;
        uint32_t width = 0, height = 0;
        // Zero is refused for both sides, so a resize event has a width and height of at least 1.
        if (n != 4 || !ParseUnsigned(t[2], 1, 16384, width) || !ParseUnsigned(t[3], 1, 16384, height))
            return "a size is two numbers from 1 to 16384";
        event.values[0] = float(width);
        event.values[1] = float(height);
        return std::string();
    }
    struct Simple
    {
        const char* name;
        TapeEventKind kind;
    };
    static const Simple kSimple[] = {{"resign", TapeEventKind::Resign}, {"activate", TapeEventKind::Activate}, {"close", TapeEventKind::Close}};
    // These kinds carry no data, so a line such as "90 close now" is refused instead of having its
    // third token ignored.
    for (const Simple& simple : kSimple)
    {
        if (kind != simple.name)
            continue;
        if (n != 2)
            return kind + " takes nothing after it";
        event.kind = simple.kind;
        return std::string();
    }
    return "unknown event '" + kind + "'";
}
// The text is everything after "text" and one blank, as it stands.
std::string ParseText(const std::string& line, TapeEvent& event)
{
    event.kind = TapeEventKind::Text;
    // The frame token has already been checked to be digits, so the first "text" in the line is
    // the kind itself. The raw line is used because tokens would lose the spacing: in "7 text  hi"
    // one blank is skipped and " hi" is typed.
    const size_t kind = line.find("text");
    size_t start = kind + 4;
    if (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    event.text = line.substr(start);
    if (event.text.empty())
        return "text needs something to type";
    if (!IsValidUtf8Text(event.text))
        return "the text is not valid UTF-8";
    return std::string();
}
} // namespace

std::vector<TapeEvent> ParseEventTape(const std::string& text, const std::string& source)
{
    std::vector<TapeEvent> events;
    // A tape of junk would otherwise print a line for each of millions of
    // lines; the first ones say what is wrong, a count says how much more.
    constexpr int kReportedProblems = 100;
    int problems = 0;
    size_t lineStart = 0;
    // The line number advances for skipped lines too, so messages match what an editor shows.
    for (int lineNumber = 1; lineStart < text.size(); ++lineNumber)
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        // For a last line without a newline this lands one past the end of the text, which ends
        // the loop.
        lineStart = lineEnd + 1;
        // Drops the carriage return of a Windows line ending, which would otherwise stick to the
        // last token or be typed as text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::string problem;
        TapeEvent event;
        // The length is tested before the line is split, so an overlong line costs no token list,
        // even if it is a comment.
        if (line.size() > kMaximumTapeLineLength)
            problem = Format("longer than %d characters", int(kMaximumTapeLineLength));
        else
        {
            const std::vector<std::string> tokens = Tokens(line);
            // A '#' starts a comment only at the front of the first token; further on it is
            // ordinary content, so text events can contain it.
            if (tokens.empty() || tokens[0][0] == '#')
                continue;
            if (tokens.size() < 2)
                problem = "a frame number and an event are needed";
            else if (!ParseUnsigned(tokens[0], 1, kMaximumTapeFrame, event.frame))
                problem = Format("the frame number '%s' is not a number from 1 to %u", tokens[0].substr(0, 32).c_str(), kMaximumTapeFrame);
            else if (tokens[1] == "text")
                problem = ParseText(line, event);
            else
                problem = ParseEvent(tokens, event);
        }
        if (!problem.empty())
        {
            // Counts past the limit without printing: with 250 bad lines, 100 are reported and the
            // closing message names the other 150.
            if (++problems <= kReportedProblems)
                ErrorString(Format("Event tape '%s', line %d: %s; the line is skipped.", source.c_str(), lineNumber, problem.c_str()));
            continue;
        }
        events.push_back(event);
    }
    if (problems > kReportedProblems)
        ErrorString(Format("Event tape '%s': %d more lines are skipped.", source.c_str(), problems - kReportedProblems));
    // The tape need not be in frame order. The sort has to be stable so that events of one frame
    // keep their order in the tape, such as a key going down and then up.
    std::stable_sort(events.begin(), events.end(), [](const TapeEvent& a, const TapeEvent& b) { return a.frame < b.frame; });
    return events;
}

bool LoadEventTape(const std::string& path, std::vector<TapeEvent>& events, std::string& error)
{
    // Non-blocking, so a FIFO in the file's place is refused instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    // Checks the opened descriptor, not the path, so the file examined is the one that is read
    // even if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        error = "not a regular file";
        return false;
    }
    // Tested before the buffer is allocated, so the size of the file cannot demand more memory
    // than the limit.
    if (size_t(info.st_size) > kMaximumTapeBytes)
    {
        close(fd);
        error = Format("larger than %u bytes", unsigned(kMaximumTapeBytes));
        return false;
    }
    std::string text(size_t(info.st_size), '\0');
    size_t done = 0;
    // read may deliver less than asked, so it continues from done. An empty file skips the loop
    // and gives an empty list and success.
    while (done < text.size())
    {
        const ssize_t n = read(fd, &text[done], text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    // If the file shrank after its size was taken, this cuts off the unused zero bytes, which
    // would otherwise be parsed as part of the tape.
    text.resize(done);
    events = ParseEventTape(text, path);
    return true;
}
