// Command buffers attached to a camera's render events: the order the
// events run in, what their commands reach through the services the
// engine installs, and what the camera keeps of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/renderloop/CommandBufferEvents.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/CommandBufferShaderServices.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/CommandBufferTextureServices.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/common/LogCapture.h"

namespace
{
// What ran, in order: events by number, the image filter as -1.
std::vector<int> s_Ran;
void RecordEvent(int event) { s_Ran.push_back(event); }
void RecordFilter(Object*, RenderTexture*, RenderTexture*) { s_Ran.push_back(-1); }

// A value of the global sheet read while an event runs.
float s_SeenValue = 0.0f;
void ReadGlobalValue(int)
{
    const ShaderPropertySheet& sheet = GetGlobalShaderState()->GetProperties();
    const int32_t index = sheet.FindPropertyIndex(MakeFastPropertyName("_EventValue"), kShaderPropFloat);
    s_SeenValue = index >= 0 ? sheet.GetFloat(index) : -1.0f;
}

RenderingCommandBuffer* NewBuffer(const char* name)
{
    return NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, name);
}

void AddPluginEvent(RenderingCommandBuffer& buffer, void (*callback)(int), int id)
{
    RenderCommandPluginEvent record = {};
    record.callback = callback;
    record.eventID = id;
    buffer.AddCommand(kRenderCommandPluginEvent, &record, sizeof(record));
}

struct CommandBufferFixture : public ::testing::Test
{
    void SetUp() override
    {
        GetCameraRegistry().Clear();
        savedServices = GetCommandBufferServices();
        InstallCameraCommandBufferServices();
        InstallShaderCommandBufferServices();
        InstallTextureCommandBufferServices();
        ownsGlobal = GetGlobalShaderState() == nullptr;
        if (ownsGlobal)
            GlobalShaderState::Create();
        ownsPool = GetTemporaryRenderTexturePool() == nullptr;
        if (ownsPool)
            CreateTemporaryRenderTexturePool();
        savedDepthTextures = GetGraphicsCaps().supportsDepthTextures;
        GetGraphicsCaps().supportsDepthTextures = true;
        go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        camera->SetTargetSizeOverride(32, 16);
        camera->SetClearFlags(2);
        ClearLogOnceSet();
    }
    void TearDown() override
    {
        if (go != nullptr)
        {
            GetCameraRegistry().RemoveCamera(*camera);
            DestroyObjectChecked(go);
        }
        GetCameraRegistry().Clear();
        GetGraphicsCaps().supportsDepthTextures = savedDepthTextures;
        GetTemporaryRenderTexturePool()->ExpireTemporaries(0);
        if (ownsPool)
            DestroyTemporaryRenderTexturePool();
        if (ownsGlobal)
            GlobalShaderState::Destroy();
        SetCommandBufferServices(savedServices);
        s_Ran.clear();
        s_SeenValue = 0.0f;
    }
    // Every event of the camera records its number when it runs.
    void RecordEveryEvent()
    {
        for (int event = 0; event < kCameraEventCount; ++event)
        {
            RenderingCommandBuffer* buffer = NewBuffer("recorder");
            AddPluginEvent(*buffer, RecordEvent, event);
            camera->AddCommandBuffer(event, buffer);
            buffer->Release(kMemRenderer);
        }
    }
    void Render(uint32_t flags = kCameraRenderSetTarget)
    {
        CameraCullingData culling;
        camera->Cull(culling, kCullFlagForceEvenIfDisabled);
        RenderCamera(*camera, culling, flags);
    }

    RecordingDeviceScope device;
    CommandBufferServices savedServices = {};
    bool ownsGlobal = false;
    bool ownsPool = false;
    bool savedDepthTextures = false;
    GameObject* go = nullptr;
    Camera* camera = nullptr;
};
} // namespace

// Which events one render runs, and in which order, for the settings that
// add steps: the depth texture, a skybox clear and an image filter (which
// runs between events 18 and 19).
TEST_F(CommandBufferFixture, ARenderRunsItsEventsInOrder)
{
    struct Case
    {
        const char* name;
        int32_t depthTextureMode;
        uint32_t clearFlags;
        bool imageFilter;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"plain", 0, 2, false, {10, 11, 12, 13, 16, 17, 18, 19, 20}},
        {"depth texture", kDepthTextureDepth, 2, false, {0, 1, 10, 11, 12, 13, 16, 17, 18, 19, 20}},
        {"skybox", 0, 1, false, {10, 11, 14, 15, 12, 13, 16, 17, 18, 19, 20}},
        {"image filter", 0, 2, true, {10, 11, 12, 13, 16, 17, 18, -1, 19, 20}},
        {"all", kDepthTextureDepth, 1, true, {0, 1, 10, 11, 14, 15, 12, 13, 16, 17, 18, -1, 19, 20}},
    };
    RecordEveryEvent();
    for (const Case& c : cases)
    {
        camera->SetDepthTextureMode(c.depthTextureMode);
        camera->SetClearFlags(c.clearFlags);
        ImageFilter filter;
        filter.component = go->QueryComponent<Transform>()->GetInstanceID();
        filter.renderFunction = RecordFilter;
        if (c.imageFilter)
            GetCameraImageFilters(*camera).AddImageFilter(filter);
        s_Ran.clear();
        Render();
        EXPECT_EQ(s_Ran, c.expected) << c.name;
        if (c.imageFilter)
            GetCameraImageFilters(*camera).RemoveImageFilter(filter);
    }
}

// Rendered from script while disabled, the camera still runs its last event;
// a disabled camera in the registry's pass renders nothing.
TEST_F(CommandBufferFixture, ADisabledCameraRenderedFromScriptRunsTheLastEvent)
{
    RecordEveryEvent();
    camera->SetEnabled(false);
    Render(kCameraRenderSetTarget | kCameraRenderEvenIfDisabled);
    ASSERT_FALSE(s_Ran.empty());
    EXPECT_EQ(s_Ran.back(), 20);
    s_Ran.clear();
    Render(kCameraRenderSetTarget);
    EXPECT_EQ(std::find(s_Ran.begin(), s_Ran.end(), 20), s_Ran.end()) << "not enabled, not asked for";
}

// A global value set before the opaque objects is in the global sheet while
// they draw and after; the sheet is the one the draws copy.
TEST_F(CommandBufferFixture, AGlobalValueSetBeforeTheOpaqueObjectsReachesTheGlobalSheet)
{
    RenderingCommandBuffer* set = NewBuffer("set");
    RenderCommandSetGlobalFloat value = {GetShaderPropertyID("_EventValue"), 0.75f};
    set->AddCommand(kRenderCommandSetGlobalFloat, &value, sizeof(value));
    RenderCommandSetGlobalVector vector = {GetShaderPropertyID("_EventVector"), {1, 2, 3, 4}};
    set->AddCommand(kRenderCommandSetGlobalVector, &vector, sizeof(vector));
    camera->AddCommandBuffer(kCameraEventBeforeForwardOpaque, set);
    RenderingCommandBuffer* read = NewBuffer("read");
    AddPluginEvent(*read, ReadGlobalValue, 0);
    camera->AddCommandBuffer(kCameraEventAfterForwardOpaque, read);
    Render();
    EXPECT_EQ(s_SeenValue, 0.75f);
    const ShaderPropertySheet& sheet = GetGlobalShaderState()->GetProperties();
    const int32_t index = sheet.FindPropertyIndex(MakeFastPropertyName("_EventVector"), kShaderPropVector);
    ASSERT_GE(index, 0);
    EXPECT_EQ(sheet.GetVector(index), Vector4f(1, 2, 3, 4));
    set->Release(kMemRenderer);
    read->Release(kMemRenderer);
}

// A temporary a buffer acquires is the target of its SetRenderTarget and
// goes back to the pool when the camera's frame ends; a SetRenderTarget
// naming a temporary never acquired is reported once and changes nothing.
TEST_F(CommandBufferFixture, TemporariesLiveForTheCameraFrameAndUnknownOnesAreReported)
{
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const int createdBefore = pool.GetCreatedCount();
    RenderingCommandBuffer* buffer = NewBuffer("temporaries");
    RenderCommandAcquireTemporary acquire = {};
    acquire.nameID = GetShaderPropertyID("_EventTemporary");
    acquire.width = 8;
    acquire.height = 4;
    acquire.antiAliasing = 1;
    buffer->AddCommand(kRenderCommandAcquireTemporaryTarget, &acquire, sizeof(acquire));
    RenderCommandSetRenderTarget target = {};
    target.builtinType = -1;
    target.nameID = acquire.nameID;
    buffer->AddCommand(kRenderCommandSetRenderTarget, &target, sizeof(target));
    target.nameID = GetShaderPropertyID("_EventNeverAcquired");
    buffer->AddCommand(kRenderCommandSetRenderTarget, &target, sizeof(target));
    camera->AddCommandBuffer(kCameraEventAfterEverything, buffer);

    LogCapture log;
    Render();
    Render();
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture _EventNeverAcquired not found while executing temporaries (SetRenderTarget)"), 1u);
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore + 1) << "the second frame reuses the first one's texture";
    EXPECT_EQ(pool.GetInUseCount(), 0u);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the buffer's target change is undone";
    for (const auto& message : log.Messages())
        EXPECT_EQ(message.message.find("service"), std::string::npos) << message.message;
    buffer->Release(kMemRenderer);
}

// The camera holds one reference per attached buffer and drops them all
// when it is destroyed.
TEST_F(CommandBufferFixture, ADestroyedCameraReleasesItsBuffers)
{
    RenderingCommandBuffer* buffer = NewBuffer("kept");
    camera->AddCommandBuffer(kCameraEventBeforeSkybox, buffer);
    camera->AddCommandBuffer(kCameraEventAfterEverything, buffer);
    EXPECT_EQ(buffer->GetRefCount(), 3);
    EXPECT_EQ(camera->GetCommandBuffers().Get(kCameraEventAfterEverything).size(), 1u);
    GetCameraRegistry().RemoveCamera(*camera);
    DestroyObjectChecked(go);
    go = nullptr;
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->Release(kMemRenderer);
}

// Command buffers ask the camera for its built-in targets: kind 2 is what
// the render draws into (its target texture outside a render), kind 1 the
// active render texture, other kinds the render loop's textures.
TEST_F(CommandBufferFixture, BuiltinTargetsComeFromTheCamera)
{
    EXPECT_EQ(camera->GetTargetForBuiltinKind(2), nullptr) << "the back buffer";
    EXPECT_EQ(camera->GetTargetForBuiltinKind(3), nullptr);
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    texture->Reset();
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->AwakeAfterLoad(4);
    camera->SetTargetTexture(texture);
    EXPECT_EQ(camera->GetTargetForBuiltinKind(2), texture);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(camera->GetTargetForBuiltinKind(1), texture);
    RenderTexture::SetActive(nullptr);
    camera->SetTargetTexture(nullptr);
    DestroyObjectChecked(texture);
}

// The array commands set arrays, one element long too; the single-value
// commands set single values.
TEST_F(CommandBufferFixture, ArrayCommandsSetArraysOfTheirLength)
{
    RenderingCommandBuffer* buffer = NewBuffer("arrays");
    struct
    {
        RenderCommandArrayHeader header;
        float values[1];
    } one = {{GetShaderPropertyID("_EventOneFloat"), 1}, {0.5f}};
    buffer->AddCommand(kRenderCommandSetGlobalFloatArray, &one, sizeof(one));
    struct
    {
        RenderCommandArrayHeader header;
        float values[8];
    } two = {{GetShaderPropertyID("_EventTwoVectors"), 2}, {1, 2, 3, 4, 5, 6, 7, 8}};
    buffer->AddCommand(kRenderCommandSetGlobalVectorArray, &two, sizeof(two));
    RenderCommandSetGlobalFloat single = {GetShaderPropertyID("_EventSingle"), 2.0f};
    buffer->AddCommand(kRenderCommandSetGlobalFloat, &single, sizeof(single));
    camera->AddCommandBuffer(kCameraEventAfterEverything, buffer);
    buffer->Release(kMemRenderer);
    Render();
    const ShaderPropertySheet& sheet = GetGlobalShaderState()->GetProperties();
    const int32_t floats = sheet.FindPropertyIndex(MakeFastPropertyName("_EventOneFloat"), kShaderPropFloat);
    ASSERT_GE(floats, 0);
    EXPECT_EQ(sheet.GetArraySize(floats), 1u);
    EXPECT_EQ(sheet.GetFloatArrayData(floats)[0], 0.5f);
    const int32_t vectors = sheet.FindPropertyIndex(MakeFastPropertyName("_EventTwoVectors"), kShaderPropVector);
    ASSERT_GE(vectors, 0);
    EXPECT_EQ(sheet.GetArraySize(vectors), 2u);
    EXPECT_EQ(sheet.GetVectorArrayData(vectors)[1], Vector4f(5, 6, 7, 8));
    const int32_t value = sheet.FindPropertyIndex(MakeFastPropertyName("_EventSingle"), kShaderPropFloat);
    ASSERT_GE(value, 0);
    EXPECT_EQ(sheet.GetArraySize(value), 0u);
    EXPECT_EQ(sheet.GetFloat(value), 2.0f);
}

// A temporary larger than the device allows, or a fraction of the camera's
// size beyond it, is refused with an error; the SetRenderTarget to it then
// finds no temporary.
TEST_F(CommandBufferFixture, AnImpossibleTemporaryIsRefused)
{
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    const int createdBefore = pool.GetCreatedCount();
    const int limit = GetGraphicsCaps().maxTextureSize;
    RenderingCommandBuffer* buffer = NewBuffer("impossible");
    RenderCommandAcquireTemporary acquire = {};
    acquire.nameID = GetShaderPropertyID("_EventHuge");
    acquire.width = INT32_MIN;
    acquire.height = 4;
    buffer->AddCommand(kRenderCommandAcquireTemporaryTarget, &acquire, sizeof(acquire));
    acquire.width = 4;
    acquire.height = limit + 1;
    buffer->AddCommand(kRenderCommandAcquireTemporaryTarget, &acquire, sizeof(acquire));
    camera->AddCommandBuffer(kCameraEventAfterEverything, buffer);
    buffer->Release(kMemRenderer);
    LogCapture log;
    Render();
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture of -2147483648 x 4 is not possible"), 1u);
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture of 4 x " + std::to_string(limit + 1) + " is not possible"), 1u);
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore);
    EXPECT_EQ(pool.GetInUseCount(), 0u);
}
