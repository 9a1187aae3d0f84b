// Feeds arbitrary text to JsonReadTransfer, parsed both by copy and in place,
// and reads a record of every supported field shape from it: scalars of each
// width, hex 64-bit values, strings, maths types, curves, gradients, nested
// arrays, maps, sets and object references. Whatever the text, reading ends
// without touching memory outside the reader's own document.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/math/AnimationCurve.h"
#include "Runtime/core/math/Gradient.h"
#include "Runtime/core/math/RectOffset.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"

namespace
{
bool DropConsoleText(int, const char*, va_list)
{
    return false;
}

struct Inner
{
    int32_t version = 0;
    Vector3f position{0, 0, 0};
    std::vector<std::string> names;
    static const char* GetTypeString() { return "FuzzInner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(3);
        version = t.GetStoredVersion();
        t.Transfer(position, "position");
        t.Transfer(names, "names");
    }
};

struct Record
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
    std::vector<Inner> inners;
    std::map<std::string, float> map;
    std::set<int64_t> set;
    PPtr<Object> reference;

    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(b, "b");
        t.Transfer(byteBool, "byteBool", kMetaHideInJsonAsBool);
        t.Transfer(s8, "s8");
        t.Transfer(s16, "s16");
        t.Transfer(u16, "u16");
        t.Transfer(s32, "s32");
        t.Transfer(u32, "u32");
        t.Transfer(s64, "s64");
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    SetConsolePrintHook(&DropConsoleText);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes NUL-terminated text; bytes after a NUL are never seen.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    {
        Record record;
        JsonReadTransfer reader(text.data(), 0, kMemTempAlloc, false);
        record.Transfer(reader);
        reader.GetStoredVersion();
    }
    {
        Record record;
        JsonReadTransfer reader(text.data(), kSkipHiddenJsonFields, kMemTempAlloc, true);
        record.Transfer(reader);
    }
    return 0;
}
