#include "Platform/Trevix/StackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace trx
{
namespace
{
struct Symbolizer
{
    std::mutex lock;
    backtrace_state* state = nullptr;
    std::unordered_map<uintptr_t, std::string> cache;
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
    std::string function;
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

std::string DescribeStackAddress(uintptr_t address)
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
        if (info.function.empty())
        {
            backtrace_syminfo(
                symbolizer.state, address - 1,
                [](void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
                    if (symbol != nullptr)
                        static_cast<FrameInfo*>(data)->function = Demangle(symbol);
                },
                [](void*, const char*, int) {}, &info);
        }
    }
    std::string text;
    if (info.function.empty())
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "0x%llx", static_cast<unsigned long long>(address));
        text = std::string("(unknown) ") + buffer;
    }
    else
    {
        text = ManagedStyle(info.function);
        if (!info.file.empty())
            text += " (at " + info.file + ":" + std::to_string(info.line) + ")";
    }
    symbolizer.cache.emplace(address, text);
    return text;
}

std::string FormatStackTrace(const uintptr_t* addresses, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += DescribeStackAddress(addresses[i]);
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
