/*
 * Puts a real OpenGL ES device behind a test, and gives it helpers that make programs, buffers and
 * draws over the whole target. SetUp makes the device, directly or through its factory, then
 * builds a small framebuffer from two renderbuffers and makes it the device's back buffer.
 * TearDown takes this apart while the device still lives and reports the GL errors found on the
 * way. Programs, their outputs and vertex buffers made by the helpers stay in the fixture's lists
 * until then. The value stream writer produces the bytes that UseProgram hands to the device:
 * value records, a section end, the textures and a closing marker.
 */
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Tests/common/LogCapture.h"

void GLESDeviceTest::SetUp()
{
    GLTest::SetUp();
    InitGraphicsCapsDefaults(GetGraphicsCaps());
    if (m_MainDevice)
    {
        if (m_Level == kGfxLevelES2)
            SetSelectedGraphicsAPIProvider([]() { return 2; });
        else
            SetSelectedGraphicsAPIProvider([]() { return DefaultTestLevel() == kGfxLevelES2 ? 2 : 3; });
        SetGfxDeviceFactory(kGfxRendererOpenGLES20, &CreateGLES2GfxDevice);
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateGLES3GfxDevice);
        LogCapture quiet;
        ConsoleCapture console;
        GfxDevice* device = InitializeGfxDevice(0);
        ASSERT_NE(nullptr, device);
        // The pointer only borrows this device: InitializeGfxDevice made it and DestroyGfxDevice
        // ends it, so TearDown must release it and not delete it.
        m_Device.reset(static_cast<GfxDeviceGLES*>(device));
    }
    else
    {
        m_Device = std::make_unique<GfxDeviceGLES>();
        LogCapture quiet; // the driver summary
        ConsoleCapture console;
        const int level = m_Level != 0 ? m_Level : (DefaultTestLevel() == kGfxLevelES2 ? kGfxLevelES2 : kGfxLevelES3);
        ASSERT_TRUE(m_Device->Init(static_cast<GfxDeviceLevelGL>(level)));
    }
    const GLFunctionsGLES& gl = GL();
    gl.glGenRenderbuffers(1, &m_ColorBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    gl.glGenRenderbuffers(1, &m_DepthBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    gl.glGenFramebuffers(1, &m_Framebuffer);
    // Target 0 is the drawing framebuffer, the one the two attachment calls below name; without
    // this bind they would change whatever was bound before.
    m_Device->Api().BindFramebuffer(0, m_Framebuffer, m_Device->Api().GetContext());
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);

    // The shell's steps: engine surfaces for its GL objects, the framebuffer
    // registered for them, the pair made the back buffer and the target.
    const DisplaySurfaceDescription size = {kWidth, kHeight, 1, 1, 1};
    m_Color = CreateRenderSurfaceGLES(nullptr, true, 0, m_ColorBuffer, GL_RGBA8, size);
    m_Depth = CreateRenderSurfaceGLES(nullptr, false, 0, m_DepthBuffer, GL_DEPTH24_STENCIL8, size);
    ASSERT_NE(nullptr, m_Color);
    // The registration has to come before the surfaces are used as a target, so that the device
    // finds this framebuffer for the pair and does not build one of its own.
    m_Device->GetFramebuffers().RegisterExternalFramebuffer(m_Color, m_Depth, m_Framebuffer);
    m_Device->SetBackBufferColorDepthSurface(m_Color, m_Depth);
    m_Device->SetRenderTargets(BackBufferSetup());
    // With identity matrices a vertex position is already a clip-space position, so tests can give
    // corners as -1 and 1.
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetWorldMatrix(identity);
    m_Device->SetViewMatrix(identity);
    m_Device->SetProjectionMatrix(identity);
    // Draining here keeps start-up errors apart from the test's own and lets the test begin with
    // an empty error queue.
    for (GLenum error : TakeGLErrors(m_Device->Api()))
        ADD_FAILURE() << "GL error 0x" << std::hex << error << " while the device started";
}

void GLESDeviceTest::TearDown()
{
    // A failed assertion in SetUp can leave no device, and TearDown still runs then. The
    // process-wide settings are therefore put back outside this block.
    if (m_Device != nullptr)
    {
        // Errors left by the test are taken first, so that those of the clean-up below are
        // reported separately.
        for (GLenum error : TakeGLErrors(m_Device->Api()))
            ADD_FAILURE() << "GL error 0x" << std::hex << error << " during the test";
        LogCapture quiet; // the back buffer goes while it is the target
        for (GlslGpuProgramGLES* program : m_Programs)
            m_Device->DestroyGpuProgram(program);
        for (VertexBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        RenderSurfaceHandle color = m_Color, depth = m_Depth;
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
        // Both targets are unbound through the layer before the framebuffer is deleted with a
        // direct GL call, so the layer is not left with a deleted name as its binding.
        m_Device->Api().BindFramebuffer(0, 0, kGLAnyNativeContext);
        m_Device->Api().BindFramebuffer(1, 0, kGLAnyNativeContext);
        GL().glDeleteFramebuffers(1, &m_Framebuffer);
        GL().glDeleteRenderbuffers(1, &m_ColorBuffer);
        GL().glDeleteRenderbuffers(1, &m_DepthBuffer);
        for (GLenum error : TakeGLErrors(m_Device->Api()))
            ADD_FAILURE() << "GL error 0x" << std::hex << error << " while the test's objects were destroyed";
        if (m_MainDevice)
        {
            // Ownership is given up first; otherwise the reset below would delete the device a
            // second time.
            m_Device.release();
            DestroyGfxDevice();
        }
        m_Device.reset();
    }
    if (m_MainDevice)
    {
        SetPlayerLoopSlot(60, nullptr);
        SetGfxDeviceFactory(kGfxRendererOpenGLES20, nullptr);
        SetGfxDeviceFactory(kGfxRendererOpenGLES3x, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
    }
    // Parameter lists handed out by MakeProgram belong to these outputs, so they go last, after
    // the programs and the device.
    m_Outputs.clear();
    InitGraphicsCapsDefaults(GetGraphicsCaps());
    GLTest::TearDown();
}

// Face and slice -1 mean that none is named, which is how the shell's framebuffer was registered.
RenderSurfaceSetup GLESDeviceTest::BackBufferSetup() const
{
    RenderSurfaceSetup setup;
    setup.color[0] = m_Color;
    setup.colorCount = 1;
    setup.depth = m_Depth;
    setup.cubeFace = -1;
    setup.depthSlice = -1;
    return setup;
}

// Reads one pixel of the current target, whichever it is, with y counted from the bottom. A failed
// capture fails the test and yields zeros.
std::array<uint8_t, 4> GLESDeviceTest::Pixel(int x, int y)
{
    std::array<uint8_t, 4> pixel = {};
    EXPECT_TRUE(m_Device->CaptureScreenshot(x, y, 1, 1, pixel.data()));
    return pixel;
}

GlslGpuProgramGLES* GLESDeviceTest::MakeProgram(const std::string& text, const GpuProgramParameters** params, int32_t* channels)
{
    // The output is held by pointer so that its address, and the parameters read from it, stay
    // valid when the list grows.
    m_Outputs.push_back(std::make_unique<CreateGpuProgramOutput>());
    CreateGpuProgramOutput& output = *m_Outputs.back();
    output.SetShaderName("Test/Program");
    const GpuProgramSource source = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    GlslGpuProgramGLES* program = static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(4, source, output));
    m_Programs.push_back(program);
    if (params != nullptr)
        *params = output.GetParams();
    // A program without a channel mask reports -1, which cannot be mistaken for an empty mask of
    // 0.
    if (channels != nullptr)
        *channels = output.GetIntOutput() != nullptr ? *output.GetIntOutput() : -1;
    return program;
}

// One linked program holds both stages, so the same program, parameters and value bytes are given
// at indices 1 and 2; index 0 has none.
void GLESDeviceTest::UseProgram(GlslGpuProgramGLES* program, const GpuProgramParameters* params, const std::vector<uint8_t>& values)
{
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, params, params};
    const uint8_t* stageValues[kShaderTypeCount] = {nullptr, values.data(), values.data()};
    m_Device->SetShadersThreadable(programs, paramList, stageValues);
}

VertexBuffer* GLESDeviceTest::MakeVertexBuffer(const void* data, size_t size, int mode)
{
    VertexBuffer* buffer = m_Device->CreateVertexBuffer();
    m_Device->UpdateBuffer(buffer, mode, 0, size, data, 0);
    m_Buffers.push_back(buffer);
    return buffer;
}

// Maps clip space to texture space: x = -1 becomes 0 and x = 1 becomes 1. The loader picks each
// stage out of the one text by its VERTEX or FRAGMENT section.
const char* const GLESDeviceTest::kTextureProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
out vec2 uv;
void main() { uv = _glesVertex.xy * 0.5 + 0.5; gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 color;
uniform sampler2D _MainTex;
void main() { color = texture(_MainTex, uv); }
#endif
)";

// The matrix arrives as four column vectors and is put together again in the shader, since mat4
// takes its arguments by column.
const char* const GLESDeviceTest::kVertexColorProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
out vec4 v_color;
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
void main()
{
    v_color = _glesColor;
    gl_Position = mat4(hlslcc_mtx4x4glstate_matrix_mvp[0], hlslcc_mtx4x4glstate_matrix_mvp[1],
                       hlslcc_mtx4x4glstate_matrix_mvp[2], hlslcc_mtx4x4glstate_matrix_mvp[3]) * _glesVertex;
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; }
#endif
)";

void GLESDeviceTest::DrawEverything()
{
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    GfxDepthState always;
    always.depthWrite = 0;
    always.depthFunc = 8;
    m_Device->SetDepthState(m_Device->CreateDepthState(always));
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
}

// The program must have exactly one texture parameter, as one binding is all the stream carries.
// The value section is closed empty, so a program that needs values cannot be drawn this way. A
// failed assertion ends only this helper; the calling test goes on.
void GLESDeviceTest::DrawTexture(TextureID texture, const char* programText, TextureDimension dimension)
{
    const GpuProgramParameters* params = nullptr;
    GlslGpuProgramGLES* program = MakeProgram(programText, &params);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(1u, params->GetTextureParams().size());
    m_Device->SetTextureParams(texture, dimension, 0, 1, 1, 1, 0, 0.0f, false, 0, 2);
    const GfxTextureParam binding = {params->GetTextureParams()[0].m_Index, -1, texture};
    UseProgram(program, params, ValueStream().EndSection().Textures({binding}).Finish());
    DrawEverything();
    // One triangle over the whole target.
    const float triangle[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    VertexBuffer* buffer = MakeVertexBuffer(triangle, sizeof(triangle));
    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    const VertexStreamSource stream = {buffer, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(layout), 0);
}

void ValueStream::Word(uint32_t w)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&w);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
}

// The header word carries the element count in its upper half and the parameter's position in its
// lower half: 65 single floats at position 1 give 0x00410001. The position must fit 16 bits, so a
// -1 from ValueParamPosition has to be caught before, and elementFloats must not be zero.
ValueStream& ValueStream::Record(uint32_t position, const std::vector<float>& values, uint32_t elementFloats)
{
    const uint32_t count = static_cast<uint32_t>(values.size() / elementFloats);
    Word((count << 16) | position);
    for (float v : values)
    {
        uint32_t bits;
        // Copying the bytes keeps the float's bit pattern; a cast would convert the value.
        std::memcpy(&bits, &v, 4);
        Word(bits);
    }
    return *this;
}

ValueStream& ValueStream::EndSection()
{
    Word(kValueSectionEnd);
    return *this;
}

// A count comes first, then three words per texture. An empty list still writes its zero count,
// which the reader needs to know where the textures end.
ValueStream& ValueStream::Textures(const std::vector<GfxTextureParam>& textures)
{
    Word(static_cast<uint32_t>(textures.size()));
    for (const GfxTextureParam& t : textures)
    {
        Word(static_cast<uint32_t>(t.textureIndex));
        Word(static_cast<uint32_t>(t.samplerIndex));
        Word(t.textureID.m_ID);
    }
    return *this;
}

ValueStream& ValueStream::Buffer(uint32_t position, uint32_t buffer)
{
    Word(position);
    Word(buffer);
    return *this;
}

// Returns a copy after adding the closing marker, so this is the last call on a stream; a second
// call would add another marker.
std::vector<uint8_t> ValueStream::Finish()
{
    Word(kValueBufferEnd);
    return m_Bytes;
}

// Compares property IDs, not text. The result -1 means that the program has no such parameter, for
// instance because the linker dropped an unused uniform.
int ValueParamPosition(const GpuProgramParameters& params, const char* name)
{
    const int32_t id = GetShaderPropertyID(name);
    const auto& list = params.GetValueParams();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_Name == id)
            return static_cast<int>(i);
    return -1;
}
