/*
 * Turns raw frame text into the traces shown to users, working line by line on UTF-8 copies.
 * FormatStackTrace tidies the calling thread's live frames for both extracting methods, while
 * PostprocessStacktrace filters text it is given and can also strip engine frames. Both read the
 * project folder at the time of the call, so SetProjectFolder has to run first for file names to
 * come out shortened. The prefix tables at the top decide which lines count as logging, engine or
 * own frames.
 */
#include "Libraries/NorvaEngine/StackTraceUtility.h"

#include <string>
#include <string_view>
#include <vector>

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/StackTrace.h"
#include "Platform/Trevix/String.h"

namespace NorvaEngine
{
// Stored with forward slashes by SetProjectFolder; the formatters leave file names whole while its
// text is empty.
trx::String* StackTraceUtility::s_ProjectFolder = nullptr;

namespace
{
// Frames of the engine's logging chain: their file says nothing about where
// a script logged from.
const char* const kLoggingFrames[] = {"NorvaEngine.Debug:", "NorvaEngine.DebugLogHandler:", "NorvaEngine.ScriptLogger:", "NorvaEngine.Logger:",
                                      "NorvaEngine.StackTraceUtility:ExtractStackTrace"};
// Lines of the engine's and the runtime's own code.
const char* const kEngineFramePrefixes[] = {"NorvaEngine.Debug:", "NorvaEngine.DebugLogHandler:", "NorvaEngine.ScriptLogger:",
                                            "NorvaEngine.StackTraceUtility:", "NorvaEngine.UnhandledExceptionHandler:", "trx."};
// The utility's own frames, never part of a trace it hands out.
const char* const kOwnFrames[] = {"StackTraceUtility:ExtractStackTrace", "StackTraceUtility:ExtractStringFromExceptionInternal",
                                  "StackTraceUtility:PostprocessStacktrace"};
// What the runtime writes for a frame it can't name.
constexpr std::string_view kUnknownFrame = "(unknown)";
// Below the coroutine stepper lies only engine machinery.
constexpr std::string_view kEndMarker = "NorvaEngine.SetupCoroutine:InvokeMoveNext";
// Starts the file part of a line. The leading space belongs to it, so cutting a line here leaves
// no trailing blank.
constexpr std::string_view kFileMarker = " (at ";
// Opens the line that separates an inner exception's trace from the trace of the exception
// wrapping it.
constexpr std::string_view kRethrow = "Rethrow as ";

// substr shortens the count to what text holds, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The class prefixes end in a colon, so only whole class names match: "NorvaEngine.Debug:Log()" is
// an engine frame, "NorvaEngine.DebugPanel:Log()" is not. "trx." covers everything below that
// namespace.
bool IsEngineFrame(std::string_view line)
{
    for (const char* prefix : kEngineFramePrefixes)
    {
        if (StartsWith(line, prefix))
            return true;
    }
    return false;
}

std::string ProjectFolder()
{
    return trx::ToUtf8(StackTraceUtility::s_ProjectFolder);
}

// Also removes the carriage return that a line split at '\n' keeps from Windows line ends.
std::string Trim(std::string_view text)
{
    // Text of blanks alone gives an empty string. Past that test last is sure to exist: for "
    // ab\r" first is 2, last is 3 and the length is 2.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The runtime's frame lines with the engine's rules: logging frames lose
// their file, other files lose the project folder.
std::string FormatStackTrace(const std::string& raw)
{
    const std::string folder = ProjectFolder();
    std::string text;
    text.reserve(255);
    size_t start = 0;
    while (start < raw.size())
    {
        // A last line without a newline runs to the end of the text. A trailing newline adds no
        // empty line, because start then equals the size and the loop ends.
        size_t end = raw.find('\n', start);
        if (end == std::string::npos)
            end = raw.size();
        std::string line = raw.substr(start, end - start);
        start = end + 1;
        // Own frames must start with the full class name here, while PostprocessStacktrace finds
        // them anywhere in a line.
        bool own = false;
        for (const char* frame : kOwnFrames)
            own = own || StartsWith(line, std::string("NorvaEngine.") + frame);
        if (line.empty() || own)
            continue;
        const size_t at = line.find(kFileMarker);
        if (at != std::string::npos)
        {
            // A logging frame is cut from the marker on: "NorvaEngine.Debug:Log(Object) (at
            // X.cs:3)" becomes "NorvaEngine.Debug:Log(Object)". For other frames the folder goes
            // only where it directly follows the marker: with "/work/game/" set, "(at
            // /work/game/Assets/A.cs:5)" becomes "(at Assets/A.cs:5)".
            bool logging = false;
            for (const char* frame : kLoggingFrames)
                logging = logging || StartsWith(line, frame);
            if (logging)
                line.erase(at);
            else if (!folder.empty() && line.compare(at + kFileMarker.size(), folder.size(), folder) == 0)
                line.erase(at + kFileMarker.size(), folder.size());
        }
        text += line;
        text += '\n';
    }
    return text;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text is found at every position, so the loop would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text isn't replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
} // namespace

void StackTraceUtility::SetProjectFolder(trx::String* folder)
{
    // Null raises before anything is stored, so the previous folder stays in force.
    if (folder == nullptr)
        trx::RaiseNullReferenceException();
    std::string path = folder->ToUtf8();
    ReplaceAll(path, "\\", "/");
    s_ProjectFolder = trx::String::FromUtf8(path);
}

// This method's own frame is in the captured trace and is dropped through kOwnFrames; renaming the
// method means changing that table.
trx::String* StackTraceUtility::ExtractStackTrace()
{
    return trx::String::FromUtf8(FormatStackTrace(trx::CurrentManagedStackTrace(0)));
}

bool StackTraceUtility::IsEngineFrameLine(trx::Object* line)
{
    // The class is tested before the cast below. Null is no error and answers false.
    if (line != nullptr && line->GetClass() != trx::ClassOf<trx::String>())
        trx::RaiseInvalidCastException("A stack trace line must be a string.");
    return line != nullptr && IsEngineFrame(static_cast<trx::String*>(line)->ToUtf8());
}

// The two results are assigned only at the end, so a call that raises leaves the caller's
// variables untouched.
void StackTraceUtility::ExtractStringFromExceptionInternal(trx::Object* exceptionObject, trx::String*& message, trx::String*& stackTrace)
{
    if (exceptionObject == nullptr)
        trx::RaiseArgumentException("ExtractStringFromExceptionInternal called with a null exception.");
    if (!trx::HasParent(exceptionObject->GetClass(), trx::ClassOf<trx::Exception>()))
        trx::RaiseArgumentException("ExtractStringFromExceptionInternal called with an object that is not an exception.");
    auto* exception = static_cast<trx::Exception*>(exceptionObject);
    std::string ownTrace = trx::ToUtf8(exception->get_StackTrace());
    std::string builder;
    builder.reserve(ownTrace.empty() ? 512 : ownTrace.size() * 2);

    std::string trace;
    std::string description;
    // Walks from the outer exception inwards and puts each trace in front, so the innermost comes
    // first. For B wrapping A the first pass gives "Rethrow as B: b" and B's trace; the second
    // puts A's trace before them. description is rewritten on each pass and ends as "A: a", the
    // message handed out.
    for (trx::Exception* current = exception; current != nullptr; current = current->_innerException)
    {
        const std::string currentTrace = trx::ToUtf8(current->get_StackTrace());
        trace = trace.empty() ? currentTrace : currentTrace + "\n" + trace;
        description = current->GetClass()->name;
        const std::string text = trx::GetExceptionMessageUtf8(current);
        // A blank message leaves the class name alone, without a dangling colon.
        if (!Trim(text).empty())
            description += ": " + text;
        if (current->_innerException != nullptr)
            trace = std::string(kRethrow) + description + "\n" + trace;
    }
    builder += trace;
    builder += '\n';
    builder += FormatStackTrace(trx::CurrentManagedStackTrace(0));
    message = trx::String::FromUtf8(description);
    stackTrace = trx::String::FromUtf8(builder);
}

trx::String* StackTraceUtility::PostprocessStacktrace(trx::String* text, bool strip)
{
    if (text == nullptr)
        return trx::String::Empty();
    const std::string raw = text->ToUtf8();
    std::vector<std::string> lines;
    // Unlike the loop in FormatStackTrace, this one yields an empty last entry after a trailing
    // newline; the filter below drops it.
    for (size_t start = 0;;)
    {
        const size_t end = raw.find('\n', start);
        lines.push_back(Trim(std::string_view(raw).substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = ProjectFolder();
    std::string output;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || StartsWith(line, kUnknownFrame))
            continue;
        // Frames run from innermost to outermost, so everything after the stepper lies outside the
        // script and the loop can stop.
        if (strip && StartsWith(line, kEndMarker))
            break;
        if (strip && IsEngineFrame(line))
        {
            // Of a run of engine frames only the outermost stays, naming the
            // API the script called, without its arguments and file.
            if (i + 1 < lines.size() && IsEngineFrame(lines[i + 1]))
                continue;
            // The first parenthesis opens the parameter list, which stands before the file part,
            // so one cut removes both: "NorvaEngine.Debug:Log(Object) (at X.cs:3)" becomes
            // "NorvaEngine.Debug:Log".
            const size_t arguments = line.find('(');
            if (arguments != std::string::npos)
                line.erase(arguments);
        }
        // This works on lines already cut above, since the names in kOwnFrames contain no
        // parenthesis.
        bool own = false;
        for (const char* frame : kOwnFrames)
            own = own || line.find(frame) != std::string::npos;
        if (own)
            continue;
        if (!folder.empty())
            ReplaceAll(line, folder, "");
        ReplaceAll(line, "\\", "/");
        output += line;
        output += '\n';
    }
    return trx::String::FromUtf8(output);
}

// The registered names are what the engine looks up, so they must change together with its
// callers.
void RegisterStackTraceUtility()
{
    trx::RegisterClass<StackTraceUtility>(kNorvaEngineImageName, "NorvaEngine", "StackTraceUtility")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("s_ProjectFolder", &StackTraceUtility::s_ProjectFolder, trx::kFieldPrivate)
        .Method("SetProjectFolder", &StackTraceUtility::SetProjectFolder)
        .Method("ExtractStackTrace", &StackTraceUtility::ExtractStackTrace)
        .Method("IsEngineFrameLine", &StackTraceUtility::IsEngineFrameLine)
        .Method("ExtractStringFromExceptionInternal", &StackTraceUtility::ExtractStringFromExceptionInternal)
        .Method("PostprocessStacktrace", &StackTraceUtility::PostprocessStacktrace);
}
} // namespace NorvaEngine
