// 10,000 GL state changes (programs, textures, capabilities, buffers,
// uniform-buffer points, framebuffers) through the GL layer's state cache
// against the same sequence issued as raw GL calls, on Mesa llvmpipe through
// a headless EGL context. Each iteration runs both; "vs_raw" is the cached
// time divided by the raw time. Two sequences: "typical", where about half
// the changes repeat what is already bound, and "no_redundancy", where every
// change is real (the cache's own cost is then all there is to see). The
// "calls_cached" and "calls_raw" counters are the GL calls each path issues.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "Platform/Shell/EGLGraphicsContext.h"
#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
constexpr int kChanges = 10000;

enum OpKind
{
    kOpProgram,
    kOpTexture,
    kOpEnable,
    kOpDisable,
    kOpArrayBuffer,
    kOpUniformBuffer,
    kOpFramebuffer,
    kOpKindCount
};

struct Op
{
    OpKind kind;
    uint32_t a; // program, texture, capability, buffer, point or framebuffer index
    uint32_t b;
};

struct Objects
{
    GLuint programs[2] = {};
    GLuint textures[4] = {};
    GLuint buffers[4] = {};
    FramebufferHandleGLES framebuffers[2];
};

const int kCapabilities[] = {kGLCapBlend, kGLCapCullFace, kGLCapDepthTest, kGLCapScissorTest, kGLCapStencilTest,
                             kGLCapPolygonOffsetFill};
const GLenum kGLCapabilities[] = {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                  GL_POLYGON_OFFSET_FILL};

GraphicsCaps* s_Caps = nullptr;
GLLayerGLES* s_Layer = nullptr;
Objects s_Objects;
bool s_Ready = false;

GLuint BuildProgram(GLLayerGLES& layer, const char* fragmentColor)
{
    const std::string fragment = std::string("#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = ") +
                                 fragmentColor + "; }\n";
    GLuint vs = layer.CreateShader(kGLShaderStageVertex, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
    GLuint fs = layer.CreateShader(kGLShaderStageFragment, fragment.c_str());
    GLuint program = layer.CreateProgram(vs, 0, 0, 0, fs);
    layer.LinkProgram(program);
    layer.DeleteShader(vs);
    layer.DeleteShader(fs);
    return layer.CheckProgram(program) ? program : 0;
}

bool SetUpContext()
{
    if (s_Ready)
        return true;
    InstallHeadlessGLContextPlatform();
    if (!CreateMasterGraphicsContext(3))
        return false;
    s_Caps = new GraphicsCaps();
    InitGraphicsCapsDefaults(*s_Caps);
    s_Layer = new GLLayerGLES();
    FILE* previous = SetConsoleStream(std::fopen("/dev/null", "w")); // the driver summary
    const bool initialized = s_Layer->Init(kGfxLevelES3, *s_Caps);
    std::fclose(SetConsoleStream(previous));
    if (!initialized)
        return false;
    s_Layer->ResetState(ContextDefaultsGLES());
    GLLayerGLES& layer = *s_Layer;
    s_Objects.programs[0] = BuildProgram(layer, "vec4(1.0)");
    s_Objects.programs[1] = BuildProgram(layer, "vec4(0.5)");
    for (GLuint& texture : s_Objects.textures)
        texture = layer.CreateTexture(2, 3, 1, 4, 4, 1);
    for (GLuint& buffer : s_Objects.buffers)
        buffer = layer.CreateBuffer(kGLBufferArray, 256, nullptr, GL_STATIC_DRAW);
    for (FramebufferHandleGLES& framebuffer : s_Objects.framebuffers)
        framebuffer = layer.CreateFramebuffer();
    s_Ready = s_Objects.programs[0] != 0 && s_Objects.programs[1] != 0;
    return s_Ready;
}

// Every change picks among a few values at random, so about half repeat
// what is bound already.
std::vector<Op> TypicalSequence()
{
    std::mt19937 random(1234);
    std::vector<Op> ops;
    ops.reserve(kChanges);
    for (int i = 0; i < kChanges; ++i)
    {
        const OpKind kind = static_cast<OpKind>(random() % kOpKindCount);
        ops.push_back({kind, static_cast<uint32_t>(random() % 2), static_cast<uint32_t>(random() % 2)});
    }
    return ops;
}

// Every change alters what is bound: each kind alternates between two values
// (capabilities are switched on and off in turn, textures stay on unit 0).
std::vector<Op> NonRedundantSequence()
{
    std::vector<Op> ops;
    ops.reserve(kChanges);
    uint32_t next[kOpKindCount] = {};
    bool enabled[6] = {};
    for (int i = 0; i < kChanges; ++i)
    {
        OpKind kind = static_cast<OpKind>(i % kOpKindCount);
        if (kind == kOpDisable)
            kind = kOpEnable;
        const uint32_t value = next[kind]++ % 2;
        if (kind == kOpEnable)
        {
            const uint32_t capability = (i / kOpKindCount) % 6;
            ops.push_back({enabled[capability] ? kOpDisable : kOpEnable, capability, 0});
            enabled[capability] = !enabled[capability];
            continue;
        }
        ops.push_back({kind, value, 0});
    }
    return ops;
}

void RunCached(GLLayerGLES& layer, const std::vector<Op>& ops, bool textureUnits)
{
    for (const Op& op : ops)
        switch (op.kind)
        {
            case kOpProgram: layer.UseProgram(s_Objects.programs[op.a], false); break;
            case kOpTexture: layer.BindTextureOnUnit(textureUnits ? static_cast<int>(op.b) : 0, s_Objects.textures[op.a], 2); break;
            case kOpEnable: layer.Enable(kCapabilities[op.a % 6]); break;
            case kOpDisable: layer.Disable(kCapabilities[op.a % 6]); break;
            case kOpArrayBuffer: layer.BindBuffer(s_Objects.buffers[op.a], kGLBufferArray); break;
            case kOpUniformBuffer: layer.BindUniformBuffer(static_cast<int>(op.b), s_Objects.buffers[2 + op.a]); break;
            case kOpFramebuffer: layer.BindFramebuffer(0, s_Objects.framebuffers[op.a]); break;
            default: break;
        }
}

void RunRaw(const GLFunctionsGLES& gl, const std::vector<Op>& ops, bool textureUnits)
{
    for (const Op& op : ops)
        switch (op.kind)
        {
            case kOpProgram: gl.glUseProgram(s_Objects.programs[op.a]); break;
            case kOpTexture:
                if (textureUnits)
                    gl.glActiveTexture(GL_TEXTURE0 + op.b);
                gl.glBindTexture(GL_TEXTURE_2D, s_Objects.textures[op.a]);
                break;
            case kOpEnable: gl.glEnable(kGLCapabilities[op.a % 6]); break;
            case kOpDisable: gl.glDisable(kGLCapabilities[op.a % 6]); break;
            case kOpArrayBuffer: gl.glBindBuffer(GL_ARRAY_BUFFER, s_Objects.buffers[op.a]); break;
            case kOpUniformBuffer: gl.glBindBufferBase(GL_UNIFORM_BUFFER, op.b, s_Objects.buffers[2 + op.a]); break;
            case kOpFramebuffer: gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_Objects.framebuffers[op.a].name); break;
            default: break;
        }
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StateChanges(benchmark::State& state)
{
    if (!SetUpContext())
    {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    GLLayerGLES& layer = *s_Layer;
    const bool typical = state.range(0) == 0;
    const std::vector<Op> ops = typical ? TypicalSequence() : NonRedundantSequence();
    // Raw GL goes through the same loaded entry points the layer calls.
    const GLFunctionsGLES raw = layer.Api();

    // The calls each path issues, counted once outside the timed loop.
    layer.ResetState(ContextDefaultsGLES());
    RunCached(layer, ops, typical);
    GLCallRecorder recorder;
    recorder.SetKeepCalls(false);
    recorder.Attach(layer);
    RunCached(layer, ops, typical);
    const size_t cachedCalls = recorder.Count();
    recorder.Clear();
    RunRaw(layer.Api(), ops, typical);
    const size_t rawCalls = recorder.Count();
    recorder.Detach();

    double cachedSeconds = 0, rawSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        RunRaw(raw, ops, typical);
        rawSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        RunCached(layer, ops, typical);
        const double cached = Seconds(start);
        cachedSeconds += cached;
        state.SetIterationTime(cached);
    }
    // Keep the mirror true for the next run: raw calls bypassed it.
    layer.ResetState(ContextDefaultsGLES());
    state.counters["vs_raw"] = rawSeconds > 0 ? cachedSeconds / rawSeconds : 0.0;
    state.counters["calls_cached"] = static_cast<double>(cachedCalls);
    state.counters["calls_raw"] = static_cast<double>(rawCalls);
    state.SetItemsProcessed(state.iterations() * kChanges);
    state.SetLabel(typical ? "typical" : "no_redundancy");
}
} // namespace

BENCHMARK(BM_StateChanges)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
