// One frame of 10,000 small meshes (each its own vertex buffer and world
// matrix, one shared program) drawn through the OpenGL ES device's
// DrawBuffers, against the same frame issued as raw GLES calls: per mesh a
// model-view-projection upload, an array-buffer bind with its attribute
// pointer and a draw. Both run on Mesa llvmpipe through a headless EGL
// context into a small off-screen target and end with glFinish, so each
// iteration's time is the CPU time of one frame plus the same GPU work.
// "vs_raw" is the device's time divided by the raw time; "calls_device"
// and "calls_raw" are the GL calls of one frame on each path.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/FramebufferManagerGLES.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/shaders/FastPropertyName.h"

namespace
{
// Builds one scene of small triangles on first use, keeps it in a file-level pointer, and draws it
// in turn with raw GL calls and through the device, timing both. The raw path borrows the device's
// program, vertex buffers and matrices, so both paths submit the same geometry. Raw calls change
// GL state without telling the device, so InvalidateState has to come between a raw frame and the
// next device frame. main prepares the thread, memory and property names before the benchmark
// makes the scene.
constexpr int kMeshes = 10000;
constexpr int kSize = 64;

// One text serves both stages, and the VERTEX or FRAGMENT define picks the half. MakeScene looks
// the uniform up by this name, so the two must change together.
const char* const kProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
out vec4 color;
void main() { color = vec4(1.0, 0.5, 0.0, 1.0); }
#endif
)";

bool SilentConsole(int, const char*, va_list) { return false; }

struct Scene
{
    GfxDeviceGLES* device = nullptr;
    GLuint framebuffer = 0, colorBuffer = 0;
    RenderSurfaceBase* color = nullptr;
    CreateGpuProgramOutput output;
    GlslGpuProgramGLES* program = nullptr;
    // Value block handed to both stages in DrawThroughDevice, which passes a bare pointer into it.
    std::vector<uint8_t> values;
    std::vector<VertexBuffer*> buffers;
    std::vector<Matrix4x4f> worlds;
    VertexDeclaration* declaration = nullptr;
    GLint mvpLocation = -1;
};

// Survives between calls, because the benchmark library may call the function several times while
// it settles on an iteration count.
Scene* s_Scene = nullptr;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns null when the context, the device or the program cannot be made, which the benchmark
// reports as a skip.
Scene* MakeScene()
{
    InstallHeadlessGLContextPlatform();
    if (!CreateMasterGraphicsContext(3))
        return nullptr;
    InitGraphicsCapsDefaults(GetGraphicsCaps());
    Scene* scene = new Scene();
    const ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(SilentConsole);
    scene->device = new GfxDeviceGLES();
    const bool started = scene->device->Init(kGfxLevelES3);
    // Restored before the result is tested, so a failed start also gives the console back.
    SetConsolePrintHook(previous);
    if (!started)
        return nullptr;
    GfxDeviceGLES& device = *scene->device;
    const GLFunctionsGLES& gl = device.Api().Api();
    gl.glGenRenderbuffers(1, &scene->colorBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, scene->colorBuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    gl.glGenFramebuffers(1, &scene->framebuffer);
    // Bound through the layer so that its record of the binding stays right. The attachment call
    // below acts on this draw binding.
    device.Api().BindFramebuffer(0, scene->framebuffer, device.Api().GetContext());
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scene->colorBuffer);
    const DisplaySurfaceDescription size = {kSize, kSize, 1, 1, 1};
    scene->color = CreateRenderSurfaceGLES(nullptr, true, 0, scene->colorBuffer, GL_RGBA8, size);
    RenderSurfaceBase* depth = CreateDummyRenderSurface(nullptr, false, size);
    device.GetFramebuffers().RegisterExternalFramebuffer(scene->color, depth, scene->framebuffer);
    device.SetBackBufferColorDepthSurface(scene->color, depth);

    scene->output.SetShaderName("Bench/Draws");
    // The source struct only points into this string, so it must live until the program is
    // created.
    const std::string text = kProgram;
    const GpuProgramSource source = {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
    scene->program = static_cast<GlslGpuProgramGLES*>(CreateGlslGpuProgramGLES(4, source, scene->output));
    if (scene->program == nullptr || !scene->program->IsSupported())
        return nullptr;
    scene->mvpLocation = gl.glGetUniformLocation(scene->program->GetGLProgram(), "glstate_matrix_mvp");
    const uint32_t end[4] = {kValueSectionEnd, 0, kValueBufferEnd, 0};
    // Takes three of the four words, 12 bytes. They are end markers with no parameter values; the
    // matrix comes from SetWorldMatrix instead.
    scene->values.assign(reinterpret_cast<const uint8_t*>(end), reinterpret_cast<const uint8_t*>(end) + 12);

    VertexChannelsInfo layout = {};
    layout.channels[0] = {0, 0, 0, 3};
    scene->declaration = device.GetVertexDeclaration(layout);
    for (int i = 0; i < kMeshes; ++i)
    {
        // Lays the meshes out 100 to a row, 0.02 apart. Mesh 250 is column 50, row 2, so x = 0 and
        // y = -0.96. A side of 0.015 is about half a pixel on the 64-pixel target (0.015 / 2 * 64
        // = 0.48), which keeps fill work small.
        const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100) / 50.0f - 1.0f, d = 0.015f;
        const float triangle[9] = {x, y, 0, x + d, y, 0, x, y + d, 0};
        VertexBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateBuffer(buffer, 0, 0, sizeof(triangle), triangle, 0);
        scene->buffers.push_back(buffer);
        Matrix4x4f world;
        world.SetIdentity();
        // Element 12 is the x translation. Neighbouring meshes get different values, 0 to 0.006,
        // so no draw can reuse the matrix of the one before.
        world.m_Data[12] = float(i % 7) * 0.001f;
        scene->worlds.push_back(world);
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);
    return scene;
}

void DrawThroughDevice(Scene& scene)
{
    GfxDeviceGLES& device = *scene.device;
    device.BeginFrame();
    // Slots 1 and 2 hold the same object because the program contains both stages.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, scene.program, scene.program};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, scene.output.GetParams(), scene.output.GetParams()};
    const uint8_t* values[kShaderTypeCount] = {nullptr, scene.values.data(), scene.values.data()};
    device.SetShadersThreadable(programs, params, values);
    DrawBuffersRange range;
    range.vertexCount = 3;
    for (int i = 0; i < kMeshes; ++i)
    {
        device.SetWorldMatrix(scene.worlds[i]);
        // The stride is 12 bytes, three floats, as in the raw path's attribute pointer.
        const VertexStreamSource stream = {scene.buffers[i], 12};
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, scene.declaration, 0);
    }
    device.EndFrame();
    device.FinishCommands();
}

// The function table is a parameter so that the same code can run through the recorder or past it.
// The caller must invalidate the device's state afterwards.
void DrawRaw(Scene& scene, const GLFunctionsGLES& gl)
{
    const Matrix4x4f& projection = scene.device->GetDeviceProjectionMatrix();
    const Matrix4x4f& view = scene.device->GetViewMatrix();
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.framebuffer);
    gl.glViewport(0, 0, kSize, kSize);
    gl.glUseProgram(scene.program->GetGLProgram());
    gl.glEnableVertexAttribArray(0);
    for (int i = 0; i < kMeshes; ++i)
    {
        // Multiplied out per mesh, projection then view then world, so the raw time includes the
        // matrix work as well.
        Matrix4x4f mvp(projection);
        mvp *= view;
        mvp *= scene.worlds[i];
        gl.glUniformMatrix4fv(scene.mvpLocation, 1, GL_FALSE, mvp.m_Data);
        gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(reinterpret_cast<uintptr_t>(scene.device->GetNativeVertexBufferPointer(scene.buffers[i]))));
        // GL ties the attribute to the buffer bound at this moment, so this must follow the bind
        // for each mesh.
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    gl.glFinish();
}

void BM_DrawSmallMeshes(benchmark::State& state)
{
    if (s_Scene == nullptr)
        s_Scene = MakeScene();
    if (s_Scene == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device could be made through EGL on Mesa");
        return;
    }
    Scene& scene = *s_Scene;
    GLLayerGLES& layer = scene.device->Api();
    // Copied before the recorder attaches. The counting pass below asks the layer for its table
    // again, to go through the recorder.
    const GLFunctionsGLES raw = layer.Api();

    // The calls of one frame on each path, counted outside the timed loop.
    DrawThroughDevice(scene);
    GLCallRecorder recorder;
    recorder.SetKeepCalls(false);
    recorder.Attach(layer);
    DrawThroughDevice(scene);
    // Read before Clear, which starts the count afresh for the raw frame.
    const size_t deviceCalls = recorder.Count();
    recorder.Clear();
    DrawRaw(scene, layer.Api());
    const size_t rawCalls = recorder.Count();
    recorder.Detach();
    scene.device->InvalidateState();

    double deviceSeconds = 0, rawSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        DrawRaw(scene, raw);
        rawSeconds += Seconds(start);
        // Raw calls bypassed the device's mirror of the GL state.
        scene.device->InvalidateState();
        start = std::chrono::steady_clock::now();
        DrawThroughDevice(scene);
        const double frame = Seconds(start);
        deviceSeconds += frame;
        // The reported time is the device frame alone; the raw frame only feeds the counters.
        state.SetIterationTime(frame);
    }
    state.counters["vs_raw"] = rawSeconds > 0 ? deviceSeconds / rawSeconds : 0.0;
    state.counters["raw_ms"] = state.iterations() > 0 ? rawSeconds * 1000.0 / double(state.iterations()) : 0.0;
    state.counters["calls_device"] = static_cast<double>(deviceCalls);
    state.counters["calls_raw"] = static_cast<double>(rawCalls);
    state.SetItemsProcessed(state.iterations() * kMeshes);
}
} // namespace

// The two seconds are counted in manual time, so the run lasts longer by the raw frames.
BENCHMARK(BM_DrawSmallMeshes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    FastPropertyNameRegistry::Create();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
