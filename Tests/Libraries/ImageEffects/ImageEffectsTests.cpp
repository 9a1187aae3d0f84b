// The camera effects on the scripting host and a recording device: the
// bases' checks and helpers, each effect's values and draws, what a missing
// shader or a stored value out of range does, and that no temporary
// outlives an image call. The pictures they make are the end-to-end cases'
// (Tests/Classes, Content/imagefx).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Libraries/ImageEffects/AmbientOcclusion.h"
#include "Libraries/ImageEffects/Antialiasing.h"
#include "Libraries/ImageEffects/BloomEffects.h"
#include "Libraries/ImageEffects/BlurEffects.h"
#include "Libraries/ImageEffects/CameraMotionBlur.h"
#include "Libraries/ImageEffects/ColorCorrection.h"
#include "Libraries/ImageEffects/ColorEffects.h"
#include "Libraries/ImageEffects/ContrastEffects.h"
#include "Libraries/ImageEffects/CreaseShading.h"
#include "Libraries/ImageEffects/DepthFogEdges.h"
#include "Libraries/ImageEffects/DepthOfField.h"
#include "Libraries/ImageEffects/DepthOfFieldDeprecated.h"
#include "Libraries/ImageEffects/DisplacementEffects.h"
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/ImageEffects/NoiseEffects.h"
#include "Libraries/ImageEffects/ScreenEffects.h"
#include "Libraries/ImageEffects/SunShafts.h"
#include "Libraries/ImageEffects/TiltShift.h"
#include "Libraries/ImageEffects/Tonemapping.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Attributes.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture3D.h"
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
        for (const TypeRecord* type : {TypeOf<::Material>(), TypeOf<::Mesh>(), TypeOf<::RenderTexture>(), TypeOf<::Texture2D>(), TypeOf<::Texture3D>()})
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

// The helpers are the scripts' too: their operations resolve by name and
// count, the two copies say what replaces them, and the quad drawer asks for
// a camera.
TEST_F(ImageEffectsTest, HelperOperationsResolveForScripts)
{
    struct Expected
    {
        const trx::Class* klass;
        const char* name;
        int parameters;
    };
    const Expected operations[] = {
        {trx::ClassOf<ImageEffects::DistortionMath>(), "ApplyDistortion", 6},
        {trx::ClassOf<ImageEffects::DistortionMath>(), "CopyImage", 2},
        {trx::ClassOf<ImageEffects::DistortionMath>(), "CopyWithMaterial", 3},
        {trx::ClassOf<ImageEffects::FullScreenQuadDrawer>(), "DrawCameraPlaneQuad", 5},
        {trx::ClassOf<ImageEffects::FullScreenQuadDrawer>(), "DrawEdgeStrips", 2},
        {trx::ClassOf<ImageEffects::FullScreenQuadDrawer>(), "DrawRectQuad", 7},
        {trx::ClassOf<ImageEffects::QuadMeshCache>(), "AcquireMeshes", 2},
        {trx::ClassOf<ImageEffects::QuadMeshCache>(), "BuildMesh", 4},
        {trx::ClassOf<ImageEffects::QuadMeshCache>(), "HasLiveMeshes", 0},
        {trx::ClassOf<ImageEffects::QuadMeshCache>(), "Release", 0},
        {trx::ClassOf<ImageEffects::TriangleMeshCache>(), "AcquireMeshes", 2},
        {trx::ClassOf<ImageEffects::TriangleMeshCache>(), "Release", 0},
    };
    for (const Expected& operation : operations)
        EXPECT_NE(trx::FindMethod(operation.klass, operation.name, operation.parameters), nullptr) << operation.name;
    auto obsoleteText = [](const char* name, int parameters) {
        trx::ArrayBase* marks = trx::GetCustomAttributes(trx::FindMethod(trx::ClassOf<ImageEffects::DistortionMath>(), name, parameters),
                                                         trx::ClassOf<trx::ObsoleteAttribute>());
        if (marks == nullptr || marks->Length() != 1)
            return std::string("(no mark)");
        return static_cast<trx::ObsoleteAttribute*>(static_cast<trx::Object**>(marks->RawData())[0])->get_Message()->ToUtf8();
    };
    EXPECT_EQ(obsoleteText("CopyImage", 2), "Use Graphics.Blit(source,dest) instead");
    EXPECT_EQ(obsoleteText("CopyWithMaterial", 3), "Use Graphics.Blit(source, destination, material) instead");
    trx::ArrayBase* required =
        trx::GetCustomAttributes(trx::ClassOf<ImageEffects::FullScreenQuadDrawer>(), trx::ClassOf<NorvaEngine::RequiredComponents>(), false);
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(required->Length(), 1);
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
    // A blend the shader has no pass for copies the image (a blank camera
    // would hide the scene), said once however many frames it lasts.
    effect->blendShader = NewShader(3);
    LogCapture log;
    effect->overlayBlend = 4;
    before = Draws();
    Render(effect, source);
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 2);
    EXPECT_EQ(log.Count("Invalid pass number"), 0u);
    EXPECT_EQ(log.Count("has no pass 4 (its material has 3): the image is copied"), 1u);
}

// Stored settings out of range are clamped as the component wakes, with one
// warning naming the component and every value moved; values in range load
// without a word.
TEST_F(ImageEffectsTest, StoredPassesAndSizesOutOfRangeAreClampedOnLoadWithOneWarning)
{
    auto* tone = AddEffect<ImageEffects::Tonemapping>();
    auto* overlay = AddEffect<ImageEffects::ScreenOverlay>();
    auto* edges = AddEffect<ImageEffects::EdgeDetection>();
    auto* tilt = AddEffect<ImageEffects::TiltShift>();
    auto* obscurance = AddEffect<ImageEffects::ScreenSpaceAmbientObscurance>();
    auto* occlusion = AddEffect<ImageEffects::ScreenSpaceAmbientOcclusion>();
    auto wake = [&] {
        for (ImageEffects::CameraEffectBase* effect : std::initializer_list<ImageEffects::CameraEffectBase*>{tone, overlay, edges, tilt, obscurance})
            effect->Awake();
        occlusion->Awake();
    };
    LogCapture log;
    wake();
    EXPECT_EQ(log.Messages().size(), 0u);
    tone->adaptiveSize = 1000000;
    tone->toneOperator = -3;
    overlay->overlayBlend = 9;
    edges->edgeMode = 7;
    tilt->sampleQuality = 9;
    obscurance->obscuranceDownsample = 1;
    obscurance->obscuranceBlurIterations = 1 << 30;
    occlusion->aoSampleLevel = 9;
    occlusion->aoRadius = std::numeric_limits<float>::quiet_NaN();
    wake();
    EXPECT_EQ(tone->adaptiveSize, ImageEffects::Tonemapping::kMaxAdaptiveSize);
    EXPECT_EQ(tone->toneOperator, 0);
    EXPECT_EQ(overlay->overlayBlend, 4);
    EXPECT_EQ(edges->edgeMode, 4);
    EXPECT_EQ(tilt->sampleQuality, 2);
    EXPECT_EQ(obscurance->obscuranceDownsample, 1);
    EXPECT_EQ(obscurance->obscuranceBlurIterations, 3);
    EXPECT_EQ(occlusion->aoSampleLevel, 2);
    EXPECT_EQ(occlusion->aoRadius, 0.4f);
    ASSERT_EQ(log.Messages().size(), 6u);
    EXPECT_EQ(log.Count("Tonemapping) are clamped: toneOperator -3 is outside 0..6, 0 is used; adaptiveSize 1000000 is outside 2..1024, 1024 is "
                        "used"),
              1u);
    EXPECT_EQ(log.Count("ScreenOverlay) are clamped: overlayBlend 9 is outside 0..4, 4 is used"), 1u);
    EXPECT_EQ(log.Count("EdgeDetection) are clamped: edgeMode 7"), 1u);
    EXPECT_EQ(log.Count("TiltShift) are clamped: sampleQuality 9"), 1u);
    EXPECT_EQ(log.Count("ScreenSpaceAmbientObscurance) are clamped: obscuranceBlurIterations 1073741824"), 1u);
    EXPECT_EQ(log.Count("ScreenSpaceAmbientOcclusion) are clamped: aoRadius nan is not finite, 0.4 is used; aoSampleLevel 9 is outside 0..2, 2 is "
                        "used"),
              1u);
}

// Every float an object of the class holds, found from its fields (and
// those of its bases): a float field, or one float of a colour, vector or
// matrix field, by its address in the object.
struct TestFloat
{
    std::string name;
    int32_t offset;
};

void CollectFloats(const trx::Class* klass, int32_t base, const std::string& prefix, std::vector<TestFloat>& floats)
{
    const bool value = klass->isValueType;
    for (const trx::Class* owner = klass; owner != nullptr; owner = value ? nullptr : owner->parent)
        for (const trx::Field* field : owner->fields)
        {
            if (field->staticAddress != nullptr || (field->flags & trx::kFieldLiteral) != 0)
                continue;
            const std::string name = prefix.empty() ? field->name : prefix + "." + field->name;
            const int32_t offset = base + field->offset - (value ? trx::kHeaderSize : 0);
            if (field->type == trx::TypeOf<float>())
                floats.push_back(TestFloat{name, offset});
            else if (field->type->kind == trx::ElementType::ValueType && !field->type->klass->isEnum)
                CollectFloats(field->type->klass, offset, name, floats);
        }
}

// The first float, vector or matrix value of the material's that is not
// finite, by its property name; "" when all are.
std::string NonFiniteValueOf(NorvaEngine::Material* material)
{
    auto* native = static_cast<::Material*>(FindObjectByInstanceID(material->GetInstanceID()));
    const SharedMaterialData* shared = native != nullptr ? native->GetSharedMaterialData() : nullptr;
    if (shared == nullptr || shared->properties == nullptr)
        return "";
    const ShaderPropertySheet& sheet = *shared->properties;
    for (int kind : {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix})
        for (int32_t i = sheet.GetKindBegin(kind); i < sheet.GetKindEnd(kind); ++i)
        {
            const size_t count = ShaderPropertySheet::ValueSize(ShaderPropertyKind(kind)) / sizeof(float) * std::max<uint32_t>(1, sheet.GetArraySize(i));
            const float* values = static_cast<const float*>(sheet.GetValue(i));
            for (size_t k = 0; k < count; ++k)
                if (!std::isfinite(values[k]))
                    return std::string(FastPropertyName(sheet.GetNames()[size_t(i)]).GetName());
        }
    return "";
}

// Every effect class of the assembly (a class with an image call) wakes and
// draws whatever its stored values hold, by one table a class: each value of
// its table of ranges (and every int32 field naming a pass must be in it)
// below and above its range, and every float it holds (found from its
// fields) as NaN, +-infinity and +-3.4e38. Waking repairs the value: a
// value that is not finite takes the class's own, one out of its range is
// clamped, with one warning naming the component and the value; written
// again by a script, it is repaired before the next image call, which draws
// (no refused pass, nothing raised) without another word, and no value the
// effect hands its shaders is then not finite.
TEST_F(ImageEffectsTest, EveryEffectClassWakesAndDrawsWithEveryStoredValueFiniteAndInItsRange)
{
    const trx::Image* image = trx::FindImage("ImageEffects.dll");
    ASSERT_NE(image, nullptr);
    // A screen of the sources' size, as the player has one (some effects
    // scale by it).
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenSize(64, 48, 1);
    struct ScreenRelease
    {
        bool owns;
        ~ScreenRelease()
        {
            if (owns)
                ReleaseScreenManager();
        }
    } screenRelease{ownsScreen};
    // Shaders of passes enough for every pass an effect draws; occlusion
    // runs only on a shader of exactly its five.
    auto passesFor = [](const trx::Class* klass) { return klass->name == "ScreenSpaceAmbientOcclusion" ? 5 : 32; };
    auto inRange = [](const ImageEffects::StoredRangeRow& row, const void* address) {
        const double value = row.isFloat ? double(*static_cast<const float*>(address)) : double(*static_cast<const int32_t*>(address));
        return value >= (row.isFloat ? double(float(row.lowest)) : row.lowest) && value <= (row.isFloat ? double(float(row.highest)) : row.highest);
    };
    // One row of a class's table: the value written at an offset, whether
    // waking must say so, and what must hold of it after waking.
    struct Row
    {
        std::string name;
        int32_t offset;
        bool isFloat;
        double value;
        bool said;
        const ImageEffects::StoredRangeRow* range;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    size_t effects = 0;
    for (const trx::Class* klass : image->classes)
    {
        const trx::Method* render = trx::FindMethod(klass, "OnRenderImage", 2);
        if (render == nullptr)
            continue;
        ++effects;
        const std::vector<ImageEffects::StoredRangeRow>* ranges = ImageEffects::FindStoredRanges(klass);
        ASSERT_NE(ranges, nullptr) << klass->name << " registers no table of stored ranges";
        std::vector<const trx::Field*> shaders, materials;
        for (const trx::Class* owner = klass; owner != nullptr; owner = owner->parent)
            for (const trx::Field* field : owner->fields)
            {
                const std::string& name = field->name;
                if (field->type == trx::TypeOf<NorvaEngine::Shader*>() && field->staticAddress == nullptr)
                    shaders.push_back(field);
                if (field->type == trx::TypeOf<NorvaEngine::Material*>())
                    materials.push_back(field);
                if (field->staticAddress != nullptr || field->type != trx::TypeOf<int32_t>() || name.size() < 4 ||
                    name.compare(name.size() - 4, 4, "Pass") != 0)
                    continue;
                EXPECT_TRUE(std::any_of(ranges->begin(), ranges->end(), [&](const ImageEffects::StoredRangeRow& row) { return row.field == field; }))
                    << klass->name << "." << name << " picks a pass but has no range";
            }
        const trx::Method* awake = trx::FindMethod(klass, "Awake", 0);
        ASSERT_NE(awake, nullptr) << klass->name << " does not wake to repair its stored values";

        std::vector<Row> table;
        for (const ImageEffects::StoredRangeRow& range : *ranges)
        {
            ASSERT_NE(range.field, nullptr) << klass->name << "." << range.name << " is no int32 or float field of the class";
            table.push_back(Row{range.name, range.field->offset, range.isFloat, range.highest + 1000000.0, true, &range});
            if (range.lowest > ImageEffects::kNoLowerBound)
                table.push_back(Row{range.name, range.field->offset, range.isFloat, range.lowest - 1000.0, true, &range});
        }
        std::vector<TestFloat> floats;
        CollectFloats(klass, 0, "", floats);
        for (const TestFloat& slot : floats)
        {
            const ImageEffects::StoredRangeRow* range = nullptr;
            for (const ImageEffects::StoredRangeRow& candidate : *ranges)
                if (candidate.field != nullptr && candidate.field->offset == slot.offset)
                    range = &candidate;
            for (float value : {nan, inf, -inf})
                table.push_back(Row{slot.name, slot.offset, true, double(value), true, nullptr});
            for (float value : {3.4e38f, -3.4e38f})
                table.push_back(Row{slot.name, slot.offset, true, double(value), range != nullptr, range});
        }
        for (const Row& row : table)
        {
            const std::string what = klass->name + "." + row.name + " = " + std::to_string(row.value);
            auto* effect = static_cast<NorvaEngine::Object*>(m_Camera->AddComponent(trx::GetTypeObject(klass)));
            ASSERT_NE(effect, nullptr) << what;
            uint8_t* base = reinterpret_cast<uint8_t*>(static_cast<trx::Object*>(effect));
            void* address = base + row.offset;
            float fresh = 0.0f;
            std::memcpy(&fresh, address, sizeof(fresh));
            for (const trx::Field* field : shaders)
                *reinterpret_cast<NorvaEngine::Shader**>(base + field->offset) = NewShader(passesFor(klass));
            RunDelayedCalls();
            auto write = [&] {
                if (row.isFloat)
                    *static_cast<float*>(address) = float(row.value);
                else
                    *static_cast<int32_t*>(address) = int32_t(row.value);
            };
            auto repaired = [&] {
                if (row.range != nullptr)
                    return inRange(*row.range, address);
                const float now = *static_cast<const float*>(address);
                return std::isfinite(row.value) ? now == float(row.value) : now == fresh;
            };
            LogCapture log;
            write();
            trx::Exception* raised = nullptr;
            trx::Invoke(awake, effect, nullptr, &raised);
            EXPECT_EQ(raised, nullptr) << what;
            EXPECT_TRUE(repaired()) << what << " after waking";
            EXPECT_EQ(log.Count("(" + klass->name + ") are clamped: "), row.said ? 1u : 0u) << what;
            if (row.said)
                EXPECT_EQ(log.Count(" are clamped: " + row.name + " "), 1u) << what << ": the warning names another value";

            write();
            const size_t before = Draws();
            trx::Object* args[2] = {NewSource(64, 48), nullptr};
            trx::InvokeBoxed(render, effect, args, 2, &raised);
            EXPECT_EQ(raised, nullptr) << what;
            // The image call may work a value out afresh (a view matrix, a
            // limit it raises): it must still be finite and in its range.
            const double drawn = row.isFloat ? double(*static_cast<const float*>(address)) : double(*static_cast<const int32_t*>(address));
            EXPECT_TRUE(std::isfinite(drawn) && (row.range == nullptr || inRange(*row.range, address))) << what << " after a script's write";
            EXPECT_GT(Draws(), before) << what << ": nothing drawn";
            EXPECT_EQ(Borrowed(), 0u) << what;
            EXPECT_EQ(log.Count("Invalid pass number"), 0u) << what;
            EXPECT_EQ(log.Count("are clamped"), row.said ? 1u : 0u) << what << ": said once a component";
            if (!std::isfinite(row.value))
                for (const trx::Field* field : materials)
                {
                    void* slot = field->staticAddress != nullptr ? field->staticAddress : base + field->offset;
                    auto* material = *static_cast<NorvaEngine::Material**>(slot);
                    if (ImageEffects::Exists(material))
                        EXPECT_EQ(NonFiniteValueOf(material), "") << what << ": " << field->name << " draws with a value that is not finite";
                }
            NorvaEngine::Object::DestroyImmediate(effect);
        }
    }
    EXPECT_GE(effects, 30u);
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

// ---- bloom, colour correction, contrast, tonemapping, noise ----------------

// The pool made no texture of this size and format since `created`: one
// was there to be reused, so the effect worked at that size.
#define EXPECT_POOL_HAS(width, height, format)                                              \
    do                                                                                      \
    {                                                                                       \
        const int before_ = Created();                                                      \
        RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(width, height, 0, format)); \
        EXPECT_EQ(Created(), before_) << (width) << "x" << (height);                        \
    } while (false)

class ImageEffectsColorTest : public ImageEffectsTest
{
protected:
    ImageEffects::Bloom* AddBloom()
    {
        auto* bloom = AddEffect<ImageEffects::Bloom>();
        bloom->compositeShader = NewShader(11);
        bloom->flareShader = NewShader(1);
        bloom->blurShader = NewShader(5);
        bloom->thresholdShader = NewShader(2);
        return bloom;
    }
    ImageEffects::BloomAndFlares* AddBloomAndFlares()
    {
        auto* effect = AddEffect<ImageEffects::BloomAndFlares>();
        effect->compositeShader = NewShader(4);
        effect->streakShader = NewShader(4);
        for (NorvaEngine::Shader** shader : {&effect->flareShader, &effect->edgeMaskShader, &effect->blurShader, &effect->addShader, &effect->thresholdShader})
            *shader = NewShader(1);
        return effect;
    }
    // A readable strip of n slices of n x n whose pixel at column b n + r,
    // row n - 1 - g holds (r, g, b) / (n - 1), channels reordered by `order`.
    NorvaEngine::Texture2D* Strip(int32_t width, int32_t height, const int (&order)[3] = {0, 1, 2})
    {
        auto* strip = trx::New<NorvaEngine::Texture2D>();
        strip->Construct(width, height, 5, false, true);
        m_Made.push_back(strip->GetInstanceID());
        const int32_t n = height;
        if (width == n * n)
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < width; ++x)
                {
                    const float v[3] = {float(x % n) / float(n - 1), float(n - 1 - y) / float(n - 1), float(x / n) / float(n - 1)};
                    strip->SetPixel(x, y, NorvaEngine::Color{v[order[0]], v[order[1]], v[order[2]], 1.0f});
                }
        strip->Apply();
        return strip;
    }
    // The lookup's texel (r, g, b) as 8-bit red, green, blue.
    static std::vector<int> LookupTexel(NorvaEngine::Texture3D* lookup, int32_t r, int32_t g, int32_t b)
    {
        auto& native = Native<::Texture3D>(lookup);
        const int32_t n = native.GetDataWidth();
        const uint8_t* argb = native.GetPixelData() + size_t(r + n * g + n * n * b) * 4;
        return {argb[1], argb[2], argb[3]};
    }
};

TEST_F(ImageEffectsColorTest, BloomKeepsItsBlurPassesWithinOneToTenAndStoresThem)
{
    struct Case
    {
        int32_t stored;
        int32_t kept;
    };
    auto* bloom = AddBloom();
    bloom->chainQuality = 0;
    RenderTexture* source = NewSource(128, 72);
    for (const Case& c : {Case{0, 1}, Case{25, 10}, Case{-7, 1}, Case{3, 3}})
    {
        bloom->blurPassCount = c.stored;
        const size_t before = Draws();
        Render(bloom, source);
        EXPECT_EQ(bloom->blurPassCount, c.kept);
        // Half copy, quarter, threshold, two blurs an iteration, composite.
        EXPECT_EQ(Draws(), before + 4 + 2 * size_t(c.kept)) << c.stored;
    }
    // The high-quality chain adds the accumulation, the copy back and the
    // half-size copy before the composite.
    bloom->chainQuality = 1;
    bloom->blurPassCount = 2;
    const size_t before = Draws();
    Render(bloom, source);
    EXPECT_EQ(Draws(), before + 7 + 3 * 2);
    EXPECT_FLOAT_EQ(FloatOf(bloom->compositeMaterial, N::kIntensity), 0.5f);
    const NorvaEngine::Color threshold = VectorOf(bloom->thresholdMaterial, N::kThreshold);
    EXPECT_FLOAT_EQ(threshold.r, 0.5f);
    EXPECT_FLOAT_EQ(threshold.a, 0.5f);
}

TEST_F(ImageEffectsColorTest, BloomDrawsFlaresOnlyAboveTheEpsilonAndBoundsTheStreakBlurs)
{
    auto* bloom = AddBloom();
    bloom->chainQuality = 0;
    bloom->blurPassCount = 1;
    RenderTexture* source = NewSource(128, 72);
    size_t before = Draws();
    Render(bloom, source);
    const size_t plain = Draws() - before;

    // Streaks: cut, finish, three stretches, two blurs an iteration, the
    // add; flare mode 2 adds the mask copy and the ghosts.
    bloom->flareIntensity = 1.0f;
    bloom->flareBlurIterations = 2;
    before = Draws();
    Render(bloom, source);
    EXPECT_EQ(Draws() - before, plain + 2 + 3 + 4 + 1);
    EXPECT_FLOAT_EQ(VectorOf(bloom->blurMaterial, N::kTintColor).r, 0.4f * 0.75f);
    bloom->flareMode = 2;
    bloom->flareBlurIterations = 1 << 30;
    before = Draws();
    Render(bloom, source);
    const size_t iterations = ImageEffects::Bloom::kMaxFlareBlurIterations;
    EXPECT_EQ(Draws() - before, plain + 2 + 3 + 2 * iterations + 2 + 1);
    // Ghosts: the flare threshold, the in-place mask (nothing without a
    // mask texture), the coloured ghosts.
    bloom->flareMode = 0;
    before = Draws();
    Render(bloom, source);
    EXPECT_EQ(Draws() - before, plain + 2);
    EXPECT_FLOAT_EQ(VectorOf(bloom->flareMaterial, N::kFlareColorD).r, 0.8f);
}

TEST_F(ImageEffectsColorTest, BloomWorksInTheDefaultFormatWhenTheDeviceLacksHalfFloatTargets)
{
    auto* bloom = AddBloom();
    bloom->chainQuality = 0;
    bloom->hdrMode = 1;
    bloom->blendPass = 0;
    Render(bloom, NewSource(128, 72));
    EXPECT_TRUE(bloom->hdrActive);
    EXPECT_POOL_HAS(32, 18, 2);

    (*m_Caps)->supportsRenderTextureFormat[2] = 0;
    GetTemporaryRenderTexturePool()->DestroyAllTemporaries();
    Render(bloom, NewSource(128, 72));
    EXPECT_FALSE(bloom->hdrActive);
    EXPECT_TRUE(bloom->get_enabled());
    EXPECT_POOL_HAS(32, 18, 7);
    // Automatic mode: a default-format source is no high-dynamic-range image.
    (*m_Caps)->supportsRenderTextureFormat[2] = 1;
    bloom->hdrMode = 0;
    Render(bloom, NewSource(128, 72));
    EXPECT_FALSE(bloom->hdrActive);
}

TEST_F(ImageEffectsColorTest, BloomOptimizedDrawsItsBlurIterationsAtTheChosenSize)
{
    auto* bloom = AddEffect<ImageEffects::BloomOptimized>();
    bloom->bloomShader = NewShader(6);
    RenderTexture* source = NewSource(128, 72);
    struct Case
    {
        int32_t passes;
        size_t draws;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 4}, Case{500, 10}, Case{-3, 2}})
    {
        bloom->blurPassCount = c.passes;
        const size_t before = Draws();
        Render(bloom, source);
        EXPECT_EQ(Draws(), before + c.draws) << c.passes;
    }
    const NorvaEngine::Color parameter = VectorOf(bloom->bloomMaterial, N::kParameter);
    EXPECT_FLOAT_EQ(parameter.b, 0.25f);
    EXPECT_FLOAT_EQ(parameter.a, 0.75f);
    EXPECT_POOL_HAS(32, 18, source->get_format());
    bloom->resolutionMode = 1;
    bloom->blurPassCount = 2;
    Render(bloom, source);
    EXPECT_FLOAT_EQ(VectorOf(bloom->bloomMaterial, N::kParameter).r, 1.0f + 1.0f);
    EXPECT_POOL_HAS(64, 36, source->get_format());
}

TEST_F(ImageEffectsColorTest, BloomAndFlaresRaisesItsPassCountToOneAndKeepsAFullThresholdFinite)
{
    auto* effect = AddBloomAndFlares();
    RenderTexture* source = NewSource(128, 72);
    struct Case
    {
        int32_t stored;
        int32_t kept;
    };
    const int32_t cap = ImageEffects::BloomAndFlares::kMaxBlurPasses;
    for (const Case& c : {Case{-3, 1}, Case{25, 25}, Case{1 << 30, cap}})
    {
        effect->blurPassCount = c.stored;
        const size_t before = Draws();
        Render(effect, source);
        EXPECT_EQ(effect->blurPassCount, c.kept);
        // Two downsamples, the threshold, two blurs an iteration, composite.
        EXPECT_EQ(Draws(), before + 4 + 2 * size_t(c.kept)) << c.stored;
    }
    // Flares on with a full threshold: the cut's stretch stays finite.
    effect->blurPassCount = 1;
    effect->flaresEnabled = true;
    effect->flareThreshold = 1.0f;
    effect->flareIntensity = 0.0f;
    const size_t before = Draws();
    Render(effect, source);
    // Streak cut and finish, three stretches, two blurs an iteration, add.
    EXPECT_EQ(Draws(), before + 6 + 2 + 3 + 4 + 1);
    const NorvaEngine::Color cut = VectorOf(effect->streakMaterial, N::kThreshold);
    EXPECT_TRUE(std::isfinite(cut.g));
    EXPECT_NEAR(cut.g, 1000.0f, 0.1f);
    effect->brightThreshold = 1.0f;
    effect->flaresEnabled = false;
    Render(effect, source);
    EXPECT_TRUE(std::isfinite(VectorOf(effect->thresholdMaterial, N::kThreshold).g));
}

TEST_F(ImageEffectsColorTest, CurvesBakeEveryColumnAndTheDefaultCurvesMakeAnSRamp)
{
    auto* effect = AddEffect<ImageEffects::ColorCorrectionCurves>();
    effect->curvesShader = NewShader(1);
    effect->depthCurvesShader = NewShader(1);
    effect->selectiveShader = NewShader(1);
    // The steps of the bake, in single precision: 256 of them, the last
    // column 255, t just above 1 at the end.
    int steps = 0, last = -1;
    float t = 0.0f;
    for (; t <= 1.0f; t += 0.003921569f)
    {
        last = int(std::floor(t * 255.0f));
        ++steps;
    }
    EXPECT_EQ(steps, 256);
    EXPECT_EQ(last, 255);
    EXPECT_NEAR(t, 1.0039f, 0.0001f);

    Render(effect, NewSource(64, 48));
    EXPECT_FALSE(effect->rebuildPending);
    ASSERT_TRUE(ImageEffects::Exists(effect->channelTexture));
    EXPECT_EQ(effect->channelTexture->get_width(), 256);
    EXPECT_EQ(effect->channelTexture->get_height(), 4);
    EXPECT_EQ(effect->depthBlendTexture->get_height(), 1);
    EXPECT_EQ(effect->channelTexture->get_hideFlags(), 52);
    trx::Array<NorvaEngine::Color>* row = effect->channelTexture->GetPixels();
    for (int32_t r = 0; r < 3; ++r)
    {
        EXPECT_EQ((*row)[r * 256 + 0].r, 0.0f);
        EXPECT_NEAR((*row)[r * 256 + 255].g, 1.0f, 0.001f);
        // Flat slopes at both ends: below the diagonal early, above it late.
        EXPECT_LT((*row)[r * 256 + 64].b, 64.0f / 255.0f - 0.05f);
        EXPECT_GT((*row)[r * 256 + 191].b, 191.0f / 255.0f + 0.05f);
    }

    // A curve of 1 everywhere reaches every column of its row.
    auto* keys = trx::Array<NorvaEngine::Keyframe>::New(2);
    (*keys)[0] = NorvaEngine::Keyframe::Make(0.0f, 1.0f);
    (*keys)[1] = NorvaEngine::Keyframe::Make(1.0f, 1.0f);
    effect->greenCurve = trx::New<NorvaEngine::AnimationCurve>();
    effect->greenCurve->Construct(keys);
    effect->RebuildTextures();
    row = effect->channelTexture->GetPixels();
    for (int32_t x = 0; x < 256; ++x)
        ASSERT_NEAR((*row)[256 + x].r, 1.0f, 0.001f) << x;

    // With the selective pass the correction goes through a temporary.
    effect->selectiveEnabled = true;
    const size_t before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 2);
}

TEST_F(ImageEffectsColorTest, LookupStripsOfNSlicesConvertAndOtherSizesKeepTheOldLookup)
{
    struct Case
    {
        int32_t width, height;
        bool valid;
    };
    for (const Case& c : {Case{256, 16, true}, Case{1024, 32, true}, Case{250, 15, true}, Case{256, 15, false}, Case{1, 1, true}})
        EXPECT_EQ(ImageEffects::ColorCorrectionLookup::IsValidStrip(Strip(c.width, c.height)), c.valid) << c.width << "x" << c.height;
    EXPECT_FALSE(ImageEffects::ColorCorrectionLookup::IsValidStrip(nullptr));

    // Without volume textures the image is copied, with a warning each time.
    auto* effect = AddEffect<ImageEffects::ColorCorrectionLookup>();
    effect->lookupShader = NewShader(2);
    (*m_Caps)->supports3DTextures = false;
    {
        LogCapture log;
        Render(effect, NewSource(64, 48));
        EXPECT_FALSE(ImageEffects::Exists(effect->lookupTexture));
        EXPECT_EQ(log.Count("has been disabled as it's not supported"), 1u);
        EXPECT_TRUE(effect->get_enabled());
    }
    (*m_Caps)->supports3DTextures = true;
    Render(effect, NewSource(64, 48));
    ASSERT_TRUE(ImageEffects::Exists(effect->lookupTexture));
    NorvaEngine::Texture3D* identity = effect->lookupTexture;
    EXPECT_EQ(identity->get_width(), 16);
    EXPECT_FLOAT_EQ(FloatOf(effect->lookupMaterial, N::kLookupScale), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(FloatOf(effect->lookupMaterial, N::kLookupOffset), 1.0f / 32.0f);

    // An identity strip gives the identity lookup.
    std::vector<std::vector<int>> expected;
    for (int32_t i = 0; i < 16; ++i)
        expected.push_back(LookupTexel(identity, i, 15 - i, (i * 7) % 16));
    effect->ImportStrip(Strip(256, 16), Name("strips/identity.png"));
    ASSERT_NE(effect->lookupTexture, identity);
    EXPECT_FALSE(ImageEffects::Exists(identity));
    for (int32_t i = 0; i < 16; ++i)
    {
        const std::vector<int> texel = LookupTexel(effect->lookupTexture, i, 15 - i, (i * 7) % 16);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(texel[c], expected[size_t(i)][size_t(c)], 1) << i;
    }
    EXPECT_EQ(effect->lookupSource->ToUtf8(), "strips/identity.png");

    // A red-blue swapping strip of 32 slices: a 32-cube that swaps them.
    effect->ImportStrip(Strip(1024, 32, {2, 1, 0}), Name("strips/swap.png"));
    EXPECT_EQ(effect->lookupTexture->get_width(), 32);
    EXPECT_EQ(LookupTexel(effect->lookupTexture, 31, 0, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_FLOAT_EQ(FloatOf(effect->lookupMaterial, N::kLookupScale), 15.0f / 16.0f);
    Render(effect, NewSource(64, 48));
    EXPECT_FLOAT_EQ(FloatOf(effect->lookupMaterial, N::kLookupScale), 31.0f / 32.0f);

    // 250 x 15 passes the check but cannot hold 15 slices of 15 x 15: the
    // lookup stays, the source is forgotten, a warning says why.
    NorvaEngine::Texture3D* kept = effect->lookupTexture;
    LogCapture log;
    effect->ImportStrip(Strip(250, 15), Name("strips/odd.png"));
    EXPECT_EQ(effect->lookupTexture, kept);
    EXPECT_TRUE(ImageEffects::Exists(kept));
    EXPECT_EQ(effect->lookupSource->ToUtf8(), "");
    EXPECT_EQ(log.Count("is not a colour lookup strip"), 1u);
    effect->ImportStrip(nullptr, Name("none"));
    EXPECT_EQ(log.Count("A colour lookup needs a strip texture"), 1u);
    EXPECT_EQ(effect->lookupTexture, kept);

    // Disabling drops the material; destroying the component the lookup.
    effect->set_enabled(false);
    EXPECT_EQ(effect->lookupMaterial, nullptr);
    effect->OnDestroy();
    EXPECT_FALSE(ImageEffects::Exists(kept));
}

TEST_F(ImageEffectsColorTest, ContrastStretchHalvesEachSideToOneAndClampsItsStep)
{
    auto* effect = AddEffect<ImageEffects::ContrastStretch>();
    for (NorvaEngine::Shader** shader : {&effect->luminanceShader, &effect->reduceShader, &effect->adaptShader, &effect->applyShader})
        *shader = NewShader(1);
    RunDelayedCalls();
    ASSERT_TRUE(effect->get_enabled());
    (*m_Caps)->maxRenderTargetSize = (*m_Caps)->maxTextureSize = 2048;
    const size_t before = Draws();
    Render(effect, NewSource(1920, 1080));
    // Luminance, ten halvings (..., 15x8, 7x4, 3x2, 1x1), adaptation, apply.
    EXPECT_EQ(Draws(), before + 1 + 10 + 1 + 1);
    EXPECT_POOL_HAS(15, 8, 7);
    EXPECT_POOL_HAS(3, 2, 7);
    EXPECT_EQ(effect->currentAdaptIndex, 1);
    EXPECT_EQ(effect->luminanceMaterial->get_hideFlags(), 61);
    // A 1x1 source needs no halving.
    const size_t small = Draws();
    Render(effect, NewSource(1, 1));
    EXPECT_EQ(Draws(), small + 3);
    EXPECT_EQ(effect->currentAdaptIndex, 0);

    effect->adaptRate = 1.0f;
    EXPECT_EQ(effect->AdaptStep(0.02f), 1.0f);
    effect->adaptRate = 0.02f;
    EXPECT_EQ(effect->AdaptStep(0.0f), 0.01f);
    EXPECT_NEAR(effect->AdaptStep(1.0f / 30.0f), 0.02f, 1e-6f);
    effect->adaptRate = 7.0f;
    EXPECT_EQ(effect->AdaptStep(0.02f), 1.0f);

    // Disabled, the adapted state goes; enabled again, it starts over.
    RenderTexture* adapted = (*effect->adaptTextures)[0];
    effect->set_enabled(false);
    EXPECT_FALSE(ImageEffects::Exists(adapted));
    effect->set_enabled(true);
    EXPECT_TRUE(ImageEffects::Exists((*effect->adaptTextures)[0]));

    // A missing shader disables it at start.
    auto* missing = AddEffect<ImageEffects::ContrastStretch>();
    RunDelayedCalls();
    EXPECT_FALSE(missing->get_enabled());
}

TEST_F(ImageEffectsColorTest, ContrastEnhanceBlursAQuarterCopyAndSendsItsThresholdInX)
{
    auto* effect = AddEffect<ImageEffects::ContrastEnhance>();
    effect->blurShader = NewShader(1);
    effect->compositeShader = NewShader(1);
    effect->differenceThreshold = 0.25f;
    const size_t before = Draws();
    Render(effect, NewSource(128, 72));
    EXPECT_EQ(Draws(), before + 5);
    EXPECT_FLOAT_EQ(VectorOf(effect->blurMaterial, N::kOffsets).r, 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(VectorOf(effect->compositeMaterial, N::kThreshold).r, 0.25f);
    EXPECT_FLOAT_EQ(FloatOf(effect->compositeMaterial, N::kIntensity), 0.5f);
    EXPECT_POOL_HAS(32, 18, 7);
}

TEST_F(ImageEffectsColorTest, TonemappingClampsItsValuesAndReducesTheAdaptiveSquareToOneTexel)
{
    auto* effect = AddEffect<ImageEffects::Tonemapping>();
    effect->toneShader = NewShader(11);
    RenderTexture* source = NewSource(64, 48);
    effect->exposure = 0.0f;
    effect->toneOperator = 4;
    Render(effect, source);
    EXPECT_FLOAT_EQ(effect->exposure, 0.001f);
    EXPECT_FLOAT_EQ(FloatOf(effect->toneMaterial, N::kExposureAdjustment), 0.0005f);

    // An empty curve becomes (0, 0)-(2, 1): range scale 0.5, pixel i the
    // curve at 2 i / 255.
    effect->toneOperator = 1;
    effect->toneCurve = trx::New<NorvaEngine::AnimationCurve>();
    effect->toneCurve->Construct(trx::Array<NorvaEngine::Keyframe>::New(0));
    Render(effect, source);
    EXPECT_FLOAT_EQ(FloatOf(effect->toneMaterial, N::kRangeScale), 0.5f);
    ASSERT_EQ(effect->toneCurve->get_length(), 2);
    EXPECT_EQ(effect->toneCurve->get_Item(1).get_time(), 2.0f);
    trx::Array<NorvaEngine::Color>* baked = effect->curveTexture->GetPixels();
    EXPECT_NEAR((*baked)[255].r, effect->toneCurve->Evaluate(2.0f), 0.01f);
    EXPECT_NEAR((*baked)[128].r, effect->toneCurve->Evaluate(2.0f * 128.0f / 255.0f), 0.01f);

    // Adaptive: 256 gives eight halvings to 1x1, each kept in the pool.
    (*m_Caps)->maxRenderTargetSize = 4096;
    effect->toneOperator = 6;
    effect->adaptiveSize = 256;
    size_t before = Draws();
    Render(effect, source);
    ASSERT_TRUE(ImageEffects::Exists(effect->luminanceTexture));
    EXPECT_EQ(effect->luminanceTexture->get_width(), 1);
    // Log luminance into the square, its first halving, seven reductions,
    // adaptation, the final pass.
    EXPECT_EQ(Draws(), before + 1 + 1 + 7 + 1 + 1);
    for (int32_t side = 128; side >= 1; side /= 2)
        EXPECT_POOL_HAS(side, side, effect->luminanceFormat);
    EXPECT_FALSE(effect->CreateLuminanceTexture());

    // Sizes the reduction cannot start from are kept within 2..the largest
    // render texture.
    (*m_Caps)->maxRenderTargetSize = 512;
    for (const auto& [stored, kept] : {std::pair{1, 2}, std::pair{-40, 2}, std::pair{1 << 30, 512}})
    {
        effect->adaptiveSize = stored;
        Render(effect, source);
        EXPECT_EQ(effect->adaptiveSize, kept) << stored;
    }
    // On a device with larger textures a script's million costs what the
    // stored range's end does.
    (*m_Caps)->maxRenderTargetSize = 16384;
    effect->adaptiveSize = 1000000;
    Render(effect, source);
    EXPECT_EQ(effect->adaptiveSize, ImageEffects::Tonemapping::kMaxAdaptiveSize);
    EXPECT_POOL_HAS(1024, 1024, effect->luminanceFormat);

    // A script's operator 7 is drawn as the last operator (the component's
    // repairs were said with its first).
    LogCapture log;
    effect->toneOperator = 7;
    Render(effect, source);
    EXPECT_EQ(effect->toneOperator, ImageEffects::Tonemapping::kLastOperator);
    EXPECT_EQ(log.Count("Tonemapping has no operator"), 0u);
    effect->set_enabled(false);
    EXPECT_EQ(effect->luminanceTexture, nullptr);
}

TEST_F(ImageEffectsColorTest, GrainTilesCellsOfSixtyFourPixelsAndDrawsSoftGrainAtAReducedSize)
{
    auto* effect = AddEffect<ImageEffects::NoiseAndGrain>();
    effect->grainShader = NewShader(3);
    NorvaEngine::Material* material = trx::New<NorvaEngine::Material>();
    material->Construct(NewShader(3));
    auto* noise = trx::New<NorvaEngine::Texture2D>();
    noise->Construct(64, 64, 5, false);
    m_Made.push_back(noise->GetInstanceID());
    (*m_Caps)->maxRenderTargetSize = (*m_Caps)->maxTextureSize = 2048;
    RenderTexture* source = NewSource(1280, 720);
    EXPECT_EQ(ImageEffects::NoiseAndGrain::TileNoise(source, source, material, noise, 0), 20 * 12);
    // Sizes below a cell still draw one; none is no loop without end.
    EXPECT_EQ(ImageEffects::NoiseAndGrain::TileNoise(NewSource(16, 16), source, material, noise, 0), 1);
    EXPECT_EQ(ImageEffects::NoiseAndGrain::TileNoise(NewSource(1000, 1), source, material, noise, 0), 16);

    // Without its noise the image is copied, with a warning.
    LogCapture log;
    size_t before = Draws();
    Render(effect, source);
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(log.Count("noise texture is not assigned"), 1u);

    effect->grainNoise = noise;
    effect->grainSoftness = 0.5f;
    before = Draws();
    Render(effect, source);
    // The source's cells (however many chunks they take), then the
    // composite's one quad.
    uint32_t tiled = 0;
    ASSERT_GE(Draws(), before + 2);
    for (size_t i = before; i + 1 < Draws(); ++i)
        tiled += m_Device->Device().Vbo().draws[i].vertexCount;
    EXPECT_EQ(tiled, 4u * 20u * 12u);
    EXPECT_EQ(m_Device->Device().Vbo().draws.back().vertexCount, 4u);
    EXPECT_POOL_HAS(640, 360, 7);
    effect->grainSoftness = 1.0f;
    Render(effect, source);
    EXPECT_FLOAT_EQ(effect->grainSoftness, 0.99f);
    const NorvaEngine::Color grey = VectorOf(effect->grainMaterial, N::kMidGrey);
    EXPECT_FLOAT_EQ(grey.g, 1.0f / 0.8f);
    EXPECT_FLOAT_EQ(grey.b, -1.0f / 0.2f);
}

TEST_F(ImageEffectsColorTest, NoiseAndScratchesKeepsItsSettingsInRange)
{
    auto* effect = AddEffect<ImageEffects::NoiseAndScratches>();
    effect->scratchRate = 50.0f;
    effect->grainCellSize = 0.0f;
    effect->grainMax = std::nanf("");
    effect->scratchWobble = -3.0f;
    effect->ClampSettings();
    EXPECT_EQ(effect->scratchRate, 30.0f);
    EXPECT_FLOAT_EQ(effect->grainCellSize, 0.1f);
    EXPECT_EQ(effect->grainMax, 0.0f);
    EXPECT_EQ(effect->scratchWobble, 0.0f);
    // Without its shaders it says so once and stays off; its image call
    // copies.
    LogCapture log;
    RunDelayedCalls();
    EXPECT_FALSE(effect->get_enabled());
    EXPECT_EQ(log.Count("Noise shaders are not set up"), 1u);
    const size_t before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_GT(effect->scratchTimer, -1.0f);
}
// ---- the depth effects -------------------------------------------------------

class ImageEffectsDepthTest : public ImageEffectsTest
{
protected:
    void SetUp() override
    {
        ImageEffectsTest::SetUp();
        (*m_Caps)->supportsRenderTextureFormat[13] = 1;
        (*m_Caps)->maxRenderTargetSize = (*m_Caps)->maxTextureSize = 2048;
    }
    // The matrix's elements, for comparing two of them.
    static std::vector<float> Elements(const NorvaEngine::Matrix4x4& m) { return std::vector<float>(m.Data(), m.Data() + 16); }
};

TEST_F(ImageEffectsDepthTest, CameraMotionBlurRaisesItsVelocityLimitAndCapsItForTheReconstructionFilters)
{
    struct Case
    {
        int32_t mode;
        float limit;
        float stored;
    };
    // Below the compute tier mode 3 falls back to the plain reconstruction.
    const Case cases[] = {{0, 1.0f, 2.0f}, {0, 40.0f, 40.0f}, {1, 40.0f, 40.0f}, {2, 40.0f, 10.0f}, {4, 40.0f, 10.0f}, {3, 40.0f, 10.0f}, {2, 5.0f, 5.0f}};
    auto* effect = AddEffect<ImageEffects::CameraMotionBlur>();
    effect->motionShader = NewShader(8);
    RunDelayedCalls();
    for (const Case& c : cases)
    {
        effect->blurMode = c.mode;
        effect->velocityLimit = c.limit;
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(effect->velocityLimit, c.stored) << "mode " << c.mode << ", limit " << c.limit;
    }
    EXPECT_FALSE(ImageEffects::Exists(effect->computeTierMaterial));
    EXPECT_EQ(CameraOf()->get_depthTextureMode() & 1, 1);
}

TEST_F(ImageEffectsDepthTest, CameraMotionBlurTilesTheVelocityBufferAndSurvivesADividerBelowOne)
{
    auto* effect = AddEffect<ImageEffects::CameraMotionBlur>();
    effect->motionShader = NewShader(8);
    RunDelayedCalls();
    Render(effect, NewSource(1920, 1080));
    EXPECT_FLOAT_EQ(FloatOf(effect->motionMaterial, N::kMaxVelocity), 8.0f);
    EXPECT_FLOAT_EQ(FloatOf(effect->motionMaterial, N::kMaxRadius), 8.0f);
    EXPECT_POOL_HAS(240, 135, 13);
    // The two-channel format missing: four channels.
    (*m_Caps)->supportsRenderTextureFormat[13] = 0;
    for (int32_t divider : {0, -3})
    {
        effect->velocityDivider = divider;
        Render(effect, NewSource(100, 60));
        EXPECT_POOL_HAS(100, 60, 2);
    }
    effect->velocityDivider = 3;
    Render(effect, NewSource(100, 60));
    EXPECT_POOL_HAS(34, 20, 2);
    EXPECT_EQ(ImageEffects::CameraMotionBlur::CeilDivide(1080, 8), 135);
}

TEST_F(ImageEffectsDepthTest, CameraMotionBlurRemembersTheFirstCallsViewAndDrawsEachModesPasses)
{
    auto* effect = AddEffect<ImageEffects::CameraMotionBlur>();
    effect->motionShader = NewShader(8);
    RunDelayedCalls();
    // The camera moved between "Start" and the first image call.
    m_Camera->get_transform()->set_position({3.0f, 1.0f, -2.0f});
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Elements(effect->previousViewProj), Elements(effect->currentViewProj));
    EXPECT_FLOAT_EQ(effect->previousPosition.x, 3.0f);
    EXPECT_TRUE(effect->activeLastCall);

    struct Case
    {
        int32_t mode;
        size_t draws;
    };
    // Velocity, then tiles, neighbours and the reconstruction; or one blur.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 4}, {9, 2}};
    for (const Case& c : cases)
    {
        effect->blurMode = c.mode;
        const size_t before = Draws();
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(Draws(), before + c.draws) << "mode " << c.mode;
    }
    // The simulated motion replaces the remembered view at every call.
    effect->simulateMotion = true;
    effect->blurMode = 2;
    Render(effect, NewSource(64, 48));
    EXPECT_NE(Elements(effect->previousViewProj), Elements(effect->currentViewProj));
}

TEST_F(ImageEffectsDepthTest, CameraMotionBlursExclusionCameraIsHiddenAndAnObjectOfItsNameWithoutACameraGetsOne)
{
    auto* effect = AddEffect<ImageEffects::CameraMotionBlur>();
    effect->motionShader = NewShader(8);
    effect->clearedLayers.m_Mask = 1 << 3;
    NorvaEngine::GameObject* impostor = NewGameObject("Motion Blur Exclusion (Effect Camera)");
    RunDelayedCalls();
    Render(effect, NewSource(64, 48));
    ASSERT_EQ(effect->exclusionCameraObject, impostor);
    auto* exclusion = NorvaEngine::GetComponent<NorvaEngine::Camera>(impostor);
    ASSERT_TRUE(ImageEffects::Exists(exclusion));
    EXPECT_EQ(impostor->get_hideFlags(), 52);
    EXPECT_FALSE(exclusion->get_enabled());
    EXPECT_EQ(exclusion->get_depthTextureMode(), 0);
    EXPECT_EQ(exclusion->get_clearFlags(), 4);
    // Without a clear shader nothing renders into the velocity buffer.
    EXPECT_EQ(exclusion->get_targetTexture(), nullptr);
    effect->set_enabled(false);
    EXPECT_FALSE(ImageEffects::Exists(impostor));
    EXPECT_FALSE(ImageEffects::Exists(effect->motionMaterial));
}

TEST_F(ImageEffectsDepthTest, GlobalFogSendsTheHeightAndSceneFogValues)
{
    Object* previous = GetGameManager(kRenderSettingsIndex);
    auto* settings = static_cast<::RenderSettings*>(Object::Produce(TypeOf<::RenderSettings>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    settings->Reset();
    m_Made.push_back(settings->GetInstanceID());
    SetGameManager(kRenderSettingsIndex, settings);
    auto* effect = AddEffect<ImageEffects::GlobalFog>();
    effect->hazeShader = NewShader(3);
    struct Case
    {
        float cameraY;
        int32_t fogMode;
        float start, end;
        float k, z, w;
    };
    // k is 1 inside the layer and at its top; linear fog of no depth sends
    // no slope, the other modes nothing of start and end.
    const Case cases[] = {{1.0f, 1, 5.0f, 5.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1, 2.0f, 6.0f, 1.0f, -0.25f, 1.5f}, {3.0f, 2, 2.0f, 6.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_Camera->get_transform()->set_position({0.0f, c.cameraY, 0.0f});
        settings->m_FogMode = c.fogMode;
        settings->m_FogDensity = 0.5f;
        settings->m_LinearFogStart = c.start;
        settings->m_LinearFogEnd = c.end;
        Render(effect, NewSource(64, 48));
        const NorvaEngine::Color height = VectorOf(effect->hazeMaterial, N::kHeightParams);
        EXPECT_EQ(height.g, c.cameraY - 1.0f);
        EXPECT_EQ(height.b, c.k) << c.cameraY;
        EXPECT_EQ(height.a, 1.0f);
        const NorvaEngine::Color fog = VectorOf(effect->hazeMaterial, N::kSceneFogParams);
        EXPECT_FLOAT_EQ(fog.r, 0.5f * 1.2011224f);
        EXPECT_FLOAT_EQ(fog.g, 0.5f * 1.442695f);
        EXPECT_FLOAT_EQ(fog.b, c.z) << c.start << ".." << c.end;
        EXPECT_FLOAT_EQ(fog.a, c.w) << c.start << ".." << c.end;
    }
    // A negative start offset is sent as no offset.
    effect->fogStartOffset = -4.0f;
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(VectorOf(effect->hazeMaterial, N::kDistanceParams).r, 0.0f);
    // Both fogs off: a plain copy.
    effect->useDistanceFog = effect->useHeightFog = false;
    const size_t before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 1);
    SetGameManager(kRenderSettingsIndex, previous);
}

TEST_F(ImageEffectsDepthTest, GlobalFogsQuadCarriesTheCornerRowInZ)
{
    auto* effect = AddEffect<ImageEffects::GlobalFog>();
    effect->hazeShader = NewShader(3);
    const size_t before = Draws();
    Render(effect, NewSource(64, 48));
    ASSERT_EQ(Draws(), before + 1);
    const RecordedChunkDraw& draw = m_Device->Device().Vbo().draws.back();
    ASSERT_EQ(draw.vertexCount, 4u);
    const float expected[4][3] = {{0, 0, 3}, {1, 0, 2}, {1, 1, 1}, {0, 1, 0}};
    for (uint32_t corner = 0; corner < 4; ++corner)
    {
        float position[3];
        std::memcpy(position, &draw.vertices[corner * draw.stride], sizeof(position));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(position[i], expected[corner][i]) << "corner " << corner;
    }
}

TEST_F(ImageEffectsDepthTest, EdgeDetectionAddsTheTextureItsNewModeReadsAndKeepsTheOthers)
{
    auto* effect = AddEffect<ImageEffects::EdgeDetection>();
    effect->edgeShader = NewShader(5);
    effect->edgeMode = 2;
    RunDelayedCalls();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(CameraOf()->get_depthTextureMode(), 1);
    effect->edgeMode = 0;
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(CameraOf()->get_depthTextureMode(), 3);
    EXPECT_EQ(effect->previousMode, 0);
    // Mode 4 asks for nothing of its own; the check still asks for depth.
    CameraOf()->set_depthTextureMode(0);
    effect->edgeMode = 4;
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(CameraOf()->get_depthTextureMode(), 1);
    const NorvaEngine::Color sensitivity = VectorOf(effect->edgeMaterial, N::kSensitivity);
    EXPECT_EQ(sensitivity.b, 1.0f);
    EXPECT_FLOAT_EQ(FloatOf(effect->edgeMaterial, N::kLumThreshold), 0.2f);
}

TEST_F(ImageEffectsDepthTest, AmbientOcclusionClampsItsSettingsAndSkipsTheBlurAtZero)
{
    auto* effect = AddEffect<ImageEffects::ScreenSpaceAmbientOcclusion>();
    effect->aoShader = NewShader(5);
    RunDelayedCalls();
    ASSERT_TRUE(effect->aoReady);
    EXPECT_EQ(CameraOf()->get_depthTextureMode() & 2, 2);
    EXPECT_EQ(effect->aoMaterial->get_hideFlags(), 61);
    effect->aoDownsample = 0;
    effect->aoBlur = 7;
    effect->aoRadius = 9.0f;
    effect->aoMinDepth = 0.0f;
    effect->aoSampleLevel = 9;
    LogCapture log;
    size_t before = Draws();
    Render(effect, NewSource(64, 48));
    // What a script wrote is drawn within the ranges, said once.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Count("ScreenSpaceAmbientOcclusion) are clamped: aoSampleLevel 9 is outside 0..2, 2 is used"), 1u);
    EXPECT_EQ(effect->aoSampleLevel, 2);
    EXPECT_EQ(effect->aoDownsample, 1);
    EXPECT_EQ(effect->aoBlur, 4);
    EXPECT_EQ(effect->aoRadius, 1.0f);
    EXPECT_FLOAT_EQ(effect->aoMinDepth, 0.00001f);
    EXPECT_EQ(Draws(), before + 4);
    // Without a noise texture the scale is the occlusion texture's size.
    const NorvaEngine::Color scale = VectorOf(effect->aoMaterial, N::kNoiseScale);
    EXPECT_EQ(scale.r, 64.0f);
    EXPECT_EQ(scale.g, 48.0f);
    effect->aoBlur = 0;
    before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 2);
}

TEST_F(ImageEffectsDepthTest, AmbientOcclusionWithoutItsShaderOrWithTheWrongPassesTurnsItselfOff)
{
    for (int passes : {0, 4})
    {
        auto* effect = AddEffect<ImageEffects::ScreenSpaceAmbientOcclusion>();
        if (passes > 0)
            effect->aoShader = NewShader(passes);
        RunDelayedCalls();
        EXPECT_FALSE(effect->aoReady) << passes;
        EXPECT_FALSE(effect->get_enabled());
        // The frame it is called for still shows the camera's image.
        const size_t before = Draws();
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(Draws(), before + 1);
    }
}

TEST_F(ImageEffectsDepthTest, AmbientObscuranceWorksAtTheShiftedSizeAndBlursByItsIterations)
{
    struct Case
    {
        int32_t downsample, iterations;
        size_t draws;
    };
    // The obscurance, the upsampling, two blurs an iteration, the composite.
    // Beyond their ranges (0..1 and 0..3) the values are used at the limits.
    const Case cases[] = {{0, 0, 2}, {0, 1, 4}, {1, 0, 3}, {1, 3, 9}, {31, 1000000000, 9}, {-4, -2, 2}};
    auto* effect = AddEffect<ImageEffects::ScreenSpaceAmbientObscurance>();
    effect->obscuranceShader = NewShader(5);
    for (const Case& c : cases)
    {
        effect->obscuranceDownsample = c.downsample;
        effect->obscuranceBlurIterations = c.iterations;
        const size_t before = Draws();
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(Draws(), before + c.draws) << c.downsample << "/" << c.iterations;
    }
    EXPECT_POOL_HAS(32, 24, 7);
    EXPECT_FLOAT_EQ(FloatOf(effect->obscuranceMaterial, N::kRadius2), 0.2f * 0.2f);
    effect->set_enabled(false);
    EXPECT_EQ(effect->obscuranceMaterial, nullptr);
}

TEST_F(ImageEffectsDepthTest, SunShaftsBlurInClampedIterationsWithGrowingRadii)
{
    struct Case
    {
        int32_t iterations, stored;
        float lastRadius;
    };
    // 2.5 x 6k / 768 after the k-th blit.
    const Case cases[] = {{2, 2, 0.078125f}, {0, 1, 0.0390625f}, {9, 4, 0.15625f}};
    auto* effect = AddEffect<ImageEffects::SunShafts>();
    effect->shaftShader = NewShader(5);
    effect->clearShader = NewShader(1);
    for (const Case& c : cases)
    {
        effect->shaftBlurIterations = c.iterations;
        const size_t before = Draws();
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(effect->shaftBlurIterations, c.stored);
        // The sky mask, the border strips, two blurs an iteration, the composite.
        EXPECT_EQ(Draws(), before + 3 + 2 * size_t(c.stored));
        EXPECT_FLOAT_EQ(VectorOf(effect->shaftMaterial, N::kBlurRadius4).r, c.lastRadius);
    }
    EXPECT_FLOAT_EQ(2.5f * 6.0f * 1.0f / 768.0f, 0.01953125f);
    EXPECT_FLOAT_EQ(2.5f * 6.0f * 3.0f / 768.0f, 0.05859375f);
}

TEST_F(ImageEffectsDepthTest, SunShaftsWorkAtTheirResolutionAndASunBehindTheCameraCastsNone)
{
    auto* effect = AddEffect<ImageEffects::SunShafts>();
    effect->shaftShader = NewShader(5);
    effect->clearShader = NewShader(1);
    effect->shaftResolution = 0;
    Render(effect, NewSource(1024, 768));
    EXPECT_POOL_HAS(256, 192, 7);
    // The sun sits at the centre without a source.
    EXPECT_EQ(VectorOf(effect->shaftMaterial, N::kSunPosition).r, 0.5f);
    const NorvaEngine::Color lit = VectorOf(effect->shaftMaterial, N::kSunColor);
    EXPECT_FLOAT_EQ(lit.r, 1.15f);

    NorvaEngine::GameObject* sun = NewGameObject("Sun");
    sun->get_transform()->set_position({0.0f, 0.0f, -10.0f});
    effect->sunSource = sun->get_transform();
    effect->shaftResolution = 2;
    Render(effect, NewSource(128, 72));
    EXPECT_POOL_HAS(128, 72, 7);
    const NorvaEngine::Color dark = VectorOf(effect->shaftMaterial, N::kSunColor);
    EXPECT_EQ(dark.r, 0.0f);
    EXPECT_EQ(dark.a, 0.0f);
}

TEST_F(ImageEffectsDepthTest, CreaseShadingCopiesTheDepthWithoutBlurAndStepsByTheAspect)
{
    auto* effect = AddEffect<ImageEffects::CreaseShading>();
    effect->separableShader = NewShader(1);
    effect->depthCopyShader = NewShader(1);
    effect->creaseShader = NewShader(1);
    effect->blurPassCount = 0;
    size_t before = Draws();
    Render(effect, NewSource(128, 64));
    // The depth copy, the half-size copy, the composite.
    EXPECT_EQ(Draws(), before + 3);
    EXPECT_POOL_HAS(64, 32, 7);
    effect->blurPassCount = 1;
    before = Draws();
    Render(effect, NewSource(128, 64));
    EXPECT_EQ(Draws(), before + 5);
    // A count beyond any use is cut at 32 passes.
    effect->blurPassCount = 2000000000;
    before = Draws();
    Render(effect, NewSource(128, 64));
    EXPECT_EQ(Draws(), before + 3 + 2 * 32);
    effect->blurPassCount = 1;
    Render(effect, NewSource(128, 64));
    // The last offset is the horizontal one: half the vertical on a 2:1 image.
    const NorvaEngine::Color offsets = VectorOf(effect->separableMaterial, N::kOffsets);
    EXPECT_FLOAT_EQ(offsets.r, 0.001953125f / 2.0f);
    EXPECT_EQ(offsets.g, 0.0f);
    EXPECT_FLOAT_EQ(FloatOf(effect->creaseMaterial, N::kIntensity), 0.5f);
}
TEST_F(ImageEffectsDepthTest, DepthOfFieldClampsItsLensValuesAndPicksThePassesOfItsQuality)
{
    auto* effect = AddEffect<ImageEffects::DepthOfField>();
    effect->mainShader = NewShader(22);
    RunDelayedCalls();
    effect->focusRange = 5.0f;
    effect->apertureAmount = -1.0f;
    effect->maxBlur = 0.0f;
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(effect->focusRange, 2.0f);
    EXPECT_EQ(effect->apertureAmount, 0.0f);
    EXPECT_FLOAT_EQ(effect->maxBlur, 0.1f);
    EXPECT_FLOAT_EQ(effect->blurWidth, 0.1f);
    NorvaEngine::Color curve = VectorOf(effect->mainMaterial, N::kCurveParams);
    EXPECT_EQ(curve.g, 2.0f);
    EXPECT_EQ(curve.b, 0.0f);
    // An aperture of 1 would send an infinite curve: it stops short of it.
    effect->apertureAmount = 1.0f;
    Render(effect, NewSource(64, 48));
    curve = VectorOf(effect->mainMaterial, N::kCurveParams);
    EXPECT_TRUE(std::isfinite(curve.b));
    EXPECT_NEAR(curve.b, 999.0f, 1.0f);

    // On a shader of too few passes the first pass a quality draws that the
    // shader lacks is named (the image is copied there): the blur's, then
    // the final one's.
    struct Case
    {
        int32_t quality;
        int passes, named;
    };
    const Case cases[] = {{0, 11, 11}, {0, 12, 12}, {3, 12, 12}, {1, 12, 17}, {2, 12, 17}, {2, 18, 18}};
    for (const Case& c : cases)
    {
        auto* lens = AddEffect<ImageEffects::DepthOfField>();
        lens->mainShader = NewShader(c.passes);
        RunDelayedCalls();
        lens->apertureAmount = 0.5f;
        lens->sampleQuality = c.quality;
        LogCapture log;
        Render(lens, NewSource(64, 48));
        EXPECT_EQ(log.Count("Invalid pass number"), 0u) << "quality " << c.quality;
        EXPECT_EQ(log.Count("has no pass " + std::to_string(c.named) + " (its material has " + std::to_string(c.passes) + ")"), 1u)
            << "quality " << c.quality << ", " << c.passes << " passes";
        lens->set_enabled(false);
    }
    // At full size the blur is twice as wide and goes straight out.
    effect->fullResolution = true;
    effect->maxBlur = 2.0f;
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(effect->blurWidth, 4.0f);
    const NorvaEngine::Color offsets = VectorOf(effect->mainMaterial, N::kOffsets);
    EXPECT_EQ(offsets.g, 4.0f);
    EXPECT_FLOAT_EQ(offsets.b, 0.025f);
    // Below the compute tier the scatter method is the disc blur.
    effect->blurMethod = 1;
    Render(effect, NewSource(63, 47));
    EXPECT_EQ(effect->pointBuffer, nullptr);
    EXPECT_FALSE(ImageEffects::Exists(effect->scatterMaterial));
}

TEST_F(ImageEffectsDepthTest, TiltShiftDrawsOncePassByQualityAndModeOrThroughAReducedTexture)
{
    auto* effect = AddEffect<ImageEffects::TiltShift>();
    effect->tiltShader = NewShader(7);
    effect->blurSize = -3.0f;
    const int created = Created();
    size_t before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 1);
    EXPECT_EQ(Created(), created);
    EXPECT_EQ(FloatOf(effect->tiltMaterial, N::kBlurSize), 0.0f);
    effect->shiftMode = 1;
    effect->sampleQuality = 2;
    effect->downsampleShift = 1;
    before = Draws();
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 2);
    EXPECT_POOL_HAS(32, 24, 7);
    // The pass is quality x 2 + the mode: 5 here, which a shader of five
    // passes lacks (and then the composite's 6): the image is copied both
    // times, and that is said once.
    effect->tiltShader = NewShader(5);
    LogCapture log;
    before = Draws();
    Render(effect, NewSource(64, 48));
    Render(effect, NewSource(64, 48));
    EXPECT_EQ(Draws(), before + 4);
    EXPECT_EQ(log.Count("Invalid pass number"), 0u);
    EXPECT_EQ(log.Count("has no pass 5 (its material has 5): the image is copied"), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);
}
class ImageEffectsLayeredTest : public ImageEffectsDepthTest
{
protected:
    ImageEffects::DepthOfFieldDeprecated* AddLayered()
    {
        auto* effect = AddEffect<ImageEffects::DepthOfFieldDeprecated>();
        effect->mainShader = NewShader(12);
        effect->blurShader = NewShader(5);
        effect->spriteShader = NewShader(1);
        return effect;
    }
};

TEST_F(ImageEffectsLayeredTest, LayeredDepthOfFieldDividesByItsReduction)
{
    struct Case
    {
        int32_t reduction, medium, low;
    };
    const Case cases[] = {{2, 1, 2}, {3, 2, 2}, {4, 2, 4}, {1, 1, 1}, {-7, 1, 1}};
    auto* effect = AddLayered();
    for (const Case& c : cases)
    {
        effect->reduction = c.reduction;
        EXPECT_EQ(effect->Divider(), c.medium) << c.reduction;
        EXPECT_EQ(effect->LowDivider(), c.low) << c.reduction;
    }
}

TEST_F(ImageEffectsLayeredTest, LayeredDepthOfFieldSplatsOneQuadASpritePixelInMeshesOfAtMostTenThousandEightHundredThirtyThree)
{
    auto* effect = AddLayered();
    effect->useSprites = true;
    effect->spriteTargets = 2;
    effect->softness = 0.0f;
    RunDelayedCalls();
    Render(effect, NewSource(640, 480));
    EXPECT_FLOAT_EQ(effect->softness, 0.1f);
    EXPECT_TRUE(effect->useSprites);
    EXPECT_POOL_HAS(160, 120, 2);
    ASSERT_NE(ImageEffects::QuadMeshCache::cachedMeshes, nullptr);
    EXPECT_EQ(ImageEffects::QuadMeshCache::cachedCount, 19200);
    trx::Array<NorvaEngine::Mesh*>* meshes = ImageEffects::QuadMeshCache::cachedMeshes;
    ASSERT_EQ(meshes->Length(), 2);
    EXPECT_EQ((*meshes)[0]->get_vertexCount(), 4 * 10833);
    EXPECT_EQ((*meshes)[1]->get_vertexCount(), 4 * 8367);
    // Disabling lets the meshes go.
    effect->set_enabled(false);
    EXPECT_EQ(ImageEffects::QuadMeshCache::cachedMeshes, nullptr);
}

TEST_F(ImageEffectsLayeredTest, LayeredDepthOfFieldBlursByItsIterationsAndDefocusesTheForegroundOnlyBeyondTheNearPlane)
{
    struct Case
    {
        int32_t iterations;
        int32_t layerMode;
        float focusPoint;
        size_t draws;
    };
    // The radius (through a copy: two draws), the medium reduction and its
    // two blurs, the low reduction and its blurs, the defocus, the
    // composite; a foreground adds its radius, a reduction, two blurs, its
    // own blurs, a copy and its composite.
    const Case cases[] = {{1, 1, 1.0f, 10}, {2, 1, 1.0f, 12}, {3, 1, 1.0f, 14}, {2, 2, 1.0f, 22}, {2, 2, 0.2f, 12}};
    auto* effect = AddLayered();
    RunDelayedCalls();
    for (const Case& c : cases)
    {
        effect->blurIterations = c.iterations;
        effect->layerMode = c.layerMode;
        effect->focusPoint = c.focusPoint;
        const size_t before = Draws();
        Render(effect, NewSource(64, 48));
        EXPECT_EQ(Draws(), before + c.draws) << c.iterations << " iterations, layer mode " << c.layerMode << ", focus " << c.focusPoint;
    }
    // Without a usable sprite shader the sprites stay off.
    effect->spriteShader = nullptr;
    effect->useSprites = true;
    Render(effect, NewSource(64, 48));
    EXPECT_FALSE(effect->spritesSupported);
    EXPECT_FALSE(effect->useSprites);
}
} // namespace
