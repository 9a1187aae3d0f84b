#pragma once
// The quantized form in which a mesh stored with compression keeps its
// geometry: every channel, the skin and the indices in packed bit vectors.
// Decompressing validates the stored fields against one another first and
// leaves the mesh as it was when they do not agree.
#include <cstdint>

#include "Runtime/meshes/PackedBitVector.h"

class Mesh;

// Bits per item for one compression level.
struct MeshCompressionBits
{
    int32_t positions;
    int32_t normals;
    int32_t texCoords;
    int32_t colors;
};

// Levels 1 (low) to 3 (high); false for any other level.
bool GetMeshCompressionBits(int level, MeshCompressionBits& bits);

class CompressedMesh
{
public:
    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // False (with "Corrupt compressed mesh") when the fields do not agree.
    bool Decompress(Mesh& mesh) const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

private:
    bool Validate(uint32_t& vertexCount, uint32_t& uvSets, uint8_t* uvDimensions) const;
};
