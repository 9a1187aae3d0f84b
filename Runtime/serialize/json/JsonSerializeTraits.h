#pragma once
// The shapes the JSON back-ends give each type: the stored form of
// SerializeTraits, except for the engine value types whose JSON form differs
// from their binary one (a packed colour is four named bytes, a rectangle
// carries its version) or that have no binary form of their own.
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"

template<class T, class Enable = void>
struct JsonSerializeTraits : SerializeTraits<T>
{
};

template<>
struct JsonSerializeTraits<Rectf>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(Rectf& r, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        SerializeTraits<Rectf>::Transfer(r, transfer);
    }
};

template<>
struct JsonSerializeTraits<ColorRGBAf>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& c, TransferFunction& transfer)
    {
        transfer.Transfer(c.r, "r");
        transfer.Transfer(c.g, "g");
        transfer.Transfer(c.b, "b");
        transfer.Transfer(c.a, "a");
    }
};

template<>
struct JsonSerializeTraits<ColorRGBA32>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& c, TransferFunction& transfer)
    {
        transfer.Transfer(c.r, "r");
        transfer.Transfer(c.g, "g");
        transfer.Transfer(c.b, "b");
        transfer.Transfer(c.a, "a");
    }
};

template<>
struct JsonSerializeTraits<Matrix4x4f>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        static const char* const kNames[4][4] = {
            {"e00", "e01", "e02", "e03"},
            {"e10", "e11", "e12", "e13"},
            {"e20", "e21", "e22", "e23"},
            {"e30", "e31", "e32", "e33"},
        };
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m.Get(row, column), kNames[row][column]);
    }
};

template<>
struct JsonSerializeTraits<AABB>
{
    static constexpr TransferShape kShape = TransferShape::kComposite;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& box, TransferFunction& transfer) { TransferAABB(box.m_Center, box.m_Extent, transfer); }
};

// One entry of a map in JSON: an object {"first", "second"}.
template<class K, class V>
struct JsonMapPair
{
    K first{};
    V second{};
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// "PPtr<$ClassName>": the type name under which the members of a reference
// are read and written.
template<class T>
const char* GetJsonPPtrTypeString()
{
    const TypeRecord* type = TypeOf<T>();
    if (type == nullptr || type->name == nullptr)
        return "PPtr<$>";
    static const std::string s_Name = std::string("PPtr<$") + type->name + ">";
    return s_Name.c_str();
}

template<class T>
const char* GetJsonTypeString()
{
    typedef JsonSerializeTraits<T> Traits;
    if constexpr (Traits::kShape == TransferShape::kReference)
        return GetJsonPPtrTypeString<typename Traits::object_type>();
    else
        return Traits::GetTypeString();
}
