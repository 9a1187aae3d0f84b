// The GL-state mirror and the wrappers that skip redundant GL calls.
#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextGLES.h"

namespace
{
// Indices come from shader reflection and engine data; one out of range is
// refused with an error instead of writing past a mirror array.
bool CheckIndex(int index, int count, const char* what)
{
    // With count 32, index 31 passes, while 32 and -1 are refused with a message naming the range
    // 0..31.
    if (index >= 0 && index < count)
        return true;
    ErrorString(Format("OpenGL: %s index %d is outside 0..%d", what, index, count - 1));
    return false;
}

// With a buffer bound, GL reads the pointer argument of attribute and draw calls as a byte offset
// into that buffer. The result is never dereferenced on the CPU.
const void* OffsetPointer(uint64_t offset)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}
} // namespace

// Name 0 passes through for any owner, since it means the default object or no object in each
// context. A nonzero name passes only if its owner equals m_Context, which ResetState sets.
GLuint GLLayerGLES::ForeignSafeName(GLuint name, GLNativeContext owner) const
{
    // An object of another context is never used in this one: GL then
    // reports an error instead of touching an unrelated object.
    return (name != 0 && owner != m_Context) ? kGLDeadName : name;
}

// Brings GL and the mirror to one known state after a context becomes current or foreign code has
// changed GL state. It works in two ways: wrappers called while the mirror is invalid always reach
// GL, and mirror entries set to the dead name make the next real bind go through. A new mirrored
// state must be given a value here too, or its wrapper may skip a needed call.
void GLLayerGLES::ResetState(const ContextDefaultsGLES& defaults)
{
    const GraphicsCapsGLES& caps = CapsGL();
    const int level = GetLevel();
    const bool desktop = IsGfxLevelCore(level);

    // 1
    m_Context = GetCurrentGraphicsContext();
    m_OwnerThread = static_cast<uint64_t>(Thread::GetCurrentThreadID());
    // Must come before the first wrapper call. With the mirror still valid, Enable and Disable
    // would compare with the old context's bits and skip calls the new one needs.
    m_CacheValid = false;
    m_EnabledCapabilities = 0;

    // 2
    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapSampleAlphaToCoverage);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (caps.hasSRGB && caps.hasSwitchableSRGBWrite)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (desktop && caps.hasMultisample)
        Enable(kGLCapMultisample);
    if (desktop)
        Enable(kGLCapTextureCubeMapSeamless);

    // 3
    m_Api.glDepthMask(GL_FALSE);
    // GL also skips depth writes while the depth test is off, so the test stays on with GL_ALWAYS.
    // Only the depth mask, closed just above, then decides whether depth is written.
    Enable(kGLCapDepthTest);
    m_Api.glDepthFunc(GL_ALWAYS);
    m_Api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_Api.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    m_Api.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    m_Api.glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 255);
    m_Api.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
    m_Api.glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 255);
    m_Api.glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    m_Api.glStencilMask(255);
    // SetStencilState compares with these values without looking at m_CacheValid. Null matches no
    // description it accepts, so the next state is sent in full.
    m_Stencil = nullptr;
    m_StencilReference = 0;

    // 4
    SetCullMode(2);
    m_Api.glFrontFace(GL_CW);
    if (caps.hasPolygonMode)
        SetWireframe(false);

    // 5
    const int units = std::min<int>(caps.maxTextureUnits, kMaxTextureUnits);
    // The whole array is filled, so units beyond the driver's limit hold the dead name and not a
    // leftover name from the previous context.
    std::fill(std::begin(m_UnitSamplers), std::end(m_UnitSamplers), kGLDeadName);
    if (caps.hasSamplerObjects)
        for (int unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);

    // 6
    ResetBindBufferWorkaround();
    // GL gets 0 on these targets while the mirror holds the dead name. The first later bind to
    // each target therefore reaches GL, even a bind of 0.
    std::fill(std::begin(m_PlainBuffers), std::end(m_PlainBuffers), kGLDeadName);
    m_Api.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_Api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (caps.hasIndirectDraw)
        m_Api.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (caps.hasCopyBuffer)
    {
        m_Api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        m_Api.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }

    // 7
    if (caps.hasUniformBuffer)
        for (int i = 0; i < std::min<int>(caps.maxUniformBufferBindings, kMaxUniformBuffers); ++i)
        {
            // As with the plain targets, the dead name forces the first later bind of each slot
            // through. The loop stops at the smaller of the driver's limit and the mirror's size:
            // 36 bindings against 64 slots clears 36.
            m_UniformBuffers[i] = kGLDeadName;
            m_Api.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
        }
    // No real patch size is negative, so the first SetPatchVertices after a reset always reaches
    // GL.
    m_PatchVertices = -1;
    if (caps.maxTransformFeedbackBuffers > 0)
        for (int i = 0; i < std::min<int>(caps.maxTransformFeedbackBuffers, kMaxTransformFeedbackBuffers); ++i)
        {
            m_TransformFeedbackBuffers[i] = kGLDeadName;
            m_Api.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), 0);
        }
    if (caps.hasComputeShader)
    {
        for (int i = 0; i < std::min<int>(caps.maxShaderStorageBufferBindings, kMaxShaderStorageBuffers); ++i)
        {
            m_ShaderStorageBuffers[i] = kGLDeadName;
            m_Api.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
        }
        for (int i = 0; i < std::min<int>(caps.maxAtomicCounterBufferBindings, kMaxAtomicCounterBuffers); ++i)
        {
            m_AtomicCounterBuffers[i] = kGLDeadName;
            m_Api.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 0);
        }
        m_Api.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    // 8
    m_Program = 0;
    m_ProgramUsesTessellation = 0;
    m_Api.glUseProgram(0);

    // 9
    m_ActiveUnit = kGLDeadName;
    // Runs downwards so that unit 0 is the active unit when the loop ends, both in GL and in
    // m_ActiveUnit.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        m_UnitTextures[unit] = 0;
        BindTextureOnUnit(unit, 0, 2);
    }

    // 10
    if (desktop || IsGfxLevelES3(level))
        m_Api.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows are packed without padding. At GL's default alignment of 4, a row of 5 one-byte pixels
    // would take 8 bytes; at 1 it takes 5.
    m_Api.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Api.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 11
    m_Framebuffers[0] = kDeadFramebufferGLES;
    m_Framebuffers[1] = kDeadFramebufferGLES;
    BindFramebuffer(0, defaults.framebuffer.name, defaults.framebuffer.owner);
    BindFramebuffer(1, 0, kGLAnyNativeContext);

    // 12
    m_DefaultVertexArray = defaults.vertexArray;
    if (caps.hasVertexArrayObject)
    {
        // The dead name with no owner differs from the default array's handle, so the record never
        // claims a vertex array of the former context while the default is being bound.
        m_VertexArray = {kGLDeadName, kGLNoNativeContext};
        BindVertexArray(m_DefaultVertexArray.name, m_DefaultVertexArray.owner);
    }

    // 13
    for (int i = 0; i < std::min<int>(caps.maxAttributes, kMaxVertexAttributes); ++i)
        m_Api.glDisableVertexAttribArray(static_cast<GLuint>(i));
    m_EnabledAttributes = 0;
    std::fill(std::begin(m_Attributes), std::end(m_Attributes), VertexAttribRecord{});

    // 14
    m_CacheValid = true;
}

// The tessellation flag is stored with the program because later draws read it to choose
// GL_PATCHES. A call for the program already current returns early and keeps the flag from its
// first bind.
void GLLayerGLES::UseProgram(GLuint program, bool usesTessellation)
{
    if (m_CacheValid && m_Program == program)
        return;
    m_Program = program;
    m_ProgramUsesTessellation = usesTessellation ? 1 : 0;
    m_Api.glUseProgram(program);
}

// The mirror keeps one bit per capability code, so code 3 is mask 8. The codes must stay below 32
// to fit the word.
void GLLayerGLES::Enable(int capability)
{
    if (!CheckIndex(capability, kGLCapCount, "capability"))
        return;
    const uint32_t bit = 1u << capability;
    if (m_CacheValid && (m_EnabledCapabilities & bit) != 0)
        return;
    m_EnabledCapabilities |= bit;
    m_Api.glEnable(GLCapability(capability));
}

void GLLayerGLES::Disable(int capability)
{
    if (!CheckIndex(capability, kGLCapCount, "capability"))
        return;
    const uint32_t bit = 1u << capability;
    if (m_CacheValid && (m_EnabledCapabilities & bit) == 0)
        return;
    m_EnabledCapabilities &= ~bit;
    m_Api.glDisable(GLCapability(capability));
}

bool GLLayerGLES::IsEnabled(int capability) const
{
    // Answers from the mirror without asking GL, so a glEnable made outside Enable and Disable is
    // not seen here. An unknown code is simply false, with no error logged.
    return capability >= 0 && capability < kGLCapCount && (m_EnabledCapabilities & (1u << capability)) != 0;
}

void GLLayerGLES::ActiveTexture(int unit)
{
    if (!CheckIndex(unit, kMaxTextureUnits, "texture unit"))
        return;
    if (m_CacheValid && m_ActiveUnit == static_cast<uint32_t>(unit))
        return;
    m_ActiveUnit = static_cast<uint32_t>(unit);
    m_Api.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

// Works on whichever unit ActiveTexture last selected. Callers that need a certain unit use
// BindTextureOnUnit, which selects it first.
void GLLayerGLES::BindTexture(GLuint texture, int dimension)
{
    const GLenum target = m_Tables->TextureTarget(dimension);
    if (target == kGLNoEquivalent)
    {
        ErrorString(Format("OpenGL: textures of dimension %d cannot be bound on this device", dimension));
        return;
    }
    const uint32_t unit = m_ActiveUnit;
    // After a reset begins, m_ActiveUnit holds the dead name until a unit is selected. The test
    // keeps that value from indexing the arrays; the bind then still reaches GL but is not
    // recorded.
    if (unit < kMaxTextureUnits)
    {
        if (m_CacheValid && m_UnitTextures[unit] == texture)
            return;
        m_UnitTextures[unit] = texture;
        // Remembered so that DeleteTexture can unbind the texture from the target it was bound to.
        m_UnitDimensions[unit] = dimension;
    }
    m_Api.glBindTexture(target, texture);
}

void GLLayerGLES::BindTextureOnUnit(int unit, GLuint texture, int dimension)
{
    if (!CheckIndex(unit, kMaxTextureUnits, "texture unit"))
        return;
    // The order matters: glBindTexture acts on the active unit, and BindTexture uses m_ActiveUnit
    // to pick the mirror slot.
    ActiveTexture(unit);
    BindTexture(texture, dimension);
}

void GLLayerGLES::BindSampler(int unit, GLuint sampler)
{
    if (!CheckIndex(unit, kMaxTextureUnits, "sampler unit"))
        return;
    if (m_CacheValid && m_UnitSamplers[unit] == sampler)
        return;
    // The sampler unit is passed to GL directly, so unlike a texture bind this neither needs nor
    // changes the active unit.
    m_UnitSamplers[unit] = sampler;
    m_Api.glBindSampler(static_cast<GLuint>(unit), sampler);
}

// Where the capabilities ask for a single target, each request is answered with that one code. The
// result is still a target code that indexes m_PlainBuffers, not yet a GL enum, despite its type.
GLenum GLLayerGLES::ResolveBufferTarget(int targetCode) const
{
    return CapsGL().useSingleBufferTarget ? static_cast<GLenum>(CapsGL().fixedBufferTarget) : static_cast<GLenum>(targetCode);
}

// Returns the GL target really used, which may differ from the one asked for. Calls that follow on
// the buffer must use this value. GL_NONE means the code was refused and nothing was bound.
GLenum GLLayerGLES::BindBuffer(GLuint buffer, int targetCode)
{
    const int code = static_cast<int>(ResolveBufferTarget(targetCode));
    if (!CheckIndex(code, kPlainBufferTargetCount, "buffer target"))
        return GL_NONE;
    const GLenum target = m_Tables->BufferTarget(code);
    if (m_CacheValid && m_PlainBuffers[code] == buffer)
        return target;
    m_PlainBuffers[code] = buffer;
    m_Api.glBindBuffer(target, buffer);
    return target;
}

// Has no early return: the unbind is sent to GL even if the mirror already shows 0.
void GLLayerGLES::UnbindBuffer(int targetCode)
{
    const int code = static_cast<int>(ResolveBufferTarget(targetCode));
    if (!CheckIndex(code, kPlainBufferTargetCount, "buffer target"))
        return;
    m_PlainBuffers[code] = 0;
    m_Api.glBindBuffer(m_Tables->BufferTarget(code), 0);
}

// Used where GL itself reads a fixed binding point: attribute setup reads the array buffer, and
// indirect draws and dispatches read their own targets. A substituted target would leave those
// points empty. The code is not range-checked, so callers pass constants.
void GLLayerGLES::BindPlainBuffer(int code, GLenum target, GLuint buffer)
{
    if (m_CacheValid && m_PlainBuffers[code] == buffer)
        return;
    m_PlainBuffers[code] = buffer;
    m_Api.glBindBuffer(target, buffer);
}

void GLLayerGLES::BindArrayBuffer(GLuint buffer) { BindPlainBuffer(kGLBufferArray, GL_ARRAY_BUFFER, buffer); }

// A skipped bind leaves the matrix bits alone; only a real change of index buffer marks them
// dirty.
void GLLayerGLES::BindElementArrayBuffer(GLuint buffer)
{
    if (m_CacheValid && m_PlainBuffers[kGLBufferElementArray] == buffer)
        return;
    m_PlainBuffers[kGLBufferElementArray] = buffer;
    m_Api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    MarkMatrixDirty();
}

// Shared by the four indexed buffer kinds. The count must be the size of the mirror array passed
// with it, since it is the only bound on the write below.
void GLLayerGLES::BindIndexedBuffer(GLuint* mirror, GLenum target, int index, int count, GLuint buffer)
{
    if (!CheckIndex(index, count, "buffer binding point"))
        return;
    if (m_CacheValid && mirror[index] == buffer)
        return;
    mirror[index] = buffer;
    m_Api.glBindBufferBase(target, static_cast<GLuint>(index), buffer);
}

void GLLayerGLES::BindUniformBuffer(int index, GLuint buffer)
{
    BindIndexedBuffer(m_UniformBuffers, GL_UNIFORM_BUFFER, index, kMaxUniformBuffers, buffer);
}

void GLLayerGLES::BindTransformFeedbackBuffer(int index, GLuint buffer)
{
    BindIndexedBuffer(m_TransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER, index, kMaxTransformFeedbackBuffers, buffer);
}

void GLLayerGLES::BindShaderStorageBuffer(int index, GLuint buffer)
{
    BindIndexedBuffer(m_ShaderStorageBuffers, GL_SHADER_STORAGE_BUFFER, index, kMaxShaderStorageBuffers, buffer);
}

void GLLayerGLES::BindAtomicCounterBuffer(int index, GLuint buffer)
{
    BindIndexedBuffer(m_AtomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER, index, kMaxAtomicCounterBuffers, buffer);
}

// The mirror stores the handle as requested, while GL gets the dead name for an array of another
// context. Asking again for the same foreign handle is thus skipped like any other repeat.
void GLLayerGLES::BindVertexArray(GLuint name, GLNativeContext owner)
{
    // Name 0 matches whoever the owner is, as it is the same binding in any context. Other names
    // must match in owner too, since two contexts can each have an array 5.
    if (m_CacheValid && ((name == 0 && m_VertexArray.name == 0) || (name == m_VertexArray.name && owner == m_VertexArray.owner)))
        return;
    m_VertexArray = {name, owner};
    m_Api.glBindVertexArray(ForeignSafeName(name, owner));
}

// Leaves the new vertex array bound, so a caller that needs the previous one must bind it again.
VertexArrayHandleGLES GLLayerGLES::CreateVertexArray()
{
    GLuint name = 0;
    m_Api.glGenVertexArrays(1, &name);
    // A generated name names no object until it is first bound: GL would not
    // recognise it, and the context record would make (and leak) another.
    BindVertexArray(name, m_Context);
    return {name, m_Context};
}

bool GLLayerGLES::IsVertexArray(GLuint name, GLNativeContext owner)
{
    return m_Api.glIsVertexArray(ForeignSafeName(name, owner)) == GL_TRUE;
}

// Does not consult m_CacheValid: the skip test applies at all times, and ResetState relies on dead
// handles to get past it.
void GLLayerGLES::BindFramebuffer(int index, GLuint name, GLNativeContext owner)
{
    if (!CheckIndex(index, 2, "framebuffer binding"))
        return;
    FramebufferHandleGLES& mirror = m_Framebuffers[index];
    if ((name == 0 && mirror.name == 0) || (name == mirror.name && owner == mirror.owner))
        return;
    const GLenum target = m_Tables->FramebufferTarget(index);
    // GL_FRAMEBUFFER binds for drawing and reading together, so both mirror entries change.
    // Updating only one would make a later bind at the other index be skipped by mistake.
    if (target == GL_FRAMEBUFFER)
    {
        m_Framebuffers[0] = {name, owner};
        m_Framebuffers[1] = {name, owner};
    }
    else
        mirror = {name, owner};
    m_Api.glBindFramebuffer(target, ForeignSafeName(name, owner));
}

FramebufferHandleGLES GLLayerGLES::GetFramebufferBinding(int index) const
{
    if (index < 0 || index > 1)
        return kDeadFramebufferGLES;
    return m_Framebuffers[index];
}

// Does its work in two independent steps, the enable bit and then the layout. Disabling an
// attribute keeps its record, so switching it off and on with the same layout costs one enable
// call and no new pointer call.
void GLLayerGLES::SetVertexAttrib(int index, GLuint buffer, int kind, int size, int format, GLsizei stride, uint64_t pointer)
{
    if (!CheckIndex(index, std::min<int>(CapsGL().maxAttributes, kMaxVertexAttributes), "vertex attribute"))
        return;
    const uint32_t bit = 1u << index;
    if (!m_CacheValid || (m_EnabledAttributes & bit) == 0)
    {
        m_Api.glEnableVertexAttribArray(static_cast<GLuint>(index));
        m_EnabledAttributes |= bit;
    }
    // The buffer is part of the record because GL stores the current array buffer with the
    // attribute. The same offset, stride and format in another buffer is a different setup.
    const VertexAttribRecord record = {pointer, stride, buffer, PackGLVertexAttribFormat(kind, size, format)};
    VertexAttribRecord& stored = m_Attributes[index];
    if (m_CacheValid && stored.pointer == record.pointer && stored.stride == record.stride && stored.buffer == record.buffer &&
        stored.format == record.format)
        return;
    stored = record;
    const GLenum type = m_Tables->VertexComponentType(format);
    // Must come before the pointer call, which captures whatever buffer is bound to
    // GL_ARRAY_BUFFER at that moment.
    BindArrayBuffer(buffer);
    // Kinds 0 and 1 reach the shader as floats. An unsigned byte of 255 arrives as 255.0 with kind
    // 0 and as 1.0 with kind 1. Kind 2 takes the integer call, which passes 255 through
    // unconverted.
    if (kind == 0 || kind == 1)
        m_Api.glVertexAttribPointer(static_cast<GLuint>(index), size, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, OffsetPointer(pointer));
    else if (kind == 2)
        m_Api.glVertexAttribIPointer(static_cast<GLuint>(index), size, type, stride, OffsetPointer(pointer));
}

// Clears only the enable bit; the layout record stays for SetVertexAttrib to compare with later.
void GLLayerGLES::DisableVertexAttrib(int index)
{
    if (!CheckIndex(index, kMaxVertexAttributes, "vertex attribute"))
        return;
    const uint32_t bit = 1u << index;
    if (m_CacheValid && (m_EnabledAttributes & bit) == 0)
        return;
    m_EnabledAttributes &= ~bit;
    m_Api.glDisableVertexAttribArray(static_cast<GLuint>(index));
}

void GLLayerGLES::DisableVertexAttribsExcept(uint32_t keep, int count)
{
    // The clamp to 15 also keeps the shift below within the 32-bit word.
    count = std::min<int>(count, kMaxVertexAttributes);
    if (count <= 1)
        return;
    // With count 5 and keep 4, the first five bits give 31, dropping attribute 0 gives 30, and
    // dropping the kept bit gives 26: attributes 1, 3 and 4. If the enabled mask is 11, the next
    // step leaves 10, so only 1 and 3 are disabled.
    uint32_t bits = ((1u << count) - 1u) & ~1u & ~keep;
    if (m_CacheValid)
        bits &= m_EnabledAttributes;
    m_EnabledAttributes &= ~bits;
    // Each pass disables the lowest set bit and then clears it: 10 gives attribute 1, then 8 gives
    // attribute 3, then 0 ends the loop. The loop test also keeps zero away from __builtin_ctz,
    // whose result for it is undefined.
    for (; bits != 0; bits &= bits - 1)
        m_Api.glDisableVertexAttribArray(static_cast<GLuint>(__builtin_ctz(bits)));
}

void GLLayerGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    // The entry point stays null where the driver offers no tessellation; the count is then only
    // recorded.
    if (m_Api.glPatchParameteri != nullptr)
        m_Api.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Mode 0 turns culling off, 1 culls front faces and 2 back faces. The face is sent again on each
// change to 1 or 2, so passing through 0 needs no memory of the earlier face.
void GLLayerGLES::SetCullMode(int mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
        Disable(kGLCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        m_Api.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
}

// Does nothing without glPolygonMode, which core OpenGL ES does not have.
void GLLayerGLES::SetWireframe(bool on)
{
    if (!CapsGL().hasPolygonMode || m_Api.glPolygonMode == nullptr)
        return;
    if (m_CacheValid && m_Wireframe == on)
        return;
    m_Wireframe = on;
    if (on)
    {
        // GL offsets polygons drawn as lines under a separate capability from filled ones, so the
        // line offset is switched together with the mode to keep depth bias working in wireframe.
        Enable(kGLCapPolygonOffsetLine);
        m_Api.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(kGLCapPolygonOffsetLine);
        m_Api.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

// Compares descriptions by address, not by content. A description must therefore keep its values
// while it is the current one; a change made in place at the same address would be skipped. The
// pointer is stored for this comparison only and is not read through later.
void GLLayerGLES::SetStencilState(const GfxStencilState* description, int reference)
{
    if (description == nullptr || (description == m_Stencil && reference == m_StencilReference))
        return;
    m_Stencil = description;
    m_StencilReference = reference;
    if (description->enabled != 0)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    // The comparison and operations are set per face, while both faces share the reference value
    // and the read mask. They are sent even when the test is disabled, so GL matches the whole
    // description the mirror points to.
    m_Api.glStencilFuncSeparate(GL_FRONT, GLCompareFunction(description->front.comparison), reference, description->readMask);
    m_Api.glStencilOpSeparate(GL_FRONT, GLStencilOperation(description->front.failOp),
                              GLStencilOperation(description->front.depthFailOp), GLStencilOperation(description->front.passOp));
    m_Api.glStencilFuncSeparate(GL_BACK, GLCompareFunction(description->back.comparison), reference, description->readMask);
    m_Api.glStencilOpSeparate(GL_BACK, GLStencilOperation(description->back.failOp),
                              GLStencilOperation(description->back.depthFailOp), GLStencilOperation(description->back.passOp));
    m_Api.glStencilMask(description->writeMask);
}

void GLLayerGLES::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == kGLDeadName)
        return;
    // GL keeps a current program alive after deletion until it is unbound. Clearing the mirror
    // matters as well: the driver may give the same name to a new program, and UseProgram would
    // then take it for the one already bound.
    if (program == m_Program)
    {
        m_Program = 0;
        m_ProgramUsesTessellation = 0;
        m_Api.glUseProgram(0);
    }
    m_Api.glDeleteProgram(program);
    program = kGLDeadName;
}

// Removes the name from the mirrored binding points before deleting it. If a stale entry stayed, a
// new buffer given the same name by the driver would look already bound and its bind would be
// skipped.
void GLLayerGLES::DeleteBuffer(GLuint& buffer)
{
    if (buffer == 0 || buffer == kGLDeadName)
        return;
    const GraphicsCapsGLES& caps = CapsGL();
    // The lambdas see the buffer through the caller's reference, so it may be set to the dead name
    // only after the last of them has run.
    const auto unbindPlain = [&](int code, GLenum target) {
        if (m_PlainBuffers[code] != buffer)
            return;
        m_PlainBuffers[code] = 0;
        m_Api.glBindBuffer(target, 0);
    };
    unbindPlain(kGLBufferArray, GL_ARRAY_BUFFER);
    // Tested here as well as in the lambda because the lambda clears the mirror entry, after which
    // it is no longer known whether the matrix bits need marking.
    if (m_PlainBuffers[kGLBufferElementArray] == buffer)
    {
        unbindPlain(kGLBufferElementArray, GL_ELEMENT_ARRAY_BUFFER);
        MarkMatrixDirty();
    }
    // The capability checks keep targets the context does not know from being passed to GL.
    if (caps.hasCopyBuffer)
    {
        unbindPlain(kGLBufferCopyRead, GL_COPY_READ_BUFFER);
        unbindPlain(kGLBufferCopyWrite, GL_COPY_WRITE_BUFFER);
    }
    if (caps.hasComputeShader)
        unbindPlain(kGLBufferDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER);
    if (caps.hasIndirectDraw)
        unbindPlain(kGLBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER);
    const auto unbindIndexed = [&](GLuint* mirror, int count, GLenum target) {
        // One buffer may sit in several slots, so the search does not stop at the first match.
        // Slots the driver lacks hold 0 or the dead name, and both were ruled out at the top.
        for (int i = 0; i < count; ++i)
            if (mirror[i] == buffer)
            {
                mirror[i] = 0;
                m_Api.glBindBufferBase(target, static_cast<GLuint>(i), 0);
            }
    };
    unbindIndexed(m_UniformBuffers, kMaxUniformBuffers, GL_UNIFORM_BUFFER);
    unbindIndexed(m_TransformFeedbackBuffers, kMaxTransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(m_ShaderStorageBuffers, kMaxShaderStorageBuffers, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(m_AtomicCounterBuffers, kMaxAtomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER);
    m_Api.glDeleteBuffers(1, &buffer);
    buffer = kGLDeadName;
}

void GLLayerGLES::DeleteTexture(GLuint& texture)
{
    if (texture == 0 || texture == kGLDeadName)
        return;
    const uint32_t previousUnit = m_ActiveUnit;
    const int units = std::min<int>(CapsGL().maxTextureUnits, kMaxTextureUnits);
    // Each unit holding the texture is set to 0 through the wrappers, so GL and the mirror change
    // together and a reused name is not mistaken for a bound one.
    for (int unit = 0; unit < units; ++unit)
        if (m_UnitTextures[unit] == texture)
            BindTextureOnUnit(unit, 0, m_UnitDimensions[unit]);
    // The unbinding may have moved the active unit. If unit 1 was active and the texture sat on
    // unit 4, unit 4 is now selected and unit 1 is restored here. The range test skips the dead
    // name held before any unit is selected.
    if (previousUnit < kMaxTextureUnits && (m_ActiveUnit != previousUnit || !m_CacheValid))
        ActiveTexture(static_cast<int>(previousUnit));
    m_Api.glDeleteTextures(1, &texture);
    texture = kGLDeadName;
}

void GLLayerGLES::DeleteSampler(GLuint& sampler)
{
    if (sampler == 0 || sampler == kGLDeadName)
        return;
    m_Api.glDeleteSamplers(1, &sampler);
    sampler = kGLDeadName;
}

namespace
{
// The GL primitive mode of a draw, or kGLNoEquivalent: quads and unknown
// topologies never reach GL.
GLenum DrawMode(int topology, bool tessellation)
{
    // A program with tessellation stages accepts only patches, so the topology is neither used nor
    // checked in that case.
    if (tessellation)
        return GL_PATCHES;
    const GLenum mode = GLTopology(topology);
    if (mode == kGLNoEquivalent)
        ErrorString(Format("OpenGL: primitive topology %d cannot be drawn; the draw is skipped", topology));
    return mode;
}
} // namespace

// Draws with the program, buffers and attributes already bound. Instance counts of 0 and 1 both
// take the plain call, which draws once.
void GLLayerGLES::DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances)
{
    const GLenum mode = DrawMode(topology, m_ProgramUsesTessellation != 0);
    if (mode == kGLNoEquivalent)
        return;
    if (instances >= 2 && CapsGL().hasInstancing)
        m_Api.glDrawArraysInstanced(mode, first, count, instances);
    else
        m_Api.glDrawArrays(mode, first, count);
}

// Indices are always 16-bit and come from the bound element array buffer, so
// BindElementArrayBuffer must come first. The offset is in bytes: starting at index 6 means
// passing 12.
void GLLayerGLES::DrawElements(int topology, uint64_t indexOffset, GLsizei count, GLint baseVertex, GLsizei instances)
{
    const GLenum mode = DrawMode(topology, m_ProgramUsesTessellation != 0);
    if (mode == kGLNoEquivalent)
        return;
    const bool instanced = instances >= 2 && CapsGL().hasInstancing;
    const void* indices = OffsetPointer(indexOffset);
    // The base vertex is added to each index after it is fetched: index 2 with base 100 reads
    // vertex 102. Both entry points are tested together so that either branch below can be taken.
    if (baseVertex != 0 && CapsGL().hasDrawBaseVertex && m_Api.glDrawElementsBaseVertex != nullptr &&
        m_Api.glDrawElementsInstancedBaseVertex != nullptr)
    {
        if (instanced)
            m_Api.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            m_Api.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced)
        m_Api.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        m_Api.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// The topology is checked before capture begins, so a refused draw never leaves transform feedback
// open. The capture buffers must already be bound through BindTransformFeedbackBuffer.
void GLLayerGLES::DrawCapture(int topology, GLsizei count)
{
    const GLenum mode = GLTopology(topology);
    if (mode == kGLNoEquivalent)
    {
        ErrorString(Format("OpenGL: primitive topology %d cannot be captured; the draw is skipped", topology));
        return;
    }
    m_Api.glBeginTransformFeedback(mode);
    DrawArrays(topology, 0, count, 1);
    m_Api.glEndTransformFeedback();
}

void GLLayerGLES::DrawArraysIndirect(int topology, GLuint buffer, uint64_t offset)
{
    const GLenum mode = DrawMode(topology, false);
    if (mode == kGLNoEquivalent)
        return;
    // Vertex and instance counts are read by the GPU from this buffer, starting at the byte
    // offset, so the bind has to come before the draw.
    BindPlainBuffer(kGLBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER, buffer);
    m_Api.glDrawArraysIndirect(mode, OffsetPointer(offset));
}

void GLLayerGLES::DrawElementsIndirect(int topology, GLuint buffer, uint64_t offset)
{
    const GLenum mode = DrawMode(topology, false);
    if (mode == kGLNoEquivalent)
        return;
    BindPlainBuffer(kGLBufferDrawIndirect, GL_DRAW_INDIRECT_BUFFER, buffer);
    // Two buffers take part: the draw command comes from the indirect buffer, and the 16-bit
    // indices from the element array buffer the caller has bound.
    m_Api.glDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, OffsetPointer(offset));
}

void GLLayerGLES::Dispatch(GLuint x, GLuint y, GLuint z) { m_Api.glDispatchCompute(x, y, z); }

// The three group counts are read from the buffer at the byte offset, not passed from the CPU.
void GLLayerGLES::DispatchIndirect(GLuint buffer, uint64_t offset)
{
    BindPlainBuffer(kGLBufferDispatchIndirect, GL_DISPATCH_INDIRECT_BUFFER, buffer);
    m_Api.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

// GL applies the write masks to clears. Only the colour mask is handled here; the depth and
// stencil masks must already be open, and ResetState leaves depth writes off. The colour array is
// read only when the colour bit is set.
void GLLayerGLES::Clear(GLbitfield glBits, const float color[4], float depth, int stencil, bool alphaOnly)
{
    if (glBits == 0)
        return;
    if (alphaOnly)
        m_Api.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if ((glBits & GL_COLOR_BUFFER_BIT) != 0)
        m_Api.glClearColor(color[0], color[1], color[2], color[3]);
    if ((glBits & GL_DEPTH_BUFFER_BIT) != 0)
    {
        // Core OpenGL ES has only the float call, while desktop GL has it from a later version or
        // an extension; otherwise the double call is used.
        if (CapsGL().hasClearDepthFloat || m_Api.glClearDepth == nullptr)
            m_Api.glClearDepthf(depth);
        else
            m_Api.glClearDepth(static_cast<double>(depth));
    }
    if ((glBits & GL_STENCIL_BUFFER_BIT) != 0)
        m_Api.glClearStencil(stencil);
    m_Api.glClear(glBits);
    // Opens all four channels instead of restoring an earlier mask, so a caller that had a
    // narrower one must set it again.
    if (alphaOnly)
        m_Api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLLayerGLES::SetDrawBuffers(GLsizei count, const GLenum* buffers)
{
    if (count <= 0 || buffers == nullptr)
        return;
    // The single-buffer call exists only on desktop GL. OpenGL ES, and lists of two or more, go
    // through glDrawBuffers.
    if (count > 1 || IsGfxLevelES(GetLevel()) || m_Api.glDrawBuffer == nullptr)
        m_Api.glDrawBuffers(count, buffers);
    else
        m_Api.glDrawBuffer(buffers[0]);
}

void UseProgramGLES(GLLayerGLES& api, GLuint program, bool usesTessellation, int patchVertices)
{
    if (program != api.GetCurrentProgram())
        api.UseProgram(program, usesTessellation);
    else if (api.CapsGL().requiresProgramRebind)
    {
        // Binding 0 first is what makes the rebind happen: the mirror would skip a second bind of
        // the program it already holds.
        api.UseProgram(0, false);
        api.UseProgram(program, usesTessellation);
    }
    // The patch size is context state, not part of the program, so it is checked on each call even
    // if the program did not change.
    if (usesTessellation && api.CapsGL().hasTessellationShader)
        api.SetPatchVertices(patchVertices);
    // Marked even when the program stayed the same, so the device sends its matrices again after
    // each call.
    api.MarkMatrixDirty();
}
