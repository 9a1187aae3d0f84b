#include <gtest/gtest.h>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/shaders/ShaderPropertySheet.h"

namespace
{
struct SheetRef
{
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    ~SheetRef() { sheet->Release(kMemShader); }
    ShaderPropertySheet* operator->() { return sheet; }
};
} // namespace

TEST(ShaderPropertySheet, KeepsPropertiesGroupedByKindAndOverwritesInPlace)
{
    SheetRef s;
    s->SetTexture(7, TextureID(12), kTexDim2D);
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
    EXPECT_EQ(*static_cast<const float*>(s->GetValue(s->Find(kShaderPropFloat, 1))), 2.5f);
    EXPECT_EQ(s->Find(kShaderPropVector, 1), -1); // names are per kind
    EXPECT_EQ(s->GetKindOf(3), kShaderPropTexture);
}

TEST(ShaderPropertySheet, ArraysCarryTheirSizeInTheOffsetWord)
{
    SheetRef s;
    const float values[3] = {1, 2, 3};
    s->SetArray(5, kShaderPropFloat, values, 4, 3);
    float* room = static_cast<float*>(s->AddArray(6, kShaderPropMatrix, 2));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(s->AddArray(6, kShaderPropMatrix, 2), nullptr); // name already held
    EXPECT_EQ(s->AddArray(9, kShaderPropTexture, 2), nullptr); // no texture arrays
    EXPECT_EQ(s->AddArray(9, kShaderPropFloat, 0), nullptr);

    const int32_t a = s->Find(kShaderPropFloat, 5);
    EXPECT_EQ(ShaderPropertySheet::ArraySizeOf(s->GetOffsets()[a]), 3u);
    EXPECT_EQ(static_cast<const float*>(s->GetValue(a))[2], 3.0f);
    EXPECT_EQ(s->GetArraySize(s->Find(kShaderPropMatrix, 6)), 2u);
    // A single value of the name cannot be stored over the array.
    s->SetFloat(5, 9.0f);
    EXPECT_EQ(static_cast<const float*>(s->GetValue(a))[0], 1.0f);

    ShaderPropertyHit hit;
    ASSERT_TRUE(s->FindHit(kShaderPropFloat, 5, kTexDimAny, hit));
    EXPECT_EQ(hit.count, 3);
}

TEST(ShaderPropertySheet, TextureLookupMatchesDimensionUnlessAnyIsAsked)
{
    SheetRef s;
    s->SetTexture(4, TextureID(20), kTexDimCube);
    ShaderPropertyHit hit;
    EXPECT_FALSE(s->FindHit(kShaderPropTexture, 4, kTexDim2D, hit));
    ASSERT_TRUE(s->FindHit(kShaderPropTexture, 4, kTexDimAny, hit));
    EXPECT_EQ(static_cast<const ShaderTextureValue*>(hit.value)->textureID, TextureID(20));
    // With no hook installed the device layer's lookups read the sheet itself.
    ASSERT_TRUE(GetShaderPropertyHooks().find(s.sheet, kShaderPropTexture, 4, kTexDimCube, hit));
}

TEST(ShaderPropertySheet, CopyIsIndependentAndClearEmpties)
{
    SheetRef s;
    s->SetFloat(1, 1.0f);
    s->SetMatrix(2, Matrix4x4f::identity);
    ShaderPropertySheet* copy = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *s.sheet);
    s->SetFloat(1, 5.0f);
    EXPECT_EQ(*static_cast<const float*>(copy->GetValue(copy->Find(kShaderPropFloat, 1))), 1.0f);
    EXPECT_EQ(copy->GetKindCount(kShaderPropMatrix), 1);
    copy->Clear();
    EXPECT_TRUE(copy->IsEmpty());
    EXPECT_EQ(copy->GetKindEnd(kShaderPropBuffer), 0);
    copy->Release(kMemShader);
}
