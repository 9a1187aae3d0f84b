/*
 * Packs a mesh's indices, vertex channels and skin into bit vectors with few bits an item, and
 * rebuilds a mesh from them. Compress and Decompress share one layout that the data itself only
 * partly describes, so a change in one needs the matching change in the other. Decompress first
 * has Validate compare the item counts with each other and with the bytes held, then unpacks into
 * temporary arrays, and only then writes to the mesh. The packing is lossy for vertex data and
 * weights: z of normals and tangents, for instance, survives only as a sign. Transfer stores the
 * vectors together with the word describing the texture coordinate sets.
 */
#include "Runtime/meshes/CompressedMesh.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace
{
// Stored index lists are not compared with any vertex count, so their
// length alone bounds what decoding allocates.
constexpr uint32_t kMaxCompressedIndexCount = 1u << 24;

// The stride is in bytes, and the copy needs no float alignment. Callers check the pointer for
// null first.
void WriteFloats(const StridedChannelPointer& p, uint32_t vertex, const float* values, uint32_t count)
{
    std::memcpy(static_cast<uint8_t*>(p.pointer) + p.stride * vertex, values, count * sizeof(float));
}

// Normals and tangents are stored as x and y: z comes back from the unit
// length and its stored sign.
void RebuildUnitZ(float& x, float& y, float& z, bool positive)
{
    // For x = 0.6 and y = 0 this is 0.64, so z is 0.8.
    const float zz = (1.0f - x * x) - y * y;
    if (zz >= 0.0f)
        z = std::sqrt(zz);
    else
    {
        // Rounding can push x and y outside the unit circle. They are then scaled back onto it
        // with z at 0: 0.9 and 0.6 have length 1.082 and become 0.832 and 0.555. The length is
        // above zero here, since this branch needs x * x + y * y above 1.
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    if (!positive)
        z = -z;
}
} // namespace

// Higher levels never use more bits for any item than lower ones. Any level outside 1 to 3 answers
// false and leaves bits as it was.
bool GetMeshCompressionBits(int level, MeshCompressionBits& bits)
{
    switch (level)
    {
        case 1: bits = {20, 8, 16, 8}; return true;
        case 2: bits = {16, 8, 10, 6}; return true;
        case 3: bits = {10, 6, 8, 4}; return true;
        default: return false;
    }
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    const VertexData& vertices = mesh.GetVertexData();
    const uint32_t n = mesh.GetVertexCount();
    // Reused for one channel after another; each block resizes it and fills it before packing.
    dynamic_array<float> scratch(kMemTempAlloc);

    if (vertices.HasChannel(kVertexChannelPosition) && scratch.resize_initialized(size_t(n) * 3))
    {
        mesh.ExtractChannel(kVertexChannelPosition, 3, scratch.data());
        // Three floats a vertex, 12 bytes apart, for n vertices. The same pattern of count, stride
        // and vertices is used for the channels below.
        m_Vertices.PackFloats(scratch.data(), 3, 12, n, bits.positions, false);
    }
    m_Triangles.PackInts(mesh.GetSharedData().GetIndices(), mesh.GetTotalIndexCount());

    m_UVInfo = 0;
    dynamic_array<float> uvs(kMemTempAlloc);
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t d = vertices.GetChannel(kVertexChannelTexCoord0 + k).dimension;
        if (d == 0)
            continue;
        // Four bits a set: 4 marks it as present and the low two bits hold the dimension less one.
        // A 2D set 0 with a 3D set 1 gives 5 | 6 << 4 = 0x65.
        m_UVInfo |= ((d - 1) + 4) << (4 * k);
        // Sets are appended whole, one after another, not interleaved by vertex. Decompress finds
        // each one by adding up the sizes of those before it.
        const size_t start = uvs.size();
        if (!uvs.resize_initialized(start + size_t(n) * d))
            return;
        mesh.ExtractChannel(kVertexChannelTexCoord0 + k, int(d), uvs.data() + start);
    }
    // Packed as one run of floats, so all sets share a single value range and bit size.
    if (!uvs.empty())
        m_UV.PackFloats(uvs.data(), uint32_t(uvs.size()), 0, 1, bits.texCoords, true);

    dynamic_array<uint32_t> signs(kMemTempAlloc);
    if (vertices.HasChannel(kVertexChannelNormal) && scratch.resize_initialized(size_t(n) * 3) && signs.resize_initialized(n))
    {
        mesh.ExtractChannel(kVertexChannelNormal, 3, scratch.data());
        // Two floats are taken from each 12-byte step, which leaves z out; only its sign is stored
        // below. A z of exactly 0 counts as negative.
        m_Normals.PackFloats(scratch.data(), 2, 12, n, bits.normals, false);
        for (uint32_t v = 0; v < n; ++v)
            signs[v] = scratch[size_t(v) * 3 + 2] > 0.0f ? 1 : 0;
        m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vertices.HasChannel(kVertexChannelTangent) && scratch.resize_initialized(size_t(n) * 4) && signs.resize_initialized(size_t(n) * 2))
    {
        mesh.ExtractChannel(kVertexChannelTangent, 4, scratch.data());
        // x and y use the bit size of the normals. The signs go in pairs, z first and then w, so w
        // comes back as 1 or -1 whatever its size was.
        m_Tangents.PackFloats(scratch.data(), 2, 16, n, bits.normals, false);
        for (uint32_t v = 0; v < n; ++v)
        {
            signs[size_t(v) * 2] = scratch[size_t(v) * 4 + 2] > 0.0f ? 1 : 0;
            signs[size_t(v) * 2 + 1] = scratch[size_t(v) * 4 + 3] > 0.0f ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), n * 2);
    }
    if (vertices.HasChannel(kVertexChannelColor) && scratch.resize_initialized(size_t(n) * 4))
    {
        mesh.ExtractChannel(kVertexChannelColor, 4, scratch.data());
        m_FloatColors.PackFloats(scratch.data(), 4, 16, n, bits.colors, false);
    }

    const dynamic_array<BoneInfluence>& skin = mesh.GetSkin();
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc);
        dynamic_array<uint32_t> bones(kMemTempAlloc);
        for (const BoneInfluence& influence : skin)
        {
            // The last slot with a weight, not the number of weights: a zero between two used
            // slots is stored like any other.
            int last = 0;
            for (int l = 1; l < 4; ++l)
                if (influence.weight[l] != 0.0f)
                    last = l;
            // Weights become whole 31sts, and a vertex ends when its sum reaches 31. No count is
            // stored, so the decoder depends on this sum to find where the next vertex starts.
            uint32_t total = 0;
            for (int l = 0; l < 3 && l <= last && total <= 30; ++l)
            {
                const float scaled = influence.weight[l] * 31.0f;
                // Cut down, not rounded, so normalised weights rarely reach 31 by themselves; the
                // remainder is settled after the loop.
                const uint32_t q = scaled > 0.0f ? uint32_t(std::min(scaled, 31.0f)) : 0u;
                weights.push_back(q);
                bones.push_back(uint32_t(influence.boneIndex[l]));
                total += q;
            }
            // A fourth weight is never stored, only its bone, because it is what is missing to 31.
            // Four weights of 0.25 store 7, 7, 7, and the fourth comes back as 10 / 31. If the
            // first three already reach 31, the fourth bone is dropped.
            if (last == 3 && total <= 30)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            else if (last <= 2 && total <= 30 && !weights.empty())
                weights.back() += 31 - total;
        }
        m_Weights.PackInts(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.PackInts(bones.data(), uint32_t(bones.size()));
    }
}

// Checks counts and sizes only, not the values. On failure the outputs may be partly filled;
// vertexCount is set only on success.
bool CompressedMesh::Validate(uint32_t& vertexCount, uint32_t& uvSets, uint8_t* uvDimensions) const
{
    const uint32_t items = m_Vertices.GetItemCount();
    if (items % 3 != 0)
        return false;
    const uint32_t n = items / 3;
    if (n > kMeshMaxVertexCount || !m_Vertices.HoldsItems(0, items, m_Vertices.GetBitSize()))
        return false;
    // Here the count must match exactly, and the vector must hold enough bytes for it. Products
    // are taken in 64 bits so that they cannot wrap.
    auto holds = [](const PackedBitVector& v, uint64_t expected) {
        return v.GetItemCount() == expected && v.HoldsItems(0, expected, v.GetBitSize());
    };
    if (!m_Normals.IsEmpty() && (!holds(m_Normals, uint64_t(n) * 2) || !holds(m_NormalSigns, n)))
        return false;
    if (!m_Tangents.IsEmpty() && (!holds(m_Tangents, uint64_t(n) * 2) || !holds(m_TangentSigns, uint64_t(n) * 2)))
        return false;
    if (!m_FloatColors.IsEmpty() && !holds(m_FloatColors, uint64_t(n) * 4))
        return false;

    // The word names each set and its dimension. When it is zero but coordinates exist, set 0 is
    // taken as 2D, and set 1 as well if there are exactly four items a vertex: for 100 vertices,
    // 200 items mean one set and 400 mean two.
    uvSets = 0;
    uint64_t uvItems = 0;
    for (int k = 0; k < 4; ++k)
    {
        uvDimensions[k] = 0;
        if (m_UVInfo != 0)
        {
            const uint32_t group = (m_UVInfo >> (4 * k)) & 0xF;
            if ((group & 4) != 0)
                uvDimensions[k] = uint8_t((group & 3) + 1);
        }
        else if (!m_UV.IsEmpty() && (k == 0 || (k == 1 && uint64_t(m_UV.GetItemCount()) == uint64_t(n) * 4)))
            uvDimensions[k] = 2;
        if (uvDimensions[k] != 0)
            uvSets |= 1u << k;
        uvItems += uint64_t(n) * uvDimensions[k];
    }
    // Items beyond those the sets use are allowed, too few are not.
    if (uvItems > m_UV.GetItemCount() || !m_UV.HoldsItems(0, uvItems, m_UV.GetBitSize()))
        return false;

    if (m_Triangles.GetItemCount() > kMaxCompressedIndexCount || !m_Triangles.HoldsItems(0, m_Triangles.GetItemCount(), m_Triangles.GetBitSize()))
        return false;
    // These are upper limits, as a vertex stores one to three weights and up to four bones. How
    // they divide among the vertices shows only while decoding.
    if (!m_Weights.IsEmpty() &&
        (uint64_t(m_Weights.GetItemCount()) > uint64_t(n) * 3 || uint64_t(m_BoneIndices.GetItemCount()) > uint64_t(n) * 4 ||
         !m_Weights.HoldsItems(0, m_Weights.GetItemCount(), m_Weights.GetBitSize()) ||
         !m_BoneIndices.HoldsItems(0, m_BoneIndices.GetItemCount(), m_BoneIndices.GetBitSize())))
        return false;
    vertexCount = n;
    return true;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    uint32_t n = 0, uvSets = 0;
    uint8_t uvDimensions[4] = {};
    // Each later step runs only while this is still true, so one failure skips the rest and ends
    // at the single error below.
    bool valid = Validate(n, uvSets, uvDimensions);

    // Everything is decoded before the mesh is touched, so data that does
    // not agree leaves it as it was.
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<float> positions(kMemTempAlloc), uvs(kMemTempAlloc), normals(kMemTempAlloc), tangents(kMemTempAlloc), colors(kMemTempAlloc);
    dynamic_array<uint32_t> normalSigns(kMemTempAlloc), tangentSigns(kMemTempAlloc), weights(kMemTempAlloc), bones(kMemTempAlloc);
    // Unlike the temporary arrays this one is moved into the mesh at the end, so it is not made
    // with the temporary label.
    dynamic_array<BoneInfluence> skin(kMemVertexData);
    if (valid)
    {
        valid = indices.resize_initialized(m_Triangles.GetItemCount()) && m_Triangles.UnpackInts(indices.data()) &&
                positions.resize_initialized(size_t(n) * 3) && m_Vertices.UnpackFloats(positions.data(), 3, 12, 0, int32_t(n));
        // An index must name an existing vertex. With no vertices, any index at all makes the data
        // invalid.
        for (uint16_t index : indices)
            valid = valid && index < n;
    }
    if (valid && uvSets != 0)
    {
        // Only the items the sets use are read: a vector of zero-bit items
        // may claim any count without holding a byte.
        uint32_t uvItems = 0;
        for (int k = 0; k < 4; ++k)
            uvItems += n * uvDimensions[k];
        valid = uvs.resize_initialized(uvItems) && m_UV.UnpackFloats(uvs.data(), 1, 4, 0, int32_t(uvItems));
    }
    // Unpacked as tight pairs of 8 bytes, so vertex v is at 2 * v here, not at 3 * v as when
    // packing.
    if (valid && !m_Normals.IsEmpty())
        valid = normals.resize_initialized(size_t(n) * 2) && m_Normals.UnpackFloats(normals.data(), 2, 8, 0, int32_t(n)) &&
                normalSigns.resize_initialized(n) && m_NormalSigns.UnpackInts(normalSigns.data());
    if (valid && !m_Tangents.IsEmpty())
        valid = tangents.resize_initialized(size_t(n) * 2) && m_Tangents.UnpackFloats(tangents.data(), 2, 8, 0, int32_t(n)) &&
                tangentSigns.resize_initialized(size_t(n) * 2) && m_TangentSigns.UnpackInts(tangentSigns.data());
    if (valid && !m_FloatColors.IsEmpty())
        valid = colors.resize_initialized(size_t(n) * 4) && m_FloatColors.UnpackFloats(colors.data(), 4, 16, 0, int32_t(n));
    if (valid && !m_Weights.IsEmpty())
    {
        valid = weights.resize_initialized(m_Weights.GetItemCount()) && m_Weights.UnpackInts(weights.data()) &&
                bones.resize_initialized(m_BoneIndices.GetItemCount()) && m_BoneIndices.UnpackInts(bones.data()) &&
                skin.resize_initialized(n);
        // v is the vertex being filled, l its next slot, total its sum so far in 31sts and j the
        // next bone. Bones need their own counter, because a fourth influence uses a bone but no
        // weight.
        uint32_t v = 0, l = 0, total = 0, j = 0;
        for (size_t w = 0; valid && w < weights.size(); ++w)
        {
            // Weights left over after the last vertex, or more weights than bones, mean that the
            // streams do not agree.
            if (v >= n || j >= bones.size())
            {
                valid = false;
                break;
            }
            const uint32_t q = weights[w];
            BoneInfluence& influence = skin[v];
            influence.weight[l] = float(double(q) / 31.0);
            influence.boneIndex[l] = int32_t(bones[j++]);
            total += q;
            // The vertex is complete, and the slots it did not use are cleared. Stored weights 15
            // and 16 end here at slot 1.
            if (total >= 31)
            {
                for (uint32_t rest = l + 1; rest < 4; ++rest)
                {
                    influence.weight[rest] = 0.0f;
                    influence.boneIndex[rest] = 0;
                }
                ++v;
                l = total = 0;
            }
            else if (l == 2)
            {
                if (j >= bones.size())
                {
                    valid = false;
                    break;
                }
                influence.weight[3] = float(double(31 - total) / 31.0);
                influence.boneIndex[3] = int32_t(bones[j++]);
                ++v;
                l = total = 0;
            }
            else
                ++l;
        }
    }
    if (!valid)
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }

    SharedMeshData& data = mesh.GetWritableSharedData();
    // Indices take 16 bits each, hence two bytes an index.
    if (!data.m_IndexBuffer.resize_initialized(indices.size() * 2))
    {
        ErrorString("Corrupt compressed mesh: no memory for its indices");
        return false;
    }
    if (!indices.empty())
        std::memcpy(data.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
    // Cleared even when no weights are stored, so a skin the mesh had before does not stay on the
    // new vertices.
    data.m_Skin.clear();
    if (!m_Weights.IsEmpty())
        data.m_Skin = std::move(skin);

    ChannelFormat formats[kShaderChannelCount];
    // Starts from the default formats and changes only what the data asks for: the dimensions of
    // the texture coordinates, and the colour format when bytes cannot hold the values.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    uint32_t channels = 0;
    if (n > 0)
        channels |= kShaderChannelMaskPosition;
    if (!m_Normals.IsEmpty())
        channels |= kShaderChannelMaskNormal;
    for (int k = 0; k < 4; ++k)
        if (uvDimensions[k] != 0)
        {
            channels |= 1u << (kVertexChannelTexCoord0 + k);
            formats[kVertexChannelTexCoord0 + k].dimension = uvDimensions[k];
        }
    if (!m_Tangents.IsEmpty())
        channels |= kShaderChannelMaskTangent;
    // Start and start plus range are the lowest and highest stored values. If either lies outside
    // 0 to 1, as with start 0 and range 2, the colours stay floats, because bytes would lose them.
    const bool floatColors = !m_FloatColors.IsEmpty() &&
                             (m_FloatColors.GetStart() < 0.0f || m_FloatColors.GetStart() + m_FloatColors.GetRange() > 1.0f);
    if (!m_FloatColors.IsEmpty())
    {
        channels |= kShaderChannelMaskColor;
        if (floatColors)
            formats[kVertexChannelColor] = ChannelFormat{kChannelFormatFloat, 4};
    }
    mesh.ResizeVertices(n, channels, channels, formats, mesh.ChooseStreamLayout());
    // Called before colours are written, and paired with ColorsToDeviceOrder at the end, which
    // runs only for byte colours.
    mesh.ColorsToStoredOrder();
    const VertexData& vertices = mesh.GetVertexData();
    // The vertex count shows whether the resize took effect; the writes below rely on room for n
    // vertices.
    if (vertices.GetVertexCount() != n)
        return false;

    const StridedChannelPointer position = vertices.GetChannelPointer(kVertexChannelPosition, 0);
    // A null channel pointer skips the loop, here and for the channels below, so the decoded
    // arrays are read only for channels the mesh has.
    for (uint32_t v = 0; v < n && position.pointer != nullptr; ++v)
        WriteFloats(position, v, &positions[size_t(v) * 3], 3);
    // Where the current set starts in the decoded run. With 100 vertices and a 2D set 0, set 1
    // starts at 200; if it is 3D, its vertex 5 is at 200 + 15 = 215.
    uint64_t firstItem = 0;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t d = uvDimensions[k];
        if (d == 0)
            continue;
        const StridedChannelPointer uv = vertices.GetChannelPointer(kVertexChannelTexCoord0 + k, 0);
        for (uint32_t v = 0; v < n && uv.pointer != nullptr; ++v)
            WriteFloats(uv, v, &uvs[size_t(firstItem) + size_t(v) * d], d);
        firstItem += uint64_t(n) * d;
    }
    const StridedChannelPointer normal = vertices.GetChannelPointer(kVertexChannelNormal, 0);
    for (uint32_t v = 0; v < n && normal.pointer != nullptr; ++v)
    {
        float value[3] = {normals[size_t(v) * 2], normals[size_t(v) * 2 + 1], 0.0f};
        RebuildUnitZ(value[0], value[1], value[2], normalSigns[v] != 0);
        WriteFloats(normal, v, value, 3);
    }
    const StridedChannelPointer tangent = vertices.GetChannelPointer(kVertexChannelTangent, 0);
    for (uint32_t v = 0; v < n && tangent.pointer != nullptr; ++v)
    {
        // w comes from the second sign of the pair; the first gives z its direction in the next
        // step.
        float value[4] = {tangents[size_t(v) * 2], tangents[size_t(v) * 2 + 1], 0.0f, tangentSigns[size_t(v) * 2 + 1] != 0 ? 1.0f : -1.0f};
        RebuildUnitZ(value[0], value[1], value[2], tangentSigns[size_t(v) * 2] != 0);
        WriteFloats(tangent, v, value, 4);
    }
    const StridedChannelPointer color = vertices.GetChannelPointer(kVertexChannelColor, 0);
    for (uint32_t v = 0; v < n && color.pointer != nullptr; ++v)
    {
        const float* c = &colors[size_t(v) * 4];
        if (floatColors)
            WriteFloats(color, v, c, 4);
        else
        {
            // Reached only when all stored values lie within 0 to 1, by the test that chose the
            // format.
            const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(ColorRGBAf(c[0], c[1], c[2], c[3]));
            std::memcpy(static_cast<uint8_t*>(color.pointer) + color.stride * v, &bytes, 4);
        }
    }
    if (!m_FloatColors.IsEmpty() && !floatColors)
        mesh.ColorsToDeviceOrder();
    return true;
}

template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data, so moving one changes the binary
    // layout.
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

// The template's body is only in this source file, so each transfer type used elsewhere has to be
// instantiated here, or linking fails.
template void CompressedMesh::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void CompressedMesh::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void CompressedMesh::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void CompressedMesh::Transfer<PointerRemapTransfer>(PointerRemapTransfer&);
template void CompressedMesh::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void CompressedMesh::Transfer<ConvertingReadTransfer>(ConvertingReadTransfer&);
template void CompressedMesh::Transfer<JsonReadTransfer>(JsonReadTransfer&);
template void CompressedMesh::Transfer<JsonWriteTransfer>(JsonWriteTransfer&);
