/*
 * Gives tests a main device and shader property values without a GPU or a real property sheet.
 * ScopedMockMainDevice installs a provider and a factory, initializes the device layer and undoes
 * it all on exit. FakeShaderPropertySheet keeps values as raw bytes, and ScopedFakeSheetHooks
 * routes property lookups to it through pointers made by AsSheet. The installed lambdas capture
 * nothing and read static members instead, so scopes of the same kind should not overlap.
 */
#pragma once
// Helpers shared by the device-layer tests: an installed main device and a
// small property sheet stand-in.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"

// Installs a MockGfxDevice of the given renderer type as the main device for
// the life of the scope.
class ScopedMockMainDevice
{
public:
    // The statics are written before InitializeGfxDevice runs, because the provider and factory
    // lambdas read them during that call.
    explicit ScopedMockMainDevice(GfxRendererType renderer = kGfxRendererNull)
    {
        s_Renderer = renderer;
        // This must agree with GetRendererForSelectedAPI: the factory is registered under the
        // renderer type but found through the API number.
        const int api = renderer == kGfxRendererOpenGLES20 ? 2 : renderer == kGfxRendererOpenGLES3x ? 3 : renderer == kGfxRendererMetal ? 4 : 5;
        s_Api = api;
        SetSelectedGraphicsAPIProvider([]() { return s_Api; });
        SetGfxDeviceFactory(renderer, []() -> GfxDevice* { return new MockGfxDevice(s_Renderer); });
        // The cast below is valid only if the mock itself comes back and not a client wrapped
        // around it.
        SetGfxDeviceClientFactory(nullptr);
        m_Device = static_cast<MockGfxDevice*>(InitializeGfxDevice(0));
    }
    ~ScopedMockMainDevice()
    {
        // The device layer owns the mock, so it is released here and not through m_Device.
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        SetGfxDeviceFactory(s_Renderer, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
    }
    // Null if initialization failed; operator-> does not check, so tests assert on this first.
    MockGfxDevice* Get() const { return m_Device; }
    MockGfxDevice* operator->() const { return m_Device; }

private:
    MockGfxDevice* m_Device;
    static inline GfxRendererType s_Renderer = kGfxRendererNull;
    static inline int s_Api = 5;
};

// A property sheet stand-in: values by (kind, name id), installed through the
// property hooks while alive.
class FakeShaderPropertySheet
{
public:
    void SetFloats(int32_t name, std::vector<float> values) { Set(kShaderPropFloat, name, values.data(), values.size() * 4, values.size()); }
    // The size is in bytes and the count in whole vectors: 8 floats give 32 bytes and a count of
    // 2. SetMatrices does the same with 16 floats per element.
    void SetVectors(int32_t name, std::vector<float> xyzw) { Set(kShaderPropVector, name, xyzw.data(), xyzw.size() * 4, xyzw.size() / 4); }
    void SetMatrices(int32_t name, std::vector<float> m) { Set(kShaderPropMatrix, name, m.data(), m.size() * 4, m.size() / 16); }
    void SetTexture(int32_t name, ShaderTextureValue value) { Set(kShaderPropTexture, name, &value, sizeof(value), 1); }
    void SetBuffer(int32_t name, uint32_t value) { Set(kShaderPropBuffer, name, &value, 4, 1); }

    // A texture of another dimension counts as a miss unless kTexDimAny is asked for, and a miss
    // leaves hit untouched. On success hit.value points into this sheet, so it lasts only until
    // the property is set again or the sheet is destroyed.
    bool Find(ShaderPropertyKind kind, int32_t name, int32_t dim, ShaderPropertyHit& hit) const
    {
        auto it = m_Values.find({kind, name});
        if (it == m_Values.end())
            return false;
        if (kind == kShaderPropTexture && dim != kTexDimAny)
        {
            ShaderTextureValue v;
            std::memcpy(&v, it->second.bytes.data(), sizeof(v));
            if (v.dimension != dim)
                return false;
        }
        hit.value = it->second.bytes.data();
        hit.count = it->second.count;
        hit.index = it->second.index;
        return true;
    }

private:
    struct Entry
    {
        std::vector<uint8_t> bytes;
        int count;
        int index;
    };
    void Set(ShaderPropertyKind kind, int32_t name, const void* data, size_t size, size_t count)
    {
        Entry e;
        e.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        e.count = static_cast<int>(count);
        // Taken before the insertion, so the first three different properties get 0, 1 and 2.
        e.index = static_cast<int>(m_Values.size());
        m_Values[{kind, name}] = std::move(e);
    }
    std::map<std::pair<int, int32_t>, Entry> m_Values;
};

// Swaps in hooks that treat each sheet pointer as a FakeShaderPropertySheet and restores the
// former hooks on exit. The fake sheets have to outlive their use through the hooks.
class ScopedFakeSheetHooks
{
public:
    explicit ScopedFakeSheetHooks(const FakeShaderPropertySheet* global = nullptr)
    {
        s_Global = global;
        m_Previous = GetShaderPropertyHooks();
        ShaderPropertyHooks hooks = {};
        hooks.find = [](const ShaderPropertySheet* sheet, ShaderPropertyKind kind, int32_t name, int32_t dim, ShaderPropertyHit& hit) {
            return reinterpret_cast<const FakeShaderPropertySheet*>(sheet)->Find(kind, name, dim, hit);
        };
        hooks.globalSheet = []() { return reinterpret_cast<const ShaderPropertySheet*>(s_Global); };
        // The ID encodes the requested dimension, so a test can recognize a default texture:
        // dimension 2 gives 902.
        hooks.defaultTexture = [](int32_t dim) { return TextureID(900 + static_cast<uint32_t>(dim)); };
        SetShaderPropertyHooks(hooks);
    }
    ~ScopedFakeSheetHooks() { SetShaderPropertyHooks(m_Previous); }

private:
    ShaderPropertyHooks m_Previous;
    static inline const FakeShaderPropertySheet* s_Global = nullptr;
};

// The result is only a disguised pointer for the fake hooks to cast back; it must not be used as a
// real ShaderPropertySheet.
inline const ShaderPropertySheet* AsSheet(const FakeShaderPropertySheet& sheet)
{
    return reinterpret_cast<const ShaderPropertySheet*>(&sheet);
}
