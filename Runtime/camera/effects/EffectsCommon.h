#pragma once
// What the camera's screen effects (halos, flares, GUI textures) share: the
// vertex channels they stream and a scope that draws in view space.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"

// Position, colour and the first texture coordinate.
constexpr uint32_t kEffectsVertexChannels = 13;
// The player settings' value for linear colour space.
constexpr int32_t kEffectsLinearColorSpace = 1;

// A colour's red, green and blue bytes from gamma to linear space, alpha kept.
inline ColorRGBA32 EffectsColorToLinear(ColorRGBA32 color)
{
    auto linear = [](uint8_t value) { return ColorRGBA32::FloatToByte(GammaToLinearSpace(value / 255.0f)); };
    return ColorRGBA32(linear(color.r), linear(color.g), linear(color.b), color.a);
}

inline ColorRGBAf ScaleColor(const ColorRGBAf& c, float k)
{
    return ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a * k);
}

// World and view identity for the scope's draws; both put back at its end.
struct EffectsMatricesScope
{
    explicit EffectsMatricesScope(GfxDevice& d) : device(d), view(d.GetViewMatrix()), world(d.GetWorldMatrix())
    {
        device.SetWorldMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
    }
    ~EffectsMatricesScope()
    {
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    EffectsMatricesScope(const EffectsMatricesScope&) = delete;
    EffectsMatricesScope& operator=(const EffectsMatricesScope&) = delete;

    GfxDevice& device;
    Matrix4x4f view, world;
};
