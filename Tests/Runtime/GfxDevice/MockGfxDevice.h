/*
 * Keeps a log of device calls on top of NullGfxDevice. Record turns the arguments into text and
 * appends a MockGfxCall; the included list of calls sits inside the class and so can reach it
 * although it is private. Readers copy what they need under the same mutex that guards the append,
 * so other threads may go on calling the device meanwhile.
 */
#pragma once
// A device that logs every operation called on it (name, arguments, calling
// thread) and otherwise behaves like the null device. Tests of the device
// layer and of everything that drives a device compare its call log.
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"

struct MockGfxCall
{
    std::string name;
    std::string arguments;
    std::thread::id thread;
};

class MockGfxDevice : public NullGfxDevice
{
public:
    MockGfxDevice() = default;
    // m_Renderer is inherited, so it can't be set in an initializer list.
    explicit MockGfxDevice(GfxRendererType renderer) { m_Renderer = renderer; }

    // Returns a copy: through a reference the caller would read the vector while another thread
    // appends to it.
    std::vector<MockGfxCall> Calls() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Calls;
    }
    std::vector<std::string> CallNames() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::vector<std::string> names;
        for (const MockGfxCall& c : m_Calls)
            names.push_back(c.name);
        return names;
    }
    // "Name(arg, arg)" lines, the form differential tests compare.
    std::vector<std::string> CallLog() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::vector<std::string> log;
        for (const MockGfxCall& c : m_Calls)
            log.push_back(c.name + "(" + c.arguments + ")");
        return log;
    }
    size_t CountCalls(const std::string& name) const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        size_t n = 0;
        // Matches the whole name and ignores the arguments; each comparison adds 0 or 1.
        for (const MockGfxCall& c : m_Calls)
            n += c.name == name;
        return n;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.clear();
    }
    // Calls already in the log stay there when recording is switched off.
    void SetRecording(bool on) { m_RecordCalls = on; }

#include "Tests/Runtime/GfxDevice/MockGfxDeviceCalls.inc"

private:
    // Picks the text form by type at compile time. bool is tested before the integral types, which
    // include it and would print 1. Pointers become null or ptr, as addresses would differ between
    // runs, and a type without a branch becomes {}.
    template<class T>
    static std::string FormatArgument(const T& value)
    {
        char text[128];
        if constexpr (std::is_same_v<T, bool>)
            return value ? "true" : "false";
        else if constexpr (std::is_enum_v<T>)
        {
            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
            return text;
        }
        else if constexpr (std::is_integral_v<T>)
        {
            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value));
            return text;
        }
        else if constexpr (std::is_floating_point_v<T>)
        {
            std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
            return text;
        }
        else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
            return value == nullptr ? "null" : "ptr";
        else if constexpr (std::is_same_v<T, TextureID> || std::is_same_v<T, ComputeBufferID>)
        {
            std::snprintf(text, sizeof(text), "id:%u", value.m_ID);
            return text;
        }
        else if constexpr (std::is_same_v<T, RenderSurfaceSetup>)
        {
            std::snprintf(text, sizeof(text), "{colors %d, mip %d, face %d, slice %d, flags %u, load %u, depth load %u}", value.colorCount,
                          value.mipLevel, value.cubeFace, value.depthSlice, value.flags, value.colorLoadAction[0], value.depthLoadAction);
            return text;
        }
        else if constexpr (std::is_same_v<T, RectInt>)
        {
            std::snprintf(text, sizeof(text), "{%d,%d,%d,%d}", value.x, value.y, value.width, value.height);
            return text;
        }
        else
            return "{}";
    }

    template<class... Args>
    void Record(const char* name, const Args&... args) const
    {
        // Leaves before any argument is formatted.
        if (!m_RecordCalls)
            return;
        // The fold runs left to right and puts a comma before each argument but the first: a
        // pointer and 42 give "ptr, 42". It ends before the lock is taken, so formatting holds up
        // no other thread.
        std::string joined;
        ((joined += (joined.empty() ? "" : ", ") + FormatArgument(args)), ...);
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.push_back(MockGfxCall{name, joined, std::this_thread::get_id()});
    }

    // mutable, like the call list, because Record and the readers are const.
    mutable std::mutex m_Lock;
    mutable std::vector<MockGfxCall> m_Calls;
    bool m_RecordCalls = true;
};
