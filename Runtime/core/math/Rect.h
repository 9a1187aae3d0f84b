/*
 * Stores a float rectangle as one corner plus a size and derives the far edges on demand.
 */
#pragma once
#include "Runtime/core/math/Vector2.h"

struct Rectf
{
    float x, y, width, height;

    constexpr Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    constexpr float GetXMin() const { return x; }
    constexpr float GetYMin() const { return y; }
    /* Nothing reorders the edges, so a negative width puts the maximum below GetXMin: x 5 with
       width -2 gives 3. */
    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
    constexpr Vector2f GetPosition() const { return Vector2f(x, y); }
    constexpr Vector2f GetSize() const { return Vector2f(width, height); }

    constexpr bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    constexpr bool operator!=(const Rectf& r) const { return !(*this == r); }
};
