#pragma once
// A recorded list of rendering commands that a camera or light runs at fixed
// points of its rendering. Commands are stored back to back in one byte
// array: a 32-bit id at a 4-byte boundary, then the record at the next
// multiple of 4 or, for records holding pointers, of 8. Prepare resolves
// object references once per event so Execute reads pointers only.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class GpuProgramParameters;
class ShaderPropertySheet;
struct BatchRenderNode;
struct ShaderKeywordSet;

enum RenderCommandType : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstancedBatch = 4,
    kRenderCommandSetRenderTarget = 5,
    kRenderCommandSetRenderTargetBuffers = 6,
    kRenderCommandBlit = 7,
    kRenderCommandClearTarget = 8,
    kRenderCommandAcquireTemporaryTarget = 9,
    kRenderCommandReleaseTemporaryTarget = 10,
    kRenderCommandSetGlobalFloat = 11,
    kRenderCommandSetGlobalVector = 12,
    kRenderCommandSetGlobalMatrix = 13,
    kRenderCommandSetGlobalTexture = 14,
    kRenderCommandSetGlobalBuffer = 15,
    kRenderCommandSetGlobalFloatArray = 16,
    kRenderCommandSetGlobalVectorArray = 17,
    kRenderCommandSetGlobalMatrixArray = 18,
    kRenderCommandSetShadowMapSampling = 19,
    kRenderCommandPluginEvent = 20,
    kRenderCommandCount = 21
};

enum { kCameraTargetCount = 16, kBuiltinTargetCurrentActive = 1, kBuiltinTargetCameraTarget = 2 };
enum { kCommandBufferArrayKind = 8 };

struct RenderCommandDrawRenderer
{
    InstanceID renderer;
    InstanceID material;
    int32_t subMeshAndPass; // low 16 bits sub-mesh, high 16 bits pass (0xFFFF all)
    int32_t pad;
    void* shader;
    void* materialData;
    int32_t nodeIndex;
    int32_t pad2;
};
struct RenderCommandDrawMesh
{
    Matrix4x4f matrix;
    InstanceID mesh;
    InstanceID material;
    int16_t subMesh;
    int16_t pass;
    int32_t sheetIndex;
    void* shader;
    void* materialData;
    int32_t nodeIndex;
    int32_t pad;
};
struct RenderCommandDrawProcedural
{
    Matrix4x4f matrix;
    InstanceID material;
    int32_t pass;
    int32_t topology;
    int32_t vertexCountOrBuffer;
    int32_t instanceCountOrOffset;
    int32_t sheetIndex;
    void* shader;
    void* materialData;
};
struct RenderCommandDrawMeshInstanced
{
    InstanceID mesh;
    InstanceID material;
    int16_t subMesh;
    int16_t pass;
    int32_t sheetIndex;
    void* shader;
    void* materialData;
    int32_t nodeIndex;
    int32_t pad;
};
struct RenderCommandSetRenderTarget
{
    InstanceID texture;
    int32_t builtinType;
    int32_t nameID;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    void* resolved;
};
struct RenderCommandSetRenderTargetBuffers
{
    int32_t colorCount;
    InstanceID colors[8];
    int32_t colorTypes[8];
    int32_t colorNameIDs[8];
    InstanceID depth;
    int32_t depthType;
    int32_t depthNameID;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    int32_t pad;
    void* resolvedColors[8];
    void* resolvedDepth;
    RenderSurfaceBase* colorSurfaces[8];
    RenderSurfaceBase* depthSurface;
};
struct RenderCommandBlit
{
    InstanceID source;
    int32_t sourceType;
    int32_t sourceNameID;
    InstanceID destination;
    int32_t destinationType;
    int32_t destinationNameID;
    InstanceID material;
    int16_t pass;
    int16_t pad;
    void* resolvedSource;
    void* resolvedDestination;
    void* shader;
    void* materialData;
    uint32_t flags;
    uint32_t pad2;
};
struct RenderCommandClearTarget
{
    float color[4];
    uint32_t flags;
    float depth;
    int32_t stencil;
};
struct RenderCommandAcquireTemporary
{
    int32_t nameID;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t depthBits;
    int32_t filterMode;
    int32_t readWrite;
    int32_t antiAliasing;
    void* texture;
};
struct RenderCommandNameOnly { int32_t nameID; };
struct RenderCommandSetGlobalFloat { int32_t nameID; float value; };
struct RenderCommandSetGlobalVector { int32_t nameID; float value[4]; };
struct RenderCommandSetGlobalMatrix { int32_t nameID; float value[16]; };
struct RenderCommandSetGlobalTexture
{
    int32_t nameID;
    InstanceID texture;
    int32_t builtinType;
    int32_t tempNameID;
    void* resolved;
};
struct RenderCommandSetGlobalBuffer { int32_t nameID; uint32_t bufferID; };
struct RenderCommandArrayHeader { int32_t nameID; int32_t count; };
struct RenderCommandShadowSampling
{
    InstanceID texture;
    int32_t builtinType;
    int32_t nameID;
    int32_t mode;
    void* resolved;
};
struct RenderCommandPluginEvent
{
    void (*callback)(int eventID);
    int32_t eventID;
    int32_t pad;
};

// A render target named by a command: a built-in type, a temporary's name,
// or an object reference.
struct RenderTargetRef
{
    int32_t builtinType = -1;
    int32_t nameID = -1;
    InstanceID object = 0;
    void* resolved = nullptr;
};

// What the command buffer needs of materials, renderers, meshes, render
// textures and the property sheets; their owners install their entries at
// start-up (get, fill, set). A null entry makes the step it serves do
// nothing and logs an error naming the entry, once.
struct CommandBufferServices
{
    // Object of an instance ID, or null.
    void* (*resolveObject)(InstanceID id);
    // Acquires a material's shader and shared data; false without both.
    bool (*acquireMaterial)(void* material, void** shader, void** materialData);
    void (*releaseMaterialData)(void* materialData);
    int (*passCount)(void* shader);
    // Draws one pass of a draw command for render loops that draw passes
    // themselves; used only while applyPass is not installed.
    void (*drawPass)(int32_t commandType, const void* record, int pass, void* context);
    // Render nodes for DrawRenderer/DrawMesh; returns the node index or -1.
    int32_t (*fillRenderNode)(int32_t commandType, void* record, void* queue, int32_t nodeIndex);
    void* (*currentCamera)();
    void* (*cameraTarget)(void* camera, int type);
    void* (*activeRenderTexture)();
    void* (*getTemporary)(const RenderCommandAcquireTemporary& record, int stereo);
    void (*releaseTemporary)(void* texture);
    void (*setActiveRenderTexture)(void* texture, int mip, int face, int slice);
    // Sets a value in a sheet (null: the global sheet). kind: 0 float, 1 vector,
    // 2 matrix, 3 texture (value is the resolved texture), 4 buffer; the array
    // commands pass kinds 0-2 with kCommandBufferArrayKind added and their
    // element count (one element is still an array).
    void (*setProperty)(ShaderPropertySheet* sheet, int kind, int32_t nameID, const void* values, int32_t count);
    bool (*materialHasProperty)(void* material, int32_t nameID);
    void (*setFilterMode)(void* texture, int filterMode);
    // Makes colour and depth textures current together (null: back buffer).
    void (*setActiveTextures)(int count, void* const* colors, void* depth, int mip, int face, int slice);
    // materialName: the name a material blit's invalid-pass message gives.
    void (*blit)(void* source, void* destination, void* materialData, void* shader, int pass, uint32_t flags, const char* materialName);
    // False when the texture is no shadow map. With mode 1 the previous
    // filter mode is stored and the texture switched to point filtering.
    bool (*setShadowMapSampling)(void* texture, int mode, int* previousFilterMode);
    void (*releaseSheet)(ShaderPropertySheet* sheet);
    ShaderPropertySheet* (*copySheet)(const ShaderPropertySheet* sheet);
    // Lumicode::Pass::ApplyPass: makes a pass of the shader current with the
    // material's data in the render-loop context and reports the vertex
    // channels it reads and, when stageParams is given, the parameters of
    // its six program stages (null for an absent stage). False when the pass
    // cannot be used. While it is not installed, draws go to drawPass.
    bool (*applyPass)(void* shader, void* materialData, int pass, void* context, uint32_t* channels,
                      const GpuProgramParameters** stageParams);
    // The render-loop context's built-in keyword set, which a draw enables
    // its material's keywords on top of.
    ShaderKeywordSet* (*shaderKeywords)(void* context);
    // Fields of acquired shared material data: its keywords and properties.
    const ShaderKeywordSet* (*materialKeywords)(void* materialData);
    const ShaderPropertySheet* (*materialProperties)(void* materialData);
};
void SetCommandBufferServices(const CommandBufferServices& services);
const CommandBufferServices& GetCommandBufferServices();

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    explicit RenderingCommandBuffer(MemoryLabel label, const char* name = "");
    RenderingCommandBuffer(const RenderingCommandBuffer& other);
    ~RenderingCommandBuffer() override;

    // Recording: appends one command and its record.
    void AddCommand(RenderCommandType type, const void* record, size_t size);
    // Sheets that draw commands point to by index; takes the reference.
    int32_t AddPropertySheet(ShaderPropertySheet* sheet);

    void Prepare(void* renderNodeQueue, int32_t& renderNodeQueueSize);
    // renderNodes: the queue's nodes that Prepare filled; draws of render
    // nodes need them once applyPass is installed.
    void Execute(GfxDevice& device, void* context, int32_t* commandBufferFlag, const BatchRenderNode* renderNodes = nullptr);
    void ApplyGlobalState(ShaderPropertySheet* sheet);
    void ReleaseResources();
    void Clear();

    bool ResolveTarget(RenderTargetRef& ref, const char* what);

    const dynamic_array<uint8_t>& GetCommands() const { return m_Commands; }
    // Raw access for writers that build command bytes themselves.
    dynamic_array<uint8_t>& GetCommandBytes() { return m_Commands; }
    uint32_t GetRenderNodeCount() const { return m_RenderNodeCount; }
    bool HasGlobalState() const { return m_GlobalState != 0; }
    const char* GetName() const { return m_Name.c_str(); }

    static size_t GetRecordAlignment(RenderCommandType type);
    static size_t GetFixedRecordSize(RenderCommandType type);

private:
    struct Temporary
    {
        int32_t nameID;
        void* texture;
    };
    // Walks the commands; the visitor sees (type, record, size). Stops at an
    // unknown id (logged) or a record that runs past the end.
    template<class Visitor> void Walk(Visitor&& visit);
    void* FindTemporary(int32_t nameID) const;
    // Property commands into a sheet (null: the global sheet).
    void ApplyPropertyCommand(RenderCommandType type, const uint8_t* record, ShaderPropertySheet* sheet);
    // The sheet a draw command names by index, or null.
    const ShaderPropertySheet* GetSheet(int32_t index) const;

    MemoryLabel m_Label;
    dynamic_array<uint8_t> m_Commands;
    uint32_t m_RenderNodeCount = 0;
    int32_t m_GlobalState = 0;
    dynamic_array<ShaderPropertySheet*> m_Sheets;
    dynamic_array<Temporary> m_Temporaries;
    dynamic_array<void*> m_AcquiredMaterials;
    void* m_CameraTargets[kCameraTargetCount] = {};
    std::string m_Name;
};

// Per-event lists of command buffers of a camera (23 events) or light.
class RenderEventCommandBuffers
{
public:
    explicit RenderEventCommandBuffers(int eventCount);
    RenderEventCommandBuffers(const RenderEventCommandBuffers& other);
    ~RenderEventCommandBuffers();
    RenderEventCommandBuffers& operator=(const RenderEventCommandBuffers&) = delete;

    int GetEventCount() const { return m_EventCount; }
    // Takes a reference to the buffer.
    void Add(int event, RenderingCommandBuffer* buffer);
    const dynamic_array<RenderingCommandBuffer*>& Get(int event) const { return m_Lists[event]; }

    void Prepare(int event, void* queue, int32_t& queueSize);
    void Execute(int event, GfxDevice& device, void* context, int32_t* commandBufferFlag, const BatchRenderNode* renderNodes = nullptr);
    void ApplyGlobalState(int event, ShaderPropertySheet* sheet);
    void ReleaseResources();
    void Clear();

private:
    int m_EventCount;
    dynamic_array<RenderingCommandBuffer*>* m_Lists;
};
