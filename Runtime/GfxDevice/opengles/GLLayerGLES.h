#pragma once
// The one object through which the OpenGL ES device reaches the driver: the
// entry-point table loaded by name, the translation tables, a mirror of the
// GL state of the current context with wrappers that skip redundant calls,
// and thin operations over groups of GL calls (shaders and programs,
// framebuffers, textures and samplers, buffers). Used by the thread that owns
// the GL context, without locks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/opengles/GLEntryPointsGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTablesGLES.h"
#include "Runtime/GfxDevice/opengles/GLHeadersGLES.h"
#include "Runtime/GfxDevice/opengles/GLTypesGLES.h"

struct GraphicsCaps;
struct GraphicsCapsGLES;

// The entry-point table: one typed slot per GL function, null until loaded.
struct GLFunctionsGLES
{
#define NORVA_GL_DECLARE_SLOT(type, name) type name = nullptr;
    NORVA_GL_ENTRY_POINTS(NORVA_GL_DECLARE_SLOT)
#undef NORVA_GL_DECLARE_SLOT
};

enum GLSlotIndex : int
{
#define NORVA_GL_SLOT_INDEX(type, name) kGLSlot_##name,
    NORVA_GL_ENTRY_POINTS(NORVA_GL_SLOT_INDEX)
#undef NORVA_GL_SLOT_INDEX
    kGLSlotCount
};

// Slot access by index, for the loader and the call recorder.
const char* GetGLSlotName(int slot);
void* GetGLSlot(const GLFunctionsGLES& functions, int slot);
void SetGLSlot(GLFunctionsGLES& functions, int slot, void* function);
// Slots of the first block are loaded by their own (core) name.
bool IsCoreGLSlot(int slot);

// Looks a core GL function up in the GL library of the API the level names
// (OpenGL ES or desktop OpenGL); null when the library does not export it.
void* GetGLProcAddress(const char* name, int level);
// The extension that must be advertised before an extension-suffixed entry
// point may be taken from the driver, or null when the name is unknown.
const char* GetGLEntryPointExtension(const char* name);
// Whether a whole blank-separated name of an extension list equals name.
bool ExtensionListContains(const char* list, const char* name);

// Mip levels immutable storage gets for a format row: the levels smaller than
// the format's smallest mip size (4 for ETC and EAC, 8 or 16 for PVRTC) are
// left out.
int GLImmutableLevelCount(uint32_t formatRow, uint32_t rowFlags, int dimension, int mipCount);

// What a context reset binds: the context's default framebuffer and its
// default vertex array object.
struct ContextDefaultsGLES
{
    FramebufferHandleGLES framebuffer = {0, kGLAnyNativeContext};
    VertexArrayHandleGLES vertexArray = {0, kGLAnyNativeContext};
};

// Rectangle of a blit: x, y, width, height.
struct GLRectGLES
{
    int32_t x, y, width, height;
};

class GLLayerGLES
{
public:
    enum { kMaxTextureUnits = 32, kMaxUniformBuffers = 64, kMaxTransformFeedbackBuffers = 4,
           kMaxShaderStorageBuffers = 24, kMaxAtomicCounterBuffers = 8, kMaxVertexAttributes = 15 };
    enum { kPlainBufferTargetCount = 6 };

    GLLayerGLES();
    ~GLLayerGLES();
    GLLayerGLES(const GLLayerGLES&) = delete;
    GLLayerGLES& operator=(const GLLayerGLES&) = delete;

    // The layer the device code without a device at hand reaches the driver
    // through: the last one initialised that still exists, or null.
    static GLLayerGLES* GetCurrent();

    // ---- Initialisation and loading ------------------------------------------
    // Needs a current GL context. Loads the table for the level, fills the
    // capabilities (which may lower the level) and the translation tables.
    // False, with an error logged, when there is no context or the driver
    // lacks the entry points every level needs.
    bool Init(int level, GraphicsCaps& caps);
    bool Init(int level);
    void Load(int level);

    // ---- Extensions -------------------------------------------------------------
    // Always false under the switch "no-extensions".
    bool QueryExtension(const char* name) const;
    std::string GetExtensionString() const;

    // ---- Native context ------------------------------------------------------
    GLNativeContext GetContext() const { return m_Context; }
    bool SetContext(GLNativeContext context);

    // ---- Queries and submission --------------------------------------------------
    const char* GetString(int which) const; // 0 vendor, 1 renderer, 2 version, 3 extensions
    GLint GetInteger(GLenum pname) const;
    std::array<GLint, 10> GetFramebufferBits() const;
    void Submit(int kind); // 0 flush, 1 finish
    void InsertDebugMessage(const char* text);
    void SetObjectLabel(int kind, GLuint name, GLsizei length, const char* label);
    void GetObjectLabel(int kind, GLuint name, GLsizei bufferSize, GLsizei* outLength, char* outLabel);

    // Drains the GL error queue, logging each error (at most eleven); true
    // when there was none.
    bool CheckError(const char* heading, const char* file, int line);

    // ---- State mirror ------------------------------------------------------------
    void ResetState(const ContextDefaultsGLES& defaults);
    bool IsCacheValid() const { return m_CacheValid; }
    // The device's matrix-dirty bits, which index buffer binds and program
    // changes set; null when no device listens.
    void SetMatrixDirtyBits(uint32_t* bits) { m_MatrixDirtyBits = bits; }
    void MarkMatrixDirty();

    void UseProgram(GLuint program, bool usesTessellation);
    GLuint GetCurrentProgram() const { return m_Program; }
    void Enable(int capability);
    void Disable(int capability);
    bool IsEnabled(int capability) const;
    void ActiveTexture(int unit);
    void BindTexture(GLuint texture, int dimension);
    void BindTextureOnUnit(int unit, GLuint texture, int dimension);
    void BindSampler(int unit, GLuint sampler);
    GLenum BindBuffer(GLuint buffer, int targetCode);
    void UnbindBuffer(int targetCode);
    void BindElementArrayBuffer(GLuint buffer);
    void BindUniformBuffer(int index, GLuint buffer);
    void BindTransformFeedbackBuffer(int index, GLuint buffer);
    void BindShaderStorageBuffer(int index, GLuint buffer);
    void BindAtomicCounterBuffer(int index, GLuint buffer);
    void BindVertexArray(GLuint name, GLNativeContext owner);
    VertexArrayHandleGLES CreateVertexArray();
    bool IsVertexArray(GLuint name, GLNativeContext owner);
    void BindFramebuffer(int index, GLuint name, GLNativeContext owner);
    void BindFramebuffer(int index, const FramebufferHandleGLES& handle) { BindFramebuffer(index, handle.name, handle.owner); }
    FramebufferHandleGLES GetFramebufferBinding(int index) const;
    // kind 0 float, 1 normalised, 2 integer; size 1 to 4 components;
    // format 0 float, 1 half, 2 unsigned byte, 3 byte, 4 unsigned int.
    void SetVertexAttrib(int index, GLuint buffer, int kind, int size, int format, GLsizei stride, uint64_t pointer);
    void DisableVertexAttrib(int index);
    // DisableVertexAttrib for each attribute from 1 to below count whose bit
    // keep lacks (attribute 0 is left as it is); with the mirror valid only
    // the enabled ones are looked at, so a draw that reads one attribute
    // does not walk every other.
    void DisableVertexAttribsExcept(uint32_t keep, int count);
    void SetPatchVertices(int count);
    void SetCullMode(int mode);
    void SetWireframe(bool on);
    void SetStencilState(const GfxStencilState* description, int reference);

    void DeleteProgram(GLuint& program);
    void DeleteBuffer(GLuint& buffer);
    void DeleteTexture(GLuint& texture);
    void DeleteSampler(GLuint& sampler);

    // ---- Draws, dispatch and clear ----------------------------------------------
    void DrawArrays(int topology, GLint first, GLsizei count, GLsizei instances);
    void DrawElements(int topology, uint64_t indexOffset, GLsizei count, GLint baseVertex, GLsizei instances);
    void DrawCapture(int topology, GLsizei count);
    void DrawArraysIndirect(int topology, GLuint buffer, uint64_t offset);
    void DrawElementsIndirect(int topology, GLuint buffer, uint64_t offset);
    void Dispatch(GLuint x, GLuint y, GLuint z);
    void DispatchIndirect(GLuint buffer, uint64_t offset);
    void Clear(GLbitfield glBits, const float color[4], float depth, int stencil, bool alphaOnly);
    void SetDrawBuffers(GLsizei count, const GLenum* buffers);

    // ---- Shaders and programs --------------------------------------------------
    GLuint CreateShader(int stage, const char* source);
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment);
    GLuint CreateComputeProgram(GLuint compute);
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);

    // ---- Framebuffers and renderbuffers ----------------------------------------
    FramebufferHandleGLES CreateFramebuffer();
    void DeleteFramebuffer(FramebufferHandleGLES& handle, const FramebufferHandleGLES& replacement);
    bool CheckFramebufferStatus(const FramebufferHandleGLES& handle);
    GLuint CreateRenderbuffer(int samples, uint32_t formatRow, GLsizei width, GLsizei height);
    void DeleteRenderbuffer(GLuint& renderbuffer);
    // readBuffer: a read-buffer code (1 leaves the read buffer alone);
    // bufferKind 0 colour, 1 depth, 2 stencil.
    void BlitFramebuffer(const FramebufferHandleGLES& source, int readBuffer, const FramebufferHandleGLES& destination,
                         const FramebufferHandleGLES& temporary, const GLRectGLES& sourceRect,
                         const GLRectGLES& destinationRect, int bufferKind);
    void ResolveFramebuffer(const FramebufferHandleGLES& source, int readBuffer, const FramebufferHandleGLES& destination,
                            GLsizei width, GLsizei height, int bufferKind);

    // ---- Textures and samplers -----------------------------------------------
    GLuint GenTexture();
    GLuint CreateTexture(int dimension, uint32_t formatRow, int mipCount, GLsizei width, GLsizei height, GLsizei depth);
    int TextureStorage(GLuint texture, int dimension, uint32_t formatRow, int mipCount, GLsizei width, GLsizei height, GLsizei depth);
    bool CreateSparseTexture(int dimension, uint32_t formatRow, int mipCount, GLsizei width, GLsizei height,
                             GLint& outTileWidth, GLint& outTileHeight, GLint& outSparseLevels);
    void CommitTexturePages(int dimension, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height, GLsizei depth, bool commit);
    void UploadTexture(GLuint texture, int dimension, int faceOrLayer, uint32_t formatRow, GLint level, GLsizei width,
                       GLsizei height, GLsizei depth, GLsizei dataSize, const void* data);
    void UploadTextureRegion(GLuint texture, int dimension, uint32_t formatRow, GLint level, GLint x, GLint y, GLint z,
                             GLsizei width, GLsizei height, GLsizei depth, GLsizei dataSize, const void* data);
    bool CopyTexture(GLuint source, int sourceDimension, GLint sourceZ, GLint sourceMip, GLint sourceX, GLint sourceY,
                     GLuint destination, int destinationDimension, GLint destinationZ, GLint destinationMip,
                     GLint destinationX, GLint destinationY, int layerCount, int mipCount, GLsizei width, GLsizei height, GLsizei depth);
    void GenerateMipmaps(GLuint texture, int dimension);
    // filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp; compareMode 0 on, 1 off.
    void SetTextureParameters(int dimension, int filter, int wrap, int anisotropy, bool mipmapped, int compareMode,
                              float mipBias, int sRGBDecode);
    void SetTextureSwizzle(int dimension, uint32_t swizzleCode);
    GLuint CreateSampler(int filter, int wrap, int anisotropy);

    // ---- Buffers --------------------------------------------------------------------
    GLuint CreateBuffer(int targetCode, GLsizeiptr size, const void* data, GLenum hint);
    void BufferData(GLuint buffer, int targetCode, GLsizeiptr size, const void* data, GLenum hint);
    void BufferSubData(GLuint buffer, int targetCode, GLintptr offset, GLsizeiptr size, const void* data);
    void* MapBufferRange(GLuint buffer, int targetCode, GLintptr offset, GLsizeiptr length, GLbitfield access);
    void UnmapBuffer(GLuint buffer, int targetCode);
    void FlushMappedBufferRange(GLuint buffer, int targetCode, GLintptr offset, GLsizeiptr length);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset, GLintptr destinationOffset, GLsizeiptr size);
    void ClearBuffer(GLuint buffer, int targetCode, GLsizeiptr size);

    // ---- Access -------------------------------------------------------------------------
    const GLFunctionsGLES& Api() const { return m_Api; }
    // For the call recorder and tests that stand in for a driver function.
    GLFunctionsGLES& MutableApi() { return m_Api; }
    const GLEnumTablesGLES& Tables() const { return *m_Tables; }
    const GraphicsCaps& Caps() const { return *m_Caps; }
    const GraphicsCapsGLES& CapsGL() const;
    int GetLevel() const;

private:
    friend int InitGLESCaps(GLLayerGLES&, GraphicsCaps&, int);
    static void GL_APIENTRY BindBufferWorkaround(GLenum target, GLuint buffer);
    static void ResetBindBufferWorkaround();
    void BindArrayBuffer(GLuint buffer);
    // Binds one of the plain targets as it is (no single-target substitution).
    void BindPlainBuffer(int code, GLenum target, GLuint buffer);
    void BindIndexedBuffer(GLuint* mirror, GLenum target, int index, int count, GLuint buffer);
    GLuint ForeignSafeName(GLuint name, GLNativeContext owner) const;
    GLenum ResolveBufferTarget(int targetCode) const;
    // The driver's extension names, blank-separated.
    std::string ReadExtensionList() const;

    GLFunctionsGLES m_Api;
    GLEnumTablesGLES* m_Tables;
    GraphicsCaps* m_Caps;
    uint32_t* m_MatrixDirtyBits = nullptr;
    std::string m_DriverExtensions; // blank-separated, as the driver reports them

    // Mirror of the current context's GL state.
    GLuint m_Program = 0;
    uint32_t m_ProgramUsesTessellation = 0;
    FramebufferHandleGLES m_Framebuffers[2];
    GLuint m_PlainBuffers[kPlainBufferTargetCount] = {};
    GLuint m_UniformBuffers[kMaxUniformBuffers] = {};
    GLuint m_TransformFeedbackBuffers[kMaxTransformFeedbackBuffers] = {};
    GLuint m_ShaderStorageBuffers[kMaxShaderStorageBuffers] = {};
    GLuint m_AtomicCounterBuffers[kMaxAtomicCounterBuffers] = {};
    VertexArrayHandleGLES m_VertexArray;
    struct VertexAttribRecord
    {
        uint64_t pointer;
        GLsizei stride;
        GLuint buffer;
        uint8_t format;
    };
    VertexAttribRecord m_Attributes[kMaxVertexAttributes] = {};
    VertexArrayHandleGLES m_DefaultVertexArray;
    uint32_t m_EnabledAttributes = 0;
    int m_CullMode = 0;
    int m_PatchVertices = 0;
    const GfxStencilState* m_Stencil = nullptr;
    int m_StencilReference = 0;
    uint32_t m_EnabledCapabilities = 0;
    bool m_Wireframe = false;
    uint32_t m_ActiveUnit = 0;
    GLuint m_UnitTextures[kMaxTextureUnits] = {};
    int m_UnitDimensions[kMaxTextureUnits];
    GLuint m_UnitSamplers[kMaxTextureUnits] = {};

    GLNativeContext m_Context = kGLNoNativeContext;
    uint64_t m_OwnerThread = 0;
    bool m_CacheValid = false;
};

// Makes a program current for drawing (the device and the blit program use
// it): a different program is bound through the cache; the same one is
// bound again only where the driver needs it. Sets the matrix-dirty bits.
void UseProgramGLES(GLLayerGLES& api, GLuint program, bool usesTessellation, int patchVertices);
