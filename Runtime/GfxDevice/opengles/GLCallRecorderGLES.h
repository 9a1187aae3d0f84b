#pragma once
// Records the GL calls a layer makes: every loaded slot of the entry-point
// table is wrapped by a trampoline that notes the call (slot and arguments)
// and forwards it to the driver. Tests use it to check that a cached wrapper
// issues no call, or exactly which ones, against the real driver; the state
// benchmark counts calls with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GLLayerGLES;

struct GLRecordedCall
{
    enum { kMaxArguments = 16 };
    int slot;
    int argumentCount;
    // Integers and enums sign-extended, pointers as addresses, floating-point
    // values as the bits of a double.
    uint64_t arguments[kMaxArguments];

    int64_t Int(int index) const { return static_cast<int64_t>(arguments[index]); }
    double Float(int index) const;
    const char* Name() const;
};

class GLCallRecorder
{
public:
    GLCallRecorder() = default;
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    // Wraps every loaded slot of the layer; one recorder is attached at a time.
    void Attach(GLLayerGLES& layer);
    // Puts the driver's entries back.
    void Detach();
    // Only counts calls, without keeping their arguments (for benchmarks).
    void SetKeepCalls(bool keep) { m_KeepCalls = keep; }

    void Clear();
    size_t Count() const { return m_Total; }
    size_t Count(const char* name) const;
    const std::vector<GLRecordedCall>& Calls() const { return m_Calls; }
    // The calls of one slot, in order.
    std::vector<GLRecordedCall> CallsTo(const char* name) const;
    // "glBindBuffer(34962, 0)" lines, for failure messages.
    std::string Describe() const;

    // Used by the trampolines.
    void Record(int slot, int argumentCount, const uint64_t* arguments);
    void* Original(int slot) const { return m_Original[slot]; }

private:
    GLLayerGLES* m_Layer = nullptr;
    std::vector<void*> m_Original;
    std::vector<GLRecordedCall> m_Calls;
    std::vector<size_t> m_Counts;
    size_t m_Total = 0;
    bool m_KeepCalls = true;
};
