#pragma once
// Hand-vectorised kernels over 4x4 matrices and vertex streams: matrix copy,
// transpose and product, strided vertex transforms for dynamic batching,
// sprite vertex writers and CPU skinning.
//
// Every kernel has a fixed order of operations (which products are fused
// multiply-adds and in which order they accumulate), so the SSE path on
// x86-64 and the portable scalar path give bit-identical results; the scalar
// path is used when the CPU lacks FMA. Kernels do not allocate, lock or fail;
// callers pass non-empty ranges and in-range bone indices.
#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// Four bones per vertex (32 bytes): also the mesh's stored skin record, whose
// transfer the mesh code defines.
struct BoneInfluence
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Two bones per vertex (16 bytes).
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};

static_assert(sizeof(BoneInfluence) == 32, "BoneInfluence is a 32-byte record");
static_assert(sizeof(BoneInfluence2) == 16, "BoneInfluence2 is a 16-byte record");

// Matrix kernels. Destination and source may be the same matrix.
void CopyMatrix(const float* source, float* destination);
void TransposeMatrix4x4(const float* source, float* destination);
// out = a x b; out may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// out[i] = (base x a[i]) x b[i]; out may be the a array. count is at least 1.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);

// Stream sets of the vertex kernels.
enum VertexKernelStreams
{
    kKernelPosition = 0,
    kKernelPositionNormal = 1,
    kKernelPositionNormalTangent = 2
};

// Transforms interleaved vertices into a tightly packed output of position,
// [normal], copied words, [tangent]. Arguments: the first vertex's position
// (a normal follows it directly), the end (begin + count x stride), the first
// vertex's bytes to copy, the matrix, the output, the input stride and the
// first vertex's tangent. Normals and tangents use the upper 3x3 and are not
// normalised; the tangent's w passes through.
typedef void (*TransformVerticesStridedFunc)(const void* inBegin, const void* inEnd, const void* copySource,
                                             const Matrix4x4f& matrix, void* out, int inStride, const void* tangentSource);
const int kTransformVerticesStridedMaxCopyWords = 5;
// Indexed by stream set x 6 + number of 32-bit words copied (0 to 5).
extern const TransformVerticesStridedFunc TransformVerticesStrided[18];
// Output bytes per vertex of a strided member.
int GetTransformVerticesStridedOutputStride(int streams, int copyWords);

// Sprite vertices: tightly packed {position, UV} input (20 bytes). Outputs
// position, [normal], colour, UV, [tangent]; the normal is minus matrix column
// 2 and the tangent matrix column 0 with w = -1.
enum SpriteKernelLayout
{
    kSpritePositionColorUV = 0,
    kSpriteWithNormal = 1,
    kSpriteWithNormalTangent = 2
};
typedef void (*TransformSpriteVerticesFunc)(const void* inBegin, const void* inEnd, const Matrix4x4f& matrix, void* out, uint32_t colour);
extern const TransformSpriteVerticesFunc TransformSpriteVertices[3];
// The kernel TransformSpriteVertices[layout] forwards to, chosen once, for
// callers that write many small sprites in a row; null for an unknown layout.
TransformSpriteVerticesFunc GetTransformSpriteVerticesFunc(int layout);

// One sprite of a run: its vertices are written as TransformSpriteVertices
// writes them for its matrix, first scaled by -1 on x when the low byte of
// flips is set and on y when the high byte is, and its indices rebased onto
// where its vertices land.
struct SpriteRunEntry
{
    const Matrix4x4f* matrix;
    const void* vertices;
    const uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t colour;
    uint16_t flips;
};
// Writes the sprites one after another from vertexOut and indexOut, the
// first one's vertices numbered from firstIndex; one call for a whole run,
// so a run of quads pays no call per sprite.
typedef void (*WriteSpriteRunFunc)(const SpriteRunEntry* sprites, uint32_t count, void* vertexOut, uint16_t* indexOut, uint32_t firstIndex);
// Chosen once like GetTransformSpriteVerticesFunc; null for an unknown layout.
WriteSpriteRunFunc GetWriteSpriteRunFunc(int layout);

// Skinning: input and output share the layout position (12 bytes), position
// and normal (24) or position, normal and tangent (40). Influences are one
// record per vertex: a uint32 bone index, a BoneInfluence2 or a BoneInfluence.
// Weights are used as stored (no renormalisation).
typedef void (*SkinVerticesFunc)(const Matrix4x4f* boneMatrices, const void* inBegin, const void* inEnd,
                                 const void* influences, void* out);
// Indexed by bone kind (0: one bone, 1: two bones, 2: four bones) x 3 + stream set.
extern const SkinVerticesFunc SkinVertices[9];
// The member for 1, 2 or 4 bones per vertex; null for any other bone count.
SkinVerticesFunc GetSkinVerticesFunc(int bonesPerVertex, int streams);

// True when the SSE kernels run (x86-64 with FMA); false means the scalar path.
bool VectorKernelsUseSIMD();

// The portable scalar kernels, the reference the SIMD path must match bit for
// bit. Same contracts as above.
namespace VectorKernelsScalar
{
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
extern const TransformVerticesStridedFunc TransformVerticesStrided[18];
extern const TransformSpriteVerticesFunc TransformSpriteVertices[3];
extern const WriteSpriteRunFunc WriteSpriteRun[3];
extern const SkinVerticesFunc SkinVertices[9];
}
