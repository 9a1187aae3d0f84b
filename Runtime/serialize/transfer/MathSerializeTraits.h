/*
 * Gives the maths value types their stored layout from outside, so they need no Transfer or
 * GetTypeString member of their own. A back-end calls Transfer with a live object and receives the
 * fields by reference with their names, so one description serves reading as well as writing. The
 * order of the calls is the order in which the back-end meets the fields; reordering or renaming
 * them changes the layout.
 */
#pragma once
// Stored forms of the core maths value types: composites of float fields.
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

// Chosen over the primary template, which would call v.Transfer(transfer) on the vector itself.
template<>
struct SerializeTraits<Vector2f>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

// The four components pass through unchanged with w last; nothing is normalised on the way.
template<>
struct SerializeTraits<Quaternionf>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& q, TransferFunction& transfer)
    {
        transfer.Transfer(q.x, "x");
        transfer.Transfer(q.y, "y");
        transfer.Transfer(q.z, "z");
        transfer.Transfer(q.w, "w");
    }
};

template<>
struct SerializeTraits<Rectf>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(Rectf& r, TransferFunction& transfer)
    {
        // Position and size, not two corners: a rectangle from (1, 2) to (4, 6) is passed as 1, 2,
        // 3, 4.
        transfer.Transfer(r.x, "x");
        transfer.Transfer(r.y, "y");
        transfer.Transfer(r.width, "width");
        transfer.Transfer(r.height, "height");
    }
};

// Axis-aligned box as stored: a centre and an extent.
template<class TransferFunction>
void TransferAABB(Vector3f& center, Vector3f& extent, TransferFunction& transfer)
{
    // The vector is a nested composite, so the flag covers its x, y and z too:
    // PointerRemapTransfer pushes it before descending and pops it afterwards.
    transfer.Transfer(center, "m_Center", kMetaAABBVector);
    transfer.Transfer(extent, "m_Extent", kMetaAABBVector);
}

template<>
struct SerializeTraits<AABB>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& box, TransferFunction& transfer) { TransferAABB(box.m_Center, box.m_Extent, transfer); }
};

// Sixteen floats row by row, e00 e01 ... e33 (element row R, column C).
template<>
struct SerializeTraits<Matrix4x4f>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        // Indexed [row][column] like Get below; if the two disagreed, values would go under
        // another element's name.
        static const char* const kNames[4][4] = {
            {"e00", "e01", "e02", "e03"},
            {"e10", "e11", "e12", "e13"},
            {"e20", "e21", "e22", "e23"},
            {"e30", "e31", "e32", "e33"},
        };
        // The column runs fastest, whatever the matrix's order in memory: the second call passes
        // Get(0, 1) as "e01", the fifth Get(1, 0) as "e10".
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m.Get(row, column), kNames[row][column]);
    }
};
