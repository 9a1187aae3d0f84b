#include "Platform/Trevix/StackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Trevix/ExecutableSymbols.h"
#include "Platform/Trevix/Metadata.h"

namespace trx
{
namespace
{
// What a frame is in a managed trace.
enum class FrameKind
{
    kShown,
    // Runtime machinery between managed frames (thunks, invoke, raising):
    // left out.
    kHidden,
    // Where engine code called into managed code: the trace ends there.
    kBoundary,
};

struct DescribedFrame
{
    std::string text;
    FrameKind kind = FrameKind::kShown;
};

struct Symbolizer
{
    std::mutex lock;
    backtrace_state* state = nullptr;
    std::unordered_map<uintptr_t, DescribedFrame> cache;
};

Symbolizer& GetSymbolizer()
{
    static Symbolizer* symbolizer = []() {
        Symbolizer* s = new Symbolizer();
        // The state is built once and reused; libbacktrace can't free it.
        s->state = backtrace_create_state(nullptr, 1, [](void*, const char*, int) {}, nullptr);
        return s;
    }();
    return *symbolizer;
}

struct FrameInfo
{
    std::string function;  // from the line table (inlined frames too)
    std::string qualified; // from the symbol table: the full linkage name
    std::string file;
    int line = 0;
};

std::string Demangle(const char* name)
{
    if (name == nullptr)
        return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr)
        return name;
    std::string result(demangled);
    std::free(demangled);
    return result;
}

// "Game::Player::Update(int)" reads as "Game.Player:Update(int)".
std::string ManagedStyle(const std::string& cppName)
{
    const size_t paren = cppName.find('(');
    std::string head = cppName.substr(0, paren);
    const std::string tail = paren == std::string::npos ? std::string("()") : cppName.substr(paren);
    const size_t last = head.rfind("::");
    std::string result;
    for (size_t i = 0; i < head.size(); ++i)
    {
        if (head.compare(i, 2, "::") == 0)
        {
            result.push_back(i == last ? ':' : '.');
            ++i;
        }
        else
            result.push_back(head[i]);
    }
    return result + " " + tail;
}

// By the frame's qualified name (templates carry their return type first,
// lambdas the name of the function they are in).
FrameKind KindOf(const std::string& function)
{
    static const char* const kBoundaries[] = {"trx::InvokeInto(", "trx::InvokeChecked(", "trx::Invoke(", "trx::InvokeBoxed(", "trx::CallOnValue("};
    static const char* const kHidden[] = {
        "trx::Raise",          "trx::CreateException(", "trx::CreateArgumentNullException(", "trx::CreateEngineException(",
        "trx::ManagedThrow::", "CaptureTrace(",         "trx::CaptureStackAddresses(",       "trx::InstanceThunk<",
        "trx::StaticThunk<",   "trx::SelfThunk<",       "trx::ClosureThunk<",                "trx::CallAndWrap<",
        "trx::ThunkTarget<",   "trx::ManagedArgument<", "trx::Delegate::Invoke", "trx::Delegate::CallBound(",
        "trx::TypedDelegate<", "trx::CatchAsManaged<", "trx::CoroutineEnumerator::", "trx::EnumeratorPromise", "::coroutine_handle<",
        "trx::ExceptionFromCurrent(", "EngineExceptionOrOutOfMemory(", "::InternalCalls::CheckedBody<"};
    for (const char* marker : kBoundaries)
    {
        if (function.find(marker) != std::string::npos)
            return FrameKind::kBoundary;
    }
    for (const char* marker : kHidden)
    {
        if (function.find(marker) != std::string::npos)
            return FrameKind::kHidden;
    }
    return FrameKind::kShown;
}
} // namespace

size_t CaptureStackAddresses(uintptr_t* addresses, size_t capacity, size_t skip)
{
    void* frames[128];
    const int count = backtrace(frames, 128);
    size_t written = 0;
    for (int i = int(skip) + 1; i < count && written < capacity; ++i)
        addresses[written++] = reinterpret_cast<uintptr_t>(frames[i]);
    return written;
}

namespace
{
// GCC names the body of a coroutine after its frame type, a local name of
// the function the coroutine was written as: "...<n><function>.Frame.actor",
// n the length of "<function>.Frame"; clang appends ".resume" to the
// function's own linkage name. That linkage name, or empty for any other
// symbol.
std::string RampOfCoroutineBody(const std::string& symbol)
{
    static const std::string kResume = ".resume";
    if (symbol.size() > kResume.size() && symbol.compare(0, 2, "_Z") == 0 &&
        symbol.compare(symbol.size() - kResume.size(), kResume.size(), kResume) == 0)
        return symbol.substr(0, symbol.size() - kResume.size());

    static const std::string kSuffix = ".Frame.actor";
    if (symbol.size() <= kSuffix.size() || symbol.compare(symbol.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::string();
    const size_t end = symbol.size() - 6; // after ".Frame"
    for (size_t q = symbol.rfind("_Z", end); q != std::string::npos && q > 0; q = symbol.rfind("_Z", q - 1))
    {
        size_t length = 0;
        size_t scale = 1;
        size_t d = q;
        while (d > 0 && q - d < 6 && symbol[d - 1] >= '0' && symbol[d - 1] <= '9')
        {
            length += size_t(symbol[d - 1] - '0') * scale;
            scale *= 10;
            --d;
        }
        if (d < q && length == end - q)
            return symbol.substr(q, end - q - 6);
    }
    return std::string();
}

struct ManagedFrame
{
    const Method* method = nullptr;
    // The frame runs the body a coroutine method was split into.
    bool coroutineBody = false;
};

// From the executable's symbol table and the runtime's method records alone,
// so a stack can be searched for managed frames without its debug
// information.
ManagedFrame ManagedFrameAt(uintptr_t address)
{
    // A return address points after the call; look up the call itself.
    const ExecutableFunction* function = FindExecutableFunction(address - 1);
    if (function == nullptr)
        return {};
    if (const Method* method = FindMethodAtAddress(function->start))
        return {method, false};
    const std::string ramp = RampOfCoroutineBody(std::string(function->name));
    const ExecutableFunction* rampFunction = ramp.empty() ? nullptr : FindExecutableFunctionNamed(ramp);
    const Method* method = rampFunction != nullptr ? FindMethodAtAddress(rampFunction->start) : nullptr;
    return {method, method != nullptr};
}

DescribedFrame DescribeFrame(uintptr_t address)
{
    Symbolizer& symbolizer = GetSymbolizer();
    std::lock_guard<std::mutex> guard(symbolizer.lock);
    auto cached = symbolizer.cache.find(address);
    if (cached != symbolizer.cache.end())
        return cached->second;

    FrameInfo info;
    if (symbolizer.state != nullptr)
    {
        // A return address points after the call; look up the call itself.
        backtrace_pcinfo(
            symbolizer.state, address - 1,
            [](void* data, uintptr_t, const char* file, int line, const char* function) -> int {
                FrameInfo* frame = static_cast<FrameInfo*>(data);
                if (function != nullptr && frame->function.empty())
                {
                    frame->function = Demangle(function);
                    frame->file = file ? file : "";
                    frame->line = line;
                }
                return 0;
            },
            [](void*, const char*, int) {}, &info);
        backtrace_syminfo(
            symbolizer.state, address - 1,
            [](void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
                if (symbol != nullptr)
                    static_cast<FrameInfo*>(data)->qualified = Demangle(symbol);
            },
            [](void*, const char*, int) {}, &info);
    }
    DescribedFrame frame;
    const std::string& name = info.qualified.empty() ? info.function : info.qualified;
    if (name.empty())
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "0x%llx", static_cast<unsigned long long>(address));
        frame.text = std::string("(unknown) ") + buffer;
    }
    else
    {
        frame.kind = KindOf(name);
        // A call into managed code inlined into its engine caller: the line
        // table still names the invoke as the innermost function there.
        if (frame.kind == FrameKind::kShown && !info.function.empty() && KindOf(info.function) == FrameKind::kBoundary)
            frame.kind = FrameKind::kBoundary;
        // A registered method reads by its managed name; so does the body of
        // a coroutine method, which the compiler moves into "<name>.actor".
        const ManagedFrame managed = ManagedFrameAt(address);
        const Method* method = managed.method;
        if (managed.coroutineBody)
            frame.kind = FrameKind::kShown;
        frame.text = method != nullptr ? ManagedMethodName(method) : ManagedStyle(name);
        if (!info.file.empty())
            frame.text += " (at " + info.file + ":" + std::to_string(info.line) + ")";
    }
    symbolizer.cache.emplace(address, frame);
    return frame;
}
} // namespace

std::string DescribeStackAddress(uintptr_t address)
{
    return DescribeFrame(address).text;
}

std::string FormatStackTrace(const uintptr_t* addresses, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        const DescribedFrame frame = DescribeFrame(addresses[i]);
        if (frame.kind == FrameKind::kBoundary)
            break;
        if (frame.kind == FrameKind::kHidden)
            continue;
        text += frame.text;
        text += '\n';
    }
    return text;
}

std::string CurrentManagedStackTrace(size_t skip)
{
    uintptr_t addresses[64];
    const size_t count = CaptureStackAddresses(addresses, 64, skip + 1);
    std::string text;
    // Named from the method records alone, without source lines: a log
    // asks for this trace on every call, and the lines would need the whole
    // debug information read at the first one (most of a second at start-up).
    // Exception traces, which are rare, keep their lines.
    for (size_t i = 0; i < count; ++i)
    {
        const Method* method = ManagedFrameAt(addresses[i]).method;
        if (method == nullptr)
            continue;
        text += ManagedMethodName(method);
        text += '\n';
    }
    return text;
}

std::string CurrentStackTrace(size_t skip)
{
    uintptr_t addresses[64];
    const size_t count = CaptureStackAddresses(addresses, 64, skip + 1);
    return FormatStackTrace(addresses, count);
}
} // namespace trx
