#include "Platform/Trevix/StackTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Platform/Trevix/Metadata.h"

// The unwinder's own lookup of the unwind entry of an address (libgcc and
// LLVM's libunwind both export it); bases.func is where the function starts.
struct dwarf_eh_bases
{
    void* tbase;
    void* dbase;
    void* func;
};
extern "C" const void* _Unwind_Find_FDE(void* pc, dwarf_eh_bases* bases);

namespace trx
{
namespace
{
struct CaptureState
{
    StackFrame* frames;
    size_t capacity;
    size_t skip;
    size_t written;
};

_Unwind_Reason_Code CaptureOne(_Unwind_Context* context, void* data)
{
    CaptureState* state = static_cast<CaptureState*>(data);
    if (state->skip > 0)
    {
        --state->skip;
        return _URC_NO_REASON;
    }
    if (state->written == state->capacity)
        return _URC_END_OF_STACK;
    int beforeInstruction = 0;
    const uintptr_t address = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (address == 0)
        return _URC_END_OF_STACK;
    // A return address points after the call; keep one inside it, so the
    // frame of a call that ends its function still reads as that function.
    state->frames[state->written++] = {beforeInstruction ? address : address - 1, uintptr_t(_Unwind_GetRegionStart(context))};
    return _URC_NO_REASON;
}

// Coroutine bodies by the start of their function: an address in the
// function of the method they were written as.
struct CoroutineBodies
{
    std::mutex lock;
    std::unordered_map<uintptr_t, uintptr_t> rampByBody;
};

CoroutineBodies& GetCoroutineBodies()
{
    // Kept for the process: frames may be described until exit.
    static CoroutineBodies* bodies = new CoroutineBodies();
    return *bodies;
}

uintptr_t FunctionStartOf(uintptr_t address)
{
    dwarf_eh_bases bases{};
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(address), &bases) == nullptr)
        return 0;
    return reinterpret_cast<uintptr_t>(bases.func);
}

const Method* ManagedMethodOf(const StackFrame& frame)
{
    if (frame.functionStart == 0)
        return nullptr;
    if (const Method* method = FindMethodAtAddress(frame.functionStart))
        return method;
    uintptr_t ramp = 0;
    {
        CoroutineBodies& bodies = GetCoroutineBodies();
        std::lock_guard<std::mutex> guard(bodies.lock);
        auto found = bodies.rampByBody.find(frame.functionStart);
        if (found == bodies.rampByBody.end())
            return nullptr;
        ramp = found->second;
    }
    const uintptr_t rampStart = FunctionStartOf(ramp);
    return rampStart != 0 ? FindMethodAtAddress(rampStart) : nullptr;
}

// "Game::Player::Update(int)" reads as "Game.Player:Update (int)".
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

// The program itself and the engine's own libraries, where a build links
// them as shared libraries (the test builds): the libraries export every
// function, and the program then exports each inline function they share
// with it, which a program holding the whole engine never does; their
// frames stay unnamed as they are there.
bool InEngineCode(const void* address)
{
    Dl_info info{};
    link_map* module = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || module == nullptr)
        return false;
    const char* path = module->l_name;
    if (path == nullptr || *path == '\0')
        return true;
    const char* slash = std::strrchr(path, '/');
    const char* file = slash != nullptr ? slash + 1 : path;
    return std::strncmp(file, "libnorva_", 9) == 0;
}

// The name the dynamic loader holds for a native frame (shared libraries,
// and what the program exports); empty when it holds none.
std::string LoadedNativeName(uintptr_t address)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_sname == nullptr ||
        InEngineCode(reinterpret_cast<void*>(address)))
        return std::string();
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr)
        return info.dli_sname;
    std::string result(demangled);
    std::free(demangled);
    return ManagedStyle(result);
}

std::string Describe(const StackFrame* frames, size_t count, bool withNative)
{
    std::string text;
    // Native frames wait until a managed frame further out shows they lie
    // between managed ones: those before the first are the raise's own
    // machinery, those after the last the engine's.
    std::string pendingNative;
    bool seenManaged = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (const Method* method = ManagedMethodOf(frames[i]))
        {
            text += pendingNative;
            pendingNative.clear();
            text += ManagedMethodName(method);
            text += '\n';
            seenManaged = true;
            continue;
        }
        if (!withNative || !seenManaged)
            continue;
        const std::string name = LoadedNativeName(frames[i].address);
        if (!name.empty())
        {
            pendingNative += name;
            pendingNative += '\n';
        }
    }
    return text;
}

[[gnu::noinline]] size_t CaptureFrom(StackFrame* frames, size_t capacity, size_t skip)
{
    CaptureState state{frames, capacity, skip, 0};
    _Unwind_Backtrace(&CaptureOne, &state);
    return state.written;
}
} // namespace

[[gnu::noinline]] size_t CaptureStackFrames(StackFrame* frames, size_t capacity, size_t skip)
{
    // Leave out CaptureFrom and this function.
    return CaptureFrom(frames, capacity, skip + 2);
}

std::string FormatStackTrace(const StackFrame* frames, size_t count)
{
    return Describe(frames, count, true);
}

std::string CurrentManagedStackTrace(size_t skip)
{
    StackFrame frames[64];
    const size_t count = CaptureStackFrames(frames, 64, skip + 1);
    // Managed frames alone: what a managed stack walk of the thread sees.
    return Describe(frames, count, false);
}

void NoteCoroutineFrame(const void* frame, uintptr_t rampReturn)
{
    if (frame == nullptr)
        return;
    // A coroutine frame starts with the address of the function that resumes
    // it, in the ABI both compilers share.
    const uintptr_t body = *static_cast<const uintptr_t*>(frame);
    CoroutineBodies& bodies = GetCoroutineBodies();
    std::lock_guard<std::mutex> guard(bodies.lock);
    bodies.rampByBody.try_emplace(body, rampReturn);
}
} // namespace trx
