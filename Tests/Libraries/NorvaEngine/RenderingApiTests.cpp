// The render-side script API over its internal calls: textures made in code
// (their size checks, pixel reads and writes by mip level, the one-way
// readable switch), render textures (pool depth kinds and camera-relative
// sizes, late configuration), renderers' sorting values and materials'
// passes, with what a script sees when it misuses them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Display.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Libraries/NorvaEngine/Mesh.h"
#include "Libraries/NorvaEngine/RenderBuffer.h"
#include "Libraries/NorvaEngine/Rendering.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::Color;

namespace
{
// Calls the managed rendering classes as a script would and looks at what arrived on the engine
// side. The fixture installs a recording device and a pool of temporary textures, and remembers
// the instance IDs of the objects made. Tests reach the engine object behind a wrapper by that ID,
// read the device's records, and tell two kinds of refusal apart: exceptions, caught by RaisedBy,
// and messages, held by a log capture. Many cases take a count before a call and compare with it
// afterwards, because the counters are shared with earlier steps.
constexpr int32_t kARGB32 = NorvaEngine::Texture2D::kFormatARGB32;

// Records what compute-buffer uploads and counter copies reach the device.
class ComputeRecordingDevice : public DrawingTestDevice
{
public:
    // Byte sizes in the order of the uploads. Static, because the device is built through a plain
    // function and the tests read the records without a pointer to it; SetUp must therefore clear
    // both records.
    static inline std::vector<size_t> s_Uploads;
    static inline int s_CountCopies = 0;

    // Notes the size and passes the upload on, so the buffer still behaves as on the base device.
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        s_Uploads.push_back(size);
        DrawingTestDevice::SetComputeBufferData(buffer, data, size);
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset) override
    {
        ++s_CountCopies;
        DrawingTestDevice::CopyComputeBufferCount(source, destination, byteOffset);
    }
    // A static function without parameters, so that its address can be handed to the device scope
    // in SetUp.
    static GfxDevice* Make() { return new ComputeRecordingDevice(); }
};

// Owns whatever global state a rendering test needs and gives back just what it created itself:
// the pool and the shader state may already exist.
class RenderingApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        ComputeRecordingDevice::s_Uploads.clear();
        ComputeRecordingDevice::s_CountCopies = 0;
        m_Device.emplace(&ComputeRecordingDevice::Make);
        // Has to be asked before the next line, after which a pool would be found in either case.
        m_OwnsPool = GetTemporaryRenderTexturePool() == nullptr;
        CreateTemporaryRenderTexturePool();
    }
    // Takes things down in order of dependence: pooled textures, the objects made, the
    // capabilities and shader state, and the device last, so that engine objects are destroyed
    // while their device is still in place. A pool that was there before the test stays and just
    // loses its temporaries.
    void TearDown() override
    {
        if (m_OwnsPool)
            DestroyTemporaryRenderTexturePool();
        else if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->DestroyAllTemporaries();
        for (int32_t id : m_Made)
        {
            // A test may have destroyed the object itself, and the pool may have done so a moment
            // ago; the ID is then no longer found.
            if (Object* object = FindObjectByInstanceID(id))
                DestroyObject(object);
        }
        m_Made.clear();
        m_Caps.reset();
        if (m_OwnsShaderState)
            GlobalShaderState::Destroy();
        m_OwnsShaderState = false;
        m_Device.reset();
        EngineApiTest::TearDown();
    }

    // Registers an object for TearDown and returns it, so the call can wrap an expression. It
    // belongs after Construct: until then the wrapper's ID is 0, and an object with ID 0 is passed
    // over and not remembered.
    template<class T>
    T* Keep(T* object)
    {
        if (object != nullptr && object->GetInstanceID() != 0)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }

    // new Texture2D(width, height, ARGB32, mipmaps) as a script makes it.
    NorvaEngine::Texture2D* NewTexture(int32_t width, int32_t height, bool mipmaps, const char* name = "Painted")
    {
        // New gives a wrapper with no engine object behind it; Construct makes that object and
        // links the two.
        auto* texture = trx::New<NorvaEngine::Texture2D>();
        texture->Construct(width, height, kARGB32, mipmaps);
        texture->set_name(trx::String::FromUtf8(name));
        return Keep(texture);
    }

    // Goes from a wrapper to its engine object. The lookup result is used unchecked and the cast
    // is static, so the object must still be alive and T must be its actual type.
    template<class T>
    static T& Native(NorvaEngine::Object* object)
    {
        return *static_cast<T*>(FindObjectByInstanceID(object->GetInstanceID()));
    }

    static Color At(trx::Array<Color>* pixels, int32_t index) { return (*pixels)[index]; }
    // A material on a shader of one usable pass, built on the test device.
    NorvaEngine::Material* NewOnePassMaterial()
    {
        // Held by the fixture and not by this method, so that the changed capabilities stay in
        // force while the test draws. They are set before the shader awakes.
        m_Caps.emplace();
        // Graphics start-up makes the global shader state the player applies passes with.
        if (GetGlobalShaderState() == nullptr)
        {
            GlobalShaderState::Create();
            m_OwnsShaderState = true;
        }
        (*m_Caps)->glslProgramKindCount = 1;
        (*m_Caps)->glslProgramKinds[0] = 4;
        auto* shader = static_cast<::Shader*>(Object::Produce(TypeOf<::Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/OnePass";
        SerializedSubShader subShader;
        // The pass goes into the sub-shader before that is copied into the parsed form; adding it
        // to the local afterwards would not reach the shader.
        subShader.m_Passes.push_back(lumicode_test::UsableSerializedPass());
        parsed.m_SubShaders.push_back(subShader);
        // Comes after the parsed form is filled, since awaking turns that form into the shader the
        // device can use.
        shader->AwakeAfterLoad(0);
        m_Made.push_back(shader->GetInstanceID());
        auto* material = trx::New<NorvaEngine::Material>();
        material->Construct(static_cast<NorvaEngine::Shader*>(GetManagedWrapper(shader)));
        return Keep(material);
    }

    // Optional, so that the device appears and disappears at chosen points of SetUp and TearDown
    // and not with the fixture object.
    std::optional<RecordingDeviceScope> m_Device;
    std::optional<lumicode_test::ScopedCaps> m_Caps;
    // True just when NewOnePassMaterial created the state, so TearDown leaves one that was already
    // there alone.
    bool m_OwnsShaderState = false;
    std::vector<int32_t> m_Made;
    // Set from whether a pool existed before SetUp; decides between destroying the pool and
    // emptying it.
    bool m_OwnsPool = false;
};

// A current camera of 1024 x 768 pixels for the pool's relative sizes.
class ScopedCurrentCamera
{
public:
    // Copies the current hooks and replaces a single one, so the others go on working as before.
    // The replacement captures nothing and reports a fixed rectangle at the origin.
    ScopedCurrentCamera()
        : m_Previous(GetCameraTargetHooks())
    {
        CameraTargetHooks hooks = m_Previous;
        hooks.currentCameraPixelRect = [](float rect[4], bool* renderingNow) {
            rect[0] = 0.0f;
            rect[1] = 0.0f;
            rect[2] = 1024.0f;
            rect[3] = 768.0f;
            if (renderingNow != nullptr)
                *renderingNow = false;
            return true;
        };
        SetCameraTargetHooks(hooks);
    }
    // Puts the saved hooks back, so relative sizes depend on a real camera again after the scope
    // ends.
    ~ScopedCurrentCamera() { SetCameraTargetHooks(m_Previous); }

private:
    CameraTargetHooks m_Previous;
};
} // namespace

// A refusal shows in two places: the log names the reason, and the exception says just that
// creation failed. Sizes too large in either direction and a negative width all take this route.
TEST_F(RenderingApiTest, ATextureOfBadSizesIsRefusedWithTheTexturesReasonAndTheCreationException)
{
    struct Case
    {
        int32_t width, height;
    };
    for (const Case c : {Case{20000, 4}, Case{-1, 4}, Case{4, 16385}})
    {
        // Made anew for each case, so a count of one belongs to that case alone.
        LogCapture log;
        auto* texture = trx::New<NorvaEngine::Texture2D>();
        const Raised raised = RaisedBy([&] { texture->Construct(c.width, c.height, kARGB32, false); });
        EXPECT_EQ(raised.className, "NorvaEngine.NorvaException") << c.width << "x" << c.height;
        EXPECT_EQ(raised.message, "Failed to create texture because of invalid parameters.");
        EXPECT_EQ(log.Count("Texture has out of range width / height"), 1u) << c.width << "x" << c.height;
        // The engine object made for it is gone; the wrapper stays unlinked.
        EXPECT_EQ(texture->GetInstanceID(), 0);
    }

    LogCapture log;
    auto* volume = trx::New<NorvaEngine::Texture3D>();
    // Width 3 is the offending size here; 4 is a power of two. The volume has its own message in
    // the log but raises the same exception as the flat texture.
    const Raised raised = RaisedBy([&] { volume->Construct(3, 4, 4, kARGB32, false); });
    EXPECT_EQ(raised.className, "NorvaEngine.NorvaException");
    EXPECT_EQ(raised.message, "Failed to create texture because of invalid parameters.");
    EXPECT_EQ(log.Count("Texture3D has non-power of two size (3x4x4)"), 1u);
}

// A 16 x 8 texture halves to 8 x 4, 4 x 2, 2 x 1 and 1 x 1, which makes five levels. Level 3
// therefore holds two pixels and level 0 holds 128.
TEST_F(RenderingApiTest, PixelsAreReadAndWrittenByMipLevelWithTheLevelsChecked)
{
    NorvaEngine::Texture2D* texture = NewTexture(16, 8, true);
    LogCapture log;
    trx::Array<Color>* level3 = texture->GetPixels(3);
    ASSERT_NE(level3, nullptr);
    EXPECT_EQ(level3->Length(), 2);
    EXPECT_EQ(texture->GetPixels()->Length(), 16 * 8);
    EXPECT_TRUE(log.Messages().empty());

    // Past the chain (levels 0 to 4): one zero colour and the error.
    trx::Array<Color>* level5 = texture->GetPixels(5);
    // The answer is an array of one element and not null, so a script that reads the first pixel
    // goes on running.
    ASSERT_EQ(level5->Length(), 1);
    EXPECT_EQ(At(level5, 0).a, 0.0f);
    EXPECT_EQ(log.Count("Invalid mip level"), 1u);

    // A level written whole from Color32 values; one element short writes
    // nothing and says nothing.
    log.Clear();
    auto* level1 = trx::Array<NorvaEngine::Color32>::New(8 * 4);
    for (int32_t i = 0; i < level1->Length(); ++i)
        (*level1)[i] = NorvaEngine::Color32{255, 0, 0, 255};
    texture->SetPixels32(level1, 1);
    // Index 31 is the last of the 8 * 4 pixels, so the whole level was written and not just its
    // start.
    EXPECT_EQ(At(texture->GetPixels(1), 31).r, 1.0f);
    texture->SetPixels32(trx::Array<NorvaEngine::Color32>::New(16 * 8 - 1));
    EXPECT_EQ(At(texture->GetPixels(), 0).a, 0.0f);
    EXPECT_TRUE(log.Messages().empty());
    // Unlike the short array, a bad level is logged. The 5 in the message is the number of levels,
    // one more than the last valid index.
    texture->SetPixels32(level1, -1);
    EXPECT_EQ(log.Count("SetPixels32 failed: invalid miplevel, must be between 0 and 5"), 1u);

    // Blocks larger than any texture are refused before an array is made.
    log.Clear();
    // 70000 * 70000 is 4,900,000,000, which 32 bits would wrap to 605,032,704, a length that looks
    // usable. The block has to be refused on its real size; the result is an empty array, not
    // null.
    EXPECT_EQ(texture->GetPixels(0, 0, 70000, 70000, 0)->Length(), 0);
    EXPECT_EQ(texture->GetPixels(0, 0, -2, 4, 0)->Length(), 0);
    EXPECT_EQ(log.Count("Texture rectangle is out of bounds"), 2u);
}

// In a row of four pixels, x = -1 wraps round to x = 3 under mode 0 and is held at x = 0 under
// mode 1. Each half checks the other pixel too, so a write to both would fail.
TEST_F(RenderingApiTest, SetPixelOutsideTheImageWrapsOrClampsByTheWrapMode)
{
    NorvaEngine::Texture2D* texture = NewTexture(4, 2, false);
    const Color red{1, 0, 0, 1};
    texture->set_wrapMode(0);
    EXPECT_EQ(texture->get_wrapMode(), 0);
    texture->SetPixel(-1, 0, red);
    trx::Array<Color>* pixels = texture->GetPixels();
    EXPECT_EQ(At(pixels, 3).r, 1.0f);
    EXPECT_EQ(At(pixels, 0).r, 0.0f);

    NorvaEngine::Texture2D* clamped = NewTexture(4, 2, false, "Clamped");
    clamped->set_wrapMode(1);
    clamped->SetPixel(-1, 0, red);
    pixels = clamped->GetPixels();
    EXPECT_EQ(At(pixels, 0).r, 1.0f);
    EXPECT_EQ(At(pixels, 3).r, 0.0f);
}

// Writing works up to the call that seals the texture. After it, reads, writes and a further Apply
// all raise the same exception with the texture's name in it.
TEST_F(RenderingApiTest, ATextureMadeNoLongerReadableRefusesEveryPixelCall)
{
    NorvaEngine::Texture2D* texture = NewTexture(4, 4, false, "Sealed");
    texture->SetPixel(1, 1, Color{0, 1, 0, 1});
    texture->Apply(false, true);
    const std::string text =
        "Texture 'Sealed' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
        "Texture Import Settings.";
    // The calls run while the array is being filled, one after another on the same sealed texture;
    // the loop below then checks their common result.
    const Raised raisedBy[] = {
        RaisedBy([&] { texture->GetPixels(); }),
        RaisedBy([&] { texture->SetPixel(0, 0, Color{}); }),
        RaisedBy([&] { texture->GetPixelBilinear(0.5f, 0.5f); }),
        RaisedBy([&] { texture->SetPixels(0, 0, 1, 1, trx::Array<Color>::New(1)); }),
        RaisedBy([&] { texture->SetPixels32(trx::Array<NorvaEngine::Color32>::New(16)); }),
        RaisedBy([&] { texture->Apply(); }),
    };
    for (const Raised& raised : raisedBy)
    {
        EXPECT_EQ(raised.className, "NorvaEngine.NorvaException");
        EXPECT_EQ(raised.message, text);
    }
    // A plain texture's size is not the script's to set.
    EXPECT_EQ(RaisedBy([&] { texture->set_width(8); }).className, "System.Exception");
}

// The wrapper is the object a script holds, so the engine must hand back the same one each time
// and must cope with a wrapper whose engine object has gone.
TEST_F(RenderingApiTest, DestroyedTexturesRaiseANullReferenceAndReturnedObjectsKeepOneWrapper)
{
    NorvaEngine::Texture2D* texture = NewTexture(2, 2, false);
    auto* material = trx::New<NorvaEngine::Material>();
    material->Construct(nullptr);
    Keep(material);
    auto* renderer = static_cast<NorvaEngine::Renderer*>(NewGameObject("Drawn")->AddComponent(TypeOfClass("MeshRenderer")));
    ASSERT_NE(renderer, nullptr);
    renderer->set_sharedMaterial(material);
    EXPECT_EQ((*renderer->get_sharedMaterials())[0], material);
    // Two separate calls may build two arrays, yet the material inside must be the identical
    // wrapper.
    EXPECT_EQ((*renderer->get_sharedMaterials())[0], (*renderer->get_sharedMaterials())[0]);

    // Destroys just the engine object; the wrapper survives and its later calls find nothing
    // behind it.
    DestroyObject(&Native<::Texture2D>(texture));
    for (const Raised& raised : {RaisedBy([&] { texture->get_width(); }), RaisedBy([&] { texture->GetPixels(); }),
                                 RaisedBy([&] { texture->SetPixel(0, 0, Color{}); })})
    {
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
    }
}

// 24 bits give depth kind 2, 16 bits and a mere 1 bit give kind 1, and zero or a negative number
// gives no depth. The kind is read from the engine object, since that is where the mapping ends
// up.
TEST_F(RenderingApiTest, TemporariesMapDepthBitsToKindsAndTakeTheCamerasSize)
{
    struct Case
    {
        int32_t bits;
        int kind;
    };
    for (const Case c : {Case{24, 2}, Case{16, 1}, Case{1, 1}, Case{-5, 0}, Case{0, 0}})
    {
        NorvaEngine::RenderTexture* texture = NorvaEngine::RenderTexture::GetTemporary(256, 256, c.bits);
        ASSERT_NE(texture, nullptr) << c.bits;
        EXPECT_EQ(Native<::RenderTexture>(texture).GetDepthFormat(), c.kind) << c.bits;
        EXPECT_EQ(texture->get_width(), 256);
        NorvaEngine::RenderTexture::ReleaseTemporary(texture);
    }
    // A texture handed back comes out again as the same wrapper.
    NorvaEngine::RenderTexture* first = NorvaEngine::RenderTexture::GetTemporary(64, 32);
    // Released before the same size is asked for again; otherwise the pool would have to supply a
    // second texture.
    NorvaEngine::RenderTexture::ReleaseTemporary(first);
    EXPECT_EQ(NorvaEngine::RenderTexture::GetTemporary(64, 32), first);

    EXPECT_EQ(NorvaEngine::RenderTexture::GetTemporary(64, 64, 0, 7, 0, 3), nullptr);
    // Relative sizes need a current camera.
    EXPECT_EQ(NorvaEngine::RenderTexture::GetTemporary(-2, -2), nullptr);
    // Stays in force to the end of the test. A size of -2 now means half the camera's size: 1024 /
    // 2 = 512 and 768 / 2 = 384.
    ScopedCurrentCamera camera;
    NorvaEngine::RenderTexture* half = NorvaEngine::RenderTexture::GetTemporary(-2, -2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->get_width(), 512);
    EXPECT_EQ(half->get_height(), 384);

    LogCapture log;
    // A size beyond the limit gives null and one message, where constructing a texture of such a
    // size raises an exception.
    EXPECT_EQ(NorvaEngine::RenderTexture::GetTemporary(20000, 4), nullptr);
    EXPECT_EQ(log.Messages().size(), 1u);
}

// Width and height can be set freely until Create has made the surfaces. A value out of range is
// logged and leaves the previous one standing, and so is any width set after creation.
TEST_F(RenderingApiTest, ARenderTextureIsConfiguredUntilItsSurfacesExist)
{
    auto* texture = trx::New<NorvaEngine::RenderTexture>();
    texture->Construct(64, 32, 24);
    Keep(texture);
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    ::RenderTexture& native = Native<::RenderTexture>(texture);
    EXPECT_EQ(native.GetDepthFormat(), 2);
    // The default format has been replaced by a concrete one by the time a script can read it.
    EXPECT_NE(texture->get_format(), NorvaEngine::RenderTexture::kFormatDefault);

    LogCapture log;
    texture->set_width(-4);
    texture->set_height(100000);
    EXPECT_EQ(texture->get_width(), 64);
    EXPECT_EQ(texture->get_height(), 32);
    EXPECT_EQ(log.Messages().size(), 2u);

    log.Clear();
    texture->set_width(128);
    EXPECT_EQ(texture->get_width(), 128);
    // The turning point of the test: before it a width of 128 is accepted, after it a width of 16
    // is refused.
    ASSERT_TRUE(native.Create());
    texture->set_width(16);
    EXPECT_EQ(log.Count("Setting width of already created render texture is not supported!"), 1u);
    EXPECT_EQ(texture->get_width(), 128);

    // Made active and then replaced by the screen, so the texture is not the active target when it
    // is destroyed.
    NorvaEngine::RenderTexture::set_active(texture);
    NorvaEngine::RenderTexture::set_active(nullptr);
    DestroyObject(&native);
    EXPECT_EQ(RaisedBy([&] { texture->get_width(); }).className, "System.NullReferenceException");
}

// The order is stored in a signed 16-bit value, so 40000 comes back as 40000 - 65536 = -25536,
// with no error.
TEST_F(RenderingApiTest, RendererSortingOrderWrapsToSixteenBitsAndUnknownLayerIdsAreRefused)
{
    NorvaEngine::GameObject* gameObject = NewGameObject("Drawn");
    auto* renderer = static_cast<NorvaEngine::Renderer*>(gameObject->AddComponent(TypeOfClass("MeshRenderer")));
    ASSERT_NE(renderer, nullptr);
    renderer->set_sortingOrder(40000);
    EXPECT_EQ(renderer->get_sortingOrder(), -25536);

    LogCapture log;
    // A position in the list, not a layer's unique ID.
    renderer->set_sortingLayerID(1);
    EXPECT_EQ(log.Count("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list)."), 1u);
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);
}

// Swaps in a mapper that holds a single shader, so the results do not depend on a project's list.
// The shader is stored under its newer name and must also answer to the older, shorter one.
TEST_F(RenderingApiTest, AShaderIsFoundByItsNameOrAnOldNameThroughTheScriptMapper)
{
    Object* previous = GetGameManager(kScriptMapperIndex);
    auto* mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    mapper->Reset();
    SetGameManager(kScriptMapperIndex, mapper);
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    shader->Reset();
    shader->SetName("Legacy Shaders/Diffuse");
    mapper->GetShaders().m_ObjectToName.emplace(PPtr<Shader>(shader->GetInstanceID()), "Legacy Shaders/Diffuse");
    // The entry was put straight into the map, so the index that lookups by name use has to be
    // rebuilt before Find can see it.
    mapper->GetShaders().RebuildIndex();

    NorvaEngine::Shader* found = NorvaEngine::Shader::Find(trx::String::FromUtf8("Diffuse"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetInstanceID(), shader->GetInstanceID());
    EXPECT_EQ(NorvaEngine::Shader::Find(trx::String::FromUtf8("Legacy Shaders/Diffuse")), found);
    EXPECT_EQ(NorvaEngine::Shader::Find(trx::String::FromUtf8("Nothing/Of That Name")), nullptr);
    EXPECT_EQ(NorvaEngine::Shader::Find(nullptr), nullptr);

    // The previous mapper goes back into the table before this one is destroyed, so the table is
    // not left pointing at a dead object.
    SetGameManager(kScriptMapperIndex, previous);
    DestroyObject(mapper);
    DestroyObject(shader);
}

// Valid passes run from 0 to the count less one, so the count itself is the first index past the
// end, and -1 is the first before the start.
TEST_F(RenderingApiTest, SetPassOutsideTheMaterialsPassesIsLoggedAndRefused)
{
    auto* material = trx::New<NorvaEngine::Material>();
    material->Construct(nullptr);
    material->set_name(trx::String::FromUtf8("Plain"));
    Keep(material);
    const int32_t passCount = Native<::Material>(material).GetPassCount();
    LogCapture log;
    for (int32_t pass : {passCount, -1})
    {
        EXPECT_FALSE(material->SetPass(pass));
        // The pass number is part of the message, so a count of one holds for each index although
        // both share a capture.
        EXPECT_EQ(log.Count(Format("Trying to access pass %d, but material 'Plain' subshader (0) has only %d valid passes.", pass, passCount)), 1u)
            << pass << " of " << passCount;
    }
}

// Refused modes raise from Begin itself, so no End follows them. Accepted ones are closed by End
// in the same round, which leaves nothing open for the next mode.
TEST_F(RenderingApiTest, GLTakesItsFourPrimitiveModesAndRefusesTheOthers)
{
    for (int32_t mode : {2, 3, 0, 6, 8, -1})
    {
        const Raised raised = RaisedBy([&] { NorvaEngine::GL::Begin(mode); });
        EXPECT_EQ(raised.className, "NorvaEngine.NorvaException") << mode;
        EXPECT_EQ(raised.message, "Invalid mode for GL.Begin") << mode;
    }
    LogCapture log;
    for (int32_t mode : {NorvaEngine::GL::LINES, NorvaEngine::GL::TRIANGLES, NorvaEngine::GL::TRIANGLE_STRIP, NorvaEngine::GL::QUADS})
    {
        EXPECT_EQ(RaisedBy([&] { NorvaEngine::GL::Begin(mode); }).className, "(nothing)") << mode;
        NorvaEngine::GL::TexCoord2(0.5f, 0.25f);
        NorvaEngine::GL::MultiTexCoord2(4, 1.0f, 1.0f);
        NorvaEngine::GL::Vertex3(0, 0, 0);
        NorvaEngine::GL::End();
    }
    EXPECT_TRUE(log.Messages().empty());
}

// Pushing saves the world matrix moved by (1, 2, 3), and popping must bring it back after the
// identity was set in between; the y of 2 shows that it did.
TEST_F(RenderingApiTest, TheMatrixStacksHoldSixteenAndRestoreWhatWasPushed)
{
    GfxDevice& device = m_Device->Device();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetWorldMatrix(moved);
    LogCapture log;
    NorvaEngine::GL::PushMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    NorvaEngine::GL::PopMatrix();
    EXPECT_EQ(device.GetWorldMatrix().GetPosition().y, 2.0f);
    EXPECT_TRUE(log.Messages().empty());

    // Fifteen fit above the first entry; the sixteenth is refused by all three.
    for (int i = 0; i < 15; ++i)
        NorvaEngine::GL::PushMatrix();
    EXPECT_TRUE(log.Messages().empty());
    NorvaEngine::GL::PushMatrix();
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 3u);
    // Matches the fifteen pushes that were accepted. If the refused sixteenth had been stored
    // after all, one entry would remain and the pop after this loop would not report an empty
    // stack.
    for (int i = 0; i < 15; ++i)
        NorvaEngine::GL::PopMatrix();
    EXPECT_EQ(log.Count("Matrix stack empty"), 0u);
    NorvaEngine::GL::PopMatrix();
    EXPECT_EQ(log.Count("Matrix stack empty"), 3u);
}

// The two kinds of misuse differ: a mesh without an applied pass is logged and the script goes on,
// while a null mesh or a null blit material raises.
TEST_F(RenderingApiTest, DrawMeshNowWithoutAPassIsLoggedAndABlitNeedsItsMaterial)
{
    auto* mesh = trx::New<NorvaEngine::Mesh>();
    mesh->Construct();
    Keep(mesh);
    LogCapture log;
    NorvaEngine::Graphics::DrawMeshNow(mesh, NorvaEngine::Matrix4x4{});
    EXPECT_EQ(log.Count("DrawMesh requires material.SetPass before!"), 1u);
    EXPECT_EQ(RaisedBy([] { NorvaEngine::Graphics::DrawMeshNow(nullptr, NorvaEngine::Matrix4x4{}); }).className, "System.NullReferenceException");

    // Source and target are null too, but the exception is about the material alone.
    const Raised raised = RaisedBy([] { NorvaEngine::Graphics::Blit(nullptr, nullptr, nullptr); });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message, "material is null");
}

// Follows buffers through their whole life: refused sizes, uploads, counter copies, release and
// collection. The number of live buffers and the device's records show what happened beneath the
// wrapper.
TEST_F(RenderingApiTest, ComputeBuffersCheckTheirSizesAndUploadOnlyWholeElementsThatFit)
{
    struct Case
    {
        int32_t count, stride;
        const char* parameter;
    };
    for (const Case c : {Case{0, 4, "count"}, Case{-3, 4, "count"}, Case{4, -1, "stride"}})
    {
        auto* refused = trx::New<NorvaEngine::ComputeBuffer>();
        const Raised raised = RaisedBy([&] { refused->Construct(c.count, c.stride); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << c.count << " " << c.stride;
        EXPECT_NE(raised.message.find(c.parameter), std::string::npos) << raised.message;
        // The handle stays 0 after a refusal, so there is no engine buffer that would have to be
        // released.
        EXPECT_EQ(refused->nativeHandle.m_value, 0);
    }
    // Sizes whose product overflows are refused by the engine too.
    EXPECT_EQ(RaisedBy([] { trx::New<NorvaEngine::ComputeBuffer>()->Construct(1 << 20, 1 << 20); }).className, "System.ArgumentException");

    // Buffers of other tests may still be alive, so the checks compare with this count and not
    // with zero.
    const size_t liveBefore = GetLiveComputeBufferCount();
    auto* buffer = trx::New<NorvaEngine::ComputeBuffer>();
    buffer->Construct(4, 8);
    ASSERT_NE(buffer->nativeHandle.m_value, 0);
    EXPECT_EQ(GetLiveComputeBufferCount(), liveBefore + 1);
    // Ten floats (40 bytes) into 4 x 8: 32 bytes; seven floats: three whole elements.
    buffer->SetData(trx::Array<float>::New(10));
    buffer->SetData(trx::Array<float>::New(7));
    // An empty array causes no upload at all, which is why two sizes are recorded for three calls.
    buffer->SetData(trx::Array<float>::New(0));
    EXPECT_EQ(ComputeRecordingDevice::s_Uploads, (std::vector<size_t>{32, 24}));
    EXPECT_EQ(RaisedBy([&] { buffer->SetData(nullptr); }).className, "System.NullReferenceException");

    // A plain buffer has no count to copy.
    auto* counter = trx::New<NorvaEngine::ComputeBuffer>();
    counter->Construct(4, 4, 4);
    // The first argument is the source. Nothing reaches the device here, because buffer was made
    // without a counter.
    NorvaEngine::ComputeBuffer::CopyCount(buffer, counter, 0);
    EXPECT_EQ(ComputeRecordingDevice::s_CountCopies, 0);
    LogCapture log;
    // Offset 64 lies outside the 4 * 8 = 32 bytes of the destination and is logged.
    NorvaEngine::ComputeBuffer::CopyCount(counter, buffer, 64);
    EXPECT_EQ(log.Messages().size(), 1u);
    // Offset 28 leaves exactly the four bytes the count needs, since 28 + 4 = 32, so this copy
    // goes through.
    NorvaEngine::ComputeBuffer::CopyCount(counter, buffer, 28);
    EXPECT_EQ(ComputeRecordingDevice::s_CountCopies, 1);

    // Release and Dispose have the same effect: both buffers are gone and the count is back at its
    // starting value.
    buffer->Release();
    counter->Dispose();
    EXPECT_EQ(buffer->nativeHandle.m_value, 0);
    EXPECT_EQ(GetLiveComputeBufferCount(), liveBefore);
    const Raised released = RaisedBy([&] { buffer->SetData(trx::Array<float>::New(1)); });
    EXPECT_EQ(released.className, "System.NullReferenceException");
    EXPECT_EQ(released.message, "GetRef");
    // Finalizing a released buffer reports nothing.
    buffer->Finalize();
    EXPECT_EQ(log.Messages().size(), 1u);

    // One only collected is reported and its handle dropped; the device
    // buffer is left alone (freed here by hand).
    auto* forgotten = trx::New<NorvaEngine::ComputeBuffer>();
    forgotten->Construct(2, 4);
    // Taken from the handle now, because Finalize sets the handle to 0 and the engine buffer could
    // then no longer be reached from the wrapper.
    auto* native = reinterpret_cast<::ComputeBuffer*>(forgotten->nativeHandle.m_value);
    log.Clear();
    // Called by hand in place of the collector, so the moment of the message is certain.
    forgotten->Finalize();
    EXPECT_EQ(forgotten->nativeHandle.m_value, 0);
    EXPECT_EQ(log.Count("GarbageCollector disposing of ComputeBuffer. Please use ComputeBuffer.Release() or .Dispose() to manually release the buffer."),
              1u);
    EXPECT_EQ(GetLiveComputeBufferCount(), liveBefore + 1);
    // First gives up the device's part, then frees the object's memory under its own memory label.
    // Without both, the buffer would stay alive after the test.
    ComputeBufferRelease(*native);
    NORVA_DELETE(native, kMemGfxDevice);
}

// The shared material is the first slot of the array. A renderer with no slots answers null, and
// so does one that has not been given a material yet.
TEST_F(RenderingApiTest, RenderersShareTheirFirstMaterialAndRefuseANullMaterialArray)
{
    auto* renderer = static_cast<NorvaEngine::Renderer*>(NewGameObject("Drawn")->AddComponent(TypeOfClass("MeshRenderer")));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    auto* first = trx::New<NorvaEngine::Material>();
    first->Construct(nullptr);
    Keep(first);
    auto* three = trx::Array<NorvaEngine::Material*>::New(3);
    // Three slots, all of them null, so that the next call has something to replace.
    renderer->set_sharedMaterials(three);
    // Replaces the first slot and leaves the number of slots at three.
    renderer->set_sharedMaterial(first);
    EXPECT_EQ(renderer->get_sharedMaterials()->Length(), 3);
    EXPECT_EQ(renderer->get_sharedMaterial(), first);

    renderer->set_sharedMaterials(trx::Array<NorvaEngine::Material*>::New(0));
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    // An empty array is a valid value, a null one is not; the exception carries a text of its own.
    const Raised raised = RaisedBy([&] { renderer->set_sharedMaterials(nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "material array is null");
    // An unknown layer name is the default layer.
    renderer->set_sortingLayerName(trx::String::FromUtf8("Nowhere"));
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);
    EXPECT_FALSE(renderer->get_isVisible());
}

// Copying makes a second engine object with its own ID but the same passes. Null is treated in two
// ways: the copying constructor raises, while copying properties into an existing material just
// logs.
TEST_F(RenderingApiTest, MaterialsCopyOneAnotherAndCopyingFromNullIsLogged)
{
    auto* source = trx::New<NorvaEngine::Material>();
    source->Construct(nullptr);
    source->set_name(trx::String::FromUtf8("Source"));
    Keep(source);
    source->SetColor(trx::String::FromUtf8("_Color"), Color{0.25f, 0.5f, 0.75f, 1.0f});
    auto* copy = trx::New<NorvaEngine::Material>();
    copy->ConstructCopy(source);
    Keep(copy);
    EXPECT_NE(copy->GetInstanceID(), source->GetInstanceID());
    EXPECT_EQ(copy->get_passCount(), source->get_passCount());
    EXPECT_EQ(RaisedBy([] { trx::New<NorvaEngine::Material>()->ConstructCopy(nullptr); }).className, "System.NullReferenceException");

    LogCapture log;
    copy->CopyPropertiesFromMaterial(nullptr);
    EXPECT_EQ(log.Count("Trying to copy properties from null material."), 1u);

    EXPECT_EQ(NorvaEngine::Shader::PropertyToID(nullptr), -1);
    // Two separate strings with equal text must give the same ID; it depends on the name and not
    // on the string object.
    EXPECT_EQ(NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8("_Glow")), NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8("_Glow")));
    EXPECT_NE(NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8("_Glow")), -1);
    // The reserved name names no property; the empty name is a name like any other.
    EXPECT_EQ(NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8("<noninit>")), -1);
    const int32_t empty = NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8(""));
    EXPECT_NE(empty, -1);
    EXPECT_NE(empty, NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8("_Glow")));
}

// The texel size is one over the texture's size, 1 / 4 and 1 / 8. Both are exact in binary, so
// they can be compared with plain equality.
TEST_F(RenderingApiTest, TexturesReportTheirTexelSizeAndRenderTexturesTakeTheirHints)
{
    NorvaEngine::Texture2D* texture = NewTexture(4, 8, false);
    const NorvaEngine::Vector2 texel = texture->get_texelSize();
    EXPECT_EQ(texel.x, 0.25f);
    EXPECT_EQ(texel.y, 0.125f);

    auto* target = trx::New<NorvaEngine::RenderTexture>();
    target->Construct(16, 16, 0);
    Keep(target);
    LogCapture log;
    // Both calls are hints, so on a live texture they leave no message; on a destroyed one they
    // raise like any other call.
    target->DiscardContents();
    target->MarkRestoreExpected();
    EXPECT_TRUE(log.Messages().empty());
    DestroyObject(&Native<::RenderTexture>(target));
    EXPECT_EQ(RaisedBy([&] { target->DiscardContents(); }).className, "System.NullReferenceException");
}

// A render buffer pairs a texture's ID with the address of one of its surfaces. Both are checked
// when it is set as a target, since a script can hold such a value long after the texture has
// gone.
TEST_F(RenderingApiTest, RenderTargetsAreCheckedBuffersOfLiveTextures)
{
    auto* target = trx::New<NorvaEngine::RenderTexture>();
    target->Construct(32, 32, 24);
    Keep(target);
    const NorvaEngine::RenderBuffer color = target->get_colorBuffer();
    const NorvaEngine::RenderBuffer depth = target->get_depthBuffer();
    EXPECT_EQ(color.m_RenderTextureInstanceID, target->GetInstanceID());
    EXPECT_NE(color.m_BufferPtr.m_value, 0);
    EXPECT_NE(depth.m_BufferPtr.m_value, 0);
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(target); }).className, "(nothing)");
    // Looks at the engine's active texture, so the call is known to have taken effect and not
    // merely to have raised nothing.
    EXPECT_EQ(::RenderTexture::GetActive(), &Native<::RenderTexture>(target));
    EXPECT_EQ(RaisedBy([] { NorvaEngine::Graphics::SetRenderTarget(nullptr); }).className, "(nothing)");
    EXPECT_EQ(::RenderTexture::GetActive(), nullptr);

    // A buffer whose pointer is not its texture's surface is refused.
    NorvaEngine::RenderBuffer forged = color;
    forged.m_BufferPtr.m_value += 64;
    Raised raised = RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(forged, depth); });
    EXPECT_EQ(raised.message, "Graphics.SetRenderTarget called with bad color RenderBuffer.");
    raised = RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(color, NorvaEngine::RenderBuffer{}); });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    EXPECT_EQ(raised.message, "Graphics.SetRenderTarget called with bad depth RenderBuffer.");

    DestroyObject(&Native<::RenderTexture>(target));
    // A destroyed texture hands out an empty buffer instead of raising.
    EXPECT_EQ(target->get_colorBuffer().m_RenderTextureInstanceID, 0);
    EXPECT_EQ(target->get_colorBuffer().m_BufferPtr.m_value, 0);
    // Both buffers are stale by now, yet the message names the depth buffer, so depth is checked
    // before colour.
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(color, depth); }).message,
              "Graphics.SetRenderTarget called with bad depth RenderBuffer.");
    // A destroyed texture is the screen.
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(target); }).className, "(nothing)");
}

// Covers the index from both sides and then the buffer. A null buffer and a released one raise
// different exceptions, although neither has an engine buffer behind it.
TEST_F(RenderingApiTest, RandomWriteTargetsCheckTheirIndexAndBuffer)
{
    auto* buffer = trx::New<NorvaEngine::ComputeBuffer>();
    buffer->Construct(4, 4);
    // Read from the capabilities, as the limit depends on the device; the number itself is the
    // first index that is too large.
    const int32_t targets = GetGraphicsCaps().maxRandomWriteTargets;
    Raised raised = RaisedBy([&] { NorvaEngine::Graphics::SetRandomWriteTarget(-1, buffer); });
    EXPECT_EQ(raised.className, "System.IndexOutOfRangeException");
    EXPECT_EQ(raised.message, "index must be positive");
    raised = RaisedBy([&] { NorvaEngine::Graphics::SetRandomWriteTarget(targets, buffer); });
    EXPECT_EQ(raised.message, Format("index (%d) must be less than the number of random write targets (%d)", targets, targets));
    EXPECT_EQ(RaisedBy([] { NorvaEngine::Graphics::SetRandomWriteTarget(0, nullptr); }).className, "System.ArgumentNullException");
    buffer->Release();
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRandomWriteTarget(0, buffer); }).className, "System.ObjectDisposedException");
    // Leaves no target set on the device for what runs next.
    NorvaEngine::Graphics::ClearRandomWriteTargets();
}

// Calls the immediate functions and reads the matrices back from the device. The log must stay
// empty throughout, which is all that is asked of the two clears.
TEST_F(RenderingApiTest, GLClearsAndLoadsItsMatricesOnTheDevice)
{
    GfxDevice& device = m_Device->Device();
    LogCapture log;
    NorvaEngine::GL::Clear(true, false, Color{1, 0, 0, 1});
    NorvaEngine::GL::Clear(false, true, Color{0, 1, 0, 1}, 0.5f);
    NorvaEngine::GL::LoadOrtho();
    EXPECT_EQ(device.GetViewMatrix().m_Data[12], 0.0f);
    Matrix4x4f expected;
    // A width from 0 to 1 makes the first element 2 / (1 - 0) = 2; the expected matrix is built by
    // the engine's own method so that the conventions agree.
    expected.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    EXPECT_EQ(device.GetProjectionMatrix().m_Data[0], expected.m_Data[0]);
    NorvaEngine::Matrix4x4 projection{};
    projection.m00 = 2.0f;
    projection.m11 = 3.0f;
    projection.m22 = 1.0f;
    projection.m33 = 1.0f;
    NorvaEngine::GL::LoadProjectionMatrix(projection);
    // Element 5 is row 1, column 1, as 1 * 4 + 1 is the same counted by rows or by columns; it
    // must hold m11.
    EXPECT_EQ(device.GetProjectionMatrix().m_Data[5], 3.0f);
    NorvaEngine::GL::LoadIdentity();
    EXPECT_TRUE(log.Messages().empty());
}

// The gizmo matrix cannot be changed here: after setting a matrix moved by 5, reading gives the
// identity back, with m00 at 1 and m03 at 0.
TEST_F(RenderingApiTest, GizmosDrawNothingAndTheFogReadsTheScenesSettings)
{
    NorvaEngine::Matrix4x4 moved{};
    moved.m03 = 5.0f;
    NorvaEngine::Gizmos::set_matrix(moved);
    const NorvaEngine::Matrix4x4 matrix = NorvaEngine::Gizmos::get_matrix();
    EXPECT_EQ(matrix.m00, 1.0f);
    EXPECT_EQ(matrix.m03, 0.0f);
    NorvaEngine::Gizmos::DrawLine(NorvaEngine::Vector3{}, NorvaEngine::Vector3{1, 1, 1});

    // May be null when no scene settings are loaded; the fog getters then have to answer zero,
    // which the conditional expressions below allow for.
    const ::RenderSettings* settings = GetRenderSettings();
    EXPECT_EQ(NorvaEngine::RenderSettings::get_fogMode(), settings != nullptr ? settings->m_FogMode : 0);
    EXPECT_EQ(NorvaEngine::RenderSettings::get_fogDensity(), settings != nullptr ? settings->m_FogDensity : 0.0f);
    EXPECT_EQ(NorvaEngine::RenderSettings::get_fogStartDistance(), settings != nullptr ? settings->m_LinearFogStart : 0.0f);
    EXPECT_EQ(NorvaEngine::RenderSettings::get_fogEndDistance(), settings != nullptr ? settings->m_LinearFogEnd : 0.0f);
}

// The list and the main display are static, so both are saved first and put back at the end; in
// between the test takes the list through a missing, a replaced and an empty state.
TEST_F(RenderingApiTest, TheDisplayListStartsWithTheMainDisplayAndIsReplacedByTheEngine)
{
    using NorvaEngine::Display;
    trx::Array<Display*>* const savedList = Display::displays;
    Display* const savedMain = Display::_mainDisplay;
    // With no list present the first getter builds one holding a single display, whose handle is 0
    // and which is also the main one.
    Display::displays = nullptr;

    ASSERT_EQ(Display::get_displays()->Length(), 1);
    EXPECT_EQ(Display::get_main(), (*Display::get_displays())[0]);
    EXPECT_EQ(Display::get_main()->nativeDisplay.m_value, 0);
    Display::FireDisplaysUpdated();

    // The handles are arbitrary numbers; the test just checks that they arrive in the new displays
    // in the same order, the first becoming the main one.
    auto* handles = trx::Array<trx::IntPtr>::New(2);
    (*handles)[0].m_value = 0x10;
    (*handles)[1].m_value = 0x20;
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(Display::get_displays()->Length(), 2);
    EXPECT_EQ(Display::get_main()->nativeDisplay.m_value, 0x10);
    EXPECT_EQ((*Display::get_displays())[1]->nativeDisplay.m_value, 0x20);

    EXPECT_EQ(RaisedBy([] { Display::RecreateDisplayList(nullptr); }).className, "System.NullReferenceException");
    // The new list is stored before the main display is taken from its first element. With no
    // handles that step raises, and the list is already the empty one, as the next check shows.
    EXPECT_EQ(RaisedBy([] { Display::RecreateDisplayList(trx::Array<trx::IntPtr>::New(0)); }).className, "System.IndexOutOfRangeException");
    EXPECT_EQ(Display::get_displays()->Length(), 0);

    // Puts back the lists that other tests expect; the replaced ones hold made-up handles.
    Display::displays = savedList;
    Display::_mainDisplay = savedMain;
}

// These draws report misuse in the log and raise nothing. A released buffer is treated exactly
// like a null one, down to the message.
TEST_F(RenderingApiTest, IndirectDrawsNeedABufferHoldingTheirArguments)
{
    LogCapture log;
    NorvaEngine::Graphics::DrawProceduralIndirect(0, nullptr);
    EXPECT_EQ(log.Count("Graphics.DrawProceduralIndirect with null buffer"), 1u);
    auto* arguments = trx::New<NorvaEngine::ComputeBuffer>();
    arguments->Construct(5, 4);
    // Cleared so that the two messages counted next come from the two draws that follow, and the
    // later count of one from the released buffer.
    log.Clear();
    NorvaEngine::Graphics::DrawProceduralIndirect(0, arguments, 4);
    NorvaEngine::Graphics::DrawProceduralIndirect(9, arguments, 0);
    EXPECT_EQ(log.Messages().size(), 2u);
    arguments->Release();
    NorvaEngine::Graphics::DrawProceduralIndirect(0, arguments, 0);
    EXPECT_EQ(log.Count("Graphics.DrawProceduralIndirect with null buffer"), 1u);

    // Nothing to clear without a camera; the device's projection of the identity.
    NorvaEngine::GL::ClearWithSkybox(true, nullptr);
    NorvaEngine::Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0f;
    const NorvaEngine::Matrix4x4 gpu = NorvaEngine::GL::GetGPUProjectionMatrix(identity, false);
    EXPECT_EQ(gpu.m00, 1.0f);
}

// Six ways to get a block write wrong, each with one message and no pixel changed. The list
// compares the order as well, so it also fixes which check speaks first when several could.
TEST_F(RenderingApiTest, BlockWritesOutsideTheImageOrLongerThanTheirArrayWriteNothing)
{
    NorvaEngine::Texture2D* texture = NewTexture(4, 4, false);
    auto* colors = trx::Array<Color>::New(16);
    for (int32_t i = 0; i < 16; ++i)
        (*colors)[i] = Color{1, 1, 1, 1};
    LogCapture log;
    // Sixteen colours are enough for 4 x 4, but a block that starts at 2 reaches 6 in a texture of
    // 4.
    texture->SetPixels(2, 2, 4, 4, colors);
    texture->SetPixels(0, 0, 4, 4, trx::Array<Color>::New(3));
    texture->SetPixels(0, 0, -4, 4, colors);
    // The block needs 2^40 colours, which wraps to 0 in 32 bits and would make any array seem long
    // enough. The message about the array also shows that its length is checked before the bounds.
    texture->SetPixels(0, 0, 1 << 20, 1 << 20, colors);
    // A null array counts as one that is too short; it is logged and does not raise.
    texture->SetPixels(0, 0, 4, 4, nullptr);
    texture->SetPixels(0, 0, 4, 4, colors, 3);
    // Each refusal is logged once, in order.
    std::vector<std::string> logged;
    for (const CapturedLog& message : log.Messages())
        logged.push_back(message.message);
    EXPECT_EQ(logged, (std::vector<std::string>{"Texture rectangle is out of bounds", "Array size must be at least width*height",
                                                "Width and height must be positive", "Array size must be at least width*height",
                                                "Array size must be at least width*height", "Invalid mip level"}));
    // The new texture has alpha 0 and the offered colours have alpha 1, so any pixel that got
    // through would be seen.
    trx::Array<Color>* pixels = texture->GetPixels();
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(At(pixels, i).a, 0.0f) << i;
}

// Names and IDs lead to the same property: values are set by one and read by the other. Setting
// with an ID that belongs to no name is logged and dropped, and reading with one gives zero or
// null.
TEST_F(RenderingApiTest, MaterialPropertiesAreReachedByIdAndAnIdOfNoNameChangesNothing)
{
    auto* material = trx::New<NorvaEngine::Material>();
    material->Construct(nullptr);
    material->set_name(trx::String::FromUtf8("ById"));
    Keep(material);
    trx::String* tint = trx::String::FromUtf8("_Tint");
    const int32_t id = NorvaEngine::Shader::PropertyToID(tint);
    EXPECT_EQ(NorvaEngine::Shader::PropertyToID(trx::String::FromUtf8("_Tint")), id);
    EXPECT_EQ(NorvaEngine::Shader::PropertyToID(nullptr), -1);

    material->SetColor(id, {0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(material->GetColor(tint).g, 0.5f);
    EXPECT_TRUE(material->HasProperty(id));
    material->SetInt(trx::String::FromUtf8("_Steps"), 3);
    // An integer is kept as a float, so the engine's float getter finds 3.0.
    EXPECT_EQ(Native<::Material>(material).GetFloat(MakeFastPropertyName("_Steps")), 3.0f);
    NorvaEngine::Matrix4x4 matrix{};
    matrix.m00 = 2.0f;
    material->SetMatrix(trx::String::FromUtf8("_Frame"), matrix);
    // A null buffer is accepted here; the log capture starts later, so this says nothing about
    // messages.
    material->SetBuffer(trx::String::FromUtf8("_Points"), nullptr);
    // Writes to the property that held the colour, since colours and vectors share one slot of
    // four numbers.
    material->SetVector(tint, {1, 2, 3, 4});
    EXPECT_EQ(material->GetVector(tint).w, 4.0f);

    LogCapture log;
    const int32_t unknown = 0x3FFFFFF0;
    material->SetFloat(unknown, 1.0f);
    // nullptr selects the overload that takes a name. A null name has the ID -1, and that is the
    // number the message shows.
    material->SetColor(nullptr, {1, 1, 1, 1});
    material->SetTexture(-1, nullptr);
    EXPECT_EQ(log.Count(Format("Material.SetFloat: %d is not a property ID of Shader.PropertyToID; nothing was set on material 'ById'.", unknown)),
              1u);
    EXPECT_EQ(log.Count("Material.SetColor: -1 is not a property ID of Shader.PropertyToID; nothing was set on material 'ById'."), 1u);
    EXPECT_EQ(log.Messages().size(), 3u);
    EXPECT_FALSE(material->HasProperty(unknown));
    EXPECT_EQ(material->GetColor(-1).a, 0.0f);
    EXPECT_EQ(material->GetTexture(-1), nullptr);
}

// Draws one triangle through a material whose pass was applied first, then shows that neither a
// bad sub-mesh nor a disabled pass disturbs what is current.
TEST_F(RenderingApiTest, DrawMeshNowDrawsWithTheAppliedPassAndADisabledPassIsNotApplied)
{
    NorvaEngine::Material* material = NewOnePassMaterial();
    auto* mesh = trx::New<NorvaEngine::Mesh>();
    mesh->Construct();
    Keep(mesh);
    // Element 0 stays at the origin, as a new array is zeroed; the three points make one triangle.
    auto* positions = trx::Array<NorvaEngine::Vector3>::New(3);
    (*positions)[1] = {1, 0, 0};
    (*positions)[2] = {0, 1, 0};
    mesh->set_vertices(positions);
    auto* triangles = trx::Array<int32_t>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*triangles)[i] = i;
    mesh->set_triangles(triangles);

    // Needed before the first draw, because DrawMeshNow has no material of its own and uses the
    // pass applied last.
    ASSERT_TRUE(material->SetPass(0));
    DrawingTestDevice& device = m_Device->Device();
    // Later checks count from here, so draws made while setting up do not matter.
    const size_t before = device.bufferDraws.size();
    NorvaEngine::Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0f;
    LogCapture log;
    NorvaEngine::Graphics::DrawMeshNow(mesh, identity);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(device.bufferDraws.size(), before + 1);
    // The mesh has one sub-mesh, index 0, so index 1 is logged and the number of draws stays the
    // same.
    NorvaEngine::Graphics::DrawMeshNow(mesh, identity, 1);
    EXPECT_EQ(log.Count("Graphics.DrawMeshNow: sub-mesh 1 is outside the mesh's 1"), 1u);
    EXPECT_EQ(device.bufferDraws.size(), before + 1);

    // A pass asking for soft vegetation is off while the quality level has it off.
    const Lumicode::Shader* runtime = Native<::Material>(material).GetShader()->GetRuntimeShader();
    ASSERT_NE(runtime, nullptr);
    Lumicode::Pass* pass = runtime->GetSubShader(runtime->m_ActiveSubShader)->GetPass(0);
    const uint32_t flags = pass->m_PassFlags;
    // Changes the pass inside the shader itself, so each material on that shader is affected; the
    // saved flags are put back before the next draw.
    pass->m_PassFlags |= Lumicode::kPassFlagSoftVegetation;
    auto* other = trx::New<NorvaEngine::Material>();
    other->ConstructCopy(material);
    Keep(other);
    // The refusal is silent apart from the false, and it must leave the earlier pass applied,
    // which the next draw depends on.
    EXPECT_FALSE(other->SetPass(0));
    pass->m_PassFlags = flags;
    // The pass applied before stays the current one.
    NorvaEngine::Graphics::DrawMeshNow(mesh, identity);
    EXPECT_EQ(device.bufferDraws.size(), before + 2);
    EXPECT_EQ(NorvaEngine::Graphics::GetMaxDrawMeshInstanceCount(), 1023);
}

// The offsets reach the shader as a property of the material, so the test can read them back from
// there. The material is checked before the offsets, each with its own message.
TEST_F(RenderingApiTest, AMultiTapBlitDrawsOneQuadAPassWithItsOffsetsAndChecksItsArguments)
{
    NorvaEngine::Material* material = NewOnePassMaterial();
    auto* offsets = trx::Array<NorvaEngine::Vector2>::New(2);
    (*offsets)[0] = {0.125f, -0.25f};
    (*offsets)[1] = {-0.5f, 0.5f};
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::BlitMultiTap(nullptr, nullptr, nullptr, offsets); }).message, "material is null");
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::BlitMultiTap(nullptr, nullptr, material, nullptr); }).message, "offsets is null");

    DrawingTestDevice& device = m_Device->Device();
    const size_t before = device.Vbo().draws.size();
    // Belongs to the pool as well as to the fixture's list; it is handed back at the end, and
    // TearDown copes if the pool has destroyed it.
    auto* target = Keep(NorvaEngine::RenderTexture::GetTemporary(16, 16));
    NorvaEngine::Graphics::BlitMultiTap(NewTexture(4, 4, false), target, material, offsets);
    const int32_t passes = material->get_passCount();
    // One draw for each pass, whatever the number of offsets.
    EXPECT_EQ(device.Vbo().draws.size(), before + size_t(passes));
    const NorvaEngine::Color first = material->GetColor(trx::String::FromUtf8("_BlurOffsets"));
    // The first offset lies in the red and green parts unchanged, 0.125 and -0.25, without being
    // scaled by the size of the source.
    EXPECT_EQ(first.r, 0.125f);
    EXPECT_EQ(first.g, -0.25f);
    NorvaEngine::RenderTexture::ReleaseTemporary(target);
}

// Screen and texture surfaces must not be mixed: either both buffers are the screen's or neither
// is. Both mixed pairs are tried, and each message says which side came from where.
TEST_F(RenderingApiTest, TheScreensBuffersAreTargetsOnlyTogether)
{
    GfxDevice& device = m_Device->Device();
    RenderSurfaceBase color{}, depth{};
    // Gives the device two surfaces to act as the screen's, so that the addresses read below are
    // not null.
    device.SetBackBufferColorDepthSurface(&color, &depth);
    NorvaEngine::RenderBuffer screenColor{}, screenDepth{};
    // A screen buffer carries the address of the surface while its texture ID stays 0; no render
    // texture stands behind it.
    screenColor.m_BufferPtr.m_value = reinterpret_cast<intptr_t>(device.GetBackBufferColorSurface());
    screenDepth.m_BufferPtr.m_value = reinterpret_cast<intptr_t>(device.GetBackBufferDepthSurface());
    ASSERT_NE(screenColor.m_BufferPtr.m_value, 0);
    ASSERT_NE(screenDepth.m_BufferPtr.m_value, 0);
    auto* texture = trx::New<NorvaEngine::RenderTexture>();
    texture->Construct(8, 8, 24);
    Keep(texture);
    const NorvaEngine::RenderBuffer textureColor = texture->get_colorBuffer(), textureDepth = texture->get_depthBuffer();

    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(screenColor, screenDepth); }).className, "(nothing)");
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(screenColor, textureDepth); }).message,
              "Graphics.SetRenderTarget called with color RenderBuffer from screen and depth RenderBuffer from RenderTexture");
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(textureColor, screenDepth); }).message,
              "Graphics.SetRenderTarget called with depth RenderBuffer from screen and color RenderBuffer from RenderTexture");
    // The screen's depth surface is no colour surface.
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(screenDepth, screenDepth); }).message,
              "Graphics.SetRenderTarget called with bad color RenderBuffer.");
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::Graphics::SetRenderTarget(textureColor, textureDepth); }).className, "(nothing)");
    // Returns to the screen, so that the texture is no longer a target when TearDown destroys it.
    NorvaEngine::Graphics::SetRenderTarget(nullptr);
}
