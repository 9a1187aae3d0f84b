// The camera effects on the scripting host and a recording device: the
// bases' checks and helpers, each effect's values and draws, what a missing
// shader or a stored value out of range does, and that no temporary
// outlives an image call. The pictures they make are the end-to-end cases'
// (Tests/Classes, Content/imagefx).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Libraries/ImageEffects/Antialiasing.h"
#include "Libraries/ImageEffects/BlurEffects.h"
#include "Libraries/ImageEffects/ColorEffects.h"
#include "Libraries/ImageEffects/DisplacementEffects.h"
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/ImageEffects/ScreenEffects.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

// An effect that answers "OnEnable" and "Start" itself: only its own
// handlers may run.
namespace ImageEffectsTesting
{
TRX_MANAGED_IMAGE("ImageEffectsTests.dll", "ImageEffectsTests");

class OwnHandlers : public ImageEffects::CameraEffectBase
{
public:
    static inline int s_Enables = 0;
    static inline int s_Starts = 0;
    static inline int s_Prepares = 0;
    void OnEnable() { ++s_Enables; }
    void Start() { ++s_Starts; }
    bool PrepareResources() override
    {
        ++s_Prepares;
        return supported;
    }

    TRX_DECLARE_CLASS(OwnHandlers, ImageEffects::CameraEffectBase)
    TRX_METHODS(OnEnable, Start)
};
} // namespace ImageEffectsTesting

TRX_DEFINE_CLASS(ImageEffectsTesting::OwnHandlers)

namespace
{
using NorvaEngine::RenderTexture;
namespace N = ImageEffects::PropertyNames;

trx::String* Name(const char* text)
{
    return trx::String::FromUtf8(text);
}

class ImageEffectsTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        delete m_Manager;
        m_Manager = new ScopedManagedManager({"NorvaEngine.dll", "ImageEffects.dll", "ImageEffectsTests.dll", "TestScripts.dll"});
        m_Device.emplace();
        m_Caps.emplace();
        (*m_Caps)->glslProgramKindCount = 1;
        (*m_Caps)->glslProgramKinds[0] = 4;
        (*m_Caps)->npotSupport = 1;
        (*m_Caps)->shaderLevel = 30;
        (*m_Caps)->supportsComputeShaders = false;
        (*m_Caps)->supportsRenderTextureFormat[1] = 1;
        (*m_Caps)->supportsRenderTextureFormat[2] = 1;
        if (GetGlobalShaderState() == nullptr)
        {
            GlobalShaderState::Create();
            m_OwnsShaderState = true;
        }
        m_OwnsPool = GetTemporaryRenderTexturePool() == nullptr;
        CreateTemporaryRenderTexturePool();
        // The engine's copy: "Hidden/BlitCopy" through a script mapper of
        // the test's own (the copy material made from it goes with the test).
        m_PreviousMapper = GetGameManager(kScriptMapperIndex);
        SetGameManager(kScriptMapperIndex, CopyShaderMapper());
        m_Before = MadeObjects();
        m_Camera = NewGameObject("Effect Camera");
        m_Camera->AddComponent(NorvaEngine::TypeOf<NorvaEngine::Camera>());
        ImageEffects::QuadMeshCache::Release();
        ImageEffects::TriangleMeshCache::Release();
    }
    void TearDown() override
    {
        ImageEffects::QuadMeshCache::Release();
        ImageEffects::TriangleMeshCache::Release();
        if (ImageEffects::Exists(ImageEffects::Blur::sharedBlurMaterial))
            NorvaEngine::Object::DestroyImmediate(ImageEffects::Blur::sharedBlurMaterial);
        ImageEffects::Blur::sharedBlurMaterial = nullptr;
        EngineApiTest::TearDown();
        if (m_OwnsPool)
            DestroyTemporaryRenderTexturePool();
        else if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->DestroyAllTemporaries();
        SetGameManager(kScriptMapperIndex, m_PreviousMapper);
        for (int32_t id : m_Made)
            if (Object* object = FindObjectByInstanceID(id))
                DestroyObject(object);
        m_Made.clear();
        // The materials, meshes and textures the effects made and keep for
        // their lifetime (the player's unloading would take them).
        for (InstanceID id : MadeObjects())
            if (m_Before.count(id) == 0)
                if (Object* object = FindObjectByInstanceID(id))
                    DestroyObject(object);
        m_Caps.reset();
        if (m_OwnsShaderState)
            GlobalShaderState::Destroy();
        m_Device.reset();
    }

    static std::set<InstanceID> MadeObjects()
    {
        std::set<InstanceID> ids;
        for (const TypeRecord* type : {TypeOf<::Material>(), TypeOf<::Mesh>(), TypeOf<::RenderTexture>()})
        {
            dynamic_array<Object*> found(kMemTempAlloc);
            FindObjectsOfType(type, found);
            for (Object* object : found)
                ids.insert(object->GetInstanceID());
        }
        return ids;
    }

    static ::Shader* MakeShader(int passes, const char* name)
    {
        auto* shader = static_cast<::Shader*>(Object::Produce(TypeOf<::Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = name;
        SerializedSubShader subShader;
        for (int i = 0; i < passes; ++i)
            subShader.m_Passes.push_back(lumicode_test::UsableSerializedPass());
        parsed.m_SubShaders.push_back(subShader);
        shader->AwakeAfterLoad(0);
        return shader;
    }

    ScriptMapper* CopyShaderMapper()
    {
        auto* made = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        made->Reset();
        ::Shader* copy = MakeShader(1, "Hidden/BlitCopy");
        m_Made.push_back(copy->GetInstanceID());
        m_Made.push_back(made->GetInstanceID());
        made->GetShaders().m_ObjectToName.emplace(PPtr<::Shader>(copy->GetInstanceID()), "Hidden/BlitCopy");
        made->GetShaders().RebuildIndex();
        return made;
    }

    // A shader of `passes` usable passes, as the scene data would hand an effect.
    NorvaEngine::Shader* NewShader(int passes, const char* name = "Test/Effect")
    {
        ::Shader* shader = MakeShader(passes, name);
        m_Made.push_back(shader->GetInstanceID());
        return static_cast<NorvaEngine::Shader*>(GetManagedWrapper(shader));
    }

    template<class T>
    T* AddEffect()
    {
        return static_cast<T*>(m_Camera->AddComponent(trx::GetTypeObject(trx::ClassOf<T>())));
    }

    RenderTexture* NewSource(int32_t width, int32_t height)
    {
        auto* texture = trx::New<RenderTexture>();
        texture->Construct(width, height, 0);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }

    size_t Draws() { return m_Device->Device().Vbo().draws.size(); }
    static size_t Borrowed() { return GetTemporaryRenderTexturePool()->GetInUseCount(); }
    static int Created() { return GetTemporaryRenderTexturePool()->GetCreatedCount(); }

    template<class T>
    static T& Native(NorvaEngine::Object* object)
    {
        return *static_cast<T*>(FindObjectByInstanceID(object->GetInstanceID()));
    }

    // Runs the image call the way the camera's filter chain does: whatever
    // it raises is reported, and it must leave no temporary borrowed.
    template<class Effect>
    void Render(Effect* effect, RenderTexture* source, RenderTexture* destination = nullptr)
    {
        const Raised raised = RaisedBy([&] { effect->OnRenderImage(source, destination); });
        EXPECT_EQ(raised.className, "(nothing)") << raised.message;
        EXPECT_EQ(Borrowed(), 0u);
    }

    NorvaEngine::Camera* CameraOf() { return NorvaEngine::GetComponent<NorvaEngine::Camera>(m_Camera); }

    std::optional<RecordingDeviceScope> m_Device;
    std::optional<lumicode_test::ScopedCaps> m_Caps;
    NorvaEngine::GameObject* m_Camera = nullptr;
    std::vector<int32_t> m_Made;
    Object* m_PreviousMapper = nullptr;
    std::set<InstanceID> m_Before;
    bool m_OwnsShaderState = false;
    bool m_OwnsPool = false;
};

NorvaEngine::Color VectorOf(NorvaEngine::Material* material, const char* name)
{
    return material->GetColor(Name(name));
}

float FloatOf(NorvaEngine::Material* material, const char* name)
{
    return static_cast<::Material*>(FindObjectByInstanceID(material->GetInstanceID()))->GetFloat(MakeFastPropertyName(name));
}

// ---- the bases -------------------------------------------------------------

TEST_F(ImageEffectsTest, QuadMeshesHoldTenThousandEightHundredThirtyThreeQuadsAndRebuildOnlyForANewCountOrALostMesh)
{
    using ImageEffects::QuadMeshCache;
    trx::Array<NorvaEngine::Mesh*>* one = QuadMeshCache::AcquireMeshes(10833, 1);
    ASSERT_EQ(one->Length(), 1);
    EXPECT_EQ((*one)[0]->get_vertexCount(), 4 * 10833);
    EXPECT_EQ((*one)[0]->get_triangles()->Length(), 6 * 10833);
    EXPECT_EQ((*one)[0]->get_hideFlags(), 52);
    EXPECT_EQ(QuadMeshCache::AcquireMeshes(10833, 1), one);

    NorvaEngine::Mesh* replaced = (*one)[0];
    trx::Array<NorvaEngine::Mesh*>* two = QuadMeshCache::AcquireMeshes(10834, 1);
    ASSERT_EQ(two->Length(), 2);
    // The replaced array's mesh is destroyed with it.
    EXPECT_FALSE(ImageEffects::Exists(replaced));
    EXPECT_EQ((*two)[0]->get_vertexCount(), 4 * 10833);
    EXPECT_EQ((*two)[1]->get_vertexCount(), 4);
    // The last cell's quad: every corner at the cell's point, the corners'
    // own coordinates, the cell in the second set.
    trx::Array<NorvaEngine::Vector3>* points = (*two)[1]->get_vertices();
    trx::Array<NorvaEngine::Vector2>* cells = (*two)[1]->get_uv2();
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*points)[i].x, 2.0f * (10833.0f / 10834.0f) - 1.0f);
        EXPECT_FLOAT_EQ((*points)[i].z, 1.0f);
        EXPECT_FLOAT_EQ((*cells)[i].x, 10833.0f / 10834.0f);
    }
    EXPECT_EQ((*two)[1]->get_triangles()->Length(), 6);
    EXPECT_EQ((*(*two)[1]->get_triangles())[3], 1);

    // Someone else destroys a cached mesh: the same count builds anew.
    NorvaEngine::Object::DestroyImmediate((*two)[1]);
    EXPECT_FALSE(QuadMeshCache::HasLiveMeshes());
    trx::Array<NorvaEngine::Mesh*>* rebuilt = QuadMeshCache::AcquireMeshes(10834, 1);
    EXPECT_NE(rebuilt, two);
    EXPECT_TRUE(QuadMeshCache::HasLiveMeshes());

    // No cells: an empty array, kept for the next empty request.
    trx::Array<NorvaEngine::Mesh*>* none = QuadMeshCache::AcquireMeshes(0, 48);
    EXPECT_EQ(none->Length(), 0);
    EXPECT_EQ(QuadMeshCache::cachedCount, 0);
    EXPECT_EQ(QuadMeshCache::AcquireMeshes(64, 0), none);
    QuadMeshCache::Release();
    EXPECT_EQ(QuadMeshCache::cachedMeshes, nullptr);
}

TEST_F(ImageEffectsTest, MeshCachesRefuseMoreCellsThanTheyHoldAndTriangleMeshesHoldTwiceAsMany)
{
    LogCapture log;
    EXPECT_EQ(ImageEffects::QuadMeshCache::AcquireMeshes(1 << 16, 1 << 16)->Length(), 0);
    EXPECT_EQ(ImageEffects::QuadMeshCache::AcquireMeshes(-5, 3)->Length(), 0);
    EXPECT_EQ(log.Count("An image-effect mesh cache of 65536x65536 cells is larger than the 1048576 it holds"), 1u);
    trx::Array<NorvaEngine::Mesh*>* triangles = ImageEffects::TriangleMeshCache::AcquireMeshes(21667, 1);
    ASSERT_EQ(triangles->Length(), 2);
    EXPECT_EQ((*triangles)[0]->get_vertexCount(), 3 * 21666);
    EXPECT_EQ((*triangles)[1]->get_triangles()->Length(), 3);
}

TEST_F(ImageEffectsTest, EdgeStripsOnOnePixelEachCoverTheWholeTarget)
{
    NorvaEngine::Material* material = trx::New<NorvaEngine::Material>();
    material->Construct(NewShader(1));
    RenderTexture* target = NewSource(1, 1);
    const size_t before = Draws();
    ImageEffects::CameraEffectBase::DrawEdgeStrips(target, material);
    ASSERT_EQ(Draws(), before + 1);
    const RecordedChunkDraw& draw = m_Device->Device().Vbo().draws.back();
    ASSERT_EQ(draw.vertexCount, 16u);
    for (uint32_t quad = 0; quad < 4; ++quad)
    {
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            float position[3];
            std::memcpy(position, &draw.vertices[(quad * 4 + corner) * draw.stride], sizeof(position));
            x0 = std::min(x0, position[0]);
            x1 = std::max(x1, position[0]);
            y0 = std::min(y0, position[1]);
            y1 = std::max(y1, position[1]);
            EXPECT_FLOAT_EQ(position[2], 0.1f);
        }
        EXPECT_EQ(x0, 0.0f) << "quad " << quad;
        EXPECT_EQ(x1, 1.0f) << "quad " << quad;
        EXPECT_EQ(y0, 0.0f) << "quad " << quad;
        EXPECT_EQ(y1, 1.0f) << "quad " << quad;
    }
}

TEST_F(ImageEffectsTest, ThePlatformCheckAddsOnlyTheDepthBitAndOnlyWhenDepthIsNeeded)
{
    auto* effect = AddEffect<ImageEffects::Fisheye>();
    CameraOf()->set_depthTextureMode(2);
    EXPECT_TRUE(effect->VerifyPlatformSupport(false));
    EXPECT_EQ(CameraOf()->get_depthTextureMode(), 2);
    EXPECT_TRUE(effect->VerifyPlatformSupport(true));
    EXPECT_EQ(CameraOf()->get_depthTextureMode(), 3);
    EXPECT_TRUE(effect->hdrTargetsSupported);
    EXPECT_FALSE(effect->computeTierSupported);

    // Without the half-float format, an effect that needs it is disabled.
    (*m_Caps)->supportsRenderTextureFormat[2] = 0;
    EXPECT_FALSE(effect->VerifyPlatformSupport(false, true));
    EXPECT_FALSE(effect->supported);
    EXPECT_FALSE(effect->get_enabled());
}

TEST_F(ImageEffectsTest, EnsureMaterialKeepsItsMaterialWhileTheShaderStaysAndReplacesADestroyedOne)
{
    auto* effect = AddEffect<ImageEffects::Fisheye>();
    NorvaEngine::Shader* shader = NewShader(1);
    NorvaEngine::Material* first = effect->EnsureMaterial(shader, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_hideFlags(), 52);
    EXPECT_EQ(effect->EnsureMaterial(shader, first), first);
    NorvaEngine::Object::DestroyImmediate(first);
    NorvaEngine::Material* second = effect->EnsureMaterial(shader, first);
    EXPECT_NE(second, first);
    EXPECT_TRUE(ImageEffects::Exists(second));

    // A missing shader disables the effect and leaves supported alone.
    LogCapture log;
    EXPECT_EQ(effect->EnsureMaterial(nullptr, second), nullptr);
    EXPECT_FALSE(effect->get_enabled());
    EXPECT_TRUE(effect->supported);
    EXPECT_EQ(log.Count("Missing shader in Effect Camera (Fisheye)"), 1u);
}

TEST_F(ImageEffectsTest, AnEffectsOwnOnEnableAndStartReplaceTheBasesHandlers)
{
    using ImageEffectsTesting::OwnHandlers;
    OwnHandlers::s_Enables = OwnHandlers::s_Starts = OwnHandlers::s_Prepares = 0;
    auto* effect = AddEffect<OwnHandlers>();
    RunDelayedCalls();
    EXPECT_EQ(OwnHandlers::s_Enables, 1);
    EXPECT_EQ(OwnHandlers::s_Starts, 1);
    // The base's Start would have run the check.
    EXPECT_EQ(OwnHandlers::s_Prepares, 0);
    // The base's OnEnable would have set supported again.
    effect->set_enabled(false);
    effect->supported = false;
    effect->set_enabled(true);
    EXPECT_EQ(OwnHandlers::s_Enables, 2);
    EXPECT_FALSE(effect->supported);

    // The base's own Start runs the check once.
    auto* fisheye = AddEffect<ImageEffects::Fisheye>();
    fisheye->bendShader = NewShader(1);
    RunDelayedCalls();
    EXPECT_TRUE(ImageEffects::Exists(fisheye->bendMaterial));
}

// ---- the effects -----------------------------------------------------------

TEST_F(ImageEffectsTest, FisheyeSetsItsStrengthByTheSourcesAspect)
{
    auto* effect = AddEffect<ImageEffects::Fisheye>();
    effect->bendShader = NewShader(1);
    Render(effect, NewSource(1024, 768));
    const NorvaEngine::Color strength = VectorOf(effect->bendMaterial, N::kStrength);
    EXPECT_FLOAT_EQ(strength.r, 0.05f * (1024.0f / 768.0f) * 0.15625f);
    EXPECT_FLOAT_EQ(strength.r, 0.010416667f);
    EXPECT_FLOAT_EQ(strength.g, 0.0078125f);
    EXPECT_FLOAT_EQ(strength.b, 0.010416667f);
    EXPECT_FLOAT_EQ(strength.a, 0.0078125f);
}

TEST_F(ImageEffectsTest, TwirlMirrorsAngleAndCentreForAnUpsideDownSourceAndAngleZeroIsTheIdentity)
{
    auto* effect = AddEffect<ImageEffects::Twirl>();
    effect->effectShader = NewShader(1);
    effect->distortCenter = {0.25f, 0.3f};
    RenderTexture* source = NewSource(64, 48);
    (*m_Caps)->renderTargetsNeedNoFlip = false;
    ::RenderTexture::FixTexelSizeYSign(Native<::RenderTexture>(source), true);
    ASSERT_LT(source->get_texelSize().y, 0.0f);
    Render(effect, source);
    NorvaEngine::Material* material = effect->cachedMaterial;
    EXPECT_EQ(material->get_hideFlags(), 61);
    EXPECT_FLOAT_EQ(FloatOf(material, N::kAngle), -50.0f * 0.0174532924f);
    const NorvaEngine::Color centre = VectorOf(material, N::kCenterRadius);
    EXPECT_FLOAT_EQ(centre.r, 0.25f);
    EXPECT_FLOAT_EQ(centre.g, 0.7f);
    EXPECT_FLOAT_EQ(centre.b, 0.3f);

    effect->distortAngle = 0.0f;
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(FloatOf(material, N::kAngle), 0.0f);
    EXPECT_FLOAT_EQ(VectorOf(material, N::kCenterRadius).g, 0.3f);
}

TEST_F(ImageEffectsTest, MotionBlurClampsItsTrailStartsItsHistoryFromTheSourceAndFollowsItsSize)
{
    auto* effect = AddEffect<ImageEffects::MotionBlur>();
    effect->effectShader = NewShader(1);
    effect->trailAmount = 1.0f;
    RenderTexture* source = NewSource(100, 60);
    const size_t before = Draws();
    Render(effect, source);
    EXPECT_FLOAT_EQ(effect->trailAmount, 0.92f);
    EXPECT_FLOAT_EQ(FloatOf(effect->cachedMaterial, N::kAccumOrig), 1.0f - 0.92f);
    // The copy into the new history, the blend over it, the copy out.
    EXPECT_EQ(Draws(), before + 3);
    RenderTexture* history = effect->historyTexture;
    ASSERT_TRUE(ImageEffects::Exists(history));
    EXPECT_EQ(history->get_width(), 100);
    EXPECT_EQ(history->get_hideFlags(), 61);

    effect->trailAmount = -0.5f;
    effect->extraSmoothing = true;
    Render(effect, source);
    EXPECT_EQ(effect->trailAmount, 0.0f);
    EXPECT_EQ(effect->historyTexture, history);

    Render(effect, NewSource(64, 48));
    EXPECT_FALSE(ImageEffects::Exists(history));
    EXPECT_EQ(effect->historyTexture->get_height(), 48);
    effect->set_enabled(false);
    EXPECT_FALSE(ImageEffects::Exists(effect->historyTexture));
}

TEST_F(ImageEffectsTest, BlurDrawsItsQuarterTapsThenOneSpreadAPassAndBoundsThePassCount)
{
    struct Case
    {
        int32_t tapPasses;
        size_t draws;
    };
    // Quarter taps, the passes, the copy out; passes beyond ten are not run.
    const Case cases[] = {{0, 2}, {1000000, 12}, {-4, 2}, {3, 5}};
    auto* effect = AddEffect<ImageEffects::Blur>();
    effect->tapShader = NewShader(1);
    RunDelayedCalls();
    ASSERT_TRUE(effect->get_enabled());
    for (const Case& c : cases)
    {
        effect->tapPasses = c.tapPasses;
        const size_t before = Draws();
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(Draws(), before + c.draws) << c.tapPasses;
    }
    // The taps ran at a quarter of the size: the pool has a 16x12 texture.
    const int created = Created();
    RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(16, 12, 0));
    EXPECT_EQ(Created(), created);
    // Spread i reaches 0.5 + i x 0.6 texels: the last of three, 1.7.
    EXPECT_FLOAT_EQ(VectorOf(ImageEffects::Blur::sharedBlurMaterial, "_BlurOffsets").r, -(0.5f + 2.0f * 0.6f));

    // Disabling any instance destroys the shared material.
    NorvaEngine::Material* shared = ImageEffects::Blur::sharedBlurMaterial;
    effect->set_enabled(false);
    EXPECT_FALSE(ImageEffects::Exists(shared));
}

TEST_F(ImageEffectsTest, SeparableBlurWorksAtTheShiftedSizeWithItsParameterVector)
{
    auto* effect = AddEffect<ImageEffects::BlurOptimized>();
    effect->separableShader = NewShader(5);
    effect->sizeShift = 0;
    effect->blurPassCount = 0;
    RenderTexture* source = NewSource(64, 48);
    size_t before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 2);
    const NorvaEngine::Color parameter = VectorOf(effect->separableMaterial, N::kParameter);
    EXPECT_EQ(parameter.r, 3.0f);
    EXPECT_EQ(parameter.g, -3.0f);
    // The working texture was the source's own size: the pool has one.
    const int created = Created();
    RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(64, 48, 0, source->get_format()));
    EXPECT_EQ(Created(), created);

    // Two passes at half size; passes beyond four are not run.
    effect->sizeShift = 1;
    effect->blurPassCount = 2;
    before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 6);
    EXPECT_EQ(VectorOf(effect->separableMaterial, N::kParameter).r, 1.5f + 1.0f);
    effect->blurPassCount = 500;
    before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 10);
}

TEST_F(ImageEffectsTest, AntialiasingCopiesForAModeWithoutMaterialAndLeavesNoAnisotropy)
{
    auto* effect = AddEffect<ImageEffects::Antialiasing>();
    effect->mode5Shader = NewShader(1);
    effect->mode2Shader = NewShader(1);
    effect->mode1Shader = NewShader(1);
    RenderTexture* source = NewSource(64, 48);
    Native<::RenderTexture>(source).SetAnisoLevel(9);
    effect->aaMode = 2;
    Render(effect, source);
    EXPECT_EQ(Native<::RenderTexture>(source).GetSettings().m_Aniso, 0);

    effect->aaMode = 1;
    Render(effect, source);
    EXPECT_FLOAT_EQ(FloatOf(effect->mode1Material, N::kEdgeThresholdMin), 0.05f);
    EXPECT_FLOAT_EQ(FloatOf(effect->mode1Material, N::kEdgeSharpness), 4.0f);

    for (int32_t mode : {7, -1})
    {
        effect->aaMode = mode;
        EXPECT_EQ(effect->CurrentMaterial(), nullptr);
        const size_t before = Draws();
        Render(effect, source);
        EXPECT_EQ(Draws(), before + 1) << mode;
    }
    // Mode 3's shader is missing: said on every frame, the image copied.
    LogCapture log;
    effect->aaMode = 3;
    const size_t before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_GE(log.Count("Missing shader in Effect Camera (Antialiasing)"), 1u);
}

TEST_F(ImageEffectsTest, AntialiasingWithoutItsModeFiveShaderCopiesInsteadOfRaising)
{
    auto* effect = AddEffect<ImageEffects::Antialiasing>();
    effect->mode1Shader = NewShader(1);
    LogCapture log;
    const size_t before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_TRUE(effect->get_enabled());

    // Mode 6 draws twice through a temporary it gives back.
    effect->mode5Shader = NewShader(1);
    effect->mode6Shader = NewShader(3);
    effect->aaMode = 6;
    const size_t second = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), second + 2);
}

TEST_F(ImageEffectsTest, VignetteDrawsOnlyTheAberrationWithoutPrepassAndFourBlurBlitsWithItsBlur)
{
    auto* effect = AddEffect<ImageEffects::VignetteAndChromaticAberration>();
    effect->cornerShader = NewShader(1);
    effect->vignetteBlurShader = NewShader(1);
    effect->aberrationShader = NewShader(3);
    effect->vignetteIntensity = 0.0f;
    effect->lumaWeighting = 0.0f;
    RenderTexture* source = NewSource(64, 48);
    size_t before = Draws();
    const int created = Created();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(Created(), created);
    EXPECT_EQ(FloatOf(effect->aberrationMaterial, N::kLuminance), std::ldexp(1.0f, 126));
    EXPECT_EQ(Native<::RenderTexture>(source).GetSettings().m_WrapMode, 1);

    // A NaN blur counts as none.
    effect->vignetteBlur = std::nanf("");
    before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 1);

    // The half-size copy, four blur blits, the corners, the aberration.
    effect->vignetteBlur = 0.5f;
    effect->vignetteIntensity = 1.0f;
    before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 7);
    EXPECT_TRUE(std::isfinite(FloatOf(effect->cornerMaterial, N::kIntensity)));
    EXPECT_FLOAT_EQ(FloatOf(effect->cornerMaterial, N::kVignetteBlur), 1.0f);
    const NorvaEngine::Color offsets = VectorOf(effect->vignetteBlurMaterial, N::kOffsets);
    EXPECT_FLOAT_EQ(offsets.r, 0.75f * 0.001953125f / (64.0f / 48.0f));
    EXPECT_EQ(offsets.g, 0.0f);
}

TEST_F(ImageEffectsTest, ScreenOverlayDrawsWithThePassItsBlendNames)
{
    auto* effect = AddEffect<ImageEffects::ScreenOverlay>();
    effect->blendShader = NewShader(5);
    effect->overlayBlend = 0;
    RenderTexture* source = NewSource(64, 48);
    size_t before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(VectorOf(effect->blendMaterial, N::kUvTransform).a, 1.0f);
    // The pass index goes to the blit unchanged.
    LogCapture log;
    effect->overlayBlend = 7;
    before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before);
    EXPECT_EQ(log.Count("Invalid pass number (7) for Graphics.Blit"), 1u);
}

TEST_F(ImageEffectsTest, SimpleEffectsCopyWithoutTheirShaderAndMakeTheirMaterialOnce)
{
    auto* grayscale = AddEffect<ImageEffects::Grayscale>();
    RenderTexture* source = NewSource(64, 48);
    size_t before = Draws();
    Render(grayscale, source);
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(grayscale->cachedMaterial, nullptr);
    RunDelayedCalls();
    EXPECT_FALSE(grayscale->get_enabled());

    auto* sepia = AddEffect<ImageEffects::SepiaTone>();
    sepia->effectShader = NewShader(1);
    Render(sepia, source);
    NorvaEngine::Material* material = sepia->cachedMaterial;
    Render(sepia, source);
    EXPECT_EQ(sepia->cachedMaterial, material);
    sepia->set_enabled(false);
    EXPECT_FALSE(ImageEffects::Exists(material));
}

// A blit from a render texture into itself draws from a pooled copy, which
// goes back to the pool.
TEST_F(ImageEffectsTest, ABlitOfATextureIntoItselfGoesThroughAPooledCopy)
{
    NorvaEngine::Material* material = trx::New<NorvaEngine::Material>();
    material->Construct(NewShader(1));
    RenderTexture* texture = NewSource(32, 16);
    const size_t before = Draws();
    NorvaEngine::Graphics::Blit(texture, texture, material);
    EXPECT_EQ(Draws(), before + 2);
    EXPECT_EQ(Borrowed(), 0u);
    EXPECT_NE(material->get_mainTexture(), texture);
}

// Working sizes of nothing (a 2x2 source's quarter, a shift of 31) get what
// the pool gives for them; the call goes through and gives everything back.
TEST_F(ImageEffectsTest, WorkingSizesOfNothingGoThroughThePool)
{
    auto* blur = AddEffect<ImageEffects::Blur>();
    blur->tapShader = NewShader(1);
    Render(blur, NewSource(2, 2));
    auto* separable = AddEffect<ImageEffects::BlurOptimized>();
    separable->separableShader = NewShader(5);
    for (int32_t shift : {31, -1, 40})
    {
        separable->sizeShift = shift;
        Render(separable, NewSource(64, 48));
    }
    auto* motion = AddEffect<ImageEffects::MotionBlur>();
    motion->effectShader = NewShader(1);
    motion->extraSmoothing = true;
    Render(motion, NewSource(3, 3));
}
} // namespace
