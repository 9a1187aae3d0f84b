// Setting and reading channels, indices and sub-meshes, bounds, normals,
// clearing and copying a mesh under a transform, with the mesh's limits and
// messages.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/TriangleStrip.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/meshes/Mesh.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NORVA_MESH_AVX2 1
#endif

namespace
{
constexpr const char* kVertexDataOutOfMemory = "Mesh: not enough memory for the vertex data.";

// The mesh's channel read into an outside array of count elements of one
// format (zeros where the mesh has no such channel).
void ReadChannelInto(const VertexData& vertices, int channel, ChannelFormat format, void* destination, uint32_t count)
{
    const size_t bytes = size_t(GetChannelFormatSize(format.format)) * format.dimension * count;
    std::memset(destination, 0, bytes);
    if (!vertices.HasChannel(channel) || vertices.GetDataPtr() == nullptr)
        return;
    VertexData view;
    view.MakeChannelView(destination, count, channel, format);
    ConvertVertexChannels(std::min(count, vertices.GetVertexCount()), 1u << channel, vertices.GetStreams(), vertices.GetChannels(),
                          vertices.GetDataPtr(), view.GetStreams(), view.GetChannels(), view.GetDataPtr());
}

// Positions as floats, converted when stored otherwise.
bool ReadPositions(const VertexData& vertices, dynamic_array<Vector3f>& out)
{
    if (!vertices.HasChannel(kVertexChannelPosition) || vertices.GetDataPtr() == nullptr)
        return false;
    if (!out.resize_initialized(vertices.GetVertexCount()))
        return false;
    ReadChannelInto(vertices, kVertexChannelPosition, ChannelFormat{kChannelFormatFloat, 3}, out.data(), vertices.GetVertexCount());
    return true;
}

// Positions as float triples in place when stored so, else converted into scratch.
struct PositionView
{
    const uint8_t* base = nullptr;
    size_t stride = 0;
    uint32_t count = 0;

    Vector3f operator[](uint32_t vertex) const
    {
        Vector3f v;
        std::memcpy(&v, base + stride * vertex, sizeof(Vector3f));
        return v;
    }
};

bool ViewPositions(const VertexData& vertices, dynamic_array<Vector3f>& scratch, PositionView& view)
{
    const StridedChannelPointer p = vertices.GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3);
    if (p.pointer != nullptr)
    {
        view = PositionView{static_cast<const uint8_t*>(p.pointer), p.stride, vertices.GetVertexCount()};
        return true;
    }
    if (!ReadPositions(vertices, scratch))
        return false;
    view = PositionView{reinterpret_cast<const uint8_t*>(scratch.data()), sizeof(Vector3f), uint32_t(scratch.size())};
    return true;
}

// The box's own rule (a NaN component is skipped), inline: the box's
// corners are never NaN, so a comparison does what fmin and fmax do.
void Extend(MinMaxAABB& box, const Vector3f& p)
{
    box.m_Min.x = p.x < box.m_Min.x ? p.x : box.m_Min.x;
    box.m_Min.y = p.y < box.m_Min.y ? p.y : box.m_Min.y;
    box.m_Min.z = p.z < box.m_Min.z ? p.z : box.m_Min.z;
    box.m_Max.x = p.x > box.m_Max.x ? p.x : box.m_Max.x;
    box.m_Max.y = p.y > box.m_Max.y ? p.y : box.m_Max.y;
    box.m_Max.z = p.z > box.m_Max.z ? p.z : box.m_Max.z;
}

Vector3f ReadVector3(const StridedChannelPointer& p, uint32_t vertex)
{
    Vector3f v;
    std::memcpy(&v, static_cast<const uint8_t*>(p.pointer) + p.stride * vertex, sizeof(Vector3f));
    return v;
}

void WriteVector3(const StridedChannelPointer& p, uint32_t vertex, const Vector3f& v)
{
    std::memcpy(static_cast<uint8_t*>(p.pointer) + p.stride * vertex, &v, sizeof(Vector3f));
}

Vector3f EditNormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

// Without an early exit the loop runs many indices per instruction.
template<class T>
void FindIndexRange(const T* indices, uint32_t count, uint32_t& smallest, uint32_t& largest)
{
    T low = std::numeric_limits<T>::max(), high = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        low = std::min(low, indices[i]);
        high = std::max(high, indices[i]);
    }
    smallest = low;
    largest = high;
}

// 16-bit indices compared as signed after flipping the top bit: the signed
// 16-bit minimum and maximum are single instructions on every x86-64.
template<>
void FindIndexRange<uint16_t>(const uint16_t* indices, uint32_t count, uint32_t& smallest, uint32_t& largest)
{
    int16_t low = std::numeric_limits<int16_t>::max(), high = std::numeric_limits<int16_t>::min();
    for (uint32_t i = 0; i < count; ++i)
    {
        const int16_t biased = int16_t(indices[i] ^ 0x8000u);
        low = std::min(low, biased);
        high = std::max(high, biased);
    }
    smallest = uint16_t(low) ^ 0x8000u;
    largest = uint16_t(high) ^ 0x8000u;
}

#if defined(NORVA_MESH_AVX2)
// Checked once: the AVX2 walks below are entered only where the CPU has it.
std::atomic<bool> s_WideWalksAllowed{true};

bool HasAVX2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2 && s_WideWalksAllowed.load(std::memory_order_relaxed);
}

// NarrowIndices sixteen indices at a time. AVX2 packs 32-bit lanes into
// 16-bit ones and compares them unsigned in single instructions, which SSE2
// does with several: the walk then runs at the speed of the plain copy. An
// index that does not fit packs saturated; its high bits are gathered apart.
__attribute__((target("avx2"))) uint32_t NarrowIndicesAVX2(const uint32_t* wide, uint32_t count, uint16_t* out, uint32_t& smallest,
                                                            uint32_t& largest)
{
    __m256i lows = _mm256_set1_epi16(-1), highs = _mm256_setzero_si256(), wideBits = _mm256_setzero_si256();
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + i + 8));
        wideBits = _mm256_or_si256(wideBits, _mm256_or_si256(a, b));
        // The pack works within each 128-bit half: the quarters are put back in order.
        const __m256i narrow = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        lows = _mm256_min_epu16(lows, narrow);
        highs = _mm256_max_epu16(highs, narrow);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), narrow);
    }
    alignas(32) uint16_t laneLows[16], laneHighs[16];
    alignas(32) uint32_t laneBits[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneLows), lows);
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneHighs), highs);
    _mm256_store_si256(reinterpret_cast<__m256i*>(laneBits), wideBits);
    uint32_t low = 0xFFFFu, high = 0, bits = 0;
    for (int k = 0; k < 16; ++k)
    {
        low = laneLows[k] < low ? laneLows[k] : low;
        high = laneHighs[k] > high ? laneHighs[k] : high;
    }
    for (int k = 0; k < 8; ++k)
        bits |= laneBits[k];
    for (; i < count; ++i)
    {
        const uint16_t index = uint16_t(wide[i]);
        out[i] = index;
        bits |= wide[i];
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    smallest = low;
    largest = high;
    return bits >> 16;
}
#endif

// The 16-bit copy of 32-bit indices and its range, in one walk; returns the
// high bits of the wide indices gathered (nonzero when one does not fit).
uint32_t NarrowIndices(const uint32_t* wide, uint32_t count, uint16_t* out, uint32_t& smallest, uint32_t& largest)
{
#if defined(NORVA_MESH_AVX2)
    if (HasAVX2())
        return NarrowIndicesAVX2(wide, count, out, smallest, largest);
#endif
    uint32_t bits = 0;
    int16_t low = std::numeric_limits<int16_t>::max(), high = std::numeric_limits<int16_t>::min();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t index = uint16_t(wide[i]);
        out[i] = index;
        bits |= wide[i];
        const int16_t biased = int16_t(index ^ 0x8000u);
        low = std::min(low, biased);
        high = std::max(high, biased);
    }
    smallest = uint16_t(low) ^ 0x8000u;
    largest = uint16_t(high) ^ 0x8000u;
    return bits >> 16;
}

#if defined(__SSE2__)
// Four boxes in turn, so each comparison waits on a quarter as many before
// it. Every vertex but the last is read as four floats: the fourth lies
// inside the next vertex, and its lane is dropped.
struct BoxLanes
{
    __m128 low[4], high[4];

    BoxLanes()
    {
        for (int k = 0; k < 4; ++k)
        {
            low[k] = _mm_set1_ps(INFINITY);
            high[k] = _mm_set1_ps(-INFINITY);
        }
    }

    // Vertices v to end (exclusive, a multiple of four after v), vertex v + k into box k.
    void AddGroups(const uint8_t* base, size_t stride, uint32_t v, uint32_t end)
    {
        // minps keeps its second operand when either is NaN: a NaN component keeps the box's.
        for (; v < end; v += 4)
            for (int k = 0; k < 4; ++k)
            {
                const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(base + stride * (v + uint32_t(k))));
                low[k] = _mm_min_ps(p, low[k]);
                high[k] = _mm_max_ps(p, high[k]);
            }
    }

    // The vertices v to last after the groups, and the box of all.
    MinMaxAABB Finish(const PositionView& positions, uint32_t v, uint32_t last)
    {
        for (; v < last; ++v)
        {
            const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(positions.base + positions.stride * v));
            low[0] = _mm_min_ps(p, low[0]);
            high[0] = _mm_max_ps(p, high[0]);
        }
        for (int k = 1; k < 4; ++k)
        {
            low[0] = _mm_min_ps(low[k], low[0]);
            high[0] = _mm_max_ps(high[k], high[0]);
        }
        float lows[4], highs[4];
        _mm_storeu_ps(lows, low[0]);
        _mm_storeu_ps(highs, high[0]);
        MinMaxAABB box(Vector3f(lows[0], lows[1], lows[2]), Vector3f(highs[0], highs[1], highs[2]));
        Extend(box, positions[last]);
        return box;
    }
};
#endif

// The end of the four-vertex groups of BoxOfVertices from first to last.
uint32_t GroupsEnd(uint32_t first, uint32_t last)
{
    return first + (last - first) / 4 * 4;
}

// The box of vertices first to last inclusive (a NaN component is skipped,
// as Extend does).
MinMaxAABB BoxOfVertices(const PositionView& positions, uint32_t first, uint32_t last)
{
#if defined(__SSE2__)
    BoxLanes lanes;
    const uint32_t groupsEnd = GroupsEnd(first, last);
    lanes.AddGroups(positions.base, positions.stride, first, groupsEnd);
    return lanes.Finish(positions, groupsEnd, last);
#else
    MinMaxAABB boxes[4];
    uint32_t v = first;
    for (; v + 3 <= last; v += 4)
        for (uint32_t k = 0; k < 4; ++k)
            Extend(boxes[k], positions[v + k]);
    for (; v <= last; ++v)
        Extend(boxes[0], positions[v]);
    MinMaxAABB box = boxes[0];
    for (int k = 1; k < 4; ++k)
    {
        Extend(box, boxes[k].m_Min);
        Extend(box, boxes[k].m_Max);
    }
    return box;
#endif
}

#if defined(__SSE2__)
// The end of a packed copy of count positions whose first ones went as
// groups of lanes: the rest copied, and the box of the lanes' lows and
// highs (lane i holding component i % 3 throughout) and of the rest.
MinMaxAABB FinishPackedPositions(uint8_t* to, const uint8_t* from, uint32_t first, uint32_t count, const float* lows, const float* highs,
                                 int lanes)
{
    std::memcpy(to + sizeof(Vector3f) * first, from + sizeof(Vector3f) * first, sizeof(Vector3f) * (count - first));
    MinMaxAABB box;
    for (int i = 0; i < lanes; ++i)
    {
        float& boxLow = (&box.m_Min.x)[i % 3];
        float& boxHigh = (&box.m_Max.x)[i % 3];
        boxLow = lows[i] < boxLow ? lows[i] : boxLow;
        boxHigh = highs[i] > boxHigh ? highs[i] : boxHigh;
    }
    for (uint32_t v = first; v < count; ++v)
    {
        Vector3f p;
        std::memcpy(&p, from + sizeof(Vector3f) * v, sizeof(Vector3f));
        Extend(box, p);
    }
    return box;
}

// Count packed positions copied, and their box, stored from the registers
// the box reads. Four vertices are three registers, x0 y0 z0 x1 | y1 z1 x2 y2
// | z2 x3 y3 z3: each lane holds one component throughout, so three lows and
// three highs take the box with no shuffling, and the lanes are joined per
// component at the end.
MinMaxAABB CopyPackedPositionsWithBox(uint8_t* to, const uint8_t* from, uint32_t count)
{
    __m128 low[3], high[3];
    for (int k = 0; k < 3; ++k)
    {
        low[k] = _mm_set1_ps(INFINITY);
        high[k] = _mm_set1_ps(-INFINITY);
    }
    const uint32_t groups = count / 4;
    for (uint32_t g = 0; g < groups; ++g)
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = 4 * sizeof(Vector3f) * g + 16 * size_t(k);
            const __m128 p = _mm_loadu_ps(reinterpret_cast<const float*>(from + at));
            _mm_storeu_ps(reinterpret_cast<float*>(to + at), p);
            // minps keeps its second operand when either is NaN: a NaN component keeps the box's.
            low[k] = _mm_min_ps(p, low[k]);
            high[k] = _mm_max_ps(p, high[k]);
        }
    float lows[12], highs[12];
    for (int k = 0; k < 3; ++k)
    {
        _mm_storeu_ps(lows + 4 * k, low[k]);
        _mm_storeu_ps(highs + 4 * k, high[k]);
    }
    return FinishPackedPositions(to, from, 4 * groups, count, lows, highs, 12);
}
#endif

#if defined(NORVA_MESH_AVX2)
// CopyPackedPositionsWithBox eight vertices to three 256-bit registers
// (each lane again holding one component throughout): half the
// comparisons, which bound that walk.
__attribute__((target("avx2"))) MinMaxAABB CopyPackedPositionsWithBoxAVX2(uint8_t* to, const uint8_t* from, uint32_t count)
{
    __m256 low[3], high[3];
    for (int k = 0; k < 3; ++k)
    {
        low[k] = _mm256_set1_ps(INFINITY);
        high[k] = _mm256_set1_ps(-INFINITY);
    }
    const uint32_t groups = count / 8;
    for (uint32_t g = 0; g < groups; ++g)
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = 8 * sizeof(Vector3f) * g + 32 * size_t(k);
            const __m256 p = _mm256_loadu_ps(reinterpret_cast<const float*>(from + at));
            _mm256_storeu_ps(reinterpret_cast<float*>(to + at), p);
            // As minps: a NaN component keeps the box's.
            low[k] = _mm256_min_ps(p, low[k]);
            high[k] = _mm256_max_ps(p, high[k]);
        }
    float lows[24], highs[24];
    for (int k = 0; k < 3; ++k)
    {
        _mm256_storeu_ps(lows + 8 * k, low[k]);
        _mm256_storeu_ps(highs + 8 * k, high[k]);
    }
    return FinishPackedPositions(to, from, 8 * groups, count, lows, highs, 24);
}
#endif

// Count (at least one) positions copied into a strided channel, and their
// box: the same box as BoxOfVertices over the copy (bit for bit but for the
// sign of a zero corner, when packed). A strided copy goes a run at a time
// and each run is measured while it is still in the nearest cache.
MinMaxAABB CopyPositionsWithBox(uint8_t* to, size_t toStride, const Vector3f* from, uint32_t count)
{
    const PositionView source{reinterpret_cast<const uint8_t*>(from), sizeof(Vector3f), count};
#if defined(__SSE2__)
    if (toStride == sizeof(Vector3f))
    {
#if defined(NORVA_MESH_AVX2)
        if (HasAVX2())
            return CopyPackedPositionsWithBoxAVX2(to, source.base, count);
#endif
        return CopyPackedPositionsWithBox(to, source.base, count);
    }
    constexpr uint32_t kRun = 1024;
    static_assert(kRun % 4 == 0, "runs keep the vertices in their boxes");
    BoxLanes lanes;
    const uint32_t groupsEnd = GroupsEnd(0, count - 1);
    for (uint32_t first = 0; first < count; first += kRun)
    {
        const uint32_t n = std::min(kRun, count - first);
        CopyStridedElements(to + toStride * first, toStride, source.base + sizeof(Vector3f) * first, sizeof(Vector3f), sizeof(Vector3f), n);
        lanes.AddGroups(source.base, source.stride, std::min(first, groupsEnd), std::min(first + n, groupsEnd));
    }
    return lanes.Finish(source, groupsEnd, count - 1);
#else
    CopyStridedElements(to, toStride, source.base, sizeof(Vector3f), sizeof(Vector3f), count);
    return BoxOfVertices(source, 0, count - 1);
#endif
}

// Whether each of the (at most six) vertices is referenced by the indices,
// in runs: a vertex once found is no longer looked for, and the walk stops
// when all are found. A run stays in the cache while each vertex still
// missing is looked for in it. Runs are taken from both ends in turn: the
// extreme vertices of an ordered mesh are referenced near its first and
// last indices.
bool AllReferenced(const uint16_t* indices, uint32_t count, const uint16_t* vertices, int vertexCount)
{
    uint16_t missing[6];
    int missingCount = 0;
    for (int i = 0; i < vertexCount; ++i)
        if (std::find(missing, missing + missingCount, vertices[i]) == missing + missingCount)
            missing[missingCount++] = vertices[i];
    constexpr uint32_t kRun = 8192;
    const uint32_t runs = (count + kRun - 1) / kRun;
    for (uint32_t k = 0; k < runs && missingCount != 0; ++k)
    {
        const uint32_t run = (k & 1) == 0 ? k / 2 : runs - 1 - k / 2;
        const uint32_t start = run * kRun;
        const uint32_t end = std::min(count, start + kRun);
        for (int m = 0; m < missingCount;)
        {
            const uint16_t wanted = missing[m];
            uint16_t found = 0;
            for (uint32_t i = start; i < end; ++i)
                found |= uint16_t(indices[i] == wanted);
            if (found != 0)
                missing[m] = missing[--missingCount];
            else
                ++m;
        }
    }
    return missingCount == 0;
}

// The bounds of the vertices the indices reference (first and last the
// smallest and largest of them), found without marking each vertex: the box
// of every vertex from first to last is the answer when, for each of its
// six faces, the first vertex lying on it is referenced (the referenced
// vertices lie inside that box, and those six reach every face). False when
// that does not hold or an index lies past the vertices; the caller then
// marks the vertices.
bool BoundsOfReferencedRange(const PositionView& positions, const uint16_t* indices, uint32_t count, uint32_t first, uint32_t last,
                             const MinMaxAABB* wholeBox, MinMaxAABB& box)
{
    if (count == 0 || last >= positions.count || first > last)
        return false;
    box = wholeBox != nullptr && first == 0 && last == positions.count - 1 ? *wholeBox : BoxOfVertices(positions, first, last);

    // The first vertex on each face; a face no vertex reached (all NaN) counts as found.
    const float faces[6] = {box.m_Min.x, box.m_Max.x, box.m_Min.y, box.m_Max.y, box.m_Min.z, box.m_Max.z};
    uint16_t onFace[6] = {};
    int wanted = 0;
    uint32_t located = 0;
    for (int f = 0; f < 6; ++f)
        if (std::isinf(faces[f]) && (faces[f] > 0) == ((f & 1) == 0))
            located |= 1u << f;
    for (int f = 0; f < 6; ++f)
    {
        if ((located & (1u << f)) != 0)
            continue;
        // Any vertex on the face will do. Meshes tend to place their vertices
        // in order, so a maximum is looked for from the last vertex back.
        const uint8_t* component = positions.base + sizeof(float) * size_t(f / 2);
        for (uint32_t step = 0; step <= last - first; ++step)
        {
            const uint32_t u = (f & 1) == 0 ? first + step : last - step;
            float value;
            std::memcpy(&value, component + positions.stride * u, sizeof(float));
            if (value == faces[f])
            {
                onFace[wanted++] = uint16_t(u);
                located |= 1u << f;
                break;
            }
        }
    }
    if (located != 0x3F)
        return false;
    return AllReferenced(indices, count, onFace, wanted);
}

// Read only where the host is big-endian.
[[maybe_unused]] uint32_t IndexAt(const void* indices, bool sixteenBit, uint32_t i)
{
    return sixteenBit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
}

// The bounds of the vertices the indices reference (first and last the
// smallest and largest of them); zero when there are none or no positions.
// wholeBox, when known, is the box of every position.
AABB BoundsOfReferenced(const VertexData& vertices, const uint16_t* indices, uint32_t count, uint32_t first, uint32_t last,
                        const MinMaxAABB* wholeBox)
{
    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    PositionView positions;
    if (count == 0 || !ViewPositions(vertices, scratch, positions))
        return AABB::zero;
    MinMaxAABB box;
    if (!BoundsOfReferencedRange(positions, indices, count, first, last, wholeBox, box))
    {
        // Each vertex counts once, however many triangles share it. One spare
        // entry past the vertices takes any index beyond them, so the loop
        // needs no branch.
        dynamic_array<uint8_t> used(kMemTempAlloc);
        if (!used.resize_filled(size_t(positions.count) + 1, 0))
            return AABB::zero;
        for (uint32_t i = 0; i < count; ++i)
            used[std::min<uint32_t>(indices[i], positions.count)] = 1;
        box.Init();
        for (uint32_t v = 0; v < positions.count; ++v)
            if (used[v] != 0)
                Extend(box, positions[v]);
    }
    return box.m_Min.x <= box.m_Max.x ? AABB(box.GetCenter(), box.GetExtent()) : AABB::zero;
}

// The box SetVertices kept, when it still describes the vertex data.
const MinMaxAABB* KeptPositionsBox(const MinMaxAABB& box, const void* block, uint32_t count, const VertexData& vertices)
{
    return block != nullptr && block == vertices.GetDataPtr() && count == vertices.GetVertexCount() ? &box : nullptr;
}
} // namespace

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t forceChannels, const ChannelFormat* formats,
                          const VertexStreamLayout& layout, uint32_t unsetChannels)
{
    JoinStagedChannels();
    const uint32_t present = GetChannelMask();
    if (vertexCount == GetVertexCount() && channels == present && forceChannels == 0)
        return;
    UnshareMeshData();
    if ((forceChannels & present & kShaderChannelMaskColor) != 0 && formats[kVertexChannelColor].format != kChannelFormatColor)
        ColorsToStoredOrder();
    SharedMeshData& data = *m_SharedData;
    if (!data.m_VertexData.Resize(vertexCount, forceChannels | (channels & ~present), present & ~channels, layout, formats, unsetChannels))
    {
        ErrorStringObject(kVertexDataOutOfMemory, GetInstanceID());
        return;
    }
    // Bone weights that cannot follow the vertex count go: a skin must match its vertices.
    if (!data.m_Skin.empty() && !data.m_Skin.resize_initialized(vertexCount))
        data.m_Skin.clear_and_free();
    m_StateBits |= kVertexDataChanged;
}

void Mesh::FormatChannel(int channel)
{
    SetChannelFormat(channel, kDefaultChannelFormats[channel].format, kDefaultChannelFormats[channel].dimension);
}

void Mesh::SetChannelFormat(int channel, uint8_t format, uint8_t dimension, bool overwritten)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    ChannelFormat formats[kShaderChannelCount];
    GetVertexData().GetChannelFormats(formats);
    formats[channel] = ChannelFormat{format, dimension};
    const uint32_t bit = 1u << channel;
    const ChannelInfo& current = GetVertexData().GetChannel(channel);
    if (GetVertexData().HasChannel(channel) && current.format == format && current.dimension == dimension)
        return;
    ResizeVertices(GetVertexCount(), GetChannelMask() | bit, bit, formats, ChooseStreamLayout(), overwritten ? bit : 0);
}

void Mesh::RemoveChannel(int channel)
{
    if (channel < 0 || channel >= kShaderChannelCount)
        return;
    ChannelFormat formats[kShaderChannelCount];
    GetVertexData().GetChannelFormats(formats);
    ResizeVertices(GetVertexCount(), GetChannelMask() & ~(1u << channel), 0, formats, ChooseStreamLayout());
}

bool Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (positions == nullptr)
        count = 0;
    if (count > kMeshMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    if (count < oldCount)
    {
        const uint32_t indexCount = m_SharedData->GetIndexCount();
        const uint16_t* indices = m_SharedData->GetIndices();
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                                  GetInstanceID());
                return false;
            }
    }
    UnshareMeshData();
    if (count != oldCount)
    {
        const uint32_t others = GetChannelMask() & ~kShaderChannelMaskPosition;
        ResizeVertices(count, GetChannelMask() | kShaderChannelMaskPosition, 0, kDefaultChannelFormats, ChooseStreamLayout(),
                       kShaderChannelMaskPosition);
        if (GetVertexCount() != count)
            return false;
        if (oldCount != 0 && count > oldCount && others != 0)
            m_SharedData->m_VertexData.FillDefaults(oldCount, count - oldCount, others);
    }
    FormatChannel(kVertexChannelPosition);
    const StridedChannelPointer p = GetVertexData().GetChannelPointer(kVertexChannelPosition, 0);
    // Unsharing above forgot any kept box. A new count has the bounds walked
    // again below, from the box taken during the copy.
    if (p.pointer != nullptr && count != oldCount)
    {
        m_PositionsBox = CopyPositionsWithBox(static_cast<uint8_t*>(p.pointer), p.stride, positions, count);
        m_PositionsBoxBlock = GetVertexData().GetDataPtr();
        m_PositionsBoxCount = count;
    }
    else if (p.pointer != nullptr)
        CopyStridedElements(static_cast<uint8_t*>(p.pointer), p.stride, reinterpret_cast<const uint8_t*>(positions), sizeof(Vector3f),
                            sizeof(Vector3f), count);
    SetChannelsDirty(kShaderChannelMaskPosition, false);
    if (count != oldCount)
        RecalculateBounds();
    return true;
}

bool Mesh::WriteChannel(int channel, ChannelFormat format, const void* values, uint32_t count)
{
    const uint32_t bit = 1u << channel;
    if (values == nullptr || count == 0)
    {
        DropStagedChannels(bit);
        RemoveChannel(channel);
        if (channel == kVertexChannelColor)
            m_StateBits &= uint8_t(~kColorsInDeviceOrder);
        SetChannelsDirty(bit, false);
        return false;
    }
    if (count != GetVertexCount())
    {
        ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                           GetShaderChannelName(channel)));
        return false;
    }
    const uint32_t element = GetChannelFormatSize(format.format) * format.dimension;
    const VertexData& block = m_SharedData->m_VertexData;
    const ChannelInfo& current = block.GetChannel(channel);
    const bool inBlock = (m_Staged.mask & bit) == 0 && block.HasChannel(channel) && block.GetDataPtr() != nullptr &&
                         current.format == format.format && current.dimension == format.dimension;
    if (!inBlock)
    {
        const bool laidOut = m_Staged.mask == 0;
        if (laidOut)
            LayOutStagingBlock(channel, format);
        const VertexData& staging = m_Staged.block;
        const ChannelInfo& slot = staging.GetChannel(channel);
        const bool hasSlot = staging.GetDataPtr() != nullptr && staging.HasChannel(channel) && slot.format == format.format &&
                             slot.dimension == format.dimension && staging.GetVertexCount() == count;
        const uint32_t pending = m_Staged.pending & ~bit;
        if (hasSlot && !laidOut && (m_Staged.inBlock & bit) == 0 && pending != 0)
        {
            // The channel held back and this one go into the block in one walk.
            const int held = std::countr_zero(pending);
            const StridedChannelPointer heldSlot = staging.GetChannelPointer(held, 0);
            const StridedChannelPointer p = staging.GetChannelPointer(channel, 0);
            const uint32_t heldElement = GetChannelFormatSize(m_Staged.formats[held].format) * m_Staged.formats[held].dimension;
            if (heldSlot.stride == p.stride)
                CopyTwoStridedChannels(static_cast<uint8_t*>(heldSlot.pointer), static_cast<uint8_t*>(p.pointer), p.stride, m_Staged.bytes[held],
                                       heldElement, heldElement, static_cast<const uint8_t*>(values), element, count);
            else
            {
                CopyStridedElements(static_cast<uint8_t*>(heldSlot.pointer), heldSlot.stride, m_Staged.bytes[held], heldElement, heldElement, count);
                CopyStridedElements(static_cast<uint8_t*>(p.pointer), p.stride, static_cast<const uint8_t*>(values), element, element, count);
            }
            DropStagedBytes(pending | bit);
            m_Staged.pending = 0;
            m_Staged.mask |= bit;
            m_Staged.inBlock |= bit | pending;
            m_Staged.formats[channel] = format;
            SetChannelsDirty(bit, false);
            return true;
        }
        if (hasSlot && (laidOut || (m_Staged.inBlock & bit) != 0))
        {
            DropStagedBytes(bit);
            const StridedChannelPointer p = staging.GetChannelPointer(channel, 0);
            // The block just laid out takes the positions in the same walk,
            // so the join does not pass over it once more for them.
            const StridedChannelPointer positions = block.GetChannelPointer(kVertexChannelPosition, 0);
            const StridedChannelPointer positionSlot = staging.GetChannelPointer(kVertexChannelPosition, 0);
            const ChannelInfo& position = block.GetChannel(kVertexChannelPosition);
            if (laidOut && positions.pointer != nullptr && positionSlot.pointer != nullptr && positionSlot.stride == p.stride)
            {
                CopyTwoStridedChannelsIntoUnwritten(static_cast<uint8_t*>(positionSlot.pointer), static_cast<uint8_t*>(p.pointer), p.stride,
                                                    static_cast<const uint8_t*>(positions.pointer), positions.stride,
                                                    GetChannelFormatSize(position.format) * position.dimension,
                                                    static_cast<const uint8_t*>(values), element, count);
                m_Staged.copiedIntoBlock = kShaderChannelMaskPosition;
            }
            else
                CopyStridedElements(static_cast<uint8_t*>(p.pointer), p.stride, static_cast<const uint8_t*>(values), element, element, count);
            m_Staged.mask |= bit;
            m_Staged.inBlock |= bit;
            m_Staged.formats[channel] = format;
            SetChannelsDirty(bit, false);
            return true;
        }
        m_Staged.inBlock &= ~bit;
        const size_t size = size_t(element) * count;
        if (m_Staged.sizes[channel] != size)
        {
            DropStagedChannels(bit);
            m_Staged.bytes[channel] = static_cast<uint8_t*>(NORVA_MALLOC_NULL(kMemVertexData, size));
            if (m_Staged.bytes[channel] == nullptr)
            {
                ErrorStringObject(kVertexDataOutOfMemory, GetInstanceID());
                return false;
            }
            m_Staged.sizes[channel] = size;
        }
        std::memcpy(m_Staged.bytes[channel], values, size);
        // Held back for the next channel to take into the block with it.
        m_Staged.pending = hasSlot ? bit : m_Staged.pending & ~bit;
        m_Staged.mask |= bit;
        m_Staged.formats[channel] = format;
        SetChannelsDirty(bit, false);
        return true;
    }
    UnshareKeepingStaged();
    const StridedChannelPointer p = m_SharedData->m_VertexData.GetChannelPointer(channel, 0);
    if (p.pointer == nullptr)
        return false;
    CopyStridedElements(static_cast<uint8_t*>(p.pointer), p.stride, static_cast<const uint8_t*>(values), element, element, count);
    SetChannelsDirty(bit, false);
    return true;
}

void Mesh::DropStagedBytes(uint32_t channels)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((channels & (1u << c)) != 0 && m_Staged.bytes[c] != nullptr)
        {
            FreeMemory(m_Staged.bytes[c], kMemVertexData);
            m_Staged.bytes[c] = nullptr;
            m_Staged.sizes[c] = 0;
        }
}

void Mesh::DropStagedChannels(uint32_t channels)
{
    DropStagedBytes(channels);
    m_Staged.mask &= ~channels;
    m_Staged.inBlock &= ~channels;
    m_Staged.pending &= ~channels;
    if (m_Staged.mask == 0)
    {
        m_Staged.copiedIntoBlock = 0;
        m_Staged.block.Clear();
    }
}

void Mesh::LayOutStagingBlock(int channel, ChannelFormat format)
{
    const VertexData& vertices = m_SharedData->m_VertexData;
    if (vertices.GetDataPtr() == nullptr || vertices.GetVertexCount() == 0)
        return;
    ChannelFormat formats[kShaderChannelCount];
    vertices.GetChannelFormats(formats);
    const uint32_t present = vertices.GetChannelMask();
    constexpr uint32_t kUsual = kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((kUsual & ~present & (1u << c)) != 0)
            formats[c] = kDefaultChannelFormats[c];
    formats[channel] = format;
    const uint32_t channels = present | kUsual | (1u << channel);
    m_Staged.layout = ChooseStreamLayout();
    // Every channel of the block is written before it is used: by the
    // channel's own write or, for those present, by the join.
    if (!m_Staged.block.Resize(vertices.GetVertexCount(), channels, 0, m_Staged.layout, formats, channels))
        m_Staged.block.Clear();
}

bool Mesh::JoinIntoStagingBlock(uint32_t staged, uint32_t relaid, const ChannelFormat* formats)
{
    VertexData& vertices = m_SharedData->m_VertexData;
    VertexData& staging = m_Staged.block;
    const uint32_t present = vertices.GetChannelMask();
    const uint32_t channels = present | staged;
    if (relaid == 0 || staged != (m_Staged.inBlock | m_Staged.pending) || staging.GetDataPtr() == nullptr || vertices.GetDataPtr() == nullptr ||
        staging.GetChannelMask() != channels || staging.GetVertexCount() != vertices.GetVertexCount())
        return false;
    const VertexStreamLayout layout = ChooseStreamLayout();
    if (std::memcmp(&layout, &m_Staged.layout, sizeof(layout)) != 0)
        return false;
    ChannelFormat laidOut[kShaderChannelCount];
    staging.GetChannelFormats(laidOut);
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((channels & (1u << c)) != 0 && (laidOut[c].format != formats[c].format || laidOut[c].dimension != formats[c].dimension))
            return false;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (((present & ~staged & ~m_Staged.copiedIntoBlock) & (1u << c)) == 0)
            continue;
        const StridedChannelPointer to = staging.GetChannelPointer(c, 0);
        const StridedChannelPointer from = vertices.GetChannelPointer(c, 0);
        const ChannelInfo& info = vertices.GetChannel(c);
        CopyStridedElements(static_cast<uint8_t*>(to.pointer), to.stride, static_cast<const uint8_t*>(from.pointer), from.stride,
                            GetChannelFormatSize(info.format) * info.dimension, vertices.GetVertexCount());
    }
    if (m_Staged.pending != 0)
    {
        const int held = std::countr_zero(m_Staged.pending);
        const StridedChannelPointer to = staging.GetChannelPointer(held, 0);
        const uint32_t element = GetChannelFormatSize(formats[held].format) * formats[held].dimension;
        CopyStridedElements(static_cast<uint8_t*>(to.pointer), to.stride, m_Staged.bytes[held], element, element, vertices.GetVertexCount());
    }
    vertices.Swap(staging);
    if ((relaid & present & kShaderChannelMaskColor) != 0 && formats[kVertexChannelColor].format != kChannelFormatColor)
        ColorsToStoredOrder();
    m_StateBits |= kVertexDataChanged;
    return true;
}

void Mesh::JoinStagedChannelsNow()
{
    const uint32_t staged = m_Staged.mask;
    // Cleared first: what follows reads and changes the vertex data.
    m_Staged.mask = 0;
    UnshareMeshData();
    VertexData& vertices = m_SharedData->m_VertexData;
    const uint32_t count = vertices.GetVertexCount();
    const uint32_t present = vertices.GetChannelMask();
    ChannelFormat formats[kShaderChannelCount];
    vertices.GetChannelFormats(formats);
    uint32_t relaid = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((staged & (1u << c)) == 0)
            continue;
        const ChannelFormat wanted = m_Staged.formats[c];
        if (!vertices.HasChannel(c) || formats[c].format != wanted.format || formats[c].dimension != wanted.dimension ||
            vertices.GetDataPtr() == nullptr)
            relaid |= 1u << c;
        formats[c] = wanted;
    }
    if (JoinIntoStagingBlock(staged, relaid, formats))
    {
        DropStagedChannels(staged);
        return;
    }
    // A new layout gets a fresh block that every channel is copied into
    // once; the old block is only read.
    VertexData old(kMemVertexData);
    uint32_t copied = 0;
    if (relaid != 0)
    {
        const VertexStreamLayout layout = ChooseStreamLayout();
        copied = vertices.GetDataPtr() != nullptr ? present & ~staged : 0;
        old.Swap(vertices);
        if (!vertices.Resize(count, present | staged, 0, layout, formats, copied | staged))
        {
            vertices.Swap(old);
            ErrorStringObject(kVertexDataOutOfMemory, GetInstanceID());
            DropStagedChannels(staged);
            return;
        }
        if ((relaid & present & kShaderChannelMaskColor) != 0 && formats[kVertexChannelColor].format != kChannelFormatColor)
            ColorsToStoredOrder();
        m_StateBits |= kVertexDataChanged;
    }

    struct Copy
    {
        uint8_t* to;
        const uint8_t* from;
        size_t toStride;
        size_t fromStride;
        uint32_t element;
    };
    Copy copies[kShaderChannelCount];
    int copyCount = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if (((staged | copied) & bit) == 0)
            continue;
        const ChannelInfo& info = vertices.GetChannel(c);
        const StridedChannelPointer to = vertices.GetChannelPointer(c, 0);
        const uint32_t element = GetChannelFormatSize(info.format) * info.dimension;
        if (to.pointer == nullptr)
            continue;
        if ((m_Staged.inBlock & bit) != 0)
        {
            const StridedChannelPointer from = m_Staged.block.GetChannelPointer(c, 0);
            copies[copyCount++] = Copy{static_cast<uint8_t*>(to.pointer), static_cast<const uint8_t*>(from.pointer), to.stride, from.stride, element};
        }
        else if ((staged & bit) != 0)
            copies[copyCount++] = Copy{static_cast<uint8_t*>(to.pointer), m_Staged.bytes[c], to.stride, element, element};
        else
        {
            const StridedChannelPointer from = old.GetChannelPointer(c, 0);
            copies[copyCount++] = Copy{static_cast<uint8_t*>(to.pointer), static_cast<const uint8_t*>(from.pointer), to.stride, from.stride, element};
        }
    }
    // A few dozen vertices at a time, so each run of the block is written
    // by every channel while it is still in the nearest cache.
    constexpr uint32_t kRun = 64;
    for (uint32_t first = 0; first < count; first += kRun)
    {
        const uint32_t n = std::min(kRun, count - first);
        for (int i = 0; i < copyCount; ++i)
        {
            const Copy& copy = copies[i];
            CopyStridedElements(copy.to + copy.toStride * first, copy.toStride, copy.from + copy.fromStride * first, copy.fromStride, copy.element,
                                n);
        }
    }
    DropStagedChannels(staged);
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    WriteChannel(kVertexChannelNormal, kDefaultChannelFormats[kVertexChannelNormal], normals, count);
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    WriteChannel(kVertexChannelTangent, kDefaultChannelFormats[kVertexChannelTangent], tangents, count);
}

void Mesh::SetUVs(int set, const float* values, int dimension, uint32_t count)
{
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return;
    WriteChannel(kVertexChannelTexCoord0 + set, ChannelFormat{kChannelFormatFloat, uint8_t(dimension)}, values, count);
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    if (WriteChannel(kVertexChannelColor, kDefaultChannelFormats[kVertexChannelColor], colors, count))
    {
        if (GetGraphicsCaps().needsVertexColorReorder)
            m_StateBits |= kColorsInDeviceOrder;
        else
            m_StateBits &= uint8_t(~kColorsInDeviceOrder);
    }
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    WriteChannel(kVertexChannelColor, ChannelFormat{kChannelFormatFloat, 4}, colors, count);
    m_StateBits &= uint8_t(~kColorsInDeviceOrder);
}

void Mesh::ExtractVertices(Vector3f* destination) const
{
    ReadChannelInto(GetVertexData(), kVertexChannelPosition, ChannelFormat{kChannelFormatFloat, 3}, destination, GetVertexCount());
}

void Mesh::ExtractColors32(ColorRGBA32* destination) const
{
    ReadChannelInto(GetVertexData(), kVertexChannelColor, ChannelFormat{kChannelFormatColor, 4}, destination, GetVertexCount());
}

void Mesh::ExtractChannel(int channel, int dimension, float* destination) const
{
    if (channel < 0 || channel >= kShaderChannelCount || dimension < 1 || dimension > 4)
        return;
    ReadChannelInto(GetVertexData(), channel, ChannelFormat{kChannelFormatFloat, uint8_t(dimension)}, destination, GetVertexCount());
}

bool Mesh::AppendTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    const SubMesh& sub = GetSubMesh(subMesh);
    const dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const uint32_t available = sub.firstByte < bytes.size() ? uint32_t((bytes.size() - sub.firstByte) / 2) : 0;
    const uint32_t count = std::min(sub.indexCount, available);
    const uint16_t* indices = count != 0 ? reinterpret_cast<const uint16_t*>(bytes.data() + sub.firstByte) : nullptr;
    switch (sub.topology)
    {
        case kPrimitiveTriangles:
            for (uint32_t i = 0; i < count; ++i)
                out.push_back(indices[i]);
            return true;
        case kPrimitiveQuads:
            for (uint32_t q = 0; q + 4 <= count; q += 4)
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
                    out.push_back(indices[q + k]);
            return true;
        case kPrimitiveTriangleStrip:
            return count == 0 || AppendStripAsTriangleList(indices, count, out);
        default:
            ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
            return false;
    }
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s);
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    AppendTriangles(out, subMesh);
}

void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& sub = GetSubMesh(subMesh);
    const dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const uint32_t available = sub.firstByte < bytes.size() ? uint32_t((bytes.size() - sub.firstByte) / 2) : 0;
    const uint32_t count = std::min(sub.indexCount, available);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(bytes.data() + (count != 0 ? sub.firstByte : 0));
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(indices[i]);
}

bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags)
{
    UnshareKeepingStaged();
    if (indices == nullptr && count != 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", GetInstanceID());
        return false;
    }
    const bool sixteenBit = (flags & kIndices16Bit) != 0;
    const uint32_t vertexCount = GetVertexCount();

    SharedMeshData& data = *m_SharedData;
    SubMesh& target = data.m_SubMeshes[subMesh];
    const size_t begin = std::min<size_t>(target.firstByte, data.m_IndexBuffer.size());
    const size_t oldEnd = std::min<size_t>(begin + size_t(target.indexCount) * 2, data.m_IndexBuffer.size());
    const size_t tail = data.m_IndexBuffer.size() - oldEnd;
    // Indices for an empty range at the end (a mesh filled after a clear) go
    // straight into the buffer, whose memory is kept from fill to fill; any
    // others into a new buffer, so that a failure leaves the old one whole.
    const bool inPlace = tail == 0 && oldEnd == begin;
    dynamic_array<uint8_t> rebuilt(data.m_IndexBuffer.get_memory_label());
    dynamic_array<uint8_t>& buffer = inPlace ? data.m_IndexBuffer : rebuilt;
    // Every byte is written below: the kept head, the new indices and the kept tail.
    if (!buffer.reserve(begin + size_t(count) * 2 + tail) || !buffer.resize_uninitialized(begin + size_t(count) * 2 + tail))
    {
        ErrorStringObject("Mesh: not enough memory for the indices.", GetInstanceID());
        return false;
    }
    if (begin != 0 && !inPlace)
        std::memcpy(buffer.data(), data.m_IndexBuffer.data(), begin);
    // Stored little-endian whatever the host.
    uint8_t* out = buffer.data() + begin;
    uint32_t smallest = 0xFFFFFFFFu, largest = 0, wideBits = 0;
    if constexpr (std::endian::native != std::endian::little)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t wide = IndexAt(indices, sixteenBit, i);
            const uint16_t index = uint16_t(wide);
            out[size_t(i) * 2] = uint8_t(index & 0xFF);
            out[size_t(i) * 2 + 1] = uint8_t(index >> 8);
            smallest = std::min(smallest, wide);
            largest = std::max(largest, wide);
        }
    }
    else
    {
        // Copied and measured a run at a time, so each run is read from
        // memory once. The range is that of the 16-bit copy: a 32-bit index
        // with high bits set is past every vertex count, and those bits are
        // gathered apart.
        constexpr uint32_t kRun = 8192;
        uint32_t low = 0xFFFFu, high = 0;
        for (uint32_t start = 0; start < count; start += kRun)
        {
            const uint32_t n = std::min(kRun, count - start);
            uint16_t* run = reinterpret_cast<uint16_t*>(out) + start;
            uint32_t runLow = 0, runHigh = 0;
            if (sixteenBit)
            {
                std::memcpy(run, static_cast<const uint16_t*>(indices) + start, size_t(n) * 2);
                FindIndexRange(static_cast<const uint16_t*>(run), n, runLow, runHigh);
            }
            else
                wideBits |= NarrowIndices(static_cast<const uint32_t*>(indices) + start, n, run, runLow, runHigh);
            low = std::min(low, runLow);
            high = std::max(high, runHigh);
        }
        if (count != 0)
        {
            smallest = low;
            largest = high;
        }
    }
    if (count != 0 && (wideBits != 0 || largest >= vertexCount))
    {
        ErrorStringObject(Format("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                                 int(count), int(vertexCount)),
                          GetInstanceID());
        if (inPlace)
            data.m_IndexBuffer.resize_uninitialized(begin);
        return false;
    }
    if (tail != 0)
        std::memcpy(out + size_t(count) * 2, data.m_IndexBuffer.data() + oldEnd, tail);
    if (!inPlace)
        data.m_IndexBuffer = std::move(rebuilt);

    target.firstByte = uint32_t(begin);
    target.indexCount = count;
    target.topology = topology;
    target.firstVertex = count != 0 ? smallest : 0;
    target.vertexCount = count != 0 ? largest - smallest + 1 : 0;
    for (size_t s = size_t(subMesh) + 1; s < data.m_SubMeshes.size(); ++s)
        data.m_SubMeshes[s].firstByte = data.m_SubMeshes[s - 1].firstByte + data.m_SubMeshes[s - 1].indexCount * 2;
    // Sub-meshes that did not follow one another keep within the buffer.
    for (SubMesh& sub : data.m_SubMeshes)
    {
        sub.firstByte = std::min<uint32_t>(sub.firstByte, uint32_t(data.m_IndexBuffer.size()));
        sub.indexCount = std::min<uint32_t>(sub.indexCount, uint32_t((data.m_IndexBuffer.size() - sub.firstByte) / 2));
    }

    if ((flags & kIndicesDontRecalculateBounds) == 0)
    {
        // The range just found is the sub-mesh's: no second walk for it.
        const uint16_t* written = count != 0 ? reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + begin) : nullptr;
        // Positions are never staged: the bounds need not lay the staged channels out.
        const VertexData& vertices = m_SharedData->m_VertexData;
        const AABB bounds = BoundsOfReferenced(vertices, written, count, smallest, largest,
                                               KeptPositionsBox(m_PositionsBox, m_PositionsBoxBlock, m_PositionsBoxCount, vertices));
        m_SharedData->m_SubMeshes[subMesh].localAABB = bounds;
        NotifyBoundsChanged();
    }
    if ((flags & kIndicesMarkCollisionChanged) != 0)
        m_CollisionMesh.changed = true;
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetTriangles(const uint32_t* triangles, uint32_t count, uint32_t subMesh, bool calculateBounds)
{
    const uint32_t flags = calculateBounds ? kIndicesMarkCollisionChanged : kIndicesMarkCollisionChanged | kIndicesDontRecalculateBounds;
    return SetIndices(triangles, count, subMesh, kPrimitiveTriangles, flags);
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    const uint32_t current = GetSubMeshCount();
    if (count == current)
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        return;
    }
    if (count < current)
    {
        data.m_IndexBuffer.resize_initialized(std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size()));
        data.m_SubMeshes.resize_initialized(count);
        return;
    }
    SubMesh added;
    added.firstByte = uint32_t(data.m_IndexBuffer.size());
    if (!data.m_SubMeshes.resize_filled(count, added))
    {
        ErrorStringObject(kVertexDataOutOfMemory, GetInstanceID());
        return;
    }
    if (recalculateBounds)
        RecalculateBounds();
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    if (subMesh >= GetSubMeshCount())
        return;
    UnshareKeepingStaged();
    SubMesh& sub = m_SharedData->m_SubMeshes[subMesh];
    const dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    const uint32_t available = sub.firstByte < bytes.size() ? uint32_t((bytes.size() - sub.firstByte) / 2) : 0;
    const uint32_t indexCount = std::min(sub.indexCount, available);
    const uint16_t* indices = indexCount != 0 ? reinterpret_cast<const uint16_t*>(bytes.data() + sub.firstByte) : nullptr;
    uint32_t first = 0, last = 0;
    if (indexCount != 0)
        FindIndexRange(indices, indexCount, first, last);
    const VertexData& vertices = m_SharedData->m_VertexData;
    sub.localAABB = BoundsOfReferenced(vertices, indices, indexCount, first, last,
                                       KeptPositionsBox(m_PositionsBox, m_PositionsBoxBlock, m_PositionsBoxCount, vertices));
}

void Mesh::RecalculateBounds()
{
    UnshareKeepingStaged();
    dynamic_array<Vector3f> scratch(kMemTempAlloc);
    PositionView positions;
    m_LocalAABB = AABB::zero;
    const VertexData& vertices = m_SharedData->m_VertexData;
    if (GetVertexCount() != 0 && ViewPositions(vertices, scratch, positions))
    {
        const MinMaxAABB* kept = KeptPositionsBox(m_PositionsBox, m_PositionsBoxBlock, m_PositionsBoxCount, vertices);
        MinMaxAABB box = kept != nullptr ? *kept : BoxOfVertices(positions, 0, positions.count - 1);
        for (const MeshBlendShape& shape : m_Shapes.shapes)
            for (uint32_t v = shape.firstVertex; v < shape.firstVertex + shape.vertexCount && v < m_Shapes.vertices.size(); ++v)
            {
                const BlendShapeVertex& moved = m_Shapes.vertices[v];
                if (moved.index < positions.count)
                    Extend(box, positions[moved.index] + moved.vertex);
            }
        if (box.m_Min.x <= box.m_Max.x)
            m_LocalAABB = AABB(box.GetCenter(), box.GetExtent());
    }
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        RecalculateSubMeshBounds(s);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t count = GetVertexCount();
    if (count != 0)
    {
        FormatChannel(kVertexChannelPosition);
        FormatChannel(kVertexChannelNormal);
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        GetTriangles(triangles);
        const StridedChannelPointer positions = GetVertexData().GetChannelPointer(kVertexChannelPosition, 0);
        const StridedChannelPointer normals = GetVertexData().GetChannelPointer(kVertexChannelNormal, 0);
        if (positions.pointer != nullptr && normals.pointer != nullptr)
        {
            for (uint32_t v = 0; v < count; ++v)
                WriteVector3(normals, v, Vector3f(0, 0, 0));
            for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
            {
                const uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
                if (a >= count || b >= count || c >= count)
                    continue;
                const Vector3f pa = ReadVector3(positions, a);
                const Vector3f n = Cross(ReadVector3(positions, b) - pa, ReadVector3(positions, c) - pa);
                for (uint32_t v : {a, b, c})
                    WriteVector3(normals, v, ReadVector3(normals, v) + n);
            }
            for (uint32_t v = 0; v < count; ++v)
            {
                const Vector3f n = ReadVector3(normals, v);
                const float length = Magnitude(n);
                if (length > 0.0f)
                    WriteVector3(normals, v, n / length);
            }
        }
    }
    m_StateBits |= kVertexDataChanged;
    SendMessageToUsers(Messages::kOnDidModifyMesh);
}

void Mesh::Clear(bool keepVertexLayout)
{
    m_PositionsBoxBlock = nullptr;
    JoinStagedChannels();
    const uint32_t channelsBefore = GetChannelMask();
    const bool hadVertices = GetVertexCount() != 0;
    ChannelFormat formats[kShaderChannelCount];
    GetVertexData().GetChannelFormats(formats);
    m_Shapes.Clear();
    const VertexStreamLayout layout = ChooseStreamLayout();
    // Shared data is not copied only to be cleared (a renderer holds the
    // data a mesh filled every frame was last given).
    const bool taken = TakeDataToClear();
    if (!taken)
        UnshareKeepingStaged();
    SharedMeshData& data = *m_SharedData;
    data.m_SubMeshes.clear();
    data.m_SubMeshes.push_back(SubMesh());
    data.m_IndexBuffer.clear();
    if (hadVertices || taken)
    {
        if (keepVertexLayout)
            ResizeVertices(0, channelsBefore, 0, formats, layout);
        else
        {
            data.m_VertexData.ClearKeepingBlock();
            m_StateBits |= kVertexDataChanged;
        }
    }
    data.m_Skin.clear();
    m_StateBits &= uint8_t(~kColorsInDeviceOrder);
    SetChannelsDirty(channelsBefore, true);
}

void Mesh::CopyTransformedFrom(const Mesh& source, const Matrix4x4f& matrix)
{
    source.JoinStagedChannels();
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const SharedMeshData& from = *source.m_SharedData;
    const bool sameData = &from == &data;
    {
        VertexData copy(from.m_VertexData, kShaderChannelMaskAll);
        data.m_VertexData.Swap(copy);
    }
    VertexData& vertices = data.m_VertexData;
    const uint32_t count = vertices.GetVertexCount();

    const StridedChannelPointer positions = vertices.GetChannelPointerIfFormat(kVertexChannelPosition, kChannelFormatFloat, 3);
    if (positions.pointer != nullptr)
        for (uint32_t v = 0; v < count; ++v)
            WriteVector3(positions, v, matrix.MultiplyPoint3(ReadVector3(positions, v)));
    const StridedChannelPointer normals = vertices.GetChannelPointerIfFormat(kVertexChannelNormal, kChannelFormatFloat, 3);
    if (normals.pointer != nullptr)
    {
        Matrix3x3f normalMatrix(matrix);
        normalMatrix.InvertTranspose();
        for (uint32_t v = 0; v < count; ++v)
            WriteVector3(normals, v, EditNormalizeOrZero(normalMatrix.MultiplyVector3(ReadVector3(normals, v))));
    }
    const StridedChannelPointer tangents = vertices.GetChannelPointerIfFormat(kVertexChannelTangent, kChannelFormatFloat, 3);
    if (tangents.pointer != nullptr)
        for (uint32_t v = 0; v < count; ++v)
            WriteVector3(tangents, v, EditNormalizeOrZero(matrix.MultiplyVector3(ReadVector3(tangents, v))));

    if (!sameData)
    {
        data.m_IndexBuffer = from.m_IndexBuffer;
        data.m_SubMeshes = from.m_SubMeshes;
        data.m_Skin = from.m_Skin;
    }
    m_StateBits = uint8_t((m_StateBits & ~kColorsInDeviceOrder) | (source.m_StateBits & kColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionMesh.changed = true;
    m_StateBits |= kVertexDataChanged;
    SetChannelsDirty(vertices.GetChannelMask(), true);
}

void SetMeshWideWalksAllowed(bool allowed)
{
#if defined(NORVA_MESH_AVX2)
    s_WideWalksAllowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}
