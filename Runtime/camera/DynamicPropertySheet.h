#pragma once
// Per-draw built-in values of the render loops: a property sheet whose
// values are appended one after the other (two appends per value, never a
// search), placed into the sheet's runs only when the draw batcher commits
// them. And the scope that gives the device its wireframe flag back on
// every way out of a loop.
#include <cstdint>

#include "Runtime/core/math/Vector4.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

class GfxDevice;

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    DynamicPropertySheet() : ShaderPropertySheet(kMemTempAlloc) {}
    ~DynamicPropertySheet() override {}

    bool HasDynamicProperties() const override { return !const_cast<DynamicPropertySheet*>(this)->GetPending().empty(); }
    // A four-float value under a built-in vector identifier; the same
    // identifier may be appended again.
    void AppendVector(int32_t nameID, const Vector4f& value) { AddPending(kShaderPropVector, nameID, &value); }
};

class WireframeScope
{
public:
    explicit WireframeScope(GfxDevice& device);
    ~WireframeScope();
    WireframeScope(const WireframeScope&) = delete;
    WireframeScope& operator=(const WireframeScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Wireframe;
};
