/*
 * Exercises ShaderPropertySheet, a store that keeps shader values grouped by kind and found by
 * name. A test typically writes through the setters, looks the entry up by name and kind, then
 * checks the stored bytes, the counts or the captured log. Texture setters also write companion
 * vectors named after the texture, so many texture checks read those vectors through VectorOf.
 * Stored colours depend on the process-wide player settings, which ScopedColorSpace swaps in and
 * puts back, so such tests must do their writes while that object is alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/Texture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Holds the single reference the new sheet starts with and gives it back on destruction, also when
// an ASSERT leaves the test early. Pass the sheet on by reference and do not copy a SheetRef,
// since every copy would release the same sheet again.
struct SheetRef
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ~SheetRef() { sheet->Release(kMemShader); }
    ShaderPropertySheet* operator->() { return sheet; }
    ShaderPropertySheet& operator*() { return *sheet; }
};

// Player settings of the given active colour space while alive.
class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(int32_t colorSpace)
        : m_Saved(GetGameManagerPtr(kPlayerSettingsIndex)),
          m_Settings(static_cast<PlayerSettings*>(Object::Produce(TypeOf<PlayerSettings>(), 0, kMemManager, kCreateOnMainThread)))
    {
        // The colour space is set before the object goes into the manager table, so nobody can
        // read the new settings half prepared. 1 selects linear and 0 gamma in the tests below.
        m_Settings->m_ActiveColorSpace = colorSpace;
        SetGameManager(kPlayerSettingsIndex, m_Settings);
    }
    ~ScopedColorSpace()
    {
        // The saved manager goes back first; destroying the settings first would leave the table
        // pointing at a dead object for a moment.
        SetGameManager(kPlayerSettingsIndex, m_Saved);
        DestroyObject(m_Settings);
    }

private:
    Object* m_Saved;
    PlayerSettings* m_Settings;
};

// A texture without a device resource whose answers differ by source, so a test can tell which one
// a setter read. With id 42 and 64x32, the data size is 64x32, the GPU size 128x64 and the
// unscaled identifier 1042.
class FakeTexture : public Texture
{
public:
    FakeTexture(uint32_t id, TextureDimension dimension, int width, int height)
        : Texture(kMemTexture, kCreateOnMainThread), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
        m_TexID = TextureID(id);
        // The reciprocals come from the data size, not the doubled GPU size, and need a width and
        // height above zero.
        m_TexelSizeX = 1.0f / static_cast<float>(width);
        m_TexelSizeY = 1.0f / static_cast<float>(height);
    }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGPUWidth() const override { return m_Width * 2; }
    int GetGPUHeight() const override { return m_Height * 2; }
    TextureID GetUnscaledTextureID() const override { return TextureID(m_TexID.m_ID + 1000); }
    TextureDimension GetDimension() const override { return m_Dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, BlitMode, bool, int) override { return false; }
    void SetDecoding(int32_t usageMode, int32_t colorSpace)
    {
        m_UsageMode = usageMode;
        m_ColorSpace = colorSpace;
    }

private:
    TextureDimension m_Dimension;
    int m_Width, m_Height;
};

// Reads the bytes as stored, whereas GetVector converts a gamma colour back. A missing name is
// recorded as a failure and yields -9 in each component, a value the tests do not expect, so the
// caller's comparison fails too. EXPECT is used because gtest's ASSERT macros need a function
// returning void.
Vector4f VectorOf(ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(MakeFastPropertyName(name), kShaderPropVector);
    EXPECT_GE(index, 0) << name;
    Vector4f v(-9, -9, -9, -9);
    if (index >= 0)
        std::memcpy(&v, sheet.GetValue(index), sizeof(v));
    return v;
}

// Like VectorOf, gives the stored float without the conversion back that GetFloat makes. The index
// must be valid, as nothing is checked here.
float StoredFloat(ShaderPropertySheet& sheet, int32_t index)
{
    float v;
    std::memcpy(&v, sheet.GetValue(index), sizeof(v));
    return v;
}
} // namespace

// The kinds lie in the order float, vector, matrix, texture, buffer, and within a kind names keep
// the order of their first write. The writes below arrive as 7, 1, 2, 3, 8 and end up as 1, 3, 2,
// 7, 8, so index 3 is the texture.
TEST(ShaderPropertySheet, KeepsPropertiesGroupedByKindAndOverwritesInPlace)
{
    SheetRef s;
    s->SetTextureId(7, TextureID(12), kTexDim2D);
    s->SetFloat(1, 0.5f);
    s->SetVector(2, Vector4f(1, 2, 3, 4));
    s->SetFloat(3, 1.5f);
    s->SetBuffer(8, 99);
    s->SetFloat(1, 2.5f); // same name: overwritten, not added

    ASSERT_EQ(s->GetPropertyCount(), 5);
    EXPECT_EQ(s->GetKindCount(kShaderPropFloat), 2);
    EXPECT_EQ(s->GetKindCount(kShaderPropVector), 1);
    EXPECT_EQ(s->GetKindCount(kShaderPropMatrix), 0);
    EXPECT_EQ(s->GetKindCount(kShaderPropTexture), 1);
    EXPECT_EQ(s->GetKindCount(kShaderPropBuffer), 1);
    EXPECT_EQ(s->GetNames()[0], 1);
    EXPECT_EQ(s->GetNames()[1], 3);
    EXPECT_EQ(s->GetNames()[2], 2);
    EXPECT_EQ(s->GetNames()[3], 7);
    EXPECT_EQ(*static_cast<const float*>(s->GetValue(s->FindPropertyIndex(1, kShaderPropFloat))), 2.5f);
    EXPECT_EQ(s->FindPropertyIndex(1, kShaderPropVector), -1); // names are per kind
    EXPECT_EQ(s->GetKindOf(3), kShaderPropTexture);
    EXPECT_TRUE(s->HasProperty(8));
    EXPECT_FALSE(s->HasProperty(9));
}

// Runs of every length around the sizes the lookup compares at a time, with
// floats before and matrices after the vectors: each name is found at its own
// index and in its own kind only, and names of the neighbouring runs are not.
TEST(ShaderPropertySheet, FindsEveryNameOfRunsOfAnyLength)
{
    // Starting at 0 covers the empty run, where the vector group begins and ends at the same index
    // between floats and matrices.
    for (int32_t count = 0; count <= 40; ++count)
    {
        SCOPED_TRACE(count);
        SheetRef s;
        for (int32_t i = 0; i < 3; ++i)
            s->SetFloat(1000 + i, 1.0f);
        for (int32_t i = 0; i < count; ++i)
            s->SetVector(2000 + i, Vector4f(float(i), 0, 0, 0));
        for (int32_t i = 0; i < 3; ++i)
            s->SetMatrix(3000 + i, Matrix4x4f::identity);
        ASSERT_EQ(s->GetKindCount(kShaderPropVector), count);
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t index = s->FindPropertyIndex(2000 + i, kShaderPropVector);
            // Three floats come first, so vector i sits at index 3 + i. The ASSERT stops the test
            // before a wrong index reaches GetDescriptors below.
            ASSERT_EQ(index, s->GetKindBegin(kShaderPropVector) + i);
            // FindVector answers the byte offset of the value, not its index, so it is compared
            // with the offset taken from the descriptor word.
            EXPECT_EQ(s->FindVector(2000 + i), int32_t(ShaderPropertySheet::OffsetOf(s->GetDescriptors()[index])));
            EXPECT_EQ(s->FindFloat(2000 + i), -1);
            EXPECT_TRUE(s->HasProperty(2000 + i));
        }
        // 2000 + count is the first name that was not set, so a lookup running one past the end of
        // the run would show here.
        EXPECT_EQ(s->FindPropertyIndex(2000 + count, kShaderPropVector), -1);
        EXPECT_FALSE(s->HasProperty(2000 + count));
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(s->FindPropertyIndex(1000 + i, kShaderPropVector), -1);
            EXPECT_EQ(s->FindPropertyIndex(3000 + i, kShaderPropVector), -1);
            EXPECT_EQ(s->FindPropertyIndex(3000 + i, kShaderPropMatrix), s->GetKindBegin(kShaderPropMatrix) + i);
        }
        // Setting again overwrites in place.
        if (count > 0)
        {
            // The last vector is the one rewritten, as it sits at the far end of the run for every
            // count.
            s->SetVector(2000 + count - 1, Vector4f(-1, 0, 0, 0));
            EXPECT_EQ(s->GetKindCount(kShaderPropVector), count);
            EXPECT_EQ(s->GetVector(s->FindPropertyIndex(2000 + count - 1, kShaderPropVector)).x, -1.0f);
        }
    }
}

// Indices are positions in the grouped list and move when an earlier kind gains an entry; byte
// offsets into the value area stay. Code that keeps a position across additions must therefore
// keep the offset. Here one new float moves _ShiftColor up by one index while FindVector still
// answers the same number.
TEST(ShaderPropertySheet, AddingAnEarlierTypeShiftsIndicesButNeverOffsets)
{
    SheetRef s;
    const FastPropertyName tex = MakeFastPropertyName("_ShiftTex");
    s->SetTexture(tex, nullptr);
    s->SetVector(MakeFastPropertyName("_ShiftColor"), Vector4f(1, 2, 3, 4));
    const int32_t vectorBefore = s->FindPropertyIndex(MakeFastPropertyName("_ShiftColor"), kShaderPropVector);
    const int32_t offsetBefore = s->FindVector(MakeFastPropertyName("_ShiftColor"));

    s->SetFloat(MakeFastPropertyName("_ShiftFloat"), 1.0f);
    EXPECT_EQ(s->FindPropertyIndex(MakeFastPropertyName("_ShiftColor"), kShaderPropVector), vectorBefore + 1);
    EXPECT_EQ(s->FindVector(MakeFastPropertyName("_ShiftColor")), offsetBefore);
    // Companion links count from the first vector, so they still reach _ST.
    s->SetTextureScaleOffset(tex, Vector2f(3, 4), Vector2f(5, 6));
    EXPECT_EQ(VectorOf(*s, "_ShiftTex_ST"), Vector4f(3, 4, 5, 6));
    // Three companions plus _ShiftColor: setting scale and offset has overwritten the existing _ST
    // instead of adding another.
    EXPECT_EQ(s->GetKindCount(kShaderPropVector), 4);
}

// A float or vector flagged as a gamma colour is converted when written in linear space and
// converted back by GetFloat and GetVector. The raw readers see the converted number, the getters
// the one the caller gave.
TEST(ShaderPropertySheet, GammaColoursConvertInLinearSpaceOnly)
{
    SheetRef s;
    const FastPropertyName a = MakeFastPropertyName("_GammaA"), b = MakeFastPropertyName("_GammaB"), c = MakeFastPropertyName("_GammaC");
    const FastPropertyName color = MakeFastPropertyName("_GammaColor");
    {
        ScopedColorSpace linear(1);
        s->SetFloat(a, 0.5f, kShaderPropertyGammaColor);
        s->SetFloat(b, 1.0f, kShaderPropertyGammaColor);
        s->SetFloat(c, 2.0f, kShaderPropertyGammaColor);
        s->SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropertyGammaColor);

        // The indices are taken after all three floats exist and stay valid below, because vectors
        // come after floats and later float writes only overwrite.
        const int32_t ia = s->FindPropertyIndex(a, kShaderPropFloat), ib = s->FindPropertyIndex(b, kShaderPropFloat);
        const int32_t ic = s->FindPropertyIndex(c, kShaderPropFloat);
        // Between 0 and 1 the sRGB curve applies: ((0.5 + 0.055) / 1.055) to the power 2.4 is
        // 0.21404.
        EXPECT_NEAR(StoredFloat(*s, ia), 0.21404f, 1e-4f);
        EXPECT_EQ(StoredFloat(*s, ib), 1.0f);
        // Above 1 a plain power is used instead: 2 to the power 2.2 is 4.5948.
        EXPECT_NEAR(StoredFloat(*s, ic), 4.5948f, 1e-3f);
        EXPECT_NEAR(s->GetFloat(ia), 0.5f, 1e-5f);
        EXPECT_EQ(s->GetFloat(ib), 1.0f);
        EXPECT_NEAR(s->GetFloat(ic), 2.0f, 1e-5f);
        const Vector4f stored = VectorOf(*s, "_GammaColor");
        EXPECT_NEAR(stored.x, 0.21404f, 1e-4f);
        EXPECT_NEAR(stored.z, 0.21404f, 1e-4f);
        EXPECT_EQ(stored.w, 0.5f); // alpha stays
        EXPECT_NEAR(s->GetVector(s->FindPropertyIndex(color, kShaderPropVector)).y, 0.5f, 1e-5f);

        // The mark stays on the entry: a later plain write converts too.
        s->SetFloat(a, 0.5f);
        EXPECT_NEAR(StoredFloat(*s, ia), 0.21404f, 1e-4f);
        // One component, whichever it is, w included.
        s->SetVectorComponent(color, 3, Vector4f(), 0.5f);
        EXPECT_NEAR(VectorOf(*s, "_GammaColor").w, 0.21404f, 1e-4f);
    }
    // The linear settings have been restored by now. In gamma space the same flagged write stores
    // 0.5 unchanged.
    ScopedColorSpace gamma(0);
    s->SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropertyGammaColor);
    EXPECT_EQ(VectorOf(*s, "_GammaColor"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
}

// Setting one component of a missing vector first adds the whole default and then replaces that
// component. The plain entry stays unconverted even in linear space. With the gamma flag the
// default is converted as a colour too: y turns from 0.5 into 0.21404, w stays 0.5 and the written
// x of 1 maps to 1.
TEST(ShaderPropertySheet, VectorComponentAddsTheDefaultFirst)
{
    ScopedColorSpace linear(1);
    SheetRef s;
    s->SetVectorComponent(MakeFastPropertyName("_CompPlain"), 1, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), 7.0f);
    EXPECT_EQ(VectorOf(*s, "_CompPlain"), Vector4f(0.5f, 7.0f, 0.5f, 0.5f));
    s->SetVectorComponent(MakeFastPropertyName("_CompGamma"), 0, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), 1.0f, kShaderPropertyGammaColor);
    const Vector4f v = VectorOf(*s, "_CompGamma");
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_NEAR(v.y, 0.21404f, 1e-4f);
    EXPECT_EQ(v.w, 0.5f);
}

TEST(ShaderPropertySheet, FirstTextureAssignmentCreatesItsThreeCompanions)
{
    SheetRef s;
    const FastPropertyName name = MakeFastPropertyName("_CompanionTex");
    s->SetTexture(name, nullptr);
    // One texture entry and the vectors _ST, _TexelSize and _HDR, created even though the texture
    // is null.
    ASSERT_EQ(s->GetPropertyCount(), 4);
    EXPECT_EQ(s->GetKindCount(kShaderPropVector), 3);
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_ST"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_TexelSize"), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_HDR"), Vector4f(1, 1, 0, 0));
    // The mark sits in the descriptor word next to the offset and tells companions from vectors a
    // caller set directly.
    for (int32_t i = s->GetKindBegin(kShaderPropVector); i < s->GetKindEnd(kShaderPropVector); ++i)
        EXPECT_NE(s->GetDescriptors()[i] & ShaderPropertySheet::kCompanionMark, 0u);
    const TexturePropertyValue* value = s->GetTextureValue(s->FindPropertyIndex(name, kShaderPropTexture));
    ASSERT_NE(value, nullptr);
    // No declaration was given, so the entry takes any dimension and has no default texture name.
    EXPECT_EQ(value->declaredDimension, kTexDimAny);
    EXPECT_EQ(value->defaultName, -1);

    // A texture: size and decoding; device size here, data size and the
    // unscaled identifier for the DataSize form.
    FakeTexture texture(42, kTexDim2D, 64, 32);
    texture.SetDecoding(2, 1);
    s->SetTextureWithScaleOffset(name, &texture, Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    EXPECT_EQ(s->GetPropertyCount(), 4);
    value = s->GetTextureValue(s->FindPropertyIndex(name, kShaderPropTexture));
    EXPECT_EQ(value->textureID, TextureID(42));
    EXPECT_EQ(value->dimension, kTexDim2D);
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_ST"), Vector4f(2, 3, 0.5f, 0.25f));
    // The first two components are the reciprocals of the data size, the last two the GPU size,
    // which FakeTexture doubles from 64x32 to 128x64.
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 128, 64));
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_HDR"), Vector4f(5, 1, 0, 1)); // sRGB data counts in linear projects only
    s->SetTextureWithScaleOffsetDataSize(name, &texture, Vector2f(1, 1), Vector2f(0, 0));
    // The DataSize form takes the unscaled identifier, 42 + 1000, and the undoubled size below;
    // the reciprocals are the same in both forms.
    EXPECT_EQ(s->GetTextureValue(s->FindPropertyIndex(name, kShaderPropTexture))->textureID, TextureID(1042));
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    {
        ScopedColorSpace linear(1);
        s->SetTexture(name, &texture);
        // The same decoding in linear space: the factor 5 becomes 5 to the power 2.2, which is
        // 34.493244, and the second component goes from 1 to 2.2.
        EXPECT_EQ(VectorOf(*s, "_CompanionTex_HDR"), Vector4f(34.493244f, 2.2f, 0, 1));
    }
    // Assigning null keeps the entry but resets the identifier and the texel size, so no size of
    // the former texture lingers.
    s->SetTexture(name, nullptr);
    EXPECT_EQ(s->GetTextureValue(s->FindPropertyIndex(name, kShaderPropTexture))->textureID, TextureID());
    EXPECT_EQ(VectorOf(*s, "_CompanionTex_TexelSize"), Vector4f(1, 1, 1, 1));
}

// A scale within a tiny distance of (1, 1) is stored as exactly that, and an offset near (0, 0)
// likewise, but each pair snaps as a whole or not at all. With scale (1.0000005, 2) the y
// component is far from 1, so x keeps its 1.0000005 as well.
TEST(ShaderPropertySheet, ScaleAndOffsetSnapOnlyWhenBothComponentsAreClose)
{
    const struct
    {
        Vector2f scale, offset;
        Vector4f stored;
    } kCases[] = {
        {Vector2f(1.0000005f, 1.0f), Vector2f(0, 0), Vector4f(1, 1, 0, 0)},
        {Vector2f(1.0000005f, 2.0f), Vector2f(0, 0), Vector4f(1.0000005f, 2.0f, 0, 0)},
        {Vector2f(1, 1), Vector2f(0.0000005f, -0.0000005f), Vector4f(1, 1, 0, 0)},
        {Vector2f(1, 1), Vector2f(0.0000005f, 0.5f), Vector4f(1, 1, 0.0000005f, 0.5f)},
    };
    for (const auto& c : kCases)
    {
        // A fresh sheet per case, so that no _ST from the case before can satisfy the check.
        SheetRef s;
        s->SetTextureScaleOffset(MakeFastPropertyName("_SnapTex"), c.scale, c.offset);
        EXPECT_EQ(VectorOf(*s, "_SnapTex_ST"), c.stored) << c.scale.x << " " << c.offset.x;
    }
    SheetRef s;
    // On an empty sheet the component write starts from the default (1, 1, 0, 0); component 2 is
    // the x offset, so only the third number changes.
    s->SetTextureScaleOffsetComponent(MakeFastPropertyName("_SnapTex"), 2, 0.75f);
    EXPECT_EQ(VectorOf(*s, "_SnapTex_ST"), Vector4f(1, 1, 0.75f, 0));
}

// Declaring the property as 2D first is what makes the later check possible. A cubemap is then
// reported but still stored, so callers cannot take the error to mean that the old texture was
// kept.
TEST(ShaderPropertySheet, TextureDimensionMismatchIsReportedAndStoredAnyway)
{
    SheetRef s;
    DefaultTextureDescriptor defaults;
    defaults.defaultTextureName = "white";
    defaults.declaredDimension = kTexDim2D;
    const FastPropertyName name = MakeFastPropertyName("_DimTex");
    const int32_t index = s->AddTextureProperty(name, &defaults);
    ASSERT_GE(index, 0);
    EXPECT_EQ(s->GetTextureValue(index)->defaultName, static_cast<int32_t>(0xC0000000u));

    LogCapture log;
    FakeTexture cube(5, kTexDimCube, 8, 8);
    s->SetTexture(name, &cube);
    EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property '_DimTex': Dimensions must match"));
    EXPECT_EQ(s->GetTextureValue(s->FindPropertyIndex(name, kShaderPropTexture))->textureID, TextureID(5));
    // Cleared so that the final check sees only what the matching 2D texture logs, which must be
    // nothing.
    log.Clear();
    FakeTexture flat(6, kTexDim2D, 8, 8);
    s->SetTexture(name, &flat);
    EXPECT_TRUE(log.Messages().empty());
}

// FindHit takes the dimension as part of the question: a cube texture asked for as 2D is a miss,
// while kTexDimAny finds it and the hit reports the real dimension.
TEST(ShaderPropertySheet, TextureLookupMatchesDimensionUnlessAnyIsAsked)
{
    SheetRef s;
    s->SetTextureId(4, TextureID(20), kTexDimCube);
    ShaderPropertyHit hit;
    EXPECT_FALSE(s->FindHit(kShaderPropTexture, 4, kTexDim2D, hit));
    ASSERT_TRUE(s->FindHit(kShaderPropTexture, 4, kTexDimAny, hit));
    EXPECT_EQ(static_cast<const ShaderTextureValue*>(hit.value)->textureID, TextureID(20));
    EXPECT_EQ(static_cast<const ShaderTextureValue*>(hit.value)->dimension, kTexDimCube);
    // With no hook installed the device layer's lookups read the sheet itself.
    ASSERT_TRUE(GetShaderPropertyHooks().find(s.sheet, kShaderPropTexture, 4, kTexDimCube, hit));
    // A bare entry gets no companions.
    EXPECT_EQ(s->GetPropertyCount(), 1);
}

TEST(ShaderPropertySheet, ArraysAreCappedAndKeepTheirFirstSize)
{
    SheetRef s;
    const FastPropertyName name = MakeFastPropertyName("_BigArray");
    std::vector<float> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    LogCapture log;
    // The fourth argument is the distance in bytes between source elements, the fifth their
    // number. Each value equals its position, so reading 1022 at index 1022 shows that the first
    // 1023 elements were kept and the tail dropped.
    const int32_t index = s->SetArray(name, kShaderPropFloat, values.data(), 4, 2000);
    ASSERT_GE(index, 0);
    EXPECT_EQ(log.Count("Property (_BigArray) exceeds maximum allowed array size (2000). Cap to (1023)."), 1u);
    EXPECT_EQ(s->GetArraySize(index), 1023u);
    EXPECT_EQ(s->GetValueBytes().size(), 1023u * 4);
    uint32_t count = 0;
    EXPECT_EQ(static_cast<const float*>(s->GetArray(index, count))[1022], 1022.0f);
    EXPECT_EQ(count, 1023u);

    for (float& v : values)
        v = -1.0f;
    // An existing array never grows: the 1500 values are cut to the 1023 it has, the index stays
    // the same and the value area keeps its size.
    EXPECT_EQ(s->SetArray(name, kShaderPropFloat, values.data(), 4, 1500), index);
    EXPECT_EQ(log.Count("Property (_BigArray) exceeds previous array size (1500 vs 1023). Cap to previous size."), 1u);
    EXPECT_EQ(s->GetFloatArrayData(index)[1022], -1.0f);
    EXPECT_EQ(s->GetValueBytes().size(), 1023u * 4);

    // An array of no elements is refused with -1 and leaves no entry behind.
    EXPECT_EQ(s->SetArray(MakeFastPropertyName("_NoArray"), kShaderPropFloat, values.data(), 4, 0), -1);
    EXPECT_EQ(s->GetPropertyCount(), 1);

    // Null data zero-fills; a wider source element keeps its stride.
    const float pairs[6] = {1, 10, 2, 20, 3, 30};
    // With a stride of 8 bytes every second float is read, giving 1, 2, 3 and skipping 10, 20, 30.
    const int32_t strided = s->SetArray(MakeFastPropertyName("_Strided"), kShaderPropFloat, pairs, 8, 3);
    EXPECT_EQ(s->GetFloatArrayData(strided)[2], 3.0f);
    const int32_t zeros = s->SetArray(MakeFastPropertyName("_Zeros"), kShaderPropVector, nullptr, 16, 2);
    EXPECT_EQ(s->GetVectorArrayData(zeros)[1], Vector4f());
    // An accessor for another kind answers null instead of reading vectors as matrices.
    EXPECT_EQ(s->GetMatrixArrayData(zeros), nullptr);
}

// The descriptor word holds the element count above the offset, so a lookup learns both from one
// word. Writing a single value does not shrink the array: the hit still reports 3 elements
// afterwards.
TEST(ShaderPropertySheet, ArraysCarryTheirSizeInTheOffsetWord)
{
    SheetRef s;
    const float values[3] = {1, 2, 3};
    s->SetArray(5, kShaderPropFloat, values, 4, 3);
    const int32_t a = s->FindPropertyIndex(5, kShaderPropFloat);
    EXPECT_EQ(ShaderPropertySheet::ArraySizeOf(s->GetDescriptors()[a]), 3u);
    EXPECT_EQ(static_cast<const float*>(s->GetValue(a))[2], 3.0f);
    // A single value of the name lands on the array's first element.
    s->SetFloat(5, 9.0f);
    EXPECT_EQ(static_cast<const float*>(s->GetValue(a))[0], 9.0f);
    EXPECT_EQ(static_cast<const float*>(s->GetValue(a))[1], 2.0f);
    EXPECT_EQ(s->GetPropertyCount(), 1);

    ShaderPropertyHit hit;
    ASSERT_TRUE(s->FindHit(kShaderPropFloat, 5, kTexDimAny, hit));
    EXPECT_EQ(hit.count, 3);
}

// AddArray hands out memory to fill directly, so it answers a pointer only when the array holds at
// least the number of elements asked for. Otherwise a caller would write past its end.
TEST(ShaderPropertySheet, AddArrayAnswersRoomOnlyForWhatTheCallerMayWrite)
{
    SheetRef s;
    float* room = static_cast<float*>(s->AddArray(6, kShaderPropMatrix, 2));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(s->AddArray(6, kShaderPropMatrix, 2), room);    // existing: kept as it is
    // The existing two-element array is left as it is, as the count of the hit below confirms.
    EXPECT_EQ(s->AddArray(6, kShaderPropMatrix, 3), nullptr); // too small for the request
    EXPECT_EQ(s->AddArray(9, kShaderPropTexture, 2), nullptr); // no texture arrays
    EXPECT_EQ(s->AddArray(9, kShaderPropFloat, 0), nullptr);
    LogCapture log;
    // The array is added with the capped 1023 elements, yet the answer is null because the caller
    // asked for 5000. Null therefore does not prove that no entry exists.
    EXPECT_EQ(s->AddArray(10, kShaderPropFloat, 5000), nullptr);
    EXPECT_EQ(log.Count("exceeds maximum allowed array size (5000). Cap to (1023)."), 1u);
    EXPECT_EQ(s->GetArraySize(s->FindPropertyIndex(10, kShaderPropFloat)), 1023u);

    ShaderPropertyHit hit;
    ASSERT_TRUE(s->FindHit(kShaderPropMatrix, 6, kTexDimAny, hit));
    EXPECT_EQ(hit.count, 2);
}

// One array takes 1023 * 64 = 65472 bytes. Sixteen need 1047552 and fit; a seventeenth would need
// 1113024, so the last four adds are refused.
TEST(ShaderPropertySheet, ValueAreaPastItsOffsetBitsIsRefused)
{
    SheetRef s;
    // Twenty matrix arrays of 1023 elements would need 1.3 MB; offsets reach 1 MiB.
    LogCapture log;
    int32_t added = 0;
    for (int32_t name = 0; name < 20; ++name)
        if (s->AddArray(name, kShaderPropMatrix, 1023) != nullptr)
            ++added;
    EXPECT_EQ(added, 16); // 16 * 65472 bytes fit below 1048575
    // A refused add must leave no name behind, as such an entry would have no values of its own.
    EXPECT_EQ(s->GetPropertyCount(), 16);
    EXPECT_LE(s->GetValueBytes().size(), size_t(ShaderPropertySheet::kMaxValueBytes));
    // One message for each of the four refusals.
    EXPECT_EQ(log.Count("a property sheet holds at most 1048575 bytes of values"), 4u);
    for (int32_t i = 0; i < s->GetPropertyCount(); ++i)
        EXPECT_EQ(s->GetArraySize(i), 1023u);
}

// GetLayoutHash depends on the entries and their order but not on the values; GetHash changes with
// the values too. ComputeHash has to run after the last write, which the fill helper takes care
// of. An empty sheet hashes to 0.
TEST(ShaderPropertySheet, HashesFollowContentAndOrder)
{
    SheetRef empty;
    empty->ComputeHash();
    EXPECT_EQ(empty->GetHash(), 0u);
    EXPECT_EQ(empty->GetLayoutHash(), 0u);

    auto fill = [](ShaderPropertySheet& sheet, bool floatFirst, float value) {
        if (floatFirst)
            sheet.SetFloat(1, value);
        sheet.SetFloat(2, 2.0f);
        if (!floatFirst)
            sheet.SetFloat(1, value);
        sheet.SetVector(3, Vector4f(1, 2, 3, 4));
        sheet.ComputeHash();
    };
    SheetRef a, b, c, d;
    fill(*a, true, 1.0f);
    fill(*b, true, 1.0f);
    fill(*c, false, 1.0f);
    fill(*d, true, 5.0f);
    EXPECT_NE(a->GetHash(), 0u);
    EXPECT_EQ(a->GetHash(), b->GetHash());
    EXPECT_EQ(a->GetLayoutHash(), b->GetLayoutHash());
    // Sheet c holds the same names and values as a, but float 2 was added before float 1, and that
    // alone changes the layout.
    EXPECT_NE(a->GetLayoutHash(), c->GetLayoutHash());
    // Sheet d differs from a only in one value, so the layout hash agrees while the full hash does
    // not.
    EXPECT_EQ(a->GetLayoutHash(), d->GetLayoutHash());
    EXPECT_NE(a->GetHash(), d->GetHash());
}

// A flattened sheet starts with 24 bytes of header, followed by a 4-byte name and a 4-byte
// descriptor for each entry, then the values and 8 closing bytes. That gives the 8 * n + 32 bytes
// on top of the values.
TEST(ShaderPropertySheet, FlattenAndAttachRoundTrip)
{
    SheetRef s;
    s->SetFloat(1, 1.5f);
    s->SetVector(2, Vector4f(1, 2, 3, 4));
    s->SetTexture(MakeFastPropertyName("_FlatTex"), nullptr);
    s->SetArray(3, kShaderPropMatrix, nullptr, 64, 2);
    s->ComputeHash();
    const size_t n = static_cast<size_t>(s->GetPropertyCount());
    const size_t v = s->GetValueBytes().size();
    ASSERT_EQ(s->GetFlattenedSize(), v + 8 * n + 32);

    // Rounded up to whole words, and made of uint32_t so the block is aligned for them. It is
    // declared before the attached sheet and so outlives it, which matters because that sheet
    // reads straight from this memory.
    std::vector<uint32_t> block((s->GetFlattenedSize() + 3) / 4);
    s->Flatten(block.data());
    SheetRef attached;
    ASSERT_TRUE(attached->AttachFlattened(block.data(), s->GetFlattenedSize()));
    EXPECT_EQ(attached->GetPropertyCount(), s->GetPropertyCount());
    EXPECT_EQ(attached->GetHash(), s->GetHash());
    EXPECT_EQ(attached->GetLayoutHash(), s->GetLayoutHash());
    EXPECT_EQ(attached->GetFloat(attached->FindPropertyIndex(1, kShaderPropFloat)), 1.5f);
    EXPECT_EQ(VectorOf(*attached, "_FlatTex_ST"), Vector4f(1, 1, 0, 0));
    // The first value lies inside the block itself, right after header, names and descriptors:
    // attaching copies no values.
    EXPECT_EQ(attached->GetValue(0), static_cast<const void*>(reinterpret_cast<uint8_t*>(block.data()) + 24 + 8 * n));
    attached->ComputeHash();
    EXPECT_EQ(attached->GetHash(), s->GetHash());
    attached->Clear(); // never frees the block
}

// Each case damages one thing in a valid block with two entries, a float and an array of four
// vectors. Words 0 to 5 are the bounds of the kinds, here 0, 1, 2, 2, 2, 2; words 6 and 7 are the
// names, 8 and 9 the descriptors. A refused block must leave the sheet empty and log one message.
TEST(ShaderPropertySheet, AttachRefusesInconsistentBlocks)
{
    SheetRef s;
    s->SetFloat(1, 1.5f);
    s->SetArray(3, kShaderPropVector, nullptr, 16, 4);
    const size_t size = s->GetFlattenedSize();
    std::vector<uint32_t> good(size / 4);
    s->Flatten(good.data());

    // Word 2 set to 0 puts the end of the vectors before their start at 1. Word 6 + 2 + 1 is the
    // descriptor of the vector array, with the element count from bit 20 upward: 1000 elements of
    // 16 bytes reach far past the stored values. The size of 31 is one byte below the 32 that even
    // an empty sheet takes.
    const struct
    {
        const char* what;
        size_t word;
        uint32_t value;
        size_t size;
    } kCases[] = {
        {"short block", 0, 0, 31},
        {"count past the block", 5, 0x7FFFFFFF, size},
        {"bounds out of order", 2, 0, size},
        {"first bound not 0", 0, 1, size},
        {"offset past the values", 6 + 2 + 1, (16u << 20) | 0xFFFF, size},
        {"array size past the values", 6 + 2 + 1, 1000u << 20, size},
        {"truncated", 0, 0, size - 12},
    };
    for (const auto& c : kCases)
    {
        std::vector<uint32_t> block = good;
        // Word 0 with value 0 means no word is changed; those cases differ only in the size passed
        // on.
        if (c.value != 0 || c.word != 0)
            block[c.word] = c.value;
        SheetRef attached;
        // Gives the sheet some content, so that IsEmpty below proves that a refusal also drops
        // what was there before.
        attached->SetFloat(7, 1.0f);
        LogCapture log;
        EXPECT_FALSE(attached->AttachFlattened(block.data(), c.size)) << c.what;
        EXPECT_TRUE(attached->IsEmpty()) << c.what;
        EXPECT_EQ(log.Count("A flattened shader property sheet is inconsistent; it is ignored"), 1u) << c.what;
    }
}

// Clear(true) empties the sheet but keeps its allocation, so a sheet refilled the same way needs
// no new memory for its values. The same writes in the same order must give equal descriptor
// words, hence equal offsets.
TEST(ShaderPropertySheet, ClearKeepingMemoryRepeatsTheSameOffsets)
{
    SheetRef s;
    auto fill = [&] {
        s->SetFloat(1, 1.0f);
        s->SetTexture(MakeFastPropertyName("_ClearTex"), nullptr);
        s->SetMatrix(2, Matrix4x4f::identity);
    };
    fill();
    // Taken as a copy, since the sheet's own list is emptied and refilled below.
    const std::vector<uint32_t> first(s->GetDescriptors().begin(), s->GetDescriptors().end());
    const size_t capacity = s->GetValueBytes().capacity();
    s->Clear(true);
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(s->GetValueBytes().capacity(), capacity);
    fill();
    EXPECT_EQ(std::vector<uint32_t>(s->GetDescriptors().begin(), s->GetDescriptors().end()), first);
}

TEST(ShaderPropertySheet, CopyIsIndependentAndClearEmpties)
{
    SheetRef s;
    s->SetFloat(1, 1.0f);
    s->SetMatrix(2, Matrix4x4f::identity);
    // Created directly instead of through SheetRef because it needs the copying constructor, so
    // this test releases it itself at the end.
    ShaderPropertySheet* copy = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *s.sheet);
    s->SetFloat(1, 5.0f);
    EXPECT_EQ(*static_cast<const float*>(copy->GetValue(copy->FindPropertyIndex(1, kShaderPropFloat))), 1.0f);
    EXPECT_EQ(copy->GetKindCount(kShaderPropMatrix), 1);
    copy->Clear();
    EXPECT_TRUE(copy->IsEmpty());
    // The end of the last kind is the total number of entries, so 0 here means that every group is
    // empty.
    EXPECT_EQ(copy->GetKindEnd(kShaderPropBuffer), 0);
    copy->Release(kMemShader);
}

TEST(ShaderPropertySheet, CopyingATextureCarriesItsCompanions)
{
    ScopedColorSpace linear(1);
    SheetRef s;
    const FastPropertyName tex = MakeFastPropertyName("_CopyTex");
    FakeTexture texture(77, kTexDim2D, 4, 4);
    s->SetTextureWithScaleOffset(tex, &texture, Vector2f(2, 2), Vector2f(1, 1));
    SheetRef target;
    // Sets up the awkward target: _ST already exists as a plain vector flagged as a gamma colour,
    // in linear space. Were the copied scale converted on the way, 2 would arrive as 4.5948.
    target->SetVector(MakeFastPropertyName("_CopyTex_ST"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropertyGammaColor);
    target->CopyTexturePropertyFrom(*s, tex);
    EXPECT_EQ(target->GetTextureValue(target->FindPropertyIndex(tex, kShaderPropTexture))->textureID, TextureID(77));
    // Stored values travel as they are, even onto an entry marked as a gamma colour.
    EXPECT_EQ(VectorOf(*target, "_CopyTex_ST"), Vector4f(2, 2, 1, 1));
    EXPECT_EQ(VectorOf(*target, "_CopyTex_TexelSize"), Vector4f(0.25f, 0.25f, 8, 8));
    const int32_t st = target->FindPropertyIndex(MakeFastPropertyName("_CopyTex_ST"), kShaderPropVector);
    // The vector that was there before has been taken over as a companion and now carries the
    // mark.
    EXPECT_NE(target->GetDescriptors()[st] & ShaderPropertySheet::kCompanionMark, 0u);

    LogCapture log;
    target->CopyTexturePropertyFrom(*s, MakeFastPropertyName("_NotThere"));
    EXPECT_EQ(log.Count("the source sheet has no such texture"), 1u);
}

// The links in a texture value are positions among the vectors of one sheet and mean nothing in
// another. Here 500 and -7 point outside this sheet, so the setters have to reach the companions
// that belong to the texture, creating them where needed.
TEST(ShaderPropertySheet, CompanionLinksFromAnotherSheetAreNotTrusted)
{
    SheetRef s;
    TexturePropertyValue foreign;
    foreign.textureID = TextureID(3);
    foreign.scaleOffsetIndex = 500;
    foreign.texelSizeIndex = -7;
    foreign.hdrIndex = 2;
    const FastPropertyName tex = MakeFastPropertyName("_ForeignTex");
    s->SetTextureValue(tex, foreign);
    s->SetTextureScaleOffset(tex, Vector2f(2, 2), Vector2f(0, 0));
    // Null info resets the texel size to ones but leaves the scale and offset set just before.
    s->SetTextureWithInfo(tex, nullptr);
    EXPECT_EQ(VectorOf(*s, "_ForeignTex_ST"), Vector4f(2, 2, 0, 0));
    EXPECT_EQ(VectorOf(*s, "_ForeignTex_TexelSize"), Vector4f(1, 1, 1, 1));
    // Exactly three vectors: the repeated setters have found the same companions again and added
    // no duplicates.
    EXPECT_EQ(s->GetKindCount(kShaderPropVector), 3);

    TexturePropertyInfo info;
    info.textureID = TextureID(9);
    info.dimension = kTexDim3D;
    info.texelSize = Vector4f(0.5f, 0.5f, 2, 2);
    info.hdrDecode = Vector4f(2, 1, -1, 0);
    // With info given, size and decoding are stored as supplied; no Texture object is involved.
    s->SetTextureWithInfo(tex, &info);
    EXPECT_EQ(s->GetTextureValue(s->FindPropertyIndex(tex, kShaderPropTexture))->dimension, kTexDim3D);
    EXPECT_EQ(VectorOf(*s, "_ForeignTex_HDR"), Vector4f(2, 1, -1, 0));
    // The call takes width and height before their reciprocals, while the stored vector has the
    // reciprocals first. It also puts _HDR back to its default, so the decoding from the info
    // above does not stay with the new texture.
    s->SetTextureId2D(tex, TextureID(10), 16, 8, 1.0f / 16, 1.0f / 8);
    EXPECT_EQ(VectorOf(*s, "_ForeignTex_TexelSize"), Vector4f(1.0f / 16, 1.0f / 8, 16, 8));
    EXPECT_EQ(VectorOf(*s, "_ForeignTex_HDR"), Vector4f(1, 1, 0, 0));
}
