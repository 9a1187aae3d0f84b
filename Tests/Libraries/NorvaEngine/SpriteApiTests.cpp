// NorvaEngine.Sprite, SpriteRenderer, SortingLayer and Sprites.DataUtility
// over engine sprites: rectangles and border, the UVs and sizes of sliced
// drawing, the packed rectangle refusal and a renderer's sprite and colour.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Sprite.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

using NorvaEngine::Sprites::DataUtility;
using ScriptSprite = NorvaEngine::Sprite;

namespace
{
template<class T>
T* Make()
{
    auto* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
    object->Reset();
    return object;
}

// Each test starts from a sprite that covers its whole 128 by 128 texture. m_Script is the wrapper
// of that very sprite, so a change made through m_Sprite shows in the next read through m_Script.
class SpriteApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_Texture = Make<Texture2D>();
        ASSERT_TRUE(m_Texture->InitTexture(128, 128, kTexFormatRGBA32, 0, 1, -1));
        m_Sprite = Make<Sprite>();
        m_Sprite->GetRenderData().texture = m_Texture;
        m_Sprite->SetRect(Rectf(0, 0, 128, 128));
        m_Sprite->SetPivot(Vector2f(0.5f, 0.5f));
        m_Sprite->SetPixelsToUnits(100);
        m_Sprite->BuildRectGeometry();
        m_Sprite->AwakeAfterLoad(4);
        m_Script = static_cast<ScriptSprite*>(GetManagedWrapper(m_Sprite));
    }
    void TearDown() override
    {
        // The sprite goes before the texture it points at. Both pointers must name live objects
        // here, so a test that destroys one has to put another in its place.
        DestroyObject(m_Sprite);
        DestroyObject(m_Texture);
        EngineApiTest::TearDown();
    }

    Texture2D* m_Texture = nullptr;
    Sprite* m_Sprite = nullptr;
    ScriptSprite* m_Script = nullptr;
};

void ExpectVector(NorvaEngine::Vector4 v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}
} // namespace

TEST_F(SpriteApiTest, ABorderGivesTheInnerUVsAndTheMinimumSize)
{
    // x is the left border and z the right one, in pixels: 16 / 128 = 0.125 is the inner left edge
    // and (128 - 16) / 128 = 0.875 the inner right one. The zero borders leave the vertical range
    // at 0 to 1.
    m_Sprite->SetBorder(Vector4f(16, 0, 16, 0));
    ExpectVector(DataUtility::GetInnerUV(m_Script), 0.125f, 0.0f, 0.875f, 1.0f);
    ExpectVector(DataUtility::GetOuterUV(m_Script), 0.0f, 0.0f, 1.0f, 1.0f);
    ExpectVector(DataUtility::GetPadding(m_Script), 0.0f, 0.0f, 0.0f, 0.0f);
    const NorvaEngine::Vector2 minimum = DataUtility::GetMinSize(m_Script);
    // The left and right borders add up, 16 + 16 = 32, and stay in pixels: the 100 pixels to a
    // unit do not enter.
    EXPECT_EQ(minimum.x, 32.0f);
    EXPECT_EQ(minimum.y, 0.0f);
    ExpectVector(m_Script->get_border(), 16, 0, 16, 0);
    EXPECT_EQ(m_Script->get_rect().width, 128.0f);
    EXPECT_EQ(m_Script->get_pixelsPerUnit(), 100.0f);
    EXPECT_EQ(m_Script->get_texture(), GetManagedWrapper(m_Texture));
    EXPECT_EQ(m_Script->get_associatedAlphaSplitTexture(), nullptr);

    // Trimmed by 5 pixels on its left, with a left border of 3.
    SpriteRenderData& data = m_Sprite->GetRenderData();
    data.textureRectOffset = Vector2f(5, 0);
    data.textureRect = Rectf(0, 0, 123, 128);
    m_Sprite->SetBorder(Vector4f(3, 0, 0, 0));
    // Counted from the trimmed edge the border ends at 3 - 5 = -2 pixels. The result is not
    // clamped, so the inner edge lies to the left of the texture rect.
    EXPECT_FLOAT_EQ(DataUtility::GetInnerUV(m_Script).x, (0.0f - 2.0f) / 128.0f);

    // Without a texture both UV rectangles are the whole texture.
    data.texture = nullptr;
    // The left border of 3 is still set, but without a texture it does not count.
    ExpectVector(DataUtility::GetInnerUV(m_Script), 0, 0, 1, 1);
    ExpectVector(DataUtility::GetOuterUV(m_Script), 0, 0, 1, 1);
}

TEST_F(SpriteApiTest, OnlyATightlyPackedSpriteRefusesItsTextureRect)
{
    EXPECT_FALSE(m_Script->get_packed());
    EXPECT_EQ(m_Script->get_textureRect().width, 128.0f);
    // With the packed bit set and the rectangle bit clear the sprite counts as tightly packed, and
    // the read raises instead of giving a rect.
    m_Sprite->GetRenderData().settingsRaw = kSpritePackedBit;
    EXPECT_TRUE(m_Script->get_packed());
    const Raised raised = RaisedBy([&] { m_Script->get_textureRect(); });
    EXPECT_EQ(raised.className, "NorvaEngine.NorvaException");
    EXPECT_EQ(raised.message, "Sprite is not rectangle-packed. TextureRect is invalid.");
    // With both bits the sprite is still packed, but as a rectangle, so its texture rect can be
    // read again.
    m_Sprite->GetRenderData().settingsRaw = kSpritePackedBit | kSpritePackingModeRectangleBit;
    EXPECT_EQ(RaisedBy([&] { m_Script->get_textureRect(); }).className, "(nothing)");
}

TEST_F(SpriteApiTest, ARendererTakesItsSpriteAndColourAndMissingObjectsRaise)
{
    NorvaEngine::GameObject* holder = NewGameObject("Ship");
    auto* renderer = static_cast<NorvaEngine::SpriteRenderer*>(holder->AddComponent(TypeOfClass("SpriteRenderer")));
    ASSERT_NE(renderer, nullptr);
    auto& engineRenderer = *static_cast<SpriteRenderer*>(GetNativeObject(renderer));
    renderer->set_sprite(m_Script);
    EXPECT_EQ(static_cast<Sprite*>(engineRenderer.GetSprite()), m_Sprite);
    renderer->set_color({1.0f, 0.5f, 0.25f, 1.0f});
    EXPECT_EQ(engineRenderer.GetColor().g, 0.5f);
    renderer->set_sprite(nullptr);
    EXPECT_EQ(static_cast<Sprite*>(engineRenderer.GetSprite()), nullptr);

    EXPECT_EQ(NorvaEngine::SortingLayer::GetLayerValueFromID(0), 0);
    // An ID without a layer gives 0, the same value as ID 0, and raises nothing.
    EXPECT_EQ(NorvaEngine::SortingLayer::GetLayerValueFromID(123456), 0);

    EXPECT_EQ(RaisedBy([] { DataUtility::GetInnerUV(nullptr); }).className, "System.NullReferenceException");
    DestroyObject(m_Sprite);
    // The wrapper outlives its engine object: m_Script itself is not null, yet a call through it
    // raises the same exception as a null argument.
    EXPECT_EQ(RaisedBy([&] { m_Script->get_rect(); }).className, "System.NullReferenceException");
    // TearDown destroys m_Sprite, which would otherwise still point to the object destroyed above.
    m_Sprite = Make<Sprite>();
}
