// A shader packed from authored GLSL by the content builder's shader step,
// written to a serialized file, loaded back through the persistent manager
// and built on the real OpenGL ES device: its pass applied and a quad drawn
// show the variant the global keywords choose.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/core/object/GameObjectUtility.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/common/LogCapture.h"
#include "Tools/content/ContentTools.h"

namespace
{
// The fixture's device becomes the engine's main device, so that loading
// picks its platform and passes are applied to it.
class ShaderVariantDrawTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        s_Device = m_Device.release();
        SetSelectedGraphicsAPIProvider([]() { return 3; });
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, []() -> GfxDevice* { return s_Device; });
        SetGfxDeviceClientFactory(nullptr);
        ASSERT_EQ(s_Device, InitializeGfxDevice(kGfxCreateDirect));
        GlobalShaderState::Create();

        char pattern[] = "/tmp/norva-shader-draw-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        m_Manager = new PathNamePersistentManager();
        m_Manager->SetDataFolder(m_Folder);
    }

    void TearDown() override
    {
        if (s_Device != nullptr)
            for (GLenum error : TakeGLErrors(s_Device->Api()))
                ADD_FAILURE() << "GL error 0x" << std::hex << error << " during the test";
        if (m_LoadedID != 0)
            if (Object* object = FindObjectByInstanceID(m_LoadedID, true))
                DestroyObjectChecked(object);
        delete m_Manager;
        SetPersistentManager(nullptr);
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        GlobalShaderState::Destroy();
        if (s_Device != nullptr)
        {
            GfxDeviceGLES& device = *s_Device;
            const GLFunctionsGLES& gl = device.Api().Api();
            LogCapture quiet; // the back buffer goes while it is the target
            RenderSurfaceHandle color = m_Color, depth = m_Depth;
            device.DestroyRenderSurface(color);
            device.DestroyRenderSurface(depth);
            device.Api().BindFramebuffer(0, 0, kGLAnyNativeContext);
            device.Api().BindFramebuffer(1, 0, kGLAnyNativeContext);
            gl.glDeleteFramebuffers(1, &m_Framebuffer);
            gl.glDeleteRenderbuffers(1, &m_ColorBuffer);
            gl.glDeleteRenderbuffers(1, &m_DepthBuffer);
            for (GLenum error : TakeGLErrors(device.Api()))
                ADD_FAILURE() << "GL error 0x" << std::hex << error << " before the device went";
            DestroyGfxDevice();
            s_Device = nullptr;
        }
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        GLESDeviceTest::TearDown();
    }

    std::array<uint8_t, 4> ReadPixel(int x, int y)
    {
        std::array<uint8_t, 4> pixel = {};
        EXPECT_TRUE(s_Device->CaptureScreenshot(x, y, 1, 1, pixel.data()));
        return pixel;
    }

    // Packs the description, writes the shader to a file and loads it back.
    Shader* PackWriteAndLoad(const char* description, const std::string& contentDir = std::string(NORVA_SOURCE_DIR) + "/Tests/fixtures/shaderpack")
    {
        Shader* packed = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        std::string error;
        EXPECT_TRUE(PackShaderDescription(contentDir, description, *packed, error)) << error;
        SerializedFileWriter writer;
        EXPECT_TRUE(writer.AddObject(*packed, 1));
        const std::string file = "shaders" + std::to_string(++m_FileCount);
        EXPECT_TRUE(writer.WriteToFile((m_Folder + "/" + file).c_str()));
        DestroyObject(packed);

        if (m_LoadedID != 0)
            if (Object* object = FindObjectByInstanceID(m_LoadedID, true))
                DestroyObjectChecked(object);
        m_LoadedID = m_Manager->GetInstanceIDFromPathAndLocalID(file, 1);
        return PPtr<Shader>(m_LoadedID);
    }

    void DrawQuad()
    {
        const float vertices[6][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
        VertexBuffer* buffer = s_Device->CreateVertexBuffer();
        s_Device->UpdateBuffer(buffer, 0, 0, sizeof(vertices), vertices, 0);
        VertexChannelsInfo layout = {};
        layout.channels[0] = {0, 0, 0, 3};
        const VertexStreamSource stream = {buffer, sizeof(vertices[0])};
        DrawBuffersRange range;
        range.vertexCount = 6;
        s_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, s_Device->GetVertexDeclaration(layout), 0);
        s_Device->DeleteBuffer(buffer);
    }

    static inline GfxDeviceGLES* s_Device = nullptr;
    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
    bool m_CreatedFileSystem = false;
    InstanceID m_LoadedID = 0;
    int m_FileCount = 0;
};

TEST_F(ShaderVariantDrawTest, APackedShaderDrawsVariantAThenVariantBOnceItsKeywordIsGlobal)
{
    LogCapture log;
    Shader* shader = PackWriteAndLoad("TwoVariants.json");
    ASSERT_NE(nullptr, shader);
    EXPECT_STREQ("Test/Two Variants", shader->GetName());
    ASSERT_NE(nullptr, shader->GetRuntimeShader());
    EXPECT_FALSE(shader->IsOnDefaultRuntimeShader());
    Lumicode::Pass* pass = shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
    ASSERT_EQ(2u, pass->GetProgram(1)->GetSubProgramCount());

    GlobalShaderState& state = *GetGlobalShaderState();
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    s_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    pass->ApplyPass(0, nullptr, state, shader, 0, nullptr, nullptr);
    DrawQuad();
    EXPECT_EQ(red, ReadPixel(3, 3));
    EXPECT_EQ(red, ReadPixel(kWidth - 2, kHeight - 2));

    const int32_t keyword = ShaderKeywordRegistry::GetOrCreate("VARIANT_B");
    state.GetKeywords().Enable(keyword);
    pass->ApplyPass(0, nullptr, state, shader, 0, nullptr, nullptr);
    DrawQuad();
    state.GetKeywords().Disable(keyword);
    EXPECT_EQ(green, ReadPixel(3, 3));
    EXPECT_EQ(green, ReadPixel(kWidth - 2, kHeight - 2));
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// Every variant of every built-in shader compiles and links on the device.
TEST_F(ShaderVariantDrawTest, EveryBuiltinShaderVariantIsSupportedOnTheDevice)
{
    const std::string builtin = std::string(NORVA_SOURCE_DIR) + "/Content/builtin";
    int variants = 0;
    for (const auto& entry : std::filesystem::directory_iterator(builtin + "/shaders"))
    {
        if (entry.path().extension() != ".json")
            continue;
        const std::string description = "shaders/" + entry.path().filename().string();
        SCOPED_TRACE(description);
        LogCapture log;
        Shader* shader = PackWriteAndLoad(description.c_str(), builtin);
        ASSERT_NE(nullptr, shader);
        ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());
        Lumicode::Shader& runtime = *shader->GetRuntimeShader();
        for (int32_t s = 0; s < runtime.GetSubShaderCount(); ++s)
            for (int32_t p = 0; p < runtime.GetSubShader(s)->GetPassCount(); ++p)
                for (int stage = 1; stage <= 2; ++stage)
                {
                    Lumicode::Program* program = runtime.GetSubShader(s)->GetPass(p)->GetProgram(stage);
                    ASSERT_NE(nullptr, program);
                    for (size_t v = 0; v < program->GetSubProgramCount(); ++v, ++variants)
                    {
                        Lumicode::SubProgram* sub = program->GetSubProgramAt(v);
                        sub->CreateGpuProgram();
                        ASSERT_NE(nullptr, sub->GetGpuProgram());
                        EXPECT_TRUE(sub->GetGpuProgram()->IsSupported()) << "pass " << p << " variant " << v;
                    }
                }
        for (const auto& message : log.Messages())
            ADD_FAILURE() << "unexpected message: " << message.message;
    }
    EXPECT_GE(variants, 22);
}
} // namespace
