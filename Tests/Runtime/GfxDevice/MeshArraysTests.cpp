/*
 * Checks the functions that carry mesh data between a mesh and managed arrays, for vertex channels
 * and for indices. A HostScope starts the scripting runtime and publishes the element classes;
 * FakeMesh then hands out computed values and records what reaches its setters. Reads are judged
 * by the element class, length and raw bytes of the returned array, writes by the recorded setter
 * calls and the captured log. The last test runs without a HostScope, so it depends on earlier
 * scopes having withdrawn their classes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Runtime.h"
#include "Runtime/GfxDevice/MeshArrays.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The managed classes of the engine's value types, as the scripting host
// would find them; arrays are the runtime's own.
struct TestVector2 { float x, y; };
struct TestVector3 { float x, y, z; };
struct TestVector4 { float x, y, z, w; };
struct TestColor { float r, g, b, a; };
struct TestColor32 { uint8_t r, g, b, a; };

constexpr const char* kTestImage = "MeshArraysTests.dll";
const auto kVector2 = trx::RegisterClass<TestVector2>(kTestImage, "NorvaEngine", "Vector2").Field("x", &TestVector2::x).Field("y", &TestVector2::y);
const auto kVector3 = trx::RegisterClass<TestVector3>(kTestImage, "NorvaEngine", "Vector3")
    .Field("x", &TestVector3::x).Field("y", &TestVector3::y).Field("z", &TestVector3::z);
const auto kVector4 = trx::RegisterClass<TestVector4>(kTestImage, "NorvaEngine", "Vector4")
    .Field("x", &TestVector4::x).Field("y", &TestVector4::y).Field("z", &TestVector4::z).Field("w", &TestVector4::w);
const auto kColor = trx::RegisterClass<TestColor>(kTestImage, "NorvaEngine", "Color")
    .Field("r", &TestColor::r).Field("g", &TestColor::g).Field("b", &TestColor::b).Field("a", &TestColor::a);
const auto kColor32 = trx::RegisterClass<TestColor32>(kTestImage, "NorvaEngine", "Color32")
    .Field("r", &TestColor32::r).Field("g", &TestColor32::g).Field("b", &TestColor32::b).Field("a", &TestColor32::a);

ScriptingClassPtr Int32Class() { return trx::ClassOf<int32_t>(); }

// Makes the value classes available for the length of one test. Create it before the first mesh
// array call: without the classes no array is made, as the last test shows.
struct HostScope
{
    EngineValueClasses classes;
    HostScope()
    {
        trx::Initialize("Mesh Arrays Test Domain");
        // The entries are assigned by position, so a swapped pair would give arrays of the wrong
        // element class without a compile error.
        classes = {Int32Class(), kVector2.GetClass(), kVector3.GetClass(), kVector4.GetClass(), kColor.GetClass(), kColor32.GetClass()};
        SetEngineValueClasses(&classes);
    }
    // Withdraws the classes while the member still exists, since members are destroyed after the
    // destructor body.
    ~HostScope() { SetEngineValueClasses(nullptr); }
    // A managed array holding the given elements.
    template<class T>
    ScriptingArrayPtr Make(const std::vector<T>& values)
    {
        // The length is in elements, the copy below in bytes: 16 floats make 64 bytes.
        trx::Array<T>* array = trx::Array<T>::New(int64_t(values.size()));
        std::memcpy(array->Data(), values.data(), values.size() * sizeof(T));
        return array;
    }
};

// bytes is the pointer RawData gives, not a copy, so a view must not outlive its array.
struct ArrayView
{
    const ScriptingClass* elementClass;
    int64_t count;
    const uint8_t* bytes;
};
ArrayView Get(ScriptingArrayPtr array)
{
    return {array->ElementClass(), array->LongLength(), static_cast<const uint8_t*>(array->RawData())};
}

// A three-vertex mesh with two sub-meshes; setters record what they got.
class FakeMesh : public MeshArrayAccess
{
public:
    // Belongs together with subMeshIndices: SetSubMeshCount changes both, and code that edits one
    // by hand must edit the other.
    uint32_t subMeshCount = 2;
    std::vector<std::vector<uint32_t>> subMeshIndices = {{0, 1, 2}, {2, 1, 0, 0, 2, 1}};
    // One entry per setter call, in call order, so a refused write shows up as a missing entry.
    std::vector<std::pair<const char*, uint32_t>> sets; // setter, count
    std::vector<float> lastFloats;
    int lastUV = -1;
    int lastComponents = 0;
    // -1 means that SetIndices was not called yet, which is how a test sees that a refused write
    // never got here.
    int lastIndexSubMesh = -1;

    uint32_t GetVertexCount() const override { return 3; }
    uint32_t GetSubMeshCount() const override { return subMeshCount; }
    void SetSubMeshCount(uint32_t count) override { subMeshCount = count; subMeshIndices.resize(count); }
    void GetColors(ColorRGBA32* out) const override
    {
        // Red carries the vertex number, so a single byte tells which element was read.
        for (uint8_t i = 0; i < 3; ++i)
            out[i] = ColorRGBA32(i, 10, 20, 255);
    }
    void GetColors(ColorRGBAf* out) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = ColorRGBAf(float(i), 0.5f, 0.25f, 1.0f);
    }
    void GetUVs(int uv, int components, float* out) const override
    {
        // Encodes set, vertex and component in one number: set 1, vertex 2, component 2 gives 100
        // + 20 + 2 = 122. The components of a vertex lie side by side, and out needs room for 3 *
        // components floats.
        for (int v = 0; v < 3; ++v)
            for (int c = 0; c < components; ++c)
                out[v * components + c] = float(uv * 100 + v * 10 + c);
    }
    void SetVertices(const Vector3f* values, uint32_t count) override { Floats("vertices", &values->x, count, 3); }
    void SetNormals(const Vector3f* values, uint32_t count) override { Floats("normals", &values->x, count, 3); }
    void SetColors(const ColorRGBA32*, uint32_t count) override { sets.push_back({"colors32", count}); }
    void SetColors(const ColorRGBAf* values, uint32_t count) override { Floats("colors", &values->r, count, 4); }
    void SetUVs(int uv, const float* values, int components, uint32_t count) override
    {
        lastUV = uv;
        lastComponents = components;
        Floats("uvs", values, count, components);
    }
    void SetTangents(const Vector4f* values, uint32_t count) override { Floats("tangents", &values->x, count, 4); }
    void GetTriangles(int subMesh, dynamic_array<uint32_t>& out) const override
    {
        // -1 appends the indices of every sub-mesh in order; another number without a matching
        // sub-mesh appends nothing. out is added to, not cleared.
        for (size_t s = 0; s < subMeshIndices.size(); ++s)
            if (subMesh == -1 || int(s) == subMesh)
                for (uint32_t i : subMeshIndices[s])
                    out.push_back(i);
    }
    void GetIndices(int subMesh, dynamic_array<uint32_t>& out) const override { GetTriangles(subMesh, out); }
    void SetIndices(int subMesh, const uint32_t* indices, uint32_t count, GfxPrimitiveType, uint32_t) override
    {
        // The sub-mesh must exist, as the subscript below is not checked; a request for -1 has to
        // become 0 before it gets here.
        lastIndexSubMesh = subMesh;
        subMeshIndices[subMesh].assign(indices, indices + count);
    }

private:
    // Reads count elements of components floats each, laid out back to back: 4 elements of 2
    // components store 8 floats.
    void Floats(const char* what, const float* values, uint32_t count, int components)
    {
        sets.push_back({what, count});
        lastFloats.assign(values, values + size_t(count) * components);
    }
};

// Expects 4-byte elements, since the copy takes four bytes for each.
std::vector<uint32_t> Ints(ScriptingArrayPtr array)
{
    const ArrayView a = Get(array);
    std::vector<uint32_t> values(size_t(a.count));
    std::memcpy(values.data(), a.bytes, values.size() * 4);
    return values;
}
} // namespace

TEST(MeshArrays, ChannelArraysHaveTheElementClassAndValuesOfTheChannel)
{
    HostScope scope;
    FakeMesh mesh;
    ScriptingArrayPtr colors32 = GetMeshChannelArray(mesh, 2, true, 0);
    ASSERT_NE(colors32, nullptr);
    EXPECT_EQ(Get(colors32).elementClass, kColor32.GetClass());
    EXPECT_EQ(Get(colors32).count, 3);
    EXPECT_EQ(Get(colors32).bytes[4], 1); // r of the second colour

    ScriptingArrayPtr colors = GetMeshChannelArray(mesh, 2, false, 0);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(Get(colors).elementClass, kColor.GetClass());
    float g;
    // Skips one 16-byte colour and the 4 bytes of r to reach g of the second colour.
    std::memcpy(&g, Get(colors).bytes + 16 + 4, 4);
    EXPECT_EQ(g, 0.5f);

    struct Case { int channel; int components; ScriptingClassPtr elementClass; };
    // Channels 3 to 6 are the UV sets 0 to 3, and the component count picks the vector class.
    const Case uvs[] = {{3, 2, kVector2.GetClass()}, {4, 3, kVector3.GetClass()}, {6, 4, kVector4.GetClass()}};
    for (const Case& c : uvs)
    {
        ScriptingArrayPtr array = GetMeshChannelArray(mesh, c.channel, false, c.components);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(Get(array).elementClass, c.elementClass);
        float last;
        // Reads the last float of the array. For channel 4 with 3 components that is float 8, at
        // byte 32, and it must be 122.
        std::memcpy(&last, Get(array).bytes + (3 * c.components - 1) * 4, 4);
        EXPECT_EQ(last, float((c.channel - 3) * 100 + 20 + c.components - 1));
    }
    // Five components fit no vector class, and channel 0 gives no array even with a usable count.
    EXPECT_EQ(GetMeshChannelArray(mesh, 3, false, 5), nullptr);
    EXPECT_EQ(GetMeshChannelArray(mesh, 0, false, 3), nullptr);
}

TEST(MeshArrays, SettingChannelsGoesToTheMatchingSetter)
{
    HostScope scope;
    FakeMesh mesh;
    // One array of 64 bytes serves all the channels below, so a write is accepted by its byte size
    // and not by the element class.
    ScriptingArrayPtr floats = scope.Make(std::vector<float>(16, 1.5f));
    SetMeshChannelArray(mesh, 0, false, 0, floats, 2);
    SetMeshChannelArray(mesh, 1, false, 0, floats, 1);
    SetMeshChannelArray(mesh, 2, false, 0, floats, 3);
    SetMeshChannelArray(mesh, 2, true, 0, floats, 3);
    SetMeshChannelArray(mesh, 7, false, 0, floats, 2);
    SetMeshChannelArray(mesh, 5, false, 2, floats, 4);
    EXPECT_EQ(mesh.lastUV, 2);
    EXPECT_EQ(mesh.lastComponents, 2);
    EXPECT_EQ(mesh.lastFloats.size(), 8u);
    SetMeshChannelArray(mesh, 8, false, 0, floats, 2); // no such channel

    // Capturing starts after the unknown channel, so the count below covers just the four refused
    // calls: one message each for the first two, two each for the short arrays.
    LogCapture log;
    SetMeshChannelArray(mesh, 4, false, 5, floats, 2); // bad component count
    SetMeshChannelArray(mesh, 0, false, 0, nullptr, 2); // no array
    SetMeshChannelArray(mesh, 0, false, 0, floats, 6); // 72 bytes asked of 64
    SetMeshChannelArray(mesh, 7, false, 0, scope.Make(std::vector<uint8_t>(31)), 2); // 32 bytes asked of 31
    // The two short arrays are refused with the sizes and by the setter.
    EXPECT_EQ(log.Messages().size(), 6u);
    EXPECT_TRUE(log.Contains("Mesh channel: the array holds 64 bytes, not 6 elements of 12 bytes"));

    const std::vector<std::pair<const char*, uint32_t>> expected = {
        {"vertices", 2}, {"normals", 1}, {"colors", 3}, {"colors32", 3}, {"tangents", 2}, {"uvs", 4}};
    ASSERT_EQ(mesh.sets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // The names are compared as text because equal literals need not share an address.
        EXPECT_STREQ(mesh.sets[i].first, expected[i].first);
        EXPECT_EQ(mesh.sets[i].second, expected[i].second);
    }
}

TEST(MeshArrays, IndexArraysAndSettingIndices)
{
    HostScope scope;
    FakeMesh mesh;
    ScriptingArrayPtr all = GetMeshIndexArray(mesh, -1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Get(all).elementClass, Int32Class());
    EXPECT_EQ(Ints(all), (std::vector<uint32_t>{0, 1, 2, 2, 1, 0, 0, 2, 1}));
    EXPECT_EQ(Ints(GetMeshIndexArray(mesh, 1)), (std::vector<uint32_t>{2, 1, 0, 0, 2, 1}));
    EXPECT_EQ(Ints(GetMeshSubMeshIndexArray(mesh, 0)), (std::vector<uint32_t>{0, 1, 2}));
    {
        LogCapture log;
        // Two sub-meshes exist, so 2 is the first number out of range. -1 means all of them to
        // GetMeshIndexArray, but GetMeshSubMeshIndexArray refuses it.
        EXPECT_EQ(GetMeshIndexArray(mesh, 2), nullptr);
        EXPECT_EQ(GetMeshSubMeshIndexArray(mesh, -1), nullptr);
        SetMeshIndices(mesh, 5, kPrimitiveTriangles, scope.Make(std::vector<uint32_t>{0, 1, 2}), 3, 0);
        EXPECT_EQ(log.Messages().size(), 3u);
        EXPECT_EQ(mesh.lastIndexSubMesh, -1);
    }

    // The new list replaces all six old indices of sub-mesh 1, not just the first three.
    SetMeshIndices(mesh, 1, kPrimitiveTriangles, scope.Make(std::vector<uint32_t>{1, 1, 1}), 3, 0);
    EXPECT_EQ(mesh.subMeshIndices[1], (std::vector<uint32_t>{1, 1, 1}));
    // -1 leaves one sub-mesh and sets it.
    SetMeshIndices(mesh, -1, kPrimitiveTriangles, scope.Make(std::vector<uint32_t>{2, 0, 1}), 3, 0);
    EXPECT_EQ(mesh.subMeshCount, 1u);
    EXPECT_EQ(mesh.lastIndexSubMesh, 0);
    EXPECT_EQ(mesh.subMeshIndices[0], (std::vector<uint32_t>{2, 0, 1}));
}

TEST(MeshArrays, WithoutAScriptingHostNoArrayIsMade)
{
    FakeMesh mesh;
    LogCapture log;
    // Both calls name good arguments, so the missing element class is the reason for the null
    // results and the two messages.
    EXPECT_EQ(GetMeshIndexArray(mesh, -1), nullptr);
    EXPECT_EQ(GetMeshChannelArray(mesh, 2, true, 0), nullptr);
    EXPECT_EQ(log.Count("A managed array needs an element class."), 2u);
    EXPECT_EQ(GetEngineValueClasses().int32, nullptr);
}
