/*
 * Records rendering commands as a packed byte stream and plays them back in stages. AddCommand
 * appends an id and a record, and Walk decodes the stream for each later stage. Prepare turns the
 * object IDs and names in the records into pointers and render node indices, writing them back
 * into the records. Execute and ApplyGlobalState then read those, and ReleaseResources gives back
 * what Prepare acquired, so the order is record, Prepare, Execute, ReleaseResources. Engine work
 * goes through one global table of service functions shared by all buffers.
 * RenderEventCommandBuffers keeps a list of buffers per event and forwards these stages to them in
 * the order they were added.
 */
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/shaders/ShaderKeywordSet.h"

// Records are copied into the stream as raw bytes and read back through reinterpret_cast, and some
// are handed to services by pointer. The layout is therefore a contract: a field added or moved
// must fail to compile here rather than shift what a reader sees. The numbers assume 8-byte
// pointers.
static_assert(sizeof(RenderCommandDrawRenderer) == 40 && offsetof(RenderCommandDrawRenderer, nodeIndex) == 32, "DrawRenderer record");
static_assert(sizeof(RenderCommandDrawMesh) == 104 && offsetof(RenderCommandDrawMesh, shader) == 80 && offsetof(RenderCommandDrawMesh, nodeIndex) == 96, "DrawMesh record");
static_assert(sizeof(RenderCommandDrawProcedural) == 104 && offsetof(RenderCommandDrawProcedural, shader) == 88, "DrawProcedural record");
static_assert(sizeof(RenderCommandDrawMeshInstanced) == 40 && offsetof(RenderCommandDrawMeshInstanced, nodeIndex) == 32, "instanced record");
static_assert(sizeof(RenderCommandSetRenderTarget) == 32 && offsetof(RenderCommandSetRenderTarget, resolved) == 24, "SetRenderTarget record");
// The arrays hold eight colours, the same limit that Prepare and Execute clamp colorCount to.
// Eight 8-byte pointers from offset 128 end at 192, and eight from 200 end at 264, where
// depthSurface takes the last 8 bytes of the 272.
static_assert(sizeof(RenderCommandSetRenderTargetBuffers) == 272 && offsetof(RenderCommandSetRenderTargetBuffers, resolvedColors) == 128
              && offsetof(RenderCommandSetRenderTargetBuffers, colorSurfaces) == 200 && offsetof(RenderCommandSetRenderTargetBuffers, depthSurface) == 264, "SetRenderTargetBuffers record");
static_assert(sizeof(RenderCommandBlit) == 72 && offsetof(RenderCommandBlit, resolvedSource) == 32 && offsetof(RenderCommandBlit, flags) == 64, "Blit record");
// 28 is a multiple of 4 but not of 8, which fits the 4-byte alignment GetRecordAlignment gives
// this record. A pointer member would raise the alignment to 8 and need a change there too.
static_assert(sizeof(RenderCommandClearTarget) == 28, "ClearTarget record");
static_assert(sizeof(RenderCommandAcquireTemporary) == 40 && offsetof(RenderCommandAcquireTemporary, texture) == 32, "AcquireTemporaryTarget record");
static_assert(sizeof(RenderCommandSetGlobalVector) == 20 && sizeof(RenderCommandSetGlobalMatrix) == 68, "global value records");
static_assert(sizeof(RenderCommandSetGlobalTexture) == 24 && sizeof(RenderCommandShadowSampling) == 24 && sizeof(RenderCommandPluginEvent) == 16, "8-aligned records");

namespace
{
// One table for the whole process, replaced as a whole by SetCommandBufferServices. An entry left
// null switches its step off, and the code tests for that at the point of use.
CommandBufferServices gCommandBufferServices = {};

// One past the last valid id, so an error at the very start of a stream can be told from one that
// follows a real command.
const int kUnknownPreviousCommand = kRenderCommandCount;

// Works only when a is a power of two, since the mask clears the low bits: AlignUp(36, 8) is 43 &
// ~7 = 40, and AlignUp(32, 8) stays 32.
size_t AlignUp(size_t v, size_t a) { return (v + a - 1) & ~(a - 1); }

// The top two bits of a property id tell built-in vectors (01) and matrices (10) from other names,
// and the low 30 bits are the index. 0x40000005 is built-in vector 5 and 0x80000003 is built-in
// matrix 3. The id -1 stands for no name.
bool IsBuiltinVectorName(int32_t id) { return id != -1 && (static_cast<uint32_t>(id) >> 30) == 1u; }
bool IsBuiltinMatrixName(int32_t id) { return id != -1 && (static_cast<uint32_t>(id) >> 30) == 2u; }

size_t ArrayElementSize(int32_t type)
{
    // Bytes per array element for the commands with a variable length. Zero means the record has a
    // fixed size, and both AddCommand and Walk use that as the test for whether to read a count.
    switch (type)
    {
        case kRenderCommandSetGlobalFloatArray: return 4;
        case kRenderCommandSetGlobalVectorArray: return 16;
        case kRenderCommandSetGlobalMatrixArray: return 64;
        default: return 0;
    }
}

bool MarksGlobalState(int32_t type)
{
    // The range test depends on the order of the enum: any command whose value lies between these
    // two ends counts as global state. A buffer with no such command is skipped by
    // ApplyGlobalState, so a new state-setting command has to fall inside the range or be named
    // here.
    return type == kRenderCommandAcquireTemporaryTarget || (type >= kRenderCommandSetGlobalFloat && type <= kRenderCommandSetGlobalMatrixArray);
}

bool UsesRenderNode(int32_t type)
{
    // Must list exactly the commands for which Prepare advances nextNode. AddCommand counts them
    // with this test, and Prepare reserves that many queue slots before it fills any.
    return type == kRenderCommandDrawRenderer || type == kRenderCommandDrawMesh || type == kRenderCommandDrawMeshInstancedBatch;
}

void Warn(const std::string& text) { LogMessageOnce(text, kLogModeWarning, 0); }
void Error(const std::string& text) { LogMessageOnce(text, kLogModeError, 0); }

// A step whose service nothing installed does nothing, and says so once:
// the running system installs every entry at start-up.
template<class Function>
bool Installed(Function* service, const char* name)
{
    if (service != nullptr)
        return true;
    Error(Format("RenderingCommandBuffer: no %s service is installed", name));
    return false;
}

void* Resolve(InstanceID id)
{
    // ID 0 means no object and gives null without touching the service, so optional references can
    // be left at 0 without an error being logged.
    return id != 0 && Installed(gCommandBufferServices.resolveObject, "resolveObject") ? gCommandBufferServices.resolveObject(id) : nullptr;
}
} // namespace

void SetCommandBufferServices(const CommandBufferServices& services) { gCommandBufferServices = services; }
const CommandBufferServices& GetCommandBufferServices() { return gCommandBufferServices; }

size_t RenderingCommandBuffer::GetRecordAlignment(RenderCommandType type)
{
    // Records that hold pointers need 8, as they are used in place inside the byte stream.
    // AddCommand and Walk both derive the record's position from this value, so changing it for a
    // type makes streams recorded earlier unreadable.
    switch (type)
    {
        case kRenderCommandClearTarget:
        case kRenderCommandReleaseTemporaryTarget:
        case kRenderCommandSetGlobalFloat:
        case kRenderCommandSetGlobalVector:
        case kRenderCommandSetGlobalMatrix:
        case kRenderCommandSetGlobalBuffer:
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
            return 4;
        default:
            return 8;
    }
}

size_t RenderingCommandBuffer::GetFixedRecordSize(RenderCommandType type)
{
    // For the array commands this is the header alone; the elements follow it and are counted
    // separately. A type without a case gets 0, so AddCommand would accept nothing but an empty
    // record for it.
    switch (type)
    {
        case kRenderCommandDrawRenderer: return sizeof(RenderCommandDrawRenderer);
        case kRenderCommandDrawMesh: return sizeof(RenderCommandDrawMesh);
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect: return sizeof(RenderCommandDrawProcedural);
        case kRenderCommandDrawMeshInstancedBatch: return sizeof(RenderCommandDrawMeshInstanced);
        case kRenderCommandSetRenderTarget: return sizeof(RenderCommandSetRenderTarget);
        case kRenderCommandSetRenderTargetBuffers: return sizeof(RenderCommandSetRenderTargetBuffers);
        case kRenderCommandBlit: return sizeof(RenderCommandBlit);
        case kRenderCommandClearTarget: return sizeof(RenderCommandClearTarget);
        case kRenderCommandAcquireTemporaryTarget: return sizeof(RenderCommandAcquireTemporary);
        case kRenderCommandReleaseTemporaryTarget: return sizeof(RenderCommandNameOnly);
        case kRenderCommandSetGlobalFloat: return sizeof(RenderCommandSetGlobalFloat);
        case kRenderCommandSetGlobalVector: return sizeof(RenderCommandSetGlobalVector);
        case kRenderCommandSetGlobalMatrix: return sizeof(RenderCommandSetGlobalMatrix);
        case kRenderCommandSetGlobalTexture: return sizeof(RenderCommandSetGlobalTexture);
        case kRenderCommandSetGlobalBuffer: return sizeof(RenderCommandSetGlobalBuffer);
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray: return sizeof(RenderCommandArrayHeader);
        case kRenderCommandSetShadowMapSampling: return sizeof(RenderCommandShadowSampling);
        case kRenderCommandPluginEvent: return sizeof(RenderCommandPluginEvent);
        default: return 0;
    }
}

RenderingCommandBuffer::RenderingCommandBuffer(MemoryLabel label, const char* name)
    : m_Label(label), m_Commands(kMemDynamicArray), m_Sheets(kMemDynamicArray), m_Temporaries(kMemDynamicArray),
      m_AcquiredMaterials(kMemDynamicArray), m_Name(name != nullptr ? name : "")
{
}

// The base is constructed fresh, so the copy does not inherit the source's reference count.
// Temporaries and acquired materials stay with the source, although the copied bytes may still
// hold pointers from its Prepare. The copy needs its own Prepare, which rewrites them, before
// Execute.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& other)
    : ThreadSharedObject(), m_Label(other.m_Label), m_Commands(kMemDynamicArray), m_RenderNodeCount(other.m_RenderNodeCount),
      m_GlobalState(other.m_GlobalState), m_Sheets(kMemDynamicArray), m_Temporaries(kMemDynamicArray),
      m_AcquiredMaterials(kMemDynamicArray), m_Name(other.m_Name)
{
    m_Commands.assign(other.m_Commands.begin(), other.m_Commands.end());
    // A sheet that is null or cannot be copied still takes up a place as null. Records refer to
    // sheets by index, so leaving one out would shift every later index to the wrong sheet.
    for (ShaderPropertySheet* sheet : other.m_Sheets)
        m_Sheets.push_back(sheet != nullptr && Installed(gCommandBufferServices.copySheet, "copySheet") ? gCommandBufferServices.copySheet(sheet) : nullptr);
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Clear does not touch temporaries or acquired material data, so both calls are needed to give
    // everything back.
    ReleaseResources();
    Clear();
}

void RenderingCommandBuffer::AddCommand(RenderCommandType type, const void* record, size_t size)
{
    // A rejected command is logged and leaves the stream as it was, so a bad record cannot put the
    // later ones out of step.
    if (type < 0 || type >= kRenderCommandCount || record == nullptr)
    {
        ErrorString(Format("RenderingCommandBuffer: cannot record command %d", int(type)));
        return;
    }
    const size_t fixed = GetFixedRecordSize(type);
    const size_t element = ArrayElementSize(type);
    bool sizeOk = size == fixed;
    if (element != 0)
    {
        // The element count is the second 32-bit value of the header, at byte 4, and it has to
        // agree with the size passed in. A float array with count 3 must be exactly the header
        // plus 12 bytes. The count is read only once the record is known to be long enough to
        // contain it.
        int32_t count = 0;
        if (size >= fixed)
            std::memcpy(&count, static_cast<const uint8_t*>(record) + 4, sizeof(count));
        sizeOk = size >= fixed && count >= 0 && size == fixed + size_t(count) * element;
    }
    if (!sizeOk)
    {
        ErrorString(Format("RenderingCommandBuffer: record of %zu bytes does not fit command %d", size, int(type)));
        return;
    }
    // The id goes on a 4-byte boundary and the record on its own alignment after it. In an empty
    // buffer, ClearTarget puts its id at 0 and its 28-byte record at 4, ending at 32. A
    // DrawRenderer after it puts its id at 32 and its record at AlignUp(36, 8) = 40, ending at 80.
    // Walk repeats this arithmetic, so the two must change together.
    const size_t idAt = AlignUp(m_Commands.size(), 4);
    const size_t recordAt = AlignUp(idAt + 4, GetRecordAlignment(type));
    if (!m_Commands.resize_filled(recordAt + size, 0))
    {
        ErrorString(Format("RenderingCommandBuffer: no memory for a record of %zu bytes; command %d is dropped", size, int(type)));
        return;
    }
    const int32_t id = type;
    std::memcpy(m_Commands.data() + idAt, &id, sizeof(id));
    std::memcpy(m_Commands.data() + recordAt, record, size);
    // Counted after the bytes are stored, so a command dropped for lack of memory reserves no
    // queue slot and marks no state.
    if (UsesRenderNode(type))
        ++m_RenderNodeCount;
    if (MarksGlobalState(type))
        m_GlobalState = 1;
}

int32_t RenderingCommandBuffer::AddPropertySheet(ShaderPropertySheet* sheet)
{
    // The buffer takes over the sheet without adding a reference, and Clear or the destructor
    // releases it. The returned index is what a record stores as sheetIndex: the third sheet gets
    // 2, and null gives -1, which GetSheet turns back into null.
    if (sheet == nullptr)
        return -1;
    m_Sheets.push_back(sheet);
    return static_cast<int32_t>(m_Sheets.size() - 1);
}

// Decodes the stream from the start and calls visit with each record in recording order. The
// visitor gets a pointer into m_Commands itself, which lets Prepare write results into the record.
// It must not record new commands, since growing the array could move the bytes it is looking at.
template<class Visitor>
void RenderingCommandBuffer::Walk(Visitor&& visit)
{
    const size_t total = m_Commands.size();
    size_t pos = 0;
    int32_t previous = kUnknownPreviousCommand;
    while (AlignUp(pos, 4) + 4 <= total)
    {
        pos = AlignUp(pos, 4);
        int32_t id;
        std::memcpy(&id, m_Commands.data() + pos, sizeof(id));
        // Records carry no length of their own, so after an unknown id the next command cannot be
        // located. The walk stops there; commands already visited keep their effect.
        if (id < 0 || id >= kRenderCommandCount)
        {
            Error(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", id, previous, m_Name.c_str()));
            return;
        }
        const RenderCommandType type = static_cast<RenderCommandType>(id);
        const size_t recordAt = AlignUp(pos + 4, GetRecordAlignment(type));
        size_t size = GetFixedRecordSize(type);
        // The count may be read only if the header lies within the stream, hence the check before
        // it.
        if (recordAt + size <= total && ArrayElementSize(type) != 0)
        {
            int32_t count;
            std::memcpy(&count, m_Commands.data() + recordAt + 4, sizeof(count));
            // A negative count becomes a size larger than the whole stream, so the bounds check
            // below rejects it along with counts that are merely too large.
            size = count < 0 ? total + 1 : size + size_t(count) * ArrayElementSize(type);
        }
        if (recordAt + size > total)
        {
            Error(Format("RenderingCommandBuffer: command %d runs past the end of %s", id, m_Name.c_str()));
            return;
        }
        visit(type, m_Commands.data() + recordAt, size);
        pos = recordAt + size;
        previous = id;
    }
}

void* RenderingCommandBuffer::FindTemporary(int32_t nameID) const
{
    // If a name was acquired more than once, the earliest entry wins. An entry whose texture could
    // not be created gives null, which ResolveTarget reports as not found.
    for (const Temporary& t : m_Temporaries)
        if (t.nameID == nameID)
            return t.texture;
    return nullptr;
}

// Turns a target reference into a texture in a fixed order: the currently active target, then a
// camera target, then the texture already resolved, then a named temporary. True means the
// reference is usable, not that resolved is non-null. On false a warning has been logged and the
// callers leave their command undone.
bool RenderingCommandBuffer::ResolveTarget(RenderTargetRef& ref, const char* what)
{
    if (ref.builtinType == kBuiltinTargetCurrentActive)
    {
        // Asked for at the moment of the call, since earlier commands in the buffer may have
        // switched the active target.
        ref.resolved = Installed(gCommandBufferServices.activeRenderTexture, "activeRenderTexture") ? gCommandBufferServices.activeRenderTexture() : nullptr;
        return true;
    }
    if (ref.builtinType >= kBuiltinTargetCameraTarget && ref.builtinType < kCameraTargetCount)
    {
        // These come from the table Prepare filled, so camera targets are as they were when the
        // buffer was prepared.
        ref.resolved = m_CameraTargets[ref.builtinType];
        // The camera target may be the back buffer.
        if (ref.resolved != nullptr || ref.builtinType == kBuiltinTargetCameraTarget)
            return true;
        Warn(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", ref.builtinType, m_Name.c_str(), what));
        return false;
    }
    // With no name to look up, the caller's resolved value stands, normally the texture Prepare
    // found for an asset ID. It may be null.
    if (ref.nameID == -1)
        return true;
    ref.resolved = FindTemporary(ref.nameID);
    if (ref.resolved != nullptr)
        return true;
    const char* name = GetShaderPropertyName(ref.nameID);
    Warn(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)", name != nullptr ? name : "<unknown>", m_Name.c_str(), what));
    return false;
}

// Must run before Execute or ApplyGlobalState, because both rely on what it writes into the
// records. It acquires material data and temporary textures, so each Prepare should be matched by
// a ReleaseResources; a second one without it adds to the lists, and names would still find the
// older temporaries.
void RenderingCommandBuffer::Prepare(void* renderNodeQueue, int32_t& renderNodeQueueSize)
{
    if (m_Commands.empty())
        return;
    void* camera = Installed(gCommandBufferServices.currentCamera, "currentCamera") ? gCommandBufferServices.currentCamera() : nullptr;
    const bool targets = camera != nullptr && Installed(gCommandBufferServices.cameraTarget, "cameraTarget");
    // All entries are rewritten, with null when there is no camera, so targets of a camera from an
    // earlier Prepare cannot linger.
    for (int t = 0; t < kCameraTargetCount; ++t)
        m_CameraTargets[t] = targets ? gCommandBufferServices.cameraTarget(camera, t) : nullptr;
    // The whole range is reserved up front. With a queue size of 10 and three node commands, the
    // commands get slots 10, 11 and 12 and the size becomes 13 before any node is filled.
    int32_t nextNode = renderNodeQueueSize;
    renderNodeQueueSize += static_cast<int32_t>(m_RenderNodeCount);

    // Fetches a material's shader and data for one draw and notes the data for release. It runs
    // once per draw, so a material used by five draws is acquired and later released five times.
    // Both outputs are cleared first, so a draw whose material is gone does not keep pointers from
    // an earlier Prepare.
    auto acquire = [this](void* material, void*& shader, void*& data) {
        shader = nullptr;
        data = nullptr;
        if (material == nullptr || !Installed(gCommandBufferServices.acquireMaterial, "acquireMaterial"))
            return false;
        if (!gCommandBufferServices.acquireMaterial(material, &shader, &data))
            return false;
        m_AcquiredMaterials.push_back(data);
        return true;
    };
    Walk([&](RenderCommandType type, uint8_t* record, size_t) {
        switch (type)
        {
            case kRenderCommandDrawRenderer:
            {
                RenderCommandDrawRenderer* r = reinterpret_cast<RenderCommandDrawRenderer*>(record);
                void* renderer = Resolve(r->renderer);
                void* material = Resolve(r->material);
                // Stays -1 unless every following step succeeds, and Execute skips a draw with -1.
                // The material is acquired before fillRenderNode because that service receives the
                // record, with shader and materialData already in it.
                r->nodeIndex = -1;
                if (renderer != nullptr && material != nullptr && acquire(material, r->shader, r->materialData) && Installed(gCommandBufferServices.fillRenderNode, "fillRenderNode"))
                    r->nodeIndex = gCommandBufferServices.fillRenderNode(type, r, renderNodeQueue, nextNode);
                // Advances even when the draw failed, so the slots stay in step with the count
                // taken in AddCommand. If the second of three draws fails, its slot is left
                // unfilled and the third still gets its own.
                ++nextNode;
                break;
            }
            case kRenderCommandDrawMesh:
            case kRenderCommandDrawMeshInstancedBatch:
            {
                // The two record types keep the same fields at different offsets, so each branch
                // points at its own fields and the code below serves both.
                InstanceID meshID, materialID;
                void** shader;
                void** data;
                int32_t* node;
                if (type == kRenderCommandDrawMesh)
                {
                    RenderCommandDrawMesh* r = reinterpret_cast<RenderCommandDrawMesh*>(record);
                    meshID = r->mesh; materialID = r->material; shader = &r->shader; data = &r->materialData; node = &r->nodeIndex;
                }
                else
                {
                    RenderCommandDrawMeshInstanced* r = reinterpret_cast<RenderCommandDrawMeshInstanced*>(record);
                    meshID = r->mesh; materialID = r->material; shader = &r->shader; data = &r->materialData; node = &r->nodeIndex;
                }
                void* mesh = Resolve(meshID);
                void* material = Resolve(materialID);
                *node = -1;
                if (mesh != nullptr && material != nullptr && acquire(material, *shader, *data) && Installed(gCommandBufferServices.fillRenderNode, "fillRenderNode"))
                    *node = gCommandBufferServices.fillRenderNode(type, record, renderNodeQueue, nextNode);
                ++nextNode;
                break;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                RenderCommandDrawProcedural* r = reinterpret_cast<RenderCommandDrawProcedural*>(record);
                // Procedural draws have no mesh or renderer and take no queue slot. The result
                // needs no check here, as a failure leaves materialData null and Execute skips the
                // draw on that.
                acquire(Resolve(r->material), r->shader, r->materialData);
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                RenderCommandSetRenderTarget* r = reinterpret_cast<RenderCommandSetRenderTarget*>(record);
                // Only the asset ID is resolved now. Temporaries, camera targets and the active
                // target are looked up by ResolveTarget when the command runs.
                r->resolved = Resolve(r->texture);
                break;
            }
            case kRenderCommandSetShadowMapSampling:
            {
                RenderCommandShadowSampling* r = reinterpret_cast<RenderCommandShadowSampling*>(record);
                r->resolved = Resolve(r->texture);
                break;
            }
            case kRenderCommandSetGlobalTexture:
            {
                RenderCommandSetGlobalTexture* r = reinterpret_cast<RenderCommandSetGlobalTexture*>(record);
                r->resolved = Resolve(r->texture);
                break;
            }
            case kRenderCommandSetRenderTargetBuffers:
            {
                RenderCommandSetRenderTargetBuffers* r = reinterpret_cast<RenderCommandSetRenderTargetBuffers*>(record);
                // Keeps a negative or oversized count within the eight array entries; Execute
                // applies the same clamp.
                const int n = std::min(std::max(r->colorCount, 0), 8);
                for (int i = 0; i < n; ++i)
                    r->resolvedColors[i] = Resolve(r->colors[i]);
                r->resolvedDepth = Resolve(r->depth);
                break;
            }
            case kRenderCommandBlit:
            {
                RenderCommandBlit* r = reinterpret_cast<RenderCommandBlit*>(record);
                r->resolvedSource = Resolve(r->source);
                // A source that is a temporary or a camera target is found here already, which
                // works because Walk follows recording order: the command acquiring the temporary
                // has to come before the blit. The active target is left for Execute, as it
                // depends on what the commands before the blit have bound.
                if (r->resolvedSource == nullptr && r->sourceType != kBuiltinTargetCurrentActive)
                {
                    RenderTargetRef ref{r->sourceType, r->sourceNameID, r->source, nullptr};
                    if (ResolveTarget(ref, "Blit source"))
                        r->resolvedSource = ref.resolved;
                }
                void* material = Resolve(r->material);
                static const int32_t mainTex = GetShaderPropertyID("_MainTex");
                // The value 3 needs a resolved source as well as a material that has _MainTex; in
                // all other cases 1 is kept. Execute passes the flags on to the blit service
                // unchanged.
                r->flags = 1;
                if (r->resolvedSource != nullptr && material != nullptr && Installed(gCommandBufferServices.materialHasProperty, "materialHasProperty") && gCommandBufferServices.materialHasProperty(material, mainTex))
                    r->flags = 3;
                r->resolvedDestination = Resolve(r->destination);
                acquire(material, r->shader, r->materialData);
                break;
            }
            case kRenderCommandAcquireTemporaryTarget:
            {
                RenderCommandAcquireTemporary* r = reinterpret_cast<RenderCommandAcquireTemporary*>(record);
                const int stereo = IsGfxDeviceCreated() && GetGfxDevice().GetSinglePassStereo() == 1 ? 2 : 0;
                r->texture = Installed(gCommandBufferServices.getTemporary, "getTemporary") ? gCommandBufferServices.getTemporary(*r, stereo) : nullptr;
                if (r->texture != nullptr && Installed(gCommandBufferServices.setFilterMode, "setFilterMode"))
                    gCommandBufferServices.setFilterMode(r->texture, r->filterMode);
                // Temporaries are created during Prepare, and Execute merely binds them. A texture
                // that came back null is listed as well, and later commands naming it log a
                // warning.
                m_Temporaries.push_back({r->nameID, r->texture});
                break;
            }
            default:
                break;
        }
    });
}

namespace
{
// Passes a draw runs: all of them for the "all passes" value, else the one
// asked for when the shader has it.
template<class Draw>
void ForEachPass(int pass, bool allPasses, void* shader, const char* command, Draw&& draw)
{
    // A null shader or a missing service counts as zero passes. Asking for all passes then draws
    // nothing without a message, while asking for one pass logs an error. With three passes, valid
    // indices are 0 to 2.
    const int count = shader != nullptr && Installed(gCommandBufferServices.passCount, "passCount") ? gCommandBufferServices.passCount(shader) : 0;
    if (allPasses)
    {
        for (int p = 0; p < count; ++p)
            draw(p);
        return;
    }
    if (pass < 0 || pass >= count)
    {
        Error(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, command));
        return;
    }
    draw(pass);
}

// The material's keywords (and, for instanced batches, instancing) enabled
// on top of the context's set while one draw runs.
class DrawKeywordScope
{
public:
    DrawKeywordScope(void* context, void* materialData, bool instancing)
        : m_Set(Installed(gCommandBufferServices.shaderKeywords, "shaderKeywords") ? gCommandBufferServices.shaderKeywords(context) : nullptr)
    {
        if (m_Set == nullptr)
            return;
        // Keeps the whole set, since keywords merged in from the material may have been on already
        // and could not be told apart afterwards. With no set available the scope does nothing,
        // and the destructor leaves everything alone too.
        m_Saved = *m_Set;
        const ShaderKeywordSet* material = materialData != nullptr && Installed(gCommandBufferServices.materialKeywords, "materialKeywords")
                                         ? gCommandBufferServices.materialKeywords(materialData) : nullptr;
        if (material != nullptr)
            *m_Set |= *material;
        if (instancing)
            m_Set->Enable(kShaderKeywordInstancingOn);
    }
    ~DrawKeywordScope()
    {
        // Runs on every way out of a draw's case, including an early break, so one draw's keywords
        // do not reach the next.
        if (m_Set != nullptr)
            *m_Set = m_Saved;
    }
    DrawKeywordScope(const DrawKeywordScope&) = delete;
    DrawKeywordScope& operator=(const DrawKeywordScope&) = delete;

private:
    ShaderKeywordSet* m_Set;
    ShaderKeywordSet m_Saved;
};

bool ApplyPass(void* shader, void* materialData, int pass, void* context, uint32_t& channels, const GpuProgramParameters** stages = nullptr)
{
    // Cleared first so that callers do not read an unset value when the pass fails. The service
    // pointer is called directly: Execute gets here only after finding applyPass installed.
    channels = 0;
    return gCommandBufferServices.applyPass(shader, materialData, pass, context, &channels, stages);
}

// Sub-mesh of a DrawRenderer request within the node's sub-meshes: requests
// at or past the end draw the node's last one.
uint32_t RendererSubMesh(const BatchRenderNode& node, int requested)
{
    const int count = static_cast<int>(node.subMeshCount);
    // A node with 3 sub-meshes starting at 4 turns request 5 into 2 and returns 6. A negative
    // request, or a node with no sub-meshes, ends up as 0 through the max below.
    const int local = requested >= count ? count - 1 : requested;
    return node.firstSubMesh + static_cast<uint32_t>(std::max(local, 0));
}
} // namespace

const ShaderPropertySheet* RenderingCommandBuffer::GetSheet(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Sheets.size() ? m_Sheets[index] : nullptr;
}

// Plays the buffer on the device and puts matrices, render targets and the flag back afterwards,
// so the caller's state survives. Draws find their nodes through nodeIndex, so renderNodes must be
// the array that holds the nodes filled by the matching Prepare.
void RenderingCommandBuffer::Execute(GfxDevice& device, void* context, int32_t* commandBufferFlag, const BatchRenderNode* renderNodes)
{
    if (m_Commands.empty())
        return;
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    RenderSurfaceSetup savedTargets;
    savedTargets.colorCount = std::min(device.GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
    for (int i = 0; i < savedTargets.colorCount; ++i)
        savedTargets.color[i] = device.GetActiveRenderColorSurface(i);
    savedTargets.depth = device.GetActiveRenderDepthSurface();
    savedTargets.cubeFace = device.GetActiveCubeFace();
    // The flag reads 1 while the buffer runs and then returns to its old value rather than to 0,
    // so a run inside another one does not clear it for the outer one.
    const int32_t oldFlag = commandBufferFlag != nullptr ? *commandBufferFlag : 0;
    if (commandBufferFlag != nullptr)
        *commandBufferFlag = 1;

    // Lets a buffer that does not touch render targets skip the rebind at the end.
    bool targetsChanged = false;
    // Shadow maps switched to raw sampling, with the filter each had before:
    // each is restored at the end of the buffer.
    struct SavedShadowMap
    {
        void* texture;
        int filter;
    };
    std::vector<SavedShadowMap> shadowMaps;
    // Without the shader system's pass service the render loops draw passes
    // themselves through drawPass.
    const bool applyPasses = gCommandBufferServices.applyPass != nullptr;
    // Builds the per-pass function for ForEachPass. The type and record are captured by value
    // because they are parameters of the outer lambda and are gone once it returns; context
    // belongs to Execute and lives on.
    auto drawPass = [&](RenderCommandType type, const void* record) {
        return [&, type, record](int p) {
            if (Installed(gCommandBufferServices.drawPass, "applyPass"))
                gCommandBufferServices.drawPass(type, record, p, context);
        };
    };
    // Index -1 or an empty sheet place changes nothing. The draws below call this after ApplyPass,
    // once for every pass they run.
    auto applySheet = [&](int32_t index) {
        if (const ShaderPropertySheet* sheet = GetSheet(index))
            device.ApplySharedShaderProperties(*sheet);
    };

    Walk([&](RenderCommandType type, uint8_t* record, size_t) {
        switch (type)
        {
            case kRenderCommandDrawRenderer:
            {
                const RenderCommandDrawRenderer* r = reinterpret_cast<const RenderCommandDrawRenderer*>(record);
                if (r->nodeIndex == -1)
                    break;
                // Pass and sub-mesh share one 32-bit value: 0x00010002 is pass 1, sub-mesh 2, and
                // a high half of 0xFFFF asks for all passes. The cast to unsigned matters, as
                // shifting a negative int would give -1 and the comparison with 0xFFFF would fail.
                const int pass = static_cast<int>(static_cast<uint32_t>(r->subMeshAndPass) >> 16);
                if (!applyPasses)
                {
                    ForEachPass(pass, pass == 0xFFFF, r->shader, "DrawRenderer", drawPass(type, r));
                    break;
                }
                if (renderNodes == nullptr)
                    break;
                const BatchRenderNode& node = renderNodes[r->nodeIndex];
                device.SetWorldMatrixAndType(node.worldMatrix, node.transformFlags);
                DrawKeywordScope keywords(context, r->materialData, false);
                // The low half is signed, so 0xFFFF becomes -1 here and RendererSubMesh maps it to
                // the node's first sub-mesh.
                const uint32_t subMesh = RendererSubMesh(node, static_cast<int16_t>(r->subMeshAndPass & 0xFFFF));
                ForEachPass(pass, pass == 0xFFFF, r->shader, "DrawRenderer", [&](int p) {
                    uint32_t channels;
                    if (ApplyPass(r->shader, r->materialData, p, context, channels) && node.drawCallback != nullptr)
                        node.drawCallback(renderNodes, static_cast<uint32_t>(r->nodeIndex), channels, subMesh);
                });
                break;
            }
            case kRenderCommandDrawMesh:
            {
                const RenderCommandDrawMesh* r = reinterpret_cast<const RenderCommandDrawMesh*>(record);
                if (r->nodeIndex == -1)
                    break;
                // Set before the choice between the two drawing paths, so drawPass finds the
                // matrix in place as well. DrawRenderer sets a matrix only on the path that
                // applies passes here, taking it from the node.
                device.SetWorldMatrixAndType(r->matrix, ClassifyMatrixScale(r->matrix, 1e-5f));
                if (!applyPasses)
                {
                    ForEachPass(r->pass, r->pass == -1, r->shader, "DrawMesh", drawPass(type, r));
                    break;
                }
                if (renderNodes == nullptr)
                    break;
                // The node's mesh data when batching made it, else its draw
                // callback (a mesh node of the camera's queue).
                const BatchRenderNode& node = renderNodes[r->nodeIndex];
                if (node.meshData == nullptr && node.drawCallback == nullptr)
                    break;
                // Has to live until ForEachPass returns, so that each pass is applied with the
                // material's keywords in the context's set.
                DrawKeywordScope keywords(context, r->materialData, false);
                ForEachPass(r->pass, r->pass == -1, r->shader, "DrawMesh", [&](int p) {
                    uint32_t channels;
                    if (!ApplyPass(r->shader, r->materialData, p, context, channels))
                        return;
                    applySheet(r->sheetIndex);
                    if (node.meshData == nullptr)
                    {
                        // The callback takes an unsigned sub-mesh, so -1 has to become 0 first;
                        // converted as it is, it would turn into 4294967295.
                        node.drawCallback(renderNodes, static_cast<uint32_t>(r->nodeIndex), channels, static_cast<uint32_t>(std::max<int>(r->subMesh, 0)));
                        return;
                    }
                    BatchPreparedBuffers buffers;
                    DrawBuffersRange range;
                    // Needs the channels that ApplyPass reported for this pass, so the buffers are
                    // prepared again for each pass. When it returns false the pass draws nothing
                    // and the next one is still tried.
                    if (PrepareMeshDraw(device, *node.meshData, channels, r->subMesh, buffers, range))
                        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, channels);
                });
                break;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                const RenderCommandDrawProcedural* r = reinterpret_cast<const RenderCommandDrawProcedural*>(record);
                // No node index exists for these draws, so missing material data is the sign that
                // Prepare could not resolve the material.
                if (r->materialData == nullptr)
                    break;
                device.SetWorldMatrixAndType(r->matrix, 1);
                const char* command = type == kRenderCommandDrawProcedural ? "DrawProcedural" : "DrawProceduralIndirect";
                if (!applyPasses)
                {
                    ForEachPass(r->pass, r->pass == -1, r->shader, command, drawPass(type, r));
                    break;
                }
                DrawKeywordScope keywords(context, r->materialData, false);
                ForEachPass(r->pass, r->pass == -1, r->shader, command, [&](int p) {
                    uint32_t channels;
                    if (!ApplyPass(r->shader, r->materialData, p, context, channels))
                        return;
                    applySheet(r->sheetIndex);
                    const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(r->topology);
                    // The two integer fields mean different things by command: a vertex count and
                    // an instance count for the direct draw, a compute buffer ID and an offset for
                    // the indirect one.
                    if (type == kRenderCommandDrawProcedural)
                        DrawProcedural(device, topology, r->vertexCountOrBuffer, r->instanceCountOrOffset);
                    else
                        DrawProceduralIndirect(device, topology, static_cast<ComputeBufferID>(r->vertexCountOrBuffer),
                                               static_cast<uint32_t>(r->instanceCountOrOffset));
                });
                break;
            }
            case kRenderCommandDrawMeshInstancedBatch:
            {
                const RenderCommandDrawMeshInstanced* r = reinterpret_cast<const RenderCommandDrawMeshInstanced*>(record);
                if (r->nodeIndex == -1)
                    break;
                if (!applyPasses)
                {
                    ForEachPass(r->pass, r->pass == -1, r->shader, "DrawMesh", drawPass(type, r));
                    break;
                }
                // Instanced draws need the mesh data itself. A node that offers only a draw
                // callback, which DrawMesh would accept, is skipped here.
                if (renderNodes == nullptr || renderNodes[r->nodeIndex].meshData == nullptr)
                    break;
                const BatchNodeMeshData& mesh = *renderNodes[r->nodeIndex].meshData;
                const ShaderPropertySheet* block = GetSheet(r->sheetIndex);
                DrawKeywordScope keywords(context, r->materialData, true);
                ForEachPass(r->pass, r->pass == -1, r->shader, "DrawMesh", [&](int p) {
                    uint32_t channels;
                    // Filled by ApplyPass and read by layout.Build, which works out from them how
                    // this pass takes its instance data. The layout is therefore built anew for
                    // each pass.
                    const GpuProgramParameters* stages[6] = {};
                    if (!ApplyPass(r->shader, r->materialData, p, context, channels, stages))
                        return;
                    BatchPreparedBuffers buffers;
                    DrawBuffersRange range;
                    if (!PrepareMeshDraw(device, mesh, channels, r->subMesh, buffers, range))
                        return;
                    InstancedPropertyLayout layout;
                    layout.Build(stages);
                    layout.defaults = Installed(gCommandBufferServices.materialProperties, "materialProperties") ? gCommandBufferServices.materialProperties(r->materialData) : nullptr;
                    // Without a block there are no transforms to draw.
                    if (block == nullptr)
                        return;
                    if (layout.maxInstances != 0)
                    {
                        DrawMeshInstancedBatches(device, layout, *block, buffers, range, channels);
                        return;
                    }
                    // A pass without an instancing variant draws the mesh
                    // once per instance, each with its own matrix.
                    uint32_t count = 0;
                    const Matrix4x4f* worlds = GetInstanceWorldMatrices(*block, count);
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        // The matrix is set before the pass is applied again, and each draw uses
                        // the channels from its own ApplyPass. The vertex buffers prepared above
                        // are shared by all instances. If applying fails, the remaining instances
                        // of this pass are dropped.
                        device.SetWorldMatrixAndType(worlds[i], 1);
                        uint32_t instanceChannels;
                        if (!ApplyPass(r->shader, r->materialData, p, context, instanceChannels))
                            return;
                        applySheet(r->sheetIndex);
                        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, instanceChannels);
                    }
                });
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                RenderCommandSetRenderTarget* r = reinterpret_cast<RenderCommandSetRenderTarget*>(record);
                RenderTargetRef ref{r->builtinType, r->nameID, r->texture, r->resolved};
                // When the target is missing, the previous one stays bound and the commands that
                // follow draw into it.
                if (!ResolveTarget(ref, "SetRenderTarget"))
                    break;
                if (Installed(gCommandBufferServices.setActiveRenderTexture, "setActiveRenderTexture"))
                    gCommandBufferServices.setActiveRenderTexture(ref.resolved, r->mipLevel, r->cubeFace, r->depthSlice);
                targetsChanged = true;
                break;
            }
            case kRenderCommandSetRenderTargetBuffers:
            {
                RenderCommandSetRenderTargetBuffers* r = reinterpret_cast<RenderCommandSetRenderTargetBuffers*>(record);
                const int n = std::min(std::max(r->colorCount, 0), 8);
                void* colors[8] = {};
                bool ok = true;
                // Stops at the first missing target, and nothing is bound unless all colours and
                // the depth resolve, so the device does not end up with a mix of old and new
                // targets.
                for (int i = 0; i < n && ok; ++i)
                {
                    RenderTargetRef ref{r->colorTypes[i], r->colorNameIDs[i], r->colors[i], r->resolvedColors[i]};
                    ok = ResolveTarget(ref, "SetRenderTarget color buffer");
                    colors[i] = ref.resolved;
                }
                RenderTargetRef depth{r->depthType, r->depthNameID, r->depth, r->resolvedDepth};
                ok = ok && ResolveTarget(depth, "SetRenderTarget depth buffer");
                if (!ok)
                    break;
                if (Installed(gCommandBufferServices.setActiveTextures, "setActiveTextures"))
                    gCommandBufferServices.setActiveTextures(n, colors, depth.resolved, r->mipLevel, r->cubeFace, r->depthSlice);
                targetsChanged = true;
                break;
            }
            case kRenderCommandBlit:
            {
                RenderCommandBlit* r = reinterpret_cast<RenderCommandBlit*>(record);
                void* source = r->resolvedSource;
                // The active target is read here, after the earlier commands have run and before
                // this blit changes anything. Its lookup returns true in every case, so the result
                // needs no check. Any other source that is still null was already reported in
                // Prepare and is passed on as null.
                if (source == nullptr && r->sourceType == kBuiltinTargetCurrentActive)
                {
                    RenderTargetRef ref{r->sourceType, r->sourceNameID, r->source, nullptr};
                    ResolveTarget(ref, "Blit source");
                    source = ref.resolved;
                }
                RenderTargetRef destination{r->destinationType, r->destinationNameID, r->destination, r->resolvedDestination};
                if (!ResolveTarget(destination, "Blit destination"))
                    break;
                if (Installed(gCommandBufferServices.blit, "blit"))
                    // A recorded blit keeps no material name for the message.
                    gCommandBufferServices.blit(source, destination.resolved, r->materialData, r->shader, r->pass, r->flags, "(Unknown material)");
                targetsChanged = true;
                break;
            }
            case kRenderCommandClearTarget:
            {
                const RenderCommandClearTarget* r = reinterpret_cast<const RenderCommandClearTarget*>(record);
                device.Clear(r->flags, ColorRGBAf(r->color[0], r->color[1], r->color[2], r->color[3]), r->depth, r->stencil);
                break;
            }
            case kRenderCommandAcquireTemporaryTarget:
            {
                const RenderCommandAcquireTemporary* r = reinterpret_cast<const RenderCommandAcquireTemporary*>(record);
                // Prepare already holds the texture under this name. Running the command makes it
                // visible to shaders as the texture property of the same name.
                RenderTargetRef ref{-1, r->nameID, 0, nullptr};
                if (ResolveTarget(ref, "Temporary Render Target") && Installed(gCommandBufferServices.setProperty, "setProperty"))
                    gCommandBufferServices.setProperty(nullptr, kShaderPropTexture, r->nameID, ref.resolved, 1);
                break;
            }
            case kRenderCommandReleaseTemporaryTarget:
                // Temporaries go back together in ReleaseResources.
                break;
            case kRenderCommandSetGlobalVector:
            {
                const RenderCommandSetGlobalVector* r = reinterpret_cast<const RenderCommandSetGlobalVector*>(record);
                // Built-in vectors are written straight into the device's array, while other names
                // go through the property service. An id tagged as built-in whose index is past
                // the end takes the service path too, so the copy stays within the array.
                const uint32_t index = static_cast<uint32_t>(r->nameID) & 0x3FFFFFFFu;
                if (IsBuiltinVectorName(r->nameID) && index < kBuiltinVectorCount)
                    std::memcpy(&device.GetBuiltinVectors()[index], r->value, sizeof(r->value));
                else if (Installed(gCommandBufferServices.setProperty, "setProperty"))
                    gCommandBufferServices.setProperty(nullptr, kShaderPropVector, r->nameID, r->value, 1);
                break;
            }
            case kRenderCommandSetGlobalMatrix:
            {
                const RenderCommandSetGlobalMatrix* r = reinterpret_cast<const RenderCommandSetGlobalMatrix*>(record);
                const uint32_t index = static_cast<uint32_t>(r->nameID) & 0x3FFFFFFFu;
                if (IsBuiltinMatrixName(r->nameID) && index < kBuiltinMatrixCount)
                    std::memcpy(&device.GetBuiltinMatrices()[index], r->value, sizeof(r->value));
                else if (Installed(gCommandBufferServices.setProperty, "setProperty"))
                    gCommandBufferServices.setProperty(nullptr, kShaderPropMatrix, r->nameID, r->value, 1);
                break;
            }
            case kRenderCommandSetShadowMapSampling:
            {
                RenderCommandShadowSampling* r = reinterpret_cast<RenderCommandShadowSampling*>(record);
                RenderTargetRef ref{r->builtinType, r->nameID, r->texture, r->resolved};
                if (!ResolveTarget(ref, "Shadowmap") || ref.resolved == nullptr || !Installed(gCommandBufferServices.setShadowMapSampling, "setShadowMapSampling"))
                    break;
                // Checked before the switch because only the first switch of a texture sees its
                // original filter. If a map is set to mode 1 twice, the second call would report
                // the filter in force by then, and storing that would spoil the restore.
                const bool saved = std::any_of(shadowMaps.begin(), shadowMaps.end(),
                                               [&](const SavedShadowMap& m) { return m.texture == ref.resolved; });
                int filter = 0;
                if (gCommandBufferServices.setShadowMapSampling(ref.resolved, r->mode, &filter) && r->mode == 1 && !saved)
                    shadowMaps.push_back({ref.resolved, filter});
                break;
            }
            case kRenderCommandPluginEvent:
            {
                const RenderCommandPluginEvent* r = reinterpret_cast<const RenderCommandPluginEvent*>(record);
                device.IssuePluginEvent(r->callback, r->eventID);
                break;
            }
            default:
                ApplyPropertyCommand(type, record, nullptr);
                break;
        }
    });

    // The list has entries only if setShadowMapSampling was installed, which is why it is called
    // here without a check. Sampling goes back to mode 0 first and the saved filter is set after
    // it.
    for (const SavedShadowMap& saved : shadowMaps)
    {
        gCommandBufferServices.setShadowMapSampling(saved.texture, 0, nullptr);
        if (Installed(gCommandBufferServices.setFilterMode, "setFilterMode"))
            gCommandBufferServices.setFilterMode(saved.texture, saved.filter);
    }
    if (targetsChanged)
    {
        savedTargets.mipLevel = 0;
        // Through the render textures that own the surfaces, so the active
        // render texture is the one that was active before the buffer ran.
        const GfxDeviceServices& deviceServices = GetGfxDeviceServices();
        if (deviceServices.activateRenderTargetSetup != nullptr)
            deviceServices.activateRenderTargetSetup(savedTargets, 0);
        else
            device.SetRenderTargets(savedTargets);
    }
    if (commandBufferFlag != nullptr)
        *commandBufferFlag = oldFlag;
    // Restored whether or not targets changed, since most draw commands replace the world matrix.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Writes one property command either into the given sheet or, with the null that Execute passes,
// into the global properties. Commands that set no property fall through to the default and do
// nothing, so both callers can forward whatever they do not handle themselves.
void RenderingCommandBuffer::ApplyPropertyCommand(RenderCommandType type, const uint8_t* record, ShaderPropertySheet* sheet)
{
    if (!Installed(gCommandBufferServices.setProperty, "setProperty"))
        return;
    switch (type)
    {
        case kRenderCommandSetGlobalFloat:
        {
            const RenderCommandSetGlobalFloat* r = reinterpret_cast<const RenderCommandSetGlobalFloat*>(record);
            gCommandBufferServices.setProperty(sheet, kShaderPropFloat, r->nameID, &r->value, 1);
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            // Execute handles vectors and matrices itself to catch the built-in names, so this
            // case and the matrix one serve ApplyGlobalState. There even a built-in name goes into
            // the sheet, and the device's arrays are left alone.
            const RenderCommandSetGlobalVector* r = reinterpret_cast<const RenderCommandSetGlobalVector*>(record);
            gCommandBufferServices.setProperty(sheet, kShaderPropVector, r->nameID, r->value, 1);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            const RenderCommandSetGlobalMatrix* r = reinterpret_cast<const RenderCommandSetGlobalMatrix*>(record);
            gCommandBufferServices.setProperty(sheet, kShaderPropMatrix, r->nameID, r->value, 1);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            const RenderCommandSetGlobalTexture* r = reinterpret_cast<const RenderCommandSetGlobalTexture*>(record);
            void* texture = r->resolved;
            // With -1 the texture is the asset Prepare resolved. Otherwise the record names a
            // render target, and tempNameID is the name of that target, not of the property being
            // set. If it cannot be found, the property keeps its old value.
            if (r->builtinType != -1)
            {
                RenderTargetRef ref{r->builtinType, r->tempNameID, r->texture, r->resolved};
                if (!ResolveTarget(ref, "SetGlobalTexture"))
                    break;
                texture = ref.resolved;
            }
            gCommandBufferServices.setProperty(sheet, kShaderPropTexture, r->nameID, texture, 1);
            break;
        }
        case kRenderCommandSetGlobalBuffer:
        {
            const RenderCommandSetGlobalBuffer* r = reinterpret_cast<const RenderCommandSetGlobalBuffer*>(record);
            gCommandBufferServices.setProperty(sheet, kShaderPropBuffer, r->nameID, &r->bufferID, 1);
            break;
        }
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            const RenderCommandArrayHeader* h = reinterpret_cast<const RenderCommandArrayHeader*>(record);
            const int kind = type == kRenderCommandSetGlobalFloatArray ? kShaderPropFloat
                           : type == kRenderCommandSetGlobalVectorArray ? kShaderPropVector : kShaderPropMatrix;
            // The values lie directly behind the header in the stream and are passed without
            // copying. The count is in elements, not floats: three vectors give count 3 and 48
            // bytes. The added bit tells the service that this is an array.
            gCommandBufferServices.setProperty(sheet, kind | kCommandBufferArrayKind, h->nameID, record + sizeof(RenderCommandArrayHeader), h->count);
            break;
        }
        default:
            break;
    }
}

void RenderingCommandBuffer::ApplyGlobalState(ShaderPropertySheet* sheet)
{
    // A buffer that sets no global state is not walked at all, so a missing render target in it is
    // not reported from here.
    if (m_Commands.empty() || m_GlobalState == 0)
        return;
    // Replays the effect on properties alone: nothing is drawn, cleared or bound. It still depends
    // on Prepare, as temporaries and texture pointers are taken from there.
    Walk([&](RenderCommandType type, uint8_t* record, size_t) {
        switch (type)
        {
            case kRenderCommandSetRenderTarget:
            {
                // Only reports a missing target.
                RenderCommandSetRenderTarget* r = reinterpret_cast<RenderCommandSetRenderTarget*>(record);
                RenderTargetRef ref{r->builtinType, r->nameID, r->texture, r->resolved};
                ResolveTarget(ref, "SetRenderTarget");
                break;
            }
            case kRenderCommandSetRenderTargetBuffers:
            {
                RenderCommandSetRenderTargetBuffers* r = reinterpret_cast<RenderCommandSetRenderTargetBuffers*>(record);
                // Checks the first colour slot only, and the result is not used beyond the
                // warning.
                RenderTargetRef ref{r->colorTypes[0], r->colorNameIDs[0], r->colors[0], r->resolvedColors[0]};
                ResolveTarget(ref, "SetRenderTarget color buffer");
                break;
            }
            case kRenderCommandAcquireTemporaryTarget:
            {
                const RenderCommandAcquireTemporary* r = reinterpret_cast<const RenderCommandAcquireTemporary*>(record);
                RenderTargetRef ref{-1, r->nameID, 0, nullptr};
                if (ResolveTarget(ref, "Temporary Render Target") && Installed(gCommandBufferServices.setProperty, "setProperty"))
                    gCommandBufferServices.setProperty(sheet, kShaderPropTexture, r->nameID, ref.resolved, 1);
                break;
            }
            default:
                ApplyPropertyCommand(type, record, sheet);
                break;
        }
    });
}

// Gives back what Prepare acquired and empties both lists, so calling it again does nothing. The
// recorded commands stay, and the buffer can be prepared again. The records still hold the old
// pointers, so another Prepare has to come before the next Execute.
void RenderingCommandBuffer::ReleaseResources()
{
    for (const Temporary& t : m_Temporaries)
        if (t.texture != nullptr && Installed(gCommandBufferServices.releaseTemporary, "releaseTemporary"))
            gCommandBufferServices.releaseTemporary(t.texture);
    m_Temporaries.clear();
    for (void* data : m_AcquiredMaterials)
        if (data != nullptr && Installed(gCommandBufferServices.releaseMaterialData, "releaseMaterialData"))
            gCommandBufferServices.releaseMaterialData(data);
    m_AcquiredMaterials.clear();
}

// Drops the recording. Sheets go together with the commands because the records refer to them by
// index, and the two counters restart so that the next Prepare reserves slots only for new
// commands. Temporaries and material data are left to ReleaseResources.
void RenderingCommandBuffer::Clear()
{
    m_Commands.clear();
    m_RenderNodeCount = 0;
    m_GlobalState = 0;
    for (ShaderPropertySheet* sheet : m_Sheets)
        if (sheet != nullptr && Installed(gCommandBufferServices.releaseSheet, "releaseSheet"))
            gCommandBufferServices.releaseSheet(sheet);
    m_Sheets.clear();
}

// ---- RenderEventCommandBuffers ----------------------------------------------

RenderEventCommandBuffers::RenderEventCommandBuffers(int eventCount)
    : m_EventCount(eventCount > 0 ? eventCount : 0), m_Lists(nullptr)
{
    // At least one list is allocated even for zero events, so m_Lists points to a real array; the
    // range checks on m_EventCount keep that spare list unused.
    m_Lists = new dynamic_array<RenderingCommandBuffer*>[m_EventCount > 0 ? m_EventCount : 1];
}

RenderEventCommandBuffers::RenderEventCommandBuffers(const RenderEventCommandBuffers& other)
    : RenderEventCommandBuffers(other.m_EventCount)
{
    // Each buffer is duplicated rather than shared, so changes to one set do not show in the
    // other. Unlike Add, this does not call Retain on the new buffer; Clear releases each list
    // entry once in both cases.
    for (int e = 0; e < m_EventCount; ++e)
        for (RenderingCommandBuffer* buffer : other.m_Lists[e])
            m_Lists[e].push_back(NORVA_NEW(RenderingCommandBuffer, kMemRenderer)(*buffer));
}

RenderEventCommandBuffers::~RenderEventCommandBuffers()
{
    Clear();
    delete[] m_Lists;
}

void RenderEventCommandBuffers::Add(int event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
    {
        ErrorString(Format("RenderEventCommandBuffers: no event %d", event));
        return;
    }
    // The list holds its own reference, so the caller may drop theirs. A buffer added twice is
    // retained twice, runs twice and is released twice.
    buffer->Retain();
    m_Lists[event].push_back(buffer);
}

void RenderEventCommandBuffers::Prepare(int event, void* queue, int32_t& queueSize)
{
    // An event out of range is ignored without a message. The queue size runs through the buffers
    // in turn, giving each its own range: from 10, a buffer with two node commands takes 10 and
    // 11, the next with three takes 12 to 14, and the size ends at 15.
    if (event >= 0 && event < m_EventCount)
        for (RenderingCommandBuffer* b : m_Lists[event])
            b->Prepare(queue, queueSize);
}

void RenderEventCommandBuffers::Execute(int event, GfxDevice& device, void* context, int32_t* commandBufferFlag,
                                        const BatchRenderNode* renderNodes)
{
    // The buffers run in the order they were added. Each one restores targets and matrices at its
    // end, so the next starts from the caller's state rather than from what the previous one left
    // bound.
    if (event >= 0 && event < m_EventCount)
        for (RenderingCommandBuffer* b : m_Lists[event])
            b->Execute(device, context, commandBufferFlag, renderNodes);
}

void RenderEventCommandBuffers::ApplyGlobalState(int event, ShaderPropertySheet* sheet)
{
    // All buffers write into the same sheet in list order, so where two set the same property the
    // later one is applied last.
    if (event >= 0 && event < m_EventCount)
        for (RenderingCommandBuffer* b : m_Lists[event])
            b->ApplyGlobalState(sheet);
}

void RenderEventCommandBuffers::ReleaseResources()
{
    // Covers every event at once, so it belongs after the last event has been executed; buffers
    // that run later would find their temporaries gone.
    for (int e = 0; e < m_EventCount; ++e)
        for (RenderingCommandBuffer* b : m_Lists[e])
            b->ReleaseResources();
}

void RenderEventCommandBuffers::Clear()
{
    for (int e = 0; e < m_EventCount; ++e)
    {
        // Gives up this list's reference under the same memory label the copy constructor
        // allocates with. A buffer still held elsewhere lives on with its commands intact. The
        // list array itself remains, so Add can be used again afterwards.
        for (RenderingCommandBuffer* b : m_Lists[e])
            b->Release(kMemRenderer);
        m_Lists[e].clear();
    }
}
