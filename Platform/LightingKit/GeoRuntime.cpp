/*
 * Lights surface points and probes on a background thread and writes the results into textures and
 * probe arrays. Systems, solution spaces and probe sets are built from data blocks and handed to
 * the update manager, which passes changes to the worker as commands. The worker thread runs
 * waiting commands in order, then performs one solve per accepted Update: direct light, one
 * bounce, blending over time, probes, and finally texture output. Material buffers sit beside this
 * path, and their values reach a solve only when SetAlbedoData copies them into a system. Once
 * added, systems and probe sets belong to the worker.
 */
#include "Platform/LightingKit/GeoRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Enlighten
{
namespace
{
constexpr float kPi = 3.14159265358979f;

void ReportCorrupt(const char* what)
{
    Geo::ReportMessage(2, (std::string(what) + ": corrupt data").c_str());
}

// Builds a T in memory the caller supplies and keeps owning; the Destroy functions run only the
// destructor and free nothing. The block must be as large as the matching Calc function says and
// aligned for T. Null memory gives null.
template<class T>
T* PlaceNew(void* memory)
{
    return memory != nullptr ? new (memory) T() : nullptr;
}

// A binary search, so the list must be sorted by id with no null entries; the worker's add methods
// keep it that way. An absent id gives end().
template<class Entry>
typename std::vector<Entry*>::const_iterator FindById(const std::vector<Entry*>& list, const GeoGuid& id)
{
    auto found = std::lower_bound(list.begin(), list.end(), id, [](const Entry* e, const GeoGuid& g) { return e->GetId() < g; });
    return found != list.end() && (*found)->GetId() == id ? found : list.end();
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The cube face directions, in the engine's face order +x, -x, +y, -y, +z, -z.
void FaceDirection(int face, float u, float v, float out[3])
{
    switch (face)
    {
    case 0: out[0] = 1; out[1] = -v; out[2] = -u; break;
    case 1: out[0] = -1; out[1] = -v; out[2] = u; break;
    case 2: out[0] = u; out[1] = 1; out[2] = v; break;
    case 3: out[0] = u; out[1] = -1; out[2] = -v; break;
    case 4: out[0] = u; out[1] = -v; out[2] = 1; break;
    default: out[0] = -u; out[1] = -v; out[2] = -1; break;
    }
    // u and v lie on a face plane at distance 1, so a corner with u = v = 1 starts at length
    // sqrt(3). Callers use the result in dot products as a cosine, which holds only at length 1.
    const float length = std::sqrt(Dot3(out, out));
    for (int k = 0; k < 3; ++k)
        out[k] /= length;
}

// Second-order spherical harmonics basis.
void SHBasis(const float d[3], float out[9])
{
    // Expects a unit direction. The order is the constant, then y, z, x, then xy, yz, 3z²-1, xz,
    // x²-y²; the band factors in SolveProbeSet follow the same order, so neither can be reordered
    // alone.
    out[0] = 0.282095f;
    out[1] = 0.488603f * d[1];
    out[2] = 0.488603f * d[2];
    out[3] = 0.488603f * d[0];
    out[4] = 1.092548f * d[0] * d[1];
    out[5] = 1.092548f * d[1] * d[2];
    out[6] = 0.315392f * (3.0f * d[2] * d[2] - 1.0f);
    out[7] = 1.092548f * d[0] * d[2];
    out[8] = 0.546274f * (d[0] * d[0] - d[1] * d[1]);
}

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
} // namespace

// ---- material buffers ----
struct PointMaterials
{
    std::vector<uint32_t> texel; // x | y << 16
    std::vector<uint32_t> cluster;
    // Unpacks the points into two arrays with matching indices, so entry i of each belongs to
    // point i. Returns false on a null workspace, a failed decode or more than kMaxPointsPerSystem
    // points, before either array is touched.
    bool Initialise(const Geo::InputWorkspace* workspace)
    {
        std::vector<Geo::InputPoint> points;
        if (workspace == nullptr || !Geo::DecodeInputPoints(*workspace, points) || points.size() > kMaxPointsPerSystem)
            return false;
        texel.resize(points.size());
        cluster.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            // Packs both coordinates into one word: x = 5, y = 2 becomes 5 + 2 * 65536 = 131077.
            // SampleTexture takes them apart again with the mask and the shift.
            texel[i] = uint32_t(points[i].texelX) | uint32_t(points[i].texelY) << 16;
            cluster[i] = points[i].cluster;
        }
        return true;
    }
};

// The mutex guards values, which a texture load may replace while a system copies them. The points
// are set once at creation and read without the lock. Values hold 3 floats a point.
struct AlbedoBuffer
{
    std::mutex mutex;
    PointMaterials points;
    std::vector<float> values;
};

struct EmissiveBuffer
{
    std::mutex mutex;
    PointMaterials points;
    // The emission sampled from the texture, kept apart from values so that dynamic colours can be
    // laid over it again and again without losing it.
    std::vector<float> base;
    std::vector<float> values;
};

struct DynamicMaterialWorkspace
{
    struct Material
    {
        GeoGuid id;
        // Until this is set, a colour given to the material is stored but has no effect on
        // emission.
        bool dynamic = false;
        float colour[3] = {};
    };
    std::vector<Material> materials;
    // Maps a cluster number to an index into materials; PointMaterial checks the range of both
    // steps.
    std::vector<uint32_t> clusterMaterials;
};

// The size covers just the struct, whatever the point count, because the vectors keep their
// elements on the heap. That is also why the buffer has to be destroyed and not simply dropped
// along with its memory.
size_t CalcAlbedoBufferSize(const Geo::InputWorkspace* workspace)
{
    return workspace != nullptr ? sizeof(AlbedoBuffer) : 0;
}

// On failure the half-built object is destroyed again before null is returned, so the caller's
// memory holds no live object and can be reused. On success every value starts at 0, which is
// black until a texture is sampled.
AlbedoBuffer* CreateAlbedoBuffer(const Geo::InputWorkspace* workspace, void* memory)
{
    AlbedoBuffer* buffer = PlaceNew<AlbedoBuffer>(memory);
    if (buffer == nullptr)
        return nullptr;
    if (!buffer->points.Initialise(workspace))
    {
        ReportCorrupt("CreateAlbedoBuffer");
        buffer->~AlbedoBuffer();
        return nullptr;
    }
    buffer->values.assign(buffer->points.texel.size() * 3, 0.0f);
    return buffer;
}

size_t CalcEmissiveBufferSize(const Geo::InputWorkspace* workspace)
{
    return workspace != nullptr ? sizeof(EmissiveBuffer) : 0;
}

EmissiveBuffer* CreateEmissiveBuffer(const Geo::InputWorkspace* workspace, void* memory)
{
    EmissiveBuffer* buffer = PlaceNew<EmissiveBuffer>(memory);
    if (buffer == nullptr)
        return nullptr;
    if (!buffer->points.Initialise(workspace))
    {
        ReportCorrupt("CreateEmissiveBuffer");
        buffer->~EmissiveBuffer();
        return nullptr;
    }
    buffer->values.assign(buffer->points.texel.size() * 3, 0.0f);
    buffer->base = buffer->values;
    return buffer;
}

size_t CalcDynamicMaterialWorkspaceSize(const Geo::ClusterAlbedoWorkspaceMaterialData* materials)
{
    return materials != nullptr ? sizeof(DynamicMaterialWorkspace) : 0;
}

// Decodes before placing anything, so a failed decode leaves the caller's memory untouched. A null
// block returns null silently, while one that fails to decode or exceeds the limits is reported as
// corrupt. Materials start as not dynamic and black.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const Geo::ClusterAlbedoWorkspaceMaterialData* materials, void* memory)
{
    Geo::ClusterMaterials decoded;
    if (materials == nullptr || !Geo::DecodeClusterMaterials(*materials, decoded) || decoded.materialGuids.size() > kMaxPointsPerSystem ||
        decoded.clusterMaterials.size() > kMaxPointsPerSystem)
    {
        if (materials != nullptr)
            ReportCorrupt("CreateDynamicMaterialWorkspace");
        return nullptr;
    }
    DynamicMaterialWorkspace* workspace = PlaceNew<DynamicMaterialWorkspace>(memory);
    if (workspace == nullptr)
        return nullptr;
    workspace->materials.resize(decoded.materialGuids.size());
    for (size_t i = 0; i < decoded.materialGuids.size(); ++i)
        workspace->materials[i].id = decoded.materialGuids[i];
    workspace->clusterMaterials = std::move(decoded.clusterMaterials);
    return workspace;
}

void DestroyAlbedoBuffer(AlbedoBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->~AlbedoBuffer();
}

void DestroyEmissiveBuffer(EmissiveBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->~EmissiveBuffer();
}

void DestroyDynamicMaterialWorkspace(DynamicMaterialWorkspace* workspace)
{
    if (workspace != nullptr)
        workspace->~DynamicMaterialWorkspace();
}

// Leaves width and height unchanged on failure. The cap at kMaxAtlasSize bounds the texel map that
// WriteOutput later allocates from these sizes.
bool GetOutputSize(const Geo::RadSystemCore* core, int32_t& width, int32_t& height)
{
    Geo::RadSystemSizes sizes;
    if (core == nullptr || !Geo::DecodeRadSystemSizes(*core, sizes) || sizes.outputWidth > kMaxAtlasSize || sizes.outputHeight > kMaxAtlasSize)
        return false;
    width = sizes.outputWidth;
    height = sizes.outputHeight;
    return true;
}

bool GetTextureSize(const Geo::RadSystemCore* core, int32_t& width, int32_t& height, int /*which*/)
{
    return GetOutputSize(core, width, height);
}

namespace
{
// The texture's texel of each point, as 3 floats a point; false for a
// texture that does not describe its memory.
bool SampleTexture(const PointMaterials& points, const TextureDescription& texture, float scale, std::vector<float>& out)
{
    // The pitch is in bytes and a texel takes 4, so a row 256 texels wide needs a pitch of at
    // least 1024. A smaller pitch would make rows overlap and is refused.
    if (texture.texels == nullptr || texture.width <= 0 || texture.height <= 0 || texture.rowPitch < texture.width * 4)
        return false;
    out.assign(points.texel.size() * 3, 0.0f);
    const uint8_t* bytes = static_cast<const uint8_t*>(texture.texels);
    for (size_t i = 0; i < points.texel.size(); ++i)
    {
        // A point beyond the texture takes the nearest edge texel: x = 300 in a texture 256 wide
        // reads column 255. This keeps the read inside the rows that width and height describe.
        const int32_t x = std::min<int32_t>(int32_t(points.texel[i] & 0xFFFF), texture.width - 1);
        const int32_t y = std::min<int32_t>(int32_t(points.texel[i] >> 16), texture.height - 1);
        // With a pitch of 1024, the texel at x = 3, y = 2 starts at byte 2 * 1024 + 3 * 4 = 2060.
        // The first three bytes are used and the fourth is ignored.
        const uint8_t* texel = bytes + size_t(y) * size_t(texture.rowPitch) + size_t(x) * 4;
        for (int k = 0; k < 3; ++k)
            out[i * 3 + size_t(k)] = float(texel[k]) / 255.0f * scale;
    }
    return true;
}

// Returns null when the cluster has no entry or its index names no material; the caller then
// leaves the point's texture emission as it is.
const DynamicMaterialWorkspace::Material* PointMaterial(const DynamicMaterialWorkspace& workspace, uint32_t cluster)
{
    if (cluster >= workspace.clusterMaterials.size())
        return nullptr;
    const uint32_t index = workspace.clusterMaterials[cluster];
    return index < workspace.materials.size() ? &workspace.materials[index] : nullptr;
}

// The caller must hold the buffer's mutex. Starting from base each time makes the result depend
// only on the current materials and not on earlier calls. A dynamic material replaces the
// texture's emission at its points instead of adding to it.
void ApplyDynamicEmission(const DynamicMaterialWorkspace& workspace, EmissiveBuffer& buffer)
{
    buffer.values = buffer.base;
    for (size_t i = 0; i < buffer.points.cluster.size(); ++i)
    {
        const DynamicMaterialWorkspace::Material* material = PointMaterial(workspace, buffer.points.cluster[i]);
        if (material != nullptr && material->dynamic)
            for (int k = 0; k < 3; ++k)
                buffer.values[i * 3 + size_t(k)] = material->colour[k];
    }
}
} // namespace

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials,
                                       const TextureDescription& texture, int /*flags*/, AlbedoBuffer* buffer)
{
    if (workspace == nullptr || materials == nullptr || buffer == nullptr)
        return false;
    std::vector<float> values;
    if (!SampleTexture(buffer->points, texture, 1.0f, values))
        return false;
    // Sampling is done before the lock is taken, so a system copying the values waits only for the
    // move. A failed sample has already returned, leaving the old values in place.
    std::lock_guard<std::mutex> lock(buffer->mutex);
    buffer->values = std::move(values);
    return true;
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials,
                                         const TextureDescription& texture, int fixedPointMaximum, EmissiveBuffer* buffer)
{
    if (workspace == nullptr || materials == nullptr || buffer == nullptr || fixedPointMaximum <= 0)
        return false;
    std::vector<float> values;
    // The scale sets what a full byte means: with fixedPointMaximum = 97 a byte of 255 gives 1.0,
    // and with 194 it gives 2.0.
    if (!SampleTexture(buffer->points, texture, float(fixedPointMaximum) / 97.0f, values))
        return false;
    std::lock_guard<std::mutex> lock(buffer->mutex);
    buffer->base = std::move(values);
    // A new base would otherwise hide the dynamic colours until the next UpdateEmissiveBuffer.
    // Doing both under one lock means no reader sees the base without them.
    ApplyDynamicEmission(*workspace, *buffer);
    return true;
}

bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, AlbedoBuffer* buffer)
{
    // Checks its arguments and changes nothing; albedo has no dynamic part, so the values sampled
    // from the texture stand.
    return workspace != nullptr && materials != nullptr && buffer != nullptr;
}

// Carries colours set on the workspace into the buffer. Systems keep their own copy, so
// SetAlbedoData must follow before a solve can use the new emission.
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer)
{
    if (workspace == nullptr || materials == nullptr || buffer == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(buffer->mutex);
    ApplyDynamicEmission(*workspace, *buffer);
    return true;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const Geo::ClusterAlbedoWorkspaceMaterialData* materials)
{
    return materials != nullptr ? 16 : 0;
}

namespace
{
// A default GeoGuid works as a wildcard that selects every material.
bool Matches(const GeoGuid& wanted, const GeoGuid& id)
{
    return wanted == GeoGuid() || wanted == id;
}

// Applies the change to every material whose identity matches and returns true if there was at
// least one. The lookup workspace must be non-null but is neither read nor written. Only the
// workspace changes here; UpdateEmissiveBuffer carries the effect into a buffer.
template<class Change>
bool ForMaterials(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, const GeoGuid& instance,
                  void* lookupWorkspace, Change change)
{
    if (workspace == nullptr || materials == nullptr || lookupWorkspace == nullptr)
        return false;
    bool any = false;
    for (DynamicMaterialWorkspace::Material& material : workspace->materials)
        if (Matches(instance, material.id))
        {
            change(material);
            any = true;
        }
    return any;
}
} // namespace

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, const GeoGuid& instance,
                                         const GeoGuid& /*mesh*/, const GeoGuid& /*material*/, void* lookupWorkspace)
{
    return ForMaterials(workspace, materials, instance, lookupWorkspace, [](DynamicMaterialWorkspace::Material& m) { m.dynamic = true; });
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, const GeoGuid& instance,
                               const GeoGuid& /*mesh*/, const GeoGuid& /*material*/, void* lookupWorkspace, const float colour[4])
{
    return ForMaterials(workspace, materials, instance, lookupWorkspace, [colour](DynamicMaterialWorkspace::Material& m) {
        // Negative and non-finite channels become 0, so (-1, NaN, 2) is stored as (0, 0, 2). One
        // NaN let through here would spread by the bounce to the points that gather from it. The
        // fourth component is not read.
        for (int k = 0; k < 3; ++k)
            m.colour[k] = std::isfinite(colour[k]) ? std::max(0.0f, colour[k]) : 0.0f;
    });
}

// Decodes the whole block on every call, so the cost grows with the point count; keep the result
// instead of calling it in a loop. A null or undecodable workspace counts as 0 points.
uint32_t GetNumberOfPointsInInputWorkspace(const Geo::InputWorkspace* workspace)
{
    std::vector<Geo::InputPoint> points;
    return workspace != nullptr && Geo::DecodeInputPoints(*workspace, points) ? uint32_t(std::min<size_t>(points.size(), kMaxPointsPerSystem)) : 0;
}

bool GetInputWorkspaceDebugPoint(const Geo::InputWorkspace* workspace, uint32_t index, Geo::InputPoint& point)
{
    std::vector<Geo::InputPoint> points;
    if (workspace == nullptr || !Geo::DecodeInputPoints(*workspace, points) || index >= points.size())
        return false;
    point = points[index];
    return true;
}

// Reads the layout CopyInputLightingBuffer writes, 3 floats a point, so index 4 starts at float
// 12. The count is in points, not floats, and the array must hold count * 3 floats.
bool GetInputWorkspaceLitDebugPoint(const float* inputLighting, uint32_t count, uint32_t index, float colour[3])
{
    if (inputLighting == nullptr || index >= count)
        return false;
    std::memcpy(colour, inputLighting + size_t(index) * 3, 3 * sizeof(float));
    return true;
}

// ---- lights ----
const float kFalloffDistances[13] = {0.68138516f, 0.5345225f, 0.44320264f, 0.37796447f, 0.32732683f, 0.2857143f, 0.25f,
                                     0.2182179f,  0.18898223f, 0.1611646f, 0.13363062f, 0.104828484f, 0.071428575f};

// Turns a distance into an attenuation by linear interpolation over distance divided by range. The
// table's 13 entries match kFalloffDistances index for index, running from far to near. The result
// reaches 0 at the range.
float EvaluateFalloff(const LightFalloffTable& table, float distance, float range)
{
    // Written as negated comparisons so that a NaN range or distance also ends here with 0.
    if (!(range > 0) || !(distance >= 0))
        return 0.0f;
    const float s = distance / range;
    if (s >= 1.0f)
        return 0.0f;
    // The entries run from the far distance to the near one; beyond the
    // first the value fades to 0 at the range, below the last it holds.
    if (s >= kFalloffDistances[0])
        return table.attenuation[0] * (1.0f - s) / (1.0f - kFalloffDistances[0]);
    // The distances fall with i, so the first one not above s is the near end of its segment and
    // entry i - 1 the far end. A distance of 2 in a range of 8 gives s = 0.25, which meets entry 6
    // with t = 0 and returns attenuation[6] exactly.
    for (int i = 1; i < 13; ++i)
        if (s >= kFalloffDistances[i])
        {
            const float t = (s - kFalloffDistances[i]) / (kFalloffDistances[i - 1] - kFalloffDistances[i]);
            return table.attenuation[i] + (table.attenuation[i - 1] - table.attenuation[i]) * t;
        }
    // Closer than the last entry, the value rises in a straight line from attenuation[12] to 1 at
    // distance 0.
    return table.attenuation[12] + (1.0f - table.attenuation[12]) * (1.0f - s / kFalloffDistances[12]);
}

// ---- systems ----
void BaseSystem::SetEnvironmentId(GeoGuid id)
{
    // Setting the same id again raises no flag. Solve clears the flags once a step has used the
    // system.
    if (!(id == m_EnvironmentId))
    {
        m_EnvironmentId = id;
        m_UpdateFlags |= 2;
    }
}

// Copies the buffers' values, so the buffers may change or be destroyed afterwards without
// touching the system. Each copy is made under that buffer's mutex. A null buffer leaves the
// system's current values in place.
void BaseSystem::SetAlbedoData(SystemAlbedoData data)
{
    if (data.albedo != nullptr)
    {
        std::lock_guard<std::mutex> lock(data.albedo->mutex);
        // Values are matched to points by index alone, so a buffer built for another point count
        // is skipped. This also means the system must be initialised before its materials are set.
        if (data.albedo->values.size() == m_Points.size() * 3)
            m_Albedo = data.albedo->values;
    }
    if (data.emissive != nullptr)
    {
        std::lock_guard<std::mutex> lock(data.emissive->mutex);
        if (data.emissive->values.size() == m_Points.size() * 3)
            m_Emission = data.emissive->values;
    }
    m_UpdateFlags |= 2;
}

CpuSystem::CpuSystem(int /*flags*/) {}

CpuSystem::~CpuSystem()
{
    // The system owns its solution space. ReleaseSolutionSpace therefore detaches a space before
    // deleting it, or it would be deleted a second time here.
    delete m_SolutionSpace;
}

// Decodes and checks everything the solver later indexes without checks, then sizes the per-point
// arrays. Each failure clears the points, so a rejected system holds none. AllocateSystem deletes
// the system when this returns false.
bool CpuSystem::Initialise(const Geo::InputWorkspace* workspace, const Geo::VisibilityData* visibility)
{
    if (workspace == nullptr || !Geo::DecodeInputPoints(*workspace, m_Points) || m_Points.size() > kMaxPointsPerSystem)
    {
        ReportCorrupt("AllocateSystem");
        m_Points.clear();
        return false;
    }
    // A single non-finite position or normal would give NaN areas and form factors and spread into
    // other points' light, so the whole workspace is refused.
    for (const Geo::InputPoint& point : m_Points)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(point.position[k]) || !std::isfinite(point.normal[k]))
            {
                ReportCorrupt("AllocateSystem");
                m_Points.clear();
                return false;
            }
    m_Guid = workspace->m_Guid;
    m_HasVisibility = false;
    // Visibility is optional. Without it GatherBounce treats the points of this system as seeing
    // each other.
    if (visibility != nullptr && visibility->data != nullptr)
    {
        // The bits are addressed by point count, so a table made for another count would answer
        // for the wrong pairs even if it decoded.
        if (!Geo::DecodeVisibility(*visibility, m_Visibility) || m_Visibility.pointCount != m_Points.size())
        {
            ReportCorrupt("AllocateSystem visibility");
            m_Points.clear();
            return false;
        }
        m_HasVisibility = true;
    }
    const size_t n = m_Points.size();
    m_Albedo.assign(n * 3, 0.0f);
    m_Emission.assign(n * 3, 0.0f);
    m_Direct.assign(n * 3, 0.0f);
    m_Lit.assign(n * 3, 0.0f);
    m_Next.assign(n * 3, 0.0f);
    m_Outgoing.assign(n * 3, 0.0f);

    // Each point stands for its texel's patch of surface: the size of one
    // texel step along x and y, measured to the neighbouring points.
    int32_t width = 0, height = 0;
    for (const Geo::InputPoint& point : m_Points)
    {
        width = std::max<int32_t>(width, point.texelX + 1);
        height = std::max<int32_t>(height, point.texelY + 1);
    }
    // A grid from texel to point index, with -1 for empty texels, makes each neighbour lookup a
    // single read. If two points share a texel, the later one is found.
    std::vector<int32_t> at(size_t(width) * size_t(height), -1);
    for (size_t i = 0; i < n; ++i)
        at[size_t(m_Points[i].texelY) * size_t(width) + m_Points[i].texelX] = int32_t(i);
    // Gives the distance to the neighbour on the positive side or, failing that, on the negative
    // side. Returns false when neither texel holds a point, so length is left as it was.
    const auto step = [&](size_t i, int dx, int dy, float& length) {
        const int32_t x = m_Points[i].texelX, y = m_Points[i].texelY;
        for (int sign : {1, -1})
        {
            const int32_t nx = x + dx * sign, ny = y + dy * sign;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            const int32_t j = at[size_t(ny) * size_t(width) + size_t(nx)];
            if (j < 0)
                continue;
            float d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = m_Points[size_t(j)].position[k] - m_Points[i].position[k];
            length = std::sqrt(Dot3(d, d));
            return true;
        }
        return false;
    };
    m_PointArea.assign(n, 0.0f);
    double sum = 0;
    size_t measured = 0;
    for (size_t i = 0; i < n; ++i)
    {
        float lx = 0, ly = 0;
        // Both directions must be measurable. Neighbours 0.5 away along x and 0.4 along y give an
        // area of 0.2.
        if (step(i, 1, 0, lx) && step(i, 0, 1, ly))
        {
            m_PointArea[i] = lx * ly;
            sum += m_PointArea[i];
            ++measured;
        }
    }
    // Points without a neighbour in one direction, or with a zero area, take the mean of the
    // measured areas. If no point could be measured, 0.01 stands in. The solver divides by the
    // larger of distance squared and area, so an area must be above 0.
    const float fallback = measured > 0 ? float(sum / double(measured)) : 0.01f;
    for (float& area : m_PointArea)
        if (!(area > 0))
            area = fallback;
    return true;
}

// Without a solution space the system is still solved and still lights others; it just has no
// texture to write.
void CpuSystem::UpdateOutput()
{
    if (m_SolutionSpace != nullptr)
        m_SolutionSpace->WriteOutput(m_Points, m_Lit);
}

// Gives back the output textures taken over in Initialise, one Release for each.
CpuSystemSolutionSpace::~CpuSystemSolutionSpace()
{
    for (IGpuTexture*& output : m_Outputs)
        if (output != nullptr)
        {
            output->Release();
            output = nullptr;
        }
}

// Takes over the output textures on success. A null array, a null entry or an output without
// mapped texels is accepted, and WriteOutput skips whatever it cannot write.
bool CpuSystemSolutionSpace::Initialise(const Geo::RadSystemCore* core, IGpuTexture* const* outputs)
{
    if (!GetOutputSize(core, m_Width, m_Height))
    {
        ReportCorrupt("AllocateSolutionSpace");
        return false;
    }
    if (outputs != nullptr)
        for (int i = 0; i < 2; ++i)
        {
            // An output larger than the room its texture leaves would be
            // written into other systems' texels or past the texture.
            IGpuTextureUpdater* updater = outputs[i] != nullptr ? outputs[i]->GetUpdater() : nullptr;
            if (updater != nullptr && updater->GetTexels() != nullptr &&
                (updater->GetRoomColumns() < m_Width || updater->GetRoomRows() < m_Height || updater->GetRowPitch() < m_Width * 4))
            {
                Geo::ReportMessage(2, "AllocateSolutionSpace: the output does not fit its texture");
                // Outputs accepted earlier in the loop are dropped without a Release, because on
                // failure they still belong to the caller. Otherwise the destructor, which
                // AllocateSolutionSpace runs next, would release them.
                for (int k = 0; k < i; ++k)
                    m_Outputs[k] = nullptr;
                return false;
            }
            m_Outputs[i] = outputs[i];
        }
    return true;
}

void CpuSystemSolutionSpace::WriteOutput(const std::vector<Geo::InputPoint>& points, const std::vector<float>& lit)
{
    // The map from texel to point is built on the first call and kept, so later calls must pass
    // the same points in the same order.
    if (m_TexelPoints.empty() && m_Width > 0 && m_Height > 0)
    {
        // Every texel shows its point; empty texels next to one take it, so
        // that filtering at the edges of a chart reads no black.
        const size_t w = size_t(m_Width), h = size_t(m_Height);
        std::vector<int32_t> texels(w * h, -1);
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].texelX < w && points[i].texelY < h)
                texels[points[i].texelY * w + points[i].texelX] = int32_t(i);
        // The filling reads from texels and writes to m_TexelPoints. With a single array, a filled
        // texel would count as a neighbour for the next one and the chart would smear across the
        // row instead of growing by one texel.
        m_TexelPoints = texels;
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x)
            {
                if (texels[y * w + x] >= 0)
                    continue;
                const int offsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& o : offsets)
                {
                    const long nx = long(x) + o[0], ny = long(y) + o[1];
                    if (nx >= 0 && ny >= 0 && size_t(nx) < w && size_t(ny) < h && texels[size_t(ny) * w + size_t(nx)] >= 0)
                    {
                        m_TexelPoints[y * w + x] = texels[size_t(ny) * w + size_t(nx)];
                        break;
                    }
                }
            }
    }
    for (IGpuTexture* output : m_Outputs)
    {
        IGpuTextureUpdater* updater = output != nullptr ? output->GetUpdater() : nullptr;
        uint8_t* texels = updater != nullptr ? static_cast<uint8_t*>(updater->GetTexels()) : nullptr;
        if (texels == nullptr)
            continue;
        const size_t pitch = size_t(updater->GetRowPitch());
        // The texels and the pitch are fetched anew for each write, so the row size is checked
        // again here and not only in Initialise.
        if (pitch < size_t(m_Width) * 4)
            continue;
        for (size_t y = 0; y < size_t(m_Height); ++y)
            for (size_t x = 0; x < size_t(m_Width); ++x)
            {
                uint8_t* texel = texels + y * pitch + x * 4;
                const int32_t point = m_TexelPoints[y * size_t(m_Width) + x];
                // A texel with no point, or whose point lies outside lit, is written as zeros, so
                // nothing from an earlier owner of the memory stays visible.
                if (point < 0 || size_t(point) * 3 + 2 >= lit.size())
                {
                    std::memset(texel, 0, 4);
                    continue;
                }
                const float* c = &lit[size_t(point) * 3];
                // RGBM encoding: alpha holds the brightest channel as a share of kRGBMRange, and
                // the colour bytes hold each channel relative to it. Light above kRGBMRange is cut
                // off.
                const float m = Clamp01(std::max({c[0], c[1], c[2]}) / kRGBMRange);
                // Alpha is rounded up so that no colour byte has to exceed 1. With m = 0.5, 127.5
                // becomes 128, and the brightest channel is stored as 127.5 / 128 * 255, about
                // 254. Rounding down would give a ratio above 1 and clip it.
                const float mq = std::ceil(m * 255.0f) / 255.0f;
                if (mq <= 0)
                {
                    std::memset(texel, 0, 4);
                    continue;
                }
                // Divides by the rounded alpha rather than by m, so the rounding cancels out when
                // a reader multiplies colour, alpha and range.
                for (int k = 0; k < 3; ++k)
                    texel[k] = uint8_t(std::lround(Clamp01(c[k] / (mq * kRGBMRange)) * 255.0f));
                texel[3] = uint8_t(std::lround(mq * 255.0f));
            }
    }
    m_NewOutput.store(false);
    m_Ready.store(true);
}

// The block's probe count must equal the number of positions passed in, since results are written
// by probe index. No positions are needed for an empty set.
bool CpuProbeSet::Initialise(const Geo::RadProbeSetCore* core, const float* positions, uint32_t positionCount, float* output)
{
    uint32_t count = 0;
    if (core == nullptr || !Geo::DecodeProbeCount(*core, count) || count > kMaxProbesPerSet || count != positionCount || (count > 0 && positions == nullptr))
    {
        ReportCorrupt("AllocateProbeSet");
        return false;
    }
    m_Guid = Geo::GetCoreGuid(core->m_Header);
    m_Positions.assign(positions, positions + size_t(count) * 4);
    // The array is not copied: the worker writes into it during each solve. It must hold
    // kProbeFloatCount floats a probe and stay valid until the set is released. Null means the set
    // is never solved.
    m_Output = output;
    return true;
}

// The caller owns the returned system until the manager's AddSystem accepts it. Null means that
// creation failed or the data did not pass the checks.
CpuSystem* AllocateSystem(MultithreadCpuUpdateManager& manager, const Geo::InputWorkspace* workspace, const Geo::VisibilityData* visibility, int /*flags*/)
{
    CpuSystem* system = manager.CreateSystem();
    if (system == nullptr)
        return nullptr;
    if (!system->Initialise(workspace, visibility))
    {
        ReleaseSystem(system);
        return nullptr;
    }
    return system;
}

void ReleaseSystem(CpuSystem* system)
{
    delete system;
}

// On null the caller still owns the textures; on success the space releases them when it is
// deleted.
CpuSystemSolutionSpace* AllocateSolutionSpace(const Geo::RadSystemCore* core, IGpuTexture* const* outputs, int /*flags*/)
{
    CpuSystemSolutionSpace* space = new CpuSystemSolutionSpace();
    if (!space->Initialise(core, outputs))
    {
        delete space;
        return nullptr;
    }
    return space;
}

CpuProbeSet* AllocateProbeSet(const Geo::RadProbeSetCore* core, int /*flags*/, const float* positions, uint32_t positionCount, int /*outputFlags*/,
                              float* output)
{
    CpuProbeSet* probeSet = new CpuProbeSet();
    if (!probeSet->Initialise(core, positions, positionCount, output))
    {
        delete probeSet;
        return nullptr;
    }
    return probeSet;
}

void ReleaseProbeSet(BaseProbeSet* probeSet)
{
    delete probeSet;
}

// ---- the worker ----
CpuWorker::CpuWorker(IThreadGroup* threads) : m_Threads(threads) {}

// Frees what was added and not removed; solution spaces still attached go with their systems.
CpuWorker::~CpuWorker()
{
    for (CpuSystem* system : m_Systems)
        ReleaseSystem(system);
    for (BaseProbeSet* probeSet : m_ProbeSets)
        ReleaseProbeSet(probeSet);
}

BaseSystem* CpuWorker::FindSystem(const GeoGuid& id) const
{
    const auto found = FindById(m_Systems, id);
    return found != m_Systems.end() ? *found : nullptr;
}

BaseProbeSet* CpuWorker::FindProbeSet(const GeoGuid& id) const
{
    const auto found = FindById(m_ProbeSets, id);
    return found != m_ProbeSets.end() ? *found : nullptr;
}

// Takes ownership and inserts by id, which keeps the list sorted for FindById and fixes the order
// in which tasks are handed out.
void CpuWorker::AddSystem(CpuSystem* system)
{
    if (system == nullptr)
        return;
    auto at = std::lower_bound(m_Systems.begin(), m_Systems.end(), system->GetId(), [](const CpuSystem* e, const GeoGuid& g) { return e->GetId() < g; });
    if (at != m_Systems.end() && (*at)->GetId() == system->GetId())
    {
        // An equal id means replacement: the old system goes together with its solution space, and
        // the new one takes its slot, so ids stay unique.
        ReleaseSystem(*at);
        *at = system;
    }
    else
        m_Systems.insert(at, system);
    // A new system changes what the others receive, so the next solve takes its result at once
    // instead of fading toward it from light gathered without that system.
    m_ResetHistory = true;
}

void CpuWorker::RemoveSystem(const GeoGuid& id)
{
    const auto found = FindById(m_Systems, id);
    if (found == m_Systems.end())
        return;
    ReleaseSystem(*found);
    m_Systems.erase(found);
}

// Takes ownership. A set with an id already in the list replaces and frees the old one.
void CpuWorker::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return;
    auto at = std::lower_bound(m_ProbeSets.begin(), m_ProbeSets.end(), probeSet->GetId(),
                               [](const BaseProbeSet* e, const GeoGuid& g) { return e->GetId() < g; });
    if (at != m_ProbeSets.end() && (*at)->GetId() == probeSet->GetId())
    {
        ReleaseProbeSet(*at);
        *at = probeSet;
    }
    else
        m_ProbeSets.insert(at, probeSet);
}

void CpuWorker::RemoveProbeSet(const GeoGuid& id)
{
    const auto found = FindById(m_ProbeSets, id);
    if (found == m_ProbeSets.end())
        return;
    ReleaseProbeSet(*found);
    m_ProbeSets.erase(found);
}

// Every system pointing at the space is detached first; otherwise a later output write or the
// system's destructor would use freed memory.
void CpuWorker::ReleaseSolutionSpace(CpuSystemSolutionSpace* space)
{
    if (space == nullptr)
        return;
    for (CpuSystem* system : m_Systems)
        if (system->GetSolutionSpace() == space)
            system->SetSolutionSpace(nullptr);
    delete space;
}

// Adds a light or replaces the one with the same id. The record is copied, so the caller may reuse
// it after the call. An unknown kind is ignored, and an existing light with that id stays as it
// was.
void CpuWorker::UpdateLight(const GeoGuid& id, const void* record, int32_t /*c*/, int32_t /*d*/, uint8_t /*a*/, uint8_t /*b*/)
{
    if (record == nullptr)
        return;
    LightEntry entry;
    entry.id = id;
    // Every record begins with its kind as a 32-bit integer, which decides how many bytes may be
    // read after it.
    std::memcpy(&entry.kind, record, sizeof(int32_t));
    if (entry.kind == kDirectionalLight)
        std::memcpy(&entry.directional, record, sizeof(DirectionalLight));
    else if (entry.kind == kSpotLight)
        std::memcpy(&entry.spot, record, sizeof(Spotlight));
    else if (entry.kind == kPointLight)
    {
        // A point light is stored in the spotlight fields, so the lighting code handles position,
        // range and falloff once for both kinds. The kind still tells them apart, and the cone is
        // skipped for a point light.
        PointLight point;
        std::memcpy(&point, record, sizeof(PointLight));
        std::memcpy(entry.spot.colour, point.colour, sizeof(point.colour));
        std::memcpy(entry.spot.position, point.position, sizeof(point.position));
        entry.spot.range = point.range;
        entry.spot.falloff = point.falloff;
    }
    else
        return;
    // The table behind the pointer is copied into the entry and the pointer then cleared, so the
    // worker never depends on how long the caller's table lives.
    const LightFalloffTable* table = entry.kind == kDirectionalLight ? nullptr : entry.spot.falloff;
    if (table != nullptr)
        entry.falloff = *table;
    entry.spot.falloff = nullptr;
    auto at = std::lower_bound(m_Lights.begin(), m_Lights.end(), id, [](const LightEntry& e, const GeoGuid& g) { return e.id < g; });
    if (at != m_Lights.end() && at->id == id)
        *at = entry;
    else
        m_Lights.insert(at, entry);
}

bool CpuWorker::HasLight(const GeoGuid& id) const
{
    auto at = std::lower_bound(m_Lights.begin(), m_Lights.end(), id, [](const LightEntry& e, const GeoGuid& g) { return e.id < g; });
    return at != m_Lights.end() && at->id == id;
}

void CpuWorker::RemoveLight(const GeoGuid& id)
{
    auto at = std::lower_bound(m_Lights.begin(), m_Lights.end(), id, [](const LightEntry& e, const GeoGuid& g) { return e.id < g; });
    if (at != m_Lights.end() && at->id == id)
        m_Lights.erase(at);
}

// Only queues the change. Lighting keeps using the current environment until
// ApplyEnvironmentChanges runs, so several changes can take effect together.
void CpuWorker::SetEnvironment(const GeoGuid& id, int32_t resolution, std::vector<float>&& faces)
{
    Environment environment;
    environment.id = id;
    environment.resolution = resolution;
    environment.faces = std::move(faces);
    m_PendingEnvironments.push_back(std::move(environment));
}

// A removal is queued as an environment without faces, for which BuildEnvironmentSamples makes no
// samples.
void CpuWorker::RemoveEnvironment(const GeoGuid& id)
{
    Environment none;
    none.id = id;
    m_PendingEnvironments.push_back(std::move(none));
}

// There is a single active environment, so each queued change overwrites the one before and the
// last one wins. With nothing queued the current environment stays and its samples are rebuilt.
void CpuWorker::ApplyEnvironmentChanges()
{
    for (Environment& pending : m_PendingEnvironments)
        m_Environment = std::move(pending);
    m_PendingEnvironments.clear();
    BuildEnvironmentSamples();
}

void CpuWorker::BuildEnvironmentSamples()
{
    m_EnvironmentSamples.clear();
    const int32_t r = m_Environment.resolution;
    // Needs 6 faces of r * r texels with 4 floats each; r = 2 takes 96 floats. Any other size
    // leaves the sample list empty, which means no light from the environment.
    if (r <= 0 || m_Environment.faces.size() != size_t(6) * size_t(r) * size_t(r) * 4)
        return;
    m_EnvironmentSamples.reserve(size_t(6) * size_t(r) * size_t(r));
    for (int face = 0; face < 6; ++face)
        for (int32_t y = 0; y < r; ++y)
            for (int32_t x = 0; x < r; ++x)
            {
                // Texel centres are mapped to the range -1 to 1: for r = 2 they fall at -0.5 and
                // 0.5, never on a cube edge.
                const float u = (2.0f * (float(x) + 0.5f) / float(r)) - 1.0f;
                const float v = (2.0f * (float(y) + 0.5f) / float(r)) - 1.0f;
                // The texel's solid angle on the unit cube.
                const float solidAngle = (4.0f / float(r * r)) / std::pow(1.0f + u * u + v * v, 1.5f);
                EnvironmentSample sample;
                FaceDirection(face, u, v, sample.direction);
                // Texels are ordered by face, then row, then column. With r = 4, face 1, y = 2, x
                // = 3 the index is ((4 + 2) * 4 + 3) * 4 = 108.
                const float* texel = &m_Environment.faces[((size_t(face) * size_t(r) + size_t(y)) * size_t(r) + size_t(x)) * 4];
                // The solid angle is multiplied in here once, so the solvers can sum samples
                // without weighting them again. Non-finite and negative radiance counts as 0.
                for (int k = 0; k < 3; ++k)
                    sample.radiance[k] = (std::isfinite(texel[k]) ? std::max(0.0f, texel[k]) : 0.0f) * solidAngle;
                m_EnvironmentSamples.push_back(sample);
            }
}

// -1 makes the next solve drop its history; other values have no effect.
void CpuWorker::SetIntegerParameter(int32_t value)
{
    if (value == -1)
        m_ResetHistory = true;
}

// Copies the direct light of the last solve, without emission or bounce. The destination must hold
// 3 floats for each point of the system. An unknown system leaves it unchanged.
void CpuWorker::CopyInputLightingBuffer(CopyInputLightingBufferInfo* info)
{
    if (info == nullptr || info->destination == nullptr)
        return;
    const BaseSystem* system = FindSystem(info->system);
    if (system != nullptr)
        std::copy(system->m_Direct.begin(), system->m_Direct.end(), info->destination);
}

// Sums the environment and all lights at one point, before albedo is applied. It only reads shared
// state and writes to out, so several threads may call it for different points.
void CpuWorker::LightDirect(const BaseSystem& system, size_t i, float out[3]) const
{
    const Geo::InputPoint& point = system.m_Points[i];
    out[0] = out[1] = out[2] = 0;
    // Irradiance over pi: a uniform sky of radiance L gives L.
    for (const EnvironmentSample& sample : m_EnvironmentSamples)
    {
        const float c = Dot3(point.normal, sample.direction);
        if (c > 0)
            for (int k = 0; k < 3; ++k)
                out[k] += sample.radiance[k] * c / kPi;
    }
    for (const LightEntry& light : m_Lights)
    {
        float weight = 0;
        const float* colour = nullptr;
        if (light.kind == kDirectionalLight)
        {
            const float* d = light.directional.direction;
            // The direction points away from the light, hence the minus sign: a light shining
            // straight down gives weight 1 on an upward normal. The colour is not divided by pi,
            // so a surface facing the light receives the colour itself.
            weight = std::max(0.0f, -Dot3(point.normal, d));
            colour = light.directional.colour;
        }
        else
        {
            float toLight[3];
            for (int k = 0; k < 3; ++k)
                toLight[k] = light.spot.position[k] - point.position[k];
            const float distance = std::sqrt(Dot3(toLight, toLight));
            // A point sitting on the light has no direction to it, and the division below would
            // blow up. The negated test also skips a NaN distance.
            if (!(distance > 1e-6f))
                continue;
            for (float& v : toLight)
                v /= distance;
            weight = std::max(0.0f, Dot3(point.normal, toLight)) * EvaluateFalloff(light.falloff, distance, light.spot.range);
            if (light.kind == kSpotLight)
            {
                // The angles are full cone angles in radians, so half of each is compared with the
                // angle to the axis.
                const float cosAngle = -Dot3(toLight, light.spot.direction);
                const float cosOuter = std::cos(light.spot.outerAngle * 0.5f);
                const float cosInner = std::cos(light.spot.innerAngle * 0.5f);
                // The edge fades linearly in the cosine. With half angles of 45 and 30 degrees the
                // cosines are 0.707 and 0.866, and a point at 0.787 gets half the light. If the
                // inner angle is not smaller than the outer, the edge is hard, which also avoids
                // dividing by zero.
                const float cone = cosInner > cosOuter ? Clamp01((cosAngle - cosOuter) / (cosInner - cosOuter)) : (cosAngle >= cosOuter ? 1.0f : 0.0f);
                weight *= cone;
            }
            colour = light.spot.colour;
        }
        if (weight > 0)
            for (int k = 0; k < 3; ++k)
                out[k] += std::max(0.0f, colour[k]) * weight;
    }
}

// Sums the light that the points of all systems send to one receiver, which makes the cost grow
// with the square of the total point count. It reads m_Outgoing of every system, so phase 1 must
// be complete before this runs.
void CpuWorker::GatherBounce(const BaseSystem& system, size_t i, float out[3]) const
{
    const Geo::InputPoint& receiver = system.m_Points[i];
    out[0] = out[1] = out[2] = 0;
    for (const CpuSystem* source : m_Systems)
    {
        const bool same = source == &system;
        for (size_t j = 0; j < source->m_Points.size(); ++j)
        {
            if (same && j == i)
                continue;
            const float* m = &source->m_Outgoing[j * 3];
            // Dark senders add nothing, so skipping them early saves the geometry work below.
            if (m[0] <= 0 && m[1] <= 0 && m[2] <= 0)
                continue;
            const Geo::InputPoint& sender = source->m_Points[j];
            float d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = sender.position[k] - receiver.position[k];
            const float r2 = Dot3(d, d);
            // Two points at the same place have no direction between them; the test prevents a
            // division by zero.
            if (!(r2 > 0))
                continue;
            const float r = std::sqrt(r2);
            const float ci = Dot3(receiver.normal, d) / r;
            const float cj = -Dot3(sender.normal, d) / r;
            // Both patches must face each other: ci is the receiver's cosine and cj the sender's.
            if (ci <= 0 || cj <= 0)
                continue;
            // The table covers pairs within one system, so light between different systems is
            // gathered without an occlusion test. It comes after the cheaper tests, so it is read
            // only for pairs that could exchange light.
            if (same && system.m_HasVisibility && !system.m_Visibility.Visible(uint32_t(i), uint32_t(j)))
                continue;
            const float area = source->m_PointArea[j];
            // The patch's form factor, kept finite where patches touch.
            const float form = std::min(1.0f, ci * cj * area / (kPi * std::max(r2, area)));
            for (int k = 0; k < 3; ++k)
                out[k] += m[k] * form;
        }
    }
}

bool RunNextTask(CpuWorker* worker, int threadIndex)
{
    return worker != nullptr && worker->RunNextTask(threadIndex);
}

bool CpuWorker::RunNextTask(int /*threadIndex*/)
{
    // The atomic counter hands each system to exactly one thread per phase, which is why the
    // writes below need no lock. It may run past the end; Solve sets it back to 0 before each
    // phase.
    const size_t index = m_NextTask.fetch_add(1);
    if (index >= m_Systems.size())
        return false;
    CpuSystem& system = *m_Systems[index];
    const size_t n = system.m_Points.size();
    if (m_Phase == 1)
    {
        for (size_t i = 0; i < n; ++i)
        {
            float* direct = &system.m_Direct[i * 3];
            LightDirect(system, i, direct);
            // What a point sends out is its own emission plus the direct light it reflects.
            // Bounced light is not fed back in, so a solve carries exactly one bounce.
            for (int k = 0; k < 3; ++k)
                system.m_Outgoing[i * 3 + size_t(k)] = system.m_Emission[i * 3 + size_t(k)] + system.m_Albedo[i * 3 + size_t(k)] * direct[k];
        }
    }
    else
    {
        const float scale = m_Properties.bounceScale * m_Properties.indirectOutputScale;
        for (size_t i = 0; i < n; ++i)
        {
            float bounce[3];
            GatherBounce(system, i, bounce);
            // Written to m_Next and not m_Lit, because Solve still needs the previous result to
            // blend from.
            for (int k = 0; k < 3; ++k)
                system.m_Next[i * 3 + size_t(k)] = system.m_Direct[i * 3 + size_t(k)] + bounce[k] * scale;
        }
    }
    return true;
}

// Projects all light arriving at each probe onto the nine basis functions per colour channel, then
// writes irradiance over pi to the output. The surface part uses the m_Outgoing of the current
// step, so it must run after phase 1.
void CpuWorker::SolveProbeSet(BaseProbeSet& probeSet)
{
    if (probeSet.m_Output == nullptr)
        return;
    const size_t count = probeSet.m_Positions.size() / 4;
    // The cosine lobe's convolution per band, over pi.
    const float band[9] = {1.0f, 2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    for (size_t p = 0; p < count; ++p)
    {
        // A probe takes 4 floats, of which the first three are its position.
        const float* position = &probeSet.m_Positions[p * 4];
        float sh[kProbeFloatCount] = {};
        const auto add = [&sh](const float direction[3], const float radiance[3], float weight) {
            float basis[9];
            SHBasis(direction, basis);
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    sh[c * 9 + k] += radiance[c] * weight * basis[k];
        };
        for (const EnvironmentSample& sample : m_EnvironmentSamples)
            add(sample.direction, sample.radiance, 1.0f);
        for (const LightEntry& light : m_Lights)
        {
            if (light.kind == kDirectionalLight)
            {
                const float toLight[3] = {-light.directional.direction[0], -light.directional.direction[1], -light.directional.direction[2]};
                // The band factors below are already divided by pi, so the weight of pi restores
                // the scale LightDirect uses: a surface facing the light gets the light's own
                // colour.
                add(toLight, light.directional.colour, kPi);
                continue;
            }
            float toLight[3];
            for (int k = 0; k < 3; ++k)
                toLight[k] = light.spot.position[k] - position[k];
            const float distance = std::sqrt(Dot3(toLight, toLight));
            if (!(distance > 1e-6f))
                continue;
            for (float& v : toLight)
                v /= distance;
            float weight = EvaluateFalloff(light.falloff, distance, light.spot.range);
            // Outside the outer cone a spotlight adds nothing; inside it counts in full, without
            // the fade LightDirect applies between the two angles.
            if (light.kind == kSpotLight && -Dot3(toLight, light.spot.direction) < std::cos(light.spot.outerAngle * 0.5f))
                weight = 0;
            if (weight > 0)
                add(toLight, light.spot.colour, kPi * weight);
        }
        for (const CpuSystem* source : m_Systems)
            for (size_t j = 0; j < source->m_Points.size(); ++j)
            {
                const Geo::InputPoint& sender = source->m_Points[j];
                float d[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = sender.position[k] - position[k];
                const float r2 = Dot3(d, d);
                if (!(r2 > 0))
                    continue;
                const float r = std::sqrt(r2);
                const float cj = -Dot3(sender.normal, d) / r;
                if (cj <= 0)
                    continue;
                const float direction[3] = {d[0] / r, d[1] / r, d[2] / r};
                const float area = source->m_PointArea[j];
                // The weight is the solid angle of the patch seen from the probe: an area of 0.04
                // facing it from 2 units away gives 0.04 / 4 = 0.01. The maximum with area keeps
                // very close patches finite.
                add(direction, &source->m_Outgoing[j * 3], std::min(2.0f * kPi, cj * area / std::max(r2, area)) * m_Properties.bounceScale);
            }
        // Each probe's floats are three runs of nine, one per colour channel, so channel c and
        // coefficient k land at c * 9 + k.
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
                probeSet.m_Output[p * kProbeFloatCount + size_t(c * 9 + k)] = sh[c * 9 + k] * band[k];
    }
    probeSet.m_Updated.store(true);
}

// Runs one full step on the worker thread. The order matters: all outgoing light, then the bounce,
// then blending, then the probes and the textures. Lights, systems and the environment must not
// change meanwhile, which holds because commands run on this same thread between solves.
void CpuWorker::Solve()
{
    const int threads = m_Threads != nullptr ? std::max(1, m_Threads->GetNumThreads()) : 1;
    for (int phase = 1; phase <= 2; ++phase)
    {
        m_Phase = phase;
        m_NextTask.store(0);
        if (m_Threads != nullptr)
        {
            // The task records live only in this block and the next phase reads what this one
            // writes, so the code relies on Execute returning after its tasks have finished.
            std::vector<TaskRecord> tasks(static_cast<size_t>(threads));
            for (int t = 0; t < threads; ++t)
                tasks[size_t(t)] = TaskRecord{this, nullptr, t};
            m_Threads->Execute(tasks.data());
        }
        // The calling thread takes whatever tasks are left. Without a thread group it runs them
        // all.
        while (RunNextTask(0))
        {
        }
    }
    // Blend toward this step's result; a reset takes it at once.
    const float blend = m_Properties.mode == 2 ? std::clamp(m_Properties.blend, 0.05f, 1.0f) : 1.0f;
    for (CpuSystem* system : m_Systems)
    {
        // A system without history would otherwise fade in from the black it was initialised with.
        const bool take = m_ResetHistory || !system->m_HasHistory;
        for (size_t i = 0; i < system->m_Lit.size(); ++i)
            system->m_Lit[i] = take ? system->m_Next[i] : system->m_Lit[i] + (system->m_Next[i] - system->m_Lit[i]) * blend;
        system->m_HasHistory = true;
        system->m_UpdateFlags = 0;
    }
    m_ResetHistory = false;
    for (BaseProbeSet* probeSet : m_ProbeSets)
        SolveProbeSet(*probeSet);
    // Output comes last, so the textures receive the blended m_Lit and not the raw result of this
    // step.
    for (CpuSystem* system : m_Systems)
    {
        if (system->GetSolutionSpace() != nullptr)
            system->GetSolutionSpace()->MarkNewOutput();
        system->UpdateOutput();
    }
    ++m_SolveCount;
}

// ---- the update manager ----
namespace
{
// Commands carry a change to the worker thread, where Execute applies it. They hold copies or
// pointers whose ownership moves with them, so the caller need not wait for them to run.
struct AddSystemCommand : Command
{
    CpuSystem* system;
    explicit AddSystemCommand(CpuSystem* s) : system(s) {}
    void Execute(CpuWorker& worker) override { worker.AddSystem(system); }
};
struct RemoveSystemCommand : Command
{
    GeoGuid id;
    explicit RemoveSystemCommand(const GeoGuid& g) : id(g) {}
    void Execute(CpuWorker& worker) override { worker.RemoveSystem(id); }
};
struct AddProbeSetCommand : Command
{
    BaseProbeSet* probeSet;
    explicit AddProbeSetCommand(BaseProbeSet* p) : probeSet(p) {}
    void Execute(CpuWorker& worker) override { worker.AddProbeSet(probeSet); }
};
struct RemoveProbeSetCommand : Command
{
    GeoGuid id;
    explicit RemoveProbeSetCommand(const GeoGuid& g) : id(g) {}
    void Execute(CpuWorker& worker) override { worker.RemoveProbeSet(id); }
};
struct RemoveLightCommand : Command
{
    GeoGuid id;
    explicit RemoveLightCommand(const GeoGuid& g) : id(g) {}
    void Execute(CpuWorker& worker) override { worker.RemoveLight(id); }
};
// The faces travel in a heap block the command owns until it runs.
struct SetEnvironmentCommand : Command
{
    GeoGuid id;
    int32_t resolution;
    // Null stands for removing the environment. The pointer is raw and no destructor frees it, so
    // copying the command on its way to the worker is harmless as long as a single copy is
    // executed.
    std::vector<float>* faces;
    SetEnvironmentCommand(const GeoGuid& g, int32_t r, std::vector<float>* f) : id(g), resolution(r), faces(f) {}
    void Execute(CpuWorker& worker) override
    {
        if (faces != nullptr)
            worker.SetEnvironment(id, resolution, std::move(*faces));
        else
            worker.RemoveEnvironment(id);
        delete faces;
        faces = nullptr;
    }
};
struct ApplyEnvironmentCommand : Command
{
    void Execute(CpuWorker& worker) override { worker.ApplyEnvironmentChanges(); }
};
struct PropertiesCommand : Command
{
    UpdateManagerWorkerProperties properties;
    explicit PropertiesCommand(const UpdateManagerWorkerProperties& p) : properties(p) {}
    void Execute(CpuWorker& worker) override { worker.SetProperties(properties); }
};
struct IntegerParameterCommand : Command
{
    int32_t value;
    explicit IntegerParameterCommand(int32_t v) : value(v) {}
    void Execute(CpuWorker& worker) override { worker.SetIntegerParameter(value); }
};
struct ReleaseSolutionSpaceCommand : Command
{
    CpuSystemSolutionSpace* space;
    explicit ReleaseSolutionSpaceCommand(CpuSystemSolutionSpace* s) : space(s) {}
    void Execute(CpuWorker& worker) override { worker.ReleaseSolutionSpace(space); }
};

// The ring never grows: a command sits in its slot while it runs, so the slots must not move.
constexpr size_t kRingSlots = 1024;
} // namespace

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerCreation& creation, void* /*reserved*/)
    : m_ThreadGroup(creation.threadGroup), m_Worker(creation.threadGroup), m_Ring(kRingSlots)
{
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The thread uses the worker, the ring and the mutex of this object, so it must have ended
    // before these members are destroyed.
    StopWorker();
}

void MultithreadCpuUpdateManager::Release()
{
    // The object deletes itself, so it must have been made with new and must not be touched after
    // this call.
    delete this;
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem()
{
    return new CpuSystem(0);
}

void* MultithreadCpuUpdateManager::ReserveSlot(std::unique_lock<std::mutex>& lock)
{
    // A full ring waits for the worker to run what it holds.
    m_Idle.wait(lock, [this] { return m_Count < m_Ring.size(); });
    return m_Ring[m_Head].bytes;
}

// Call it with the mutex held, after the command has been built in the slot from ReserveSlot; the
// raised count is what allows the worker to run it.
void MultithreadCpuUpdateManager::CommitSlot()
{
    m_Head = (m_Head + 1) % m_Ring.size();
    ++m_Count;
    m_Wake.notify_one();
}

void MultithreadCpuUpdateManager::StartThread()
{
    if (m_ThreadRunning.load())
        return;
    if (m_ThreadGroup != nullptr && !m_ThreadGroupSetUp)
    {
        m_ThreadGroup->Setup();
        m_ThreadGroupSetUp = true;
    }
    // Cleared before the thread starts, because the loop ends as soon as it sees the flag with no
    // commands waiting.
    m_Quit = false;
    m_ThreadRunning.store(true);
    m_Thread = std::thread([this] { WorkerLoop(); });
}

void MultithreadCpuUpdateManager::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // The condition is tested under the lock, so a request made before the thread gets here is
        // not missed.
        m_Wake.wait(lock, [this] { return m_Quit || m_Count > 0 || m_SolveRequested; });
        // All waiting commands run before a quit or a solve is considered. Changes queued before
        // Update are therefore part of that solve, and stopping still runs the commands that own
        // memory.
        while (m_Count > 0)
        {
            // The command runs unlocked, so callers can queue more meanwhile. Its slot stays
            // counted until tail and count move afterwards, so ReserveSlot cannot hand out the
            // same bytes while they are in use.
            Command* command = reinterpret_cast<Command*>(m_Ring[m_Tail].bytes);
            m_Executing = true;
            lock.unlock();
            command->Execute(m_Worker);
            command->~Command();
            lock.lock();
            m_Tail = (m_Tail + 1) % m_Ring.size();
            --m_Count;
            m_Executing = false;
            m_Idle.notify_all();
        }
        // A solve requested but not begun is dropped when stopping.
        if (m_Quit)
            break;
        if (m_SolveRequested)
        {
            m_SolveRequested = false;
            lock.unlock();
            m_Worker.Solve();
            lock.lock();
            // Cleared under the lock and before the wake-up, so a waiting Flush finds the solve
            // finished when it tests again.
            m_Solving.store(false);
            m_Idle.notify_all();
        }
    }
}

// Asks for one solve and returns without waiting. While a solve is pending or running, further
// calls do nothing, so requests do not pile up when solving is slower than the frame rate.
void MultithreadCpuUpdateManager::Update()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_ThreadRunning.load())
        {
            if (m_Solving.load())
                return;
            m_Solving.store(true);
            m_SolveRequested = true;
            m_Wake.notify_one();
            return;
        }
        // The thread is not started until there is a system or a probe set to light.
        if (m_PresentSystems.empty() && m_Worker.GetProbeSetCount() == 0)
            return;
    }
    StartThread();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Solving.store(true);
    m_SolveRequested = true;
    m_Wake.notify_one();
}

// Blocks until no command is left and no solve is pending or running. Call it before reading or
// freeing memory the worker may use, such as a probe output. It must not be called on the worker
// thread, which would wait for itself.
void MultithreadCpuUpdateManager::Flush()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_ThreadRunning.load())
        return;
    m_Idle.wait(lock, [this] { return m_Count == 0 && !m_Executing && !m_Solving.load(); });
}

void MultithreadCpuUpdateManager::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_ThreadRunning.load())
            return;
        m_Quit = true;
        m_Wake.notify_one();
    }
    // Joined without holding the mutex, since the loop needs it to finish its commands and leave.
    m_Thread.join();
    m_ThreadRunning.store(false);
    m_Quit = false;
    m_Solving.store(false);
    m_SolveRequested = false;
    // The group is shut down only after the join, because the last solve may still be using it.
    // The flags are back at their starting state, so a later Update can start the thread again.
    if (m_ThreadGroup != nullptr && m_ThreadGroupSetUp)
    {
        m_ThreadGroup->Shutdown();
        m_ThreadGroupSetUp = false;
    }
}

// True from an accepted Update until its solve ends; waiting commands alone do not count as busy.
bool MultithreadCpuUpdateManager::IsBusy() const
{
    return m_Solving.load();
}

void MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    Dispatch(PropertiesCommand(properties));
}

void MultithreadCpuUpdateManager::IssueIntegerParameterCommand(int32_t value)
{
    Dispatch(IntegerParameterCommand(value));
}

// Looks in the manager's own sorted list of ids, so the answer reflects the calls made so far and
// not whether the worker has caught up.
bool MultithreadCpuUpdateManager::IsSystemPresent(const GeoGuid& id) const
{
    return std::binary_search(m_PresentSystems.begin(), m_PresentSystems.end(), id);
}

// Ownership passes to the worker only when this returns true. For a null system or an id already
// present the caller keeps it.
bool MultithreadCpuUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr || IsSystemPresent(system->GetId()))
        return false;
    // The id is recorded before dispatch, because afterwards the worker owns the system and may
    // free it.
    m_PresentSystems.insert(std::lower_bound(m_PresentSystems.begin(), m_PresentSystems.end(), system->GetId()), system->GetId());
    Dispatch(AddSystemCommand(system));
    return true;
}

// The id leaves the list at once, so a replacement with the same id can be added right away;
// commands run in order, so the old system is freed before the new one arrives.
void MultithreadCpuUpdateManager::RemoveSystem(const GeoGuid& id, int /*flags*/)
{
    const auto found = std::lower_bound(m_PresentSystems.begin(), m_PresentSystems.end(), id);
    if (found != m_PresentSystems.end() && *found == id)
        m_PresentSystems.erase(found);
    Dispatch(RemoveSystemCommand(id));
}

// Keeps no list of ids for probe sets, so a duplicate is accepted here and replaces the earlier
// set in the worker.
bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    Dispatch(AddProbeSetCommand(probeSet));
    return true;
}

void MultithreadCpuUpdateManager::RemoveProbeSet(const GeoGuid& id, int /*flags*/)
{
    Dispatch(RemoveProbeSetCommand(id));
}

void MultithreadCpuUpdateManager::RemoveLight(const GeoGuid& id)
{
    Dispatch(RemoveLightCommand(id));
}

// Takes 6 * resolution * resolution * 4 floats. Null faces or a resolution outside 1 to
// kMaxEnvironmentResolution remove the environment instead. Nothing shows until
// ApplyEnvironmentChanges is called.
void MultithreadCpuUpdateManager::SetEnvironment(const GeoGuid& id, int32_t resolution, const float* faces)
{
    if (faces == nullptr || resolution <= 0 || resolution > kMaxEnvironmentResolution)
    {
        RemoveEnvironment(id);
        return;
    }
    // Copied here because the command runs later on another thread, when the caller's array may be
    // gone.
    auto* copy = new std::vector<float>(faces, faces + size_t(6) * size_t(resolution) * size_t(resolution) * 4);
    Dispatch(SetEnvironmentCommand(id, resolution, copy));
}

void MultithreadCpuUpdateManager::RemoveEnvironment(const GeoGuid& id)
{
    Dispatch(SetEnvironmentCommand(id, 0, nullptr));
}

void MultithreadCpuUpdateManager::ApplyEnvironmentChanges()
{
    Dispatch(ApplyEnvironmentCommand());
}

// Queues one command per space, so the worker detaches and deletes each between solves and never
// while it is writing output. The caller must not use the spaces afterwards. A null array does
// nothing.
void MultithreadCpuUpdateManager::ReleaseSolutionSpaces(CpuSystemSolutionSpace* const* spaces, int count)
{
    for (int i = 0; spaces != nullptr && i < count; ++i)
        Dispatch(ReleaseSolutionSpaceCommand(spaces[i]));
}
} // namespace Enlighten
