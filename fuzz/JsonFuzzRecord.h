/*
 * Defines two structs whose templated Transfer visits the fields under fixed names, so the same
 * body reads or writes depending on the transfer it is given. JsonRecord holds JsonInner in an
 * array, which adds objects inside arrays to the shapes covered. The names tie the written seeds
 * to the reader, so renaming one leaves older seeds with a key that no longer matches.
 */
#pragma once
// A record of every field shape the JSON transfers support: scalars of each
// width, hex 64-bit values, strings, maths types, curves, gradients, nested
// arrays, maps, sets and object references. json_read_fuzz reads it from
// arbitrary text; make_fuzz_seeds writes filled ones as seeds.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

namespace fuzz
{
struct JsonInner
{
    int32_t version = 0;
    Vector3f position{0, 0, 0};
    std::vector<std::string> names;
    static const char* GetTypeString() { return "FuzzInner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(3);
        // The version is taken from the transfer and not from a field of its own. The check is
        // made at compile time, so a writing transfer needs no GetStoredVersion.
        if constexpr (TransferFunction::kIsReading)
            version = t.GetStoredVersion();
        t.Transfer(position, "position");
        t.Transfer(names, "names");
    }
};

struct JsonRecord
{
    bool b = false;
    uint8_t byteBool = 0;
    int8_t s8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t hex = 0;
    float f = 0;
    double d = 0;
    std::string text;
    Rectf rect{0, 0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Matrix4x4f matrix;
    AABB box;
    ColorRGBAf color;
    ColorRGBA32 color32;
    RectOffset offset;
    AnimationCurve curve;
    Gradient gradient;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    std::vector<std::vector<int32_t>> nested;
    std::vector<JsonInner> inners;
    std::map<std::string, float> map;
    std::set<int64_t> set;
    PPtr<Object> reference;

    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(b, "b");
        // The same flag is used on this single byte and on the bytes array below, so it is tried
        // on a scalar and on a sequence.
        t.Transfer(byteBool, "byteBool", kMetaHideInJsonAsBool);
        t.Transfer(s8, "s8");
        t.Transfer(s16, "s16");
        t.Transfer(u16, "u16");
        t.Transfer(s32, "s32");
        t.Transfer(u32, "u32");
        t.Transfer(s64, "s64");
        // Differs from s64 above in its flag as well as its sign, so both ways of handling a
        // 64-bit value are exercised.
        t.Transfer(hex, "hex", kMetaJsonHexInt64);
        t.Transfer(f, "f");
        t.Transfer(d, "d");
        t.Transfer(text, "text");
        t.Transfer(rect, "rect");
        t.Transfer(rotation, "rotation");
        t.Transfer(matrix, "matrix");
        t.Transfer(box, "box");
        t.Transfer(color, "color");
        t.Transfer(color32, "color32");
        t.Transfer(offset, "offset");
        t.Transfer(curve, "curve");
        t.Transfer(gradient, "gradient");
        t.Transfer(bytes, "bytes", kMetaHideInJsonAsBool);
        t.Transfer(nested, "nested");
        t.Transfer(inners, "inners");
        t.Transfer(map, "map");
        t.Transfer(set, "set");
        t.Transfer(reference, "reference");
    }
};
} // namespace fuzz
