/*
 * Swaps the function pointers in a layer's entry table for generated trampolines, one per slot,
 * which pass their arguments to the attached recorder and then call the saved pointer. A
 * trampoline has no parameter for its recorder and finds it through s_Active, so attaching one
 * recorder detaches the previous one. The layer must outlive the attachment, because detaching,
 * also done by the destructor, writes to its table.
 */
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"

namespace
{
GLCallRecorder* s_Active = nullptr;

template<class T>
uint64_t ToWord(T value)
{
    // Signed values widen through int64_t so that -1 still reads as -1 from Int().
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<uint64_t>(static_cast<double>(value));
    else if constexpr (std::is_signed_v<T>)
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    else
        return static_cast<uint64_t>(value);
}

template<int Slot, class Function>
struct Trampoline;

template<int Slot, class Result, class... Arguments>
struct Trampoline<Slot, Result(GL_APIENTRY*)(Arguments...)>
{
    static Result GL_APIENTRY Call(Arguments... arguments)
    {
        // The trailing 0 keeps the array from having zero length when the entry point takes no
        // arguments.
        const uint64_t words[sizeof...(Arguments) + 1] = {ToWord(arguments)..., 0};
        GLCallRecorder* recorder = s_Active;
        recorder->Record(Slot, static_cast<int>(sizeof...(Arguments)), words);
        auto original = reinterpret_cast<Result(GL_APIENTRY*)(Arguments...)>(recorder->Original(Slot));
        return original(arguments...);
    }
};

// Indexed by slot, so the entry-point list must run in the same order as the slot numbers.
void* const kTrampolines[] = {
#define NORVA_GL_TRAMPOLINE(type, name) reinterpret_cast<void*>(&Trampoline<kGLSlot_##name, type>::Call),
    NORVA_GL_ENTRY_POINTS(NORVA_GL_TRAMPOLINE)
#undef NORVA_GL_TRAMPOLINE
};

int SlotOfName(const char* name)
{
    for (int slot = 0; slot < kGLSlotCount; ++slot)
        if (std::strcmp(GetGLSlotName(slot), name) == 0)
            return slot;
    return -1;
}
} // namespace

double GLRecordedCall::Float(int index) const { return std::bit_cast<double>(arguments[index]); }
const char* GLRecordedCall::Name() const { return GetGLSlotName(slot); }

GLCallRecorder::~GLCallRecorder() { Detach(); }

void GLCallRecorder::Attach(GLLayerGLES& layer)
{
    // Detaching comes before the table is read; otherwise a trampoline could be saved as the
    // original and would call itself without end.
    Detach();
    if (s_Active != nullptr)
        s_Active->Detach();
    m_Layer = &layer;
    m_Original.assign(kGLSlotCount, nullptr);
    m_Counts.assign(kGLSlotCount, 0);
    GLFunctionsGLES& functions = layer.MutableApi();
    for (int slot = 0; slot < kGLSlotCount; ++slot)
    {
        m_Original[slot] = GetGLSlot(functions, slot);
        // Entries that are not loaded stay null, so a null test on the table gives the same answer
        // as before.
        if (m_Original[slot] != nullptr)
            SetGLSlot(functions, slot, kTrampolines[slot]);
    }
    s_Active = this;
}

void GLCallRecorder::Detach()
{
    if (m_Layer == nullptr)
        return;
    GLFunctionsGLES& functions = m_Layer->MutableApi();
    // Only slots that still hold the trampoline are restored; an entry replaced since Attach keeps
    // its new value.
    for (int slot = 0; slot < kGLSlotCount; ++slot)
        if (GetGLSlot(functions, slot) == kTrampolines[slot])
            SetGLSlot(functions, slot, m_Original[slot]);
    m_Layer = nullptr;
    if (s_Active == this)
        s_Active = nullptr;
}

void GLCallRecorder::Clear()
{
    m_Calls.clear();
    m_Counts.assign(kGLSlotCount, 0);
    m_Total = 0;
}

void GLCallRecorder::Record(int slot, int argumentCount, const uint64_t* arguments)
{
    ++m_Total;
    ++m_Counts[slot];
    if (!m_KeepCalls)
        return;
    GLRecordedCall call = {};
    call.slot = slot;
    // Arguments past the sixteenth are dropped, while the trampoline still forwards them all.
    call.argumentCount = argumentCount < GLRecordedCall::kMaxArguments ? argumentCount : GLRecordedCall::kMaxArguments;
    std::memcpy(call.arguments, arguments, sizeof(uint64_t) * static_cast<size_t>(call.argumentCount));
    m_Calls.push_back(call);
}

size_t GLCallRecorder::Count(const char* name) const
{
    const int slot = SlotOfName(name);
    // Gives 0 for an unknown name, and before the first Attach, when m_Counts is still empty.
    return slot >= 0 && static_cast<size_t>(slot) < m_Counts.size() ? m_Counts[slot] : 0;
}

std::vector<GLRecordedCall> GLCallRecorder::CallsTo(const char* name) const
{
    std::vector<GLRecordedCall> calls;
    const int slot = SlotOfName(name);
    // An unknown name gives slot -1, which matches no call.
    for (const GLRecordedCall& call : m_Calls)
        if (call.slot == slot)
            calls.push_back(call);
    return calls;
}

std::string GLCallRecorder::Describe() const
{
    std::string text;
    char number[32];
    for (const GLRecordedCall& call : m_Calls)
    {
        text += call.Name();
        text += '(';
        for (int i = 0; i < call.argumentCount; ++i)
        {
            // Floating-point arguments print as their raw bits: 1.0 appears as
            // 4607182418800017408.
            std::snprintf(number, sizeof(number), i == 0 ? "%lld" : ", %lld", static_cast<long long>(call.Int(i)));
            text += number;
        }
        text += ")\n";
    }
    return text;
}
