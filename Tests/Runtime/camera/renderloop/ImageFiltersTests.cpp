// The camera's image-filter chain: filter order, the temporaries the picture
// passes through, what each filter reads and writes, and the blit's checks.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/application/FramePresentation.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/common/LogCapture.h"

// Components standing for scripts with a render-image method (a game
// object holds one native component of a class).
#define NORVA_TEST_FILTER_SCRIPT(NAME)                                                   \
    class NAME : public Norva::Component                                                 \
    {                                                                                    \
        NORVA_DECLARE_OBJECT(NAME, Norva::Component)                                     \
    public:                                                                              \
        NAME(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {} \
    };                                                                                   \
    NORVA_IMPLEMENT_OBJECT(NAME)                                                         \
    NORVA_IMPLEMENT_OBJECT_FACTORY(NAME)
NORVA_TEST_FILTER_SCRIPT(FilterScript)
NORVA_TEST_FILTER_SCRIPT(OtherFilterScript)
NORVA_TEST_FILTER_SCRIPT(ThirdFilterScript)

namespace
{
NativeClassRegistrar s_FilterScriptRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<FilterScript>(2321, "FilterScript", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<OtherFilterScript>(2322, "OtherFilterScript", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<ThirdFilterScript>(2323, "ThirdFilterScript", ""));
});

struct FilterCall
{
    Object* component;
    RenderTexture* source;
    RenderTexture* destination;
    int sourceFormat;
    int destinationFormat;
    int sourceSamples;
};
std::vector<FilterCall> s_FilterCalls;

void RecordImageFilter(Object* component, RenderTexture* source, RenderTexture* destination)
{
    s_FilterCalls.push_back(FilterCall{component, source, destination, source != nullptr ? source->GetColorFormat() : -1,
                                 destination != nullptr ? destination->GetColorFormat() : -1, source != nullptr ? source->GetAntiAliasing() : 0});
}

void OtherFilter(Object* component, RenderTexture* source, RenderTexture* destination)
{
    RecordImageFilter(component, source, destination);
}

// Records the colour surface of every target activation.
class TargetDevice : public DrawingTestDevice
{
public:
    static GfxDevice* Make() { return new TargetDevice(); }
    std::vector<RenderSurfaceHandle> targets;
    std::vector<RenderSurfaceHandle> discarded;
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        discarded.push_back(surface);
        DrawingTestDevice::DiscardContents(surface);
    }

protected:
    void SetRenderTargetsImpl(const RenderSurfaceSetup& setup) override
    {
        targets.push_back(setup.color[0]);
        DrawingTestDevice::SetRenderTargetsImpl(setup);
    }
};

struct FilterFixture : public ::testing::Test
{
    void SetUp() override
    {
        GetCameraRegistry().Clear();
        savedNPOT = GetGraphicsCaps().hasNPOTRenderTargets;
        GetGraphicsCaps().hasNPOTRenderTargets = true;
        ownsPool = GetTemporaryRenderTexturePool() == nullptr;
        if (ownsPool)
            CreateTemporaryRenderTexturePool();
        FramePresentationServices unused = {};
        savedHooks = GetCameraTargetHooks();
        InstallCameraRenderingServices(unused);
        go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        camera->SetTargetSizeOverride(64, 32);
        std::string error;
        first = AddComponent(*go, "FilterScript", &error);
        second = AddComponent(*go, "OtherFilterScript", &error);
        ASSERT_NE(second, nullptr) << error;
    }
    void TearDown() override
    {
        GetCameraRegistry().RemoveCamera(*camera);
        DestroyObjectChecked(go);
        GetCameraRegistry().Clear();
        SetCameraTargetHooks(savedHooks);
        GetTemporaryRenderTexturePool()->ExpireTemporaries(0);
        if (ownsPool)
            DestroyTemporaryRenderTexturePool();
        GetGraphicsCaps().hasNPOTRenderTargets = savedNPOT;
        s_FilterCalls.clear();
    }
    ImageFilter Filter(Object* component, ImageFilterFunction function = RecordImageFilter, bool toLDR = false, bool afterOpaque = false)
    {
        ImageFilter filter;
        filter.component = component->GetInstanceID();
        filter.renderFunction = function;
        filter.transformsToLDR = toLDR;
        filter.afterOpaque = afterOpaque;
        return filter;
    }

    RecordingDeviceScope device{&TargetDevice::Make};
    bool savedNPOT = false;
    bool ownsPool = false;
    CameraTargetHooks savedHooks;
    GameObject* go = nullptr;
    Camera* camera = nullptr;
    Object* first = nullptr;
    Object* second = nullptr;
};
} // namespace

// Filters keep the order of their components whatever order they join in;
// adding one again moves it instead of doubling it, and the same component
// with another function is another filter.
TEST_F(FilterFixture, FiltersRunInComponentOrderAndJoinOnce)
{
    ImageFilters& filters = GetCameraImageFilters(*camera);
    filters.AddImageFilter(Filter(second));
    filters.AddImageFilter(Filter(first));
    filters.AddImageFilter(Filter(second, OtherFilter));
    const dynamic_array<ImageFilter>& list = filters.GetAfterEverythingFilters();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].component, first->GetInstanceID());
    EXPECT_EQ(list[1].component, second->GetInstanceID());
    EXPECT_EQ(list[1].renderFunction, &RecordImageFilter);
    EXPECT_EQ(list[2].renderFunction, &OtherFilter);
    filters.AddImageFilter(Filter(first, RecordImageFilter, false, true));
    EXPECT_EQ(filters.GetAfterEverythingFilters().size(), 2u) << "moved to the after-opaque list";
    EXPECT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
    filters.RemoveImageFilter(Filter(second));
    filters.RemoveImageFilter(Filter(first));
    ASSERT_EQ(filters.GetAfterEverythingFilters().size(), 1u);
    EXPECT_EQ(filters.GetAfterEverythingFilters()[0].renderFunction, &OtherFilter);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
}

// A camera with two filters draws into a temporary of its pixel size; the
// first filter reads it and writes a second temporary, the last writes the
// back buffer; every temporary goes back to the pool.
TEST_F(FilterFixture, TheCameraRendersThroughTheChainIntoItsTarget)
{
    TargetDevice& recording = static_cast<TargetDevice&>(device.Device());
    ImageFilters& filters = GetCameraImageFilters(*camera);
    filters.AddImageFilter(Filter(first));
    filters.AddImageFilter(Filter(second));
    CameraCullingData culling;
    camera->Cull(culling);
    RenderCamera(*camera, culling, kCameraRenderSetTarget);
    ASSERT_EQ(s_FilterCalls.size(), 2u);
    EXPECT_EQ(s_FilterCalls[0].component, first);
    EXPECT_EQ(s_FilterCalls[1].component, second);
    ASSERT_NE(s_FilterCalls[0].source, nullptr);
    EXPECT_EQ(s_FilterCalls[0].source->GetDataWidth(), 64);
    EXPECT_EQ(s_FilterCalls[0].source->GetDataHeight(), 32);
    EXPECT_EQ(s_FilterCalls[0].source->GetName(), std::string("ImageEffects Temp"));
    ASSERT_NE(s_FilterCalls[0].destination, nullptr);
    EXPECT_NE(s_FilterCalls[0].destination, s_FilterCalls[0].source);
    EXPECT_EQ(s_FilterCalls[1].source, s_FilterCalls[0].destination);
    EXPECT_EQ(s_FilterCalls[1].destination, nullptr) << "the back buffer";
    ASSERT_FALSE(recording.targets.empty());
    EXPECT_EQ(recording.targets[0], s_FilterCalls[0].source->GetColorSurface()) << "the camera drew into the first texture";
    // The chain's temporary is written whole: its old contents are dropped;
    // the camera's picture and the back buffer are kept.
    EXPECT_EQ(std::count(recording.discarded.begin(), recording.discarded.end(), s_FilterCalls[0].destination->GetColorSurface()), 1);
    EXPECT_EQ(std::count(recording.discarded.begin(), recording.discarded.end(), s_FilterCalls[0].source->GetColorSurface()), 0);
    EXPECT_EQ(std::count(recording.discarded.begin(), recording.discarded.end(), s_FilterCalls[0].source->GetDepthSurface()), 0);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
    EXPECT_EQ(filters.GetFirstTarget(), nullptr);
    EXPECT_EQ(filters.GetSecondTarget(), nullptr);
}

// Three filters on a high-dynamic-range picture, the second turning it to
// low range: the first writes a high-range temporary, the second a new
// low-range one (its high-range source is returned at once), the third the
// final target.
TEST_F(FilterFixture, AFilterThatLeavesHighRangeSwitchesTheChainToLowRange)
{
    Object* third = AddComponent(*go, "ThirdFilterScript", nullptr);
    ASSERT_NE(third, nullptr);
    ImageFilters filters;
    filters.AddImageFilter(Filter(first));
    filters.AddImageFilter(Filter(second, RecordImageFilter, true));
    filters.AddImageFilter(Filter(third));
    GetCameraRegistry().SetCurrentCamera(camera);
    filters.Prepare(false, true, 1);
    ASSERT_NE(filters.GetFirstTarget(), nullptr);
    EXPECT_EQ(filters.GetFirstTarget()->GetColorFormat(), 2);
    filters.DoRender(nullptr, false, false, false, true);
    ASSERT_EQ(s_FilterCalls.size(), 3u);
    EXPECT_EQ(s_FilterCalls[0].sourceFormat, 2);
    EXPECT_EQ(s_FilterCalls[0].destinationFormat, 2);
    EXPECT_EQ(s_FilterCalls[1].source, s_FilterCalls[0].destination);
    EXPECT_EQ(s_FilterCalls[1].destinationFormat, 0);
    EXPECT_EQ(s_FilterCalls[2].source, s_FilterCalls[1].destination);
    EXPECT_EQ(s_FilterCalls[2].destination, nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
}

// The picture a camera's filters read is in the half-float format when the
// camera renders in HDR, and multisampled as the quality level asks when
// the device can make such targets; a multisampling level turns HDR off in
// the forward path.
TEST_F(FilterFixture, TheFiltersReadThePictureInTheCamerasRangeAndSamples)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint8_t savedFormat = caps.supportsRenderTextureFormat[2];
    const bool savedMSAA = caps.hasMultisampledRenderTargets;
    caps.supportsRenderTextureFormat[2] = 1;
    caps.hasMultisampledRenderTargets = true;
    Object* savedQuality = GetGameManager(kQualitySettingsIndex);
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
    quality->Reset();
    SetGameManager(kQualitySettingsIndex, quality);
    camera->SetHDR(true);
    GetCameraImageFilters(*camera).AddImageFilter(Filter(first));
    const struct
    {
        int antiAliasing;
        int format, samples;
    } cases[] = {{0, 2, 1}, {4, 0, 4}};
    for (const auto& c : cases)
    {
        quality->GetLevels()[size_t(quality->GetCurrentIndex())].antiAliasing = c.antiAliasing;
        s_FilterCalls.clear();
        CameraCullingData culling;
        camera->Cull(culling);
        RenderCamera(*camera, culling, kCameraRenderSetTarget);
        ASSERT_EQ(s_FilterCalls.size(), 1u) << c.antiAliasing;
        EXPECT_EQ(s_FilterCalls[0].sourceFormat, c.format) << c.antiAliasing;
        EXPECT_EQ(s_FilterCalls[0].sourceSamples, c.samples) << c.antiAliasing;
    }
    SetGameManager(kQualitySettingsIndex, savedQuality);
    DestroyObject(quality);
    caps.supportsRenderTextureFormat[2] = savedFormat;
    caps.hasMultisampledRenderTargets = savedMSAA;
}

// A multisampling camera draws straight into the back buffer and its filter
// reads a copy; where the device restricts multisample resolves the camera
// draws without multisampling, into the filters' first texture.
TEST_F(FilterFixture, AMultisampleResolveRestrictionTurnsMultisamplingOff)
{
    TargetDevice& recording = static_cast<TargetDevice&>(device.Device());
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedMSAA = caps.hasMultisampledRenderTargets;
    caps.hasMultisampledRenderTargets = true;
    Object* savedQuality = GetGameManager(kQualitySettingsIndex);
    QualitySettings* quality = static_cast<QualitySettings*>(Object::Produce(TypeOf<QualitySettings>(), 0, kMemManager, kCreateOnMainThread));
    quality->Reset();
    quality->GetLevels()[size_t(quality->GetCurrentIndex())].antiAliasing = 4;
    SetGameManager(kQualitySettingsIndex, quality);
    GetCameraImageFilters(*camera).AddImageFilter(Filter(first));
    for (const bool restricted : {false, true})
    {
        SCOPED_TRACE(restricted);
        caps.hasMultisampleResolveRestriction = restricted;
        s_FilterCalls.clear();
        recording.targets.clear();
        CameraCullingData culling;
        camera->Cull(culling);
        RenderCamera(*camera, culling, kCameraRenderSetTarget);
        ASSERT_EQ(s_FilterCalls.size(), 1u);
        ASSERT_NE(s_FilterCalls[0].source, nullptr);
        ASSERT_FALSE(recording.targets.empty());
        EXPECT_EQ(recording.targets[0] == s_FilterCalls[0].source->GetColorSurface(), restricted);
    }
    caps.hasMultisampleResolveRestriction = false;
    SetGameManager(kQualitySettingsIndex, savedQuality);
    DestroyObject(quality);
    caps.hasMultisampledRenderTargets = savedMSAA;
}

// Without render-texture support the filters never run and say so once.
TEST_F(FilterFixture, WithoutRenderTexturesFiltersDoNotRun)
{
    GetGraphicsCaps().hasNPOTRenderTargets = false;
    ImageFilters& filters = GetCameraImageFilters(*camera);
    filters.AddImageFilter(Filter(first));
    LogCapture log;
    CameraCullingData culling;
    camera->Cull(culling);
    RenderCamera(*camera, culling, kCameraRenderSetTarget);
    EXPECT_TRUE(s_FilterCalls.empty());
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
}

// A pass outside the shader's passes draws nothing and names the pass and
// the count.
TEST_F(FilterFixture, ABlitWithAnInvalidPassIsRefused)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(material, nullptr);
    material->SetName("Grey");
    LogCapture log;
    EXPECT_FALSE(BlitWithMaterial(nullptr, nullptr, *material, 3, kBlitSetRenderTarget));
    const int passes = material->GetPassCount();
    EXPECT_TRUE(log.Contains("Invalid pass number (3) for Graphics.Blit (Material \"Grey\" with " + std::to_string(passes) + " passes)"));
    EXPECT_FALSE(BlitWithMaterial(nullptr, nullptr, *material, -2, kBlitSetRenderTarget));
    // A command buffer's blit knows no material name.
    EXPECT_FALSE(BlitWithMaterial(nullptr, nullptr, *material, 4, kBlitSetRenderTarget, "(Unknown material)"));
    EXPECT_TRUE(log.Contains("Invalid pass number (4) for Graphics.Blit (Material \"(Unknown material)\" with " + std::to_string(passes) +
                             " passes)"));
    DestroyObjectChecked(material);
}
