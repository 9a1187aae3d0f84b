#pragma once
// Small routines between the device and its callers: clears (with a quad
// where the device cannot clear a part of the target), screen quads, stage
// parameter values resolved on the main thread, render-target set-up, and
// the checks behind the script API's render-target and procedural draws.
#include <cstdint>
#include <set>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Object;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;

// Script-visible handle of one surface (16 bytes).
struct RenderBuffer
{
    InstanceID renderTexture = 0; // 0 for the screen
    RenderSurfaceBase* surface = nullptr;
};
static_assert(sizeof(RenderBuffer) == 16, "render buffers are 16 bytes");

struct UVRect
{
    float x, y, width, height;
};

// The built-in clear shader as the quad clear needs it: applies pass
// (flags & 7) with the sheet and reports the vertex channels it reads.
// Installed by the shader system; without it quad clears draw nothing.
typedef bool (*ApplyClearPassFunc)(int pass, const ShaderPropertySheet* sheet, VertexChannelsInfo& channels);
void SetClearQuadPass(ApplyClearPassFunc apply);

namespace GraphicsHelper
{
void Clear(GfxDevice& device, uint32_t flags, const ColorRGBAf& color, float depth, int stencil, const ShaderPropertySheet* sheet);
void ClearWithQuad(GfxDevice& device, uint32_t flags, const ColorRGBAf& color, const ShaderPropertySheet* sheet);
// channelMask null: every channel of the immediate vertex.
void DrawQuad(GfxDevice& device, const uint32_t* channelMask, bool flipV, const UVRect& rect);
// Appends each present stage's values, from the sheet and then the extra
// values (null: the global sheet), to the buffer; the value pointers are set
// once the buffer stopped growing.
void SetShaders(dynamic_array<uint8_t>& valueBuffer, GpuProgram* programsOut[6], const GpuProgramParameters* paramsOut[6],
                const uint8_t* valuesOut[6], GpuProgram* const stagePrograms[6], const GpuProgramParameters* const stageParams[6],
                const ShaderPropertySheet* sheet, const ShaderPropertySheet* extraValues = nullptr);
void SetRenderTargets(GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                      int mip, int face, int slice, uint32_t flags);
} // namespace GraphicsHelper

// Null when the arguments are usable; otherwise the argument error text the
// script API raises.
const char* ValidateSetRenderTarget(int count, const RenderBuffer* colors, const RenderBuffer* depth);
// Makes the buffers' surfaces current (at most 8 colours), or the screen when
// the first buffer is the screen's or its render texture is gone. The
// surfaces' load and store actions apply to this activation only.
void SetRenderTargetFromBuffers(int count, RenderBuffer* colors, RenderBuffer* depth, int mip, int face, int slice);

void DrawProcedural(GfxDevice& device, GfxPrimitiveType topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(GfxDevice& device, GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t byteOffset);
// Sub-mesh used for a draw request: clamped to the last one (0 without sub-meshes).
int ClampSubMeshIndex(int requested, int subMeshCount);

// Places the properties added to the sheet since the last commit into the
// runs of their kinds, in arrival order. Render loops call it before handing
// a sheet to the device.
void CommitPendingProperties(ShaderPropertySheet& sheet);

// The parsed form that every shader which failed to parse shares; the
// shader module installs it.
struct ParsedShaderForm;
void SetSharedEmptyParsedShaderForm(const ParsedShaderForm* form);
// True when the shader's parsed form is a real one.
bool ShaderHasParsedForm(const ParsedShaderForm* shaderParsedForm);

// The hidden default material, created once graphics are initialised (null
// until then, or when no material class is registered).
Object* GetDefaultMaterial();
// Makes the default material once (the material class registers this on the
// engine's graphics start-up); forgetting it leaves the object alone.
void CreateDefaultMaterial();
void ForgetDefaultMaterial();

// Marks the instance ID a record names first, then every ID of its ordered set.
struct InstanceIDSetRecord
{
    InstanceID first = 0;
    const std::set<InstanceID>* set = nullptr;
};
typedef void (*MarkInstanceIDFunc)(void* markingContext, InstanceID id);
void ForEachInObjectSet(const InstanceIDSetRecord& record, MarkInstanceIDFunc mark, void* markingContext);
