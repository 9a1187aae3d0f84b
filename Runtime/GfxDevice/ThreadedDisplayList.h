#pragma once
// A recorded run of device commands that can be replayed later, as often as
// needed: on the render thread when the client runs threaded (the call is a
// command of its own in the ring), else at once on the calling thread.
// Every recorded call holds a reference until the replay has reached the
// list's end. Shader values the recording took from shared sources (the
// global sheet, the device's built-in values, zero defaults) are refreshed
// before each replay from the places the recording noted.
#include <cstdint>
#include <vector>

#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class GfxDevice;
class GfxDeviceClient;
class ShaderPropertySheet;

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    ThreadedDisplayList(const void* data, uint32_t size);

    // Runs the list once with its shared values taken from sheet (the global
    // sheet when null) and the main device's built-in values.
    void Call(GfxDeviceClient& client, const ShaderPropertySheet* sheet = nullptr);
    const uint8_t* GetData() const { return m_Data.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Data.size()); }
    // The lists this one calls; it holds a reference to each for its life.
    void TakeCallees(std::vector<ThreadedDisplayList*>& callees) { m_Callees.swap(callees); }
    // What the recording context noted: the patch places, and the program
    // and stencil state the list leaves behind.
    // Entries whose place lies outside the list are refused (false, logged).
    bool TakePatches(GpuProgramPatchRecorder& patches);
    void SetProgramState(bool shadersSet, const bool* stageActive, int stencilRefBits);
    const GpuProgramPatchRecorder& GetPatches() const { return m_Patches; }

    // Bytes of resolved values a call carries (sum over the lists).
    size_t GetPatchValueSize() const;
    // Resolves every patch entry in list order into out (GetPatchValueSize
    // bytes), built-in values from device (none when null).
    void WritePatchValues(const GfxDevice* device, const ShaderPropertySheet* sheet, uint8_t* out) const;
    static const GfxDevice* BuiltinValueSource();
    // Copies resolved values (as WritePatchValues laid them out) to their
    // places in the recorded bytes; false, nothing copied, for a block of
    // another size.
    bool ReadPatchValues(const uint8_t* values, size_t size);

protected:
    ~ThreadedDisplayList() override;

private:
    std::vector<uint8_t> m_Data;
    std::vector<ThreadedDisplayList*> m_Callees;
    GpuProgramPatchRecorder m_Patches;
    bool m_ShadersSet = false;
    bool m_StageActive[kShaderTypeCount] = {};
    int m_StencilRefBits = 0;
};
