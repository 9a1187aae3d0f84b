/*
 * Drives a whole shader path per test: SetUp hands the base fixture's device to the engine, then
 * opens a temporary folder and a persistent manager. A test then calls PackWriteAndLoad, draws
 * with DrawQuad and checks the result with ReadPixel. The device sits in a static pointer that the
 * factory callback, the helpers and TearDown share. TearDown ends the loaded shader and the
 * manager first and the device after them.
 */
#pragma once
// A test on the real OpenGL ES device (headless on Mesa) that packs shaders
// with the content builder, writes them to serialized files and loads them
// back through the persistent manager.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeProgram.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"
#include "Tests/common/LogCapture.h"
#include "Tools/content/ContentTools.h"

// The fixture's device becomes the engine's main device, so that loading
// picks its platform and passes are applied to it.
class ShaderVariantDrawTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on without a usable device.
        if (HasFatalFailure())
            return;
        // The base fixture gives up ownership here; from now on DestroyGfxDevice in TearDown ends
        // the device. Being static, the pointer can be read by the factory lambda, which captures
        // nothing.
        s_Device = m_Device.release();
        SetSelectedGraphicsAPIProvider([]() { return 3; });
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, []() -> GfxDevice* { return s_Device; });
        SetGfxDeviceClientFactory(nullptr);
        // Provider and factory must be set before this call. Comparing pointers proves that the
        // engine took the fixture's device and made no other.
        ASSERT_EQ(s_Device, InitializeGfxDevice(kGfxCreateDirect));
        GlobalShaderState::Create();

        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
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
        // Drains what the test itself left behind, so that the second check below reports only
        // errors raised by the teardown.
        if (s_Device != nullptr)
            for (GLenum error : TakeGLErrors(s_Device->Api()))
                ADD_FAILURE() << "GL error 0x" << std::hex << error << " during the test";
        // The loaded shader goes while the manager and the device still exist.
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
            // Unbinding goes through the device layer and comes before the raw gl calls delete the
            // framebuffer.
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
        // The factory would return a null s_Device from here on, so it must not stay registered
        // for a later InitializeGfxDevice.
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        GLESDeviceTest::TearDown();
    }

    // A failed capture marks the test as failed but does not stop it; the pixel starts out as four
    // zero bytes.
    std::array<uint8_t, 4> ReadPixel(int x, int y)
    {
        std::array<uint8_t, 4> pixel = {};
        EXPECT_TRUE(s_Device->CaptureScreenshot(x, y, 1, 1, pixel.data()));
        return pixel;
    }

    // Packs the description, writes the shader to a file and loads it back.
    Shader* PackWriteAndLoad(const char* description, const std::string& contentDir = std::string(NORVA_SOURCE_DIR) + "/Tests/fixtures/shaderpack")
    {
        // This object only feeds the writer and is destroyed before the load, so the returned
        // shader comes from the file. The writer stores it under local ID 1, the same ID the
        // lookup below asks for.
        Shader* packed = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        std::string error;
        EXPECT_TRUE(PackShaderDescription(contentDir, description, *packed, error)) << error;
        SerializedFileWriter writer;
        EXPECT_TRUE(writer.AddObject(*packed, 1));
        // Each call gets a new name, "shaders1" then "shaders2", so a path never stands for two
        // different contents within a test.
        const std::string file = "shaders" + std::to_string(++m_FileCount);
        EXPECT_TRUE(writer.WriteToFile((m_Folder + "/" + file).c_str()));
        DestroyObject(packed);

        // One loaded shader lives at a time: a second call destroys the first one, and pointers
        // returned earlier must not be used after it.
        if (m_LoadedID != 0)
            if (Object* object = FindObjectByInstanceID(m_LoadedID, true))
                DestroyObjectChecked(object);
        m_LoadedID = m_Manager->GetInstanceIDFromPathAndLocalID(file, 1);
        return PPtr<Shader>(m_LoadedID);
    }

    // Covers x0..x1 of clip space, full height.
    void DrawQuad(float x0 = -1.0f, float x1 = 1.0f)
    {
        // Two triangles, both counter-clockwise as long as x0 is less than x1. DrawQuad(0, 1)
        // fills the right half only. Each vertex is three floats, 12 bytes, which is also the
        // stream's stride.
        const float vertices[6][3] = {{x0, -1, 0}, {x1, -1, 0}, {x0, 1, 0}, {x0, 1, 0}, {x1, -1, 0}, {x1, 1, 0}};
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
    // Zero means that nothing has been loaded yet.
    InstanceID m_LoadedID = 0;
    int m_FileCount = 0;
};

