/*
 * Checks the kernels for matrix products, vertex transforms, skinning and sprites. Many kernels
 * sit in function tables, indexed by vertex layout together with the number of copied words or the
 * influence format. The broad tests run the same input through the regular entry and its
 * VectorKernelsScalar counterpart and compare the raw bytes, while smaller tests pin individual
 * values. Outputs go to buffers with a guarded tail, so a kernel that writes too far is noticed
 * even when its values are right.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Tests/Runtime/core/math/MathTestUtility.h"

namespace
{
// The seed changes the x translation and one rotation angle, while the non-uniform scale stays
// fixed, so different seeds give matrices that do not commute in general.
Matrix4x4f MakeTRS(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, 2.0f, -3.0f), EulerToQuaternion(Vector3f(0.3f * seed, -1.1f, 0.7f), kOrderZXY), Vector3f(2.0f, 0.5f, 1.5f));
    return m;
}

// Compares representation, not value: 0 and -0 differ here, and identical NaNs match, neither of
// which holds for ==.
bool SameBits(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

// The generator is seeded explicitly, so a failing case sees the same inputs when it is run again.
std::vector<float> RandomFloats(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    std::vector<float> v(count);
    for (float& f : v)
        f = dist(rng);
    return v;
}

const uint8_t kSentinel = 0xCD;

// Output buffer with a sentinel tail to catch writes past the range.
struct GuardedOutput
{
    std::vector<uint8_t> bytes;
    // Bytes the kernel may write. The 64 bytes after them must keep the sentinel.
    size_t used;
    explicit GuardedOutput(size_t n) : bytes(n + 64, kSentinel), used(n) {}
    bool TailIntact() const
    {
        for (size_t i = used; i < bytes.size(); ++i)
            if (bytes[i] != kSentinel)
                return false;
        return true;
    }
};
}

TEST(VectorKernels, MultiplyAllowsEitherInputAsOutput)
{
    const Matrix4x4f a = MakeTRS(1.0f);
    const Matrix4x4f b = MakeTRS(-2.0f);
    Matrix4x4f separate;
    MultiplyMatrices4x4(a, b, separate);

    Matrix4x4f intoA = a;
    MultiplyMatrices4x4(intoA, b, intoA);
    Matrix4x4f intoB = b;
    MultiplyMatrices4x4(a, intoB, intoB);
    // 64 bytes are the 16 floats of a matrix. Either operand may also be the destination, and the
    // result must not change by a single bit.
    EXPECT_TRUE(SameBits(&intoA, &separate, 64));
    EXPECT_TRUE(SameBits(&intoB, &separate, 64));

    // Same rounding as the matrix class's own product.
    Matrix4x4f byOperator = a;
    byOperator *= b;
    EXPECT_TRUE(SameBits(&byOperator, &separate, 64));
    ExpectVectorNear(a.MultiplyPoint3(b.MultiplyPoint3(Vector3f(1, 2, 3))), separate.MultiplyPoint3(Vector3f(1, 2, 3)), 1e-4f);

    Matrix4x4f m = a;
    // Multiplying by the identity leaves one product by 1 and zeros in each sum, so the bits of a
    // must come back unchanged.
    MultiplyMatrices4x4(m, Matrix4x4f::identity, m);
    EXPECT_TRUE(SameBits(&m, &a, 64));
}

TEST(VectorKernels, ArrayWithBaseInPlaceAndTranspose)
{
    const Matrix4x4f base = MakeTRS(0.5f);
    Matrix4x4f a[2] = {MakeTRS(1.0f), MakeTRS(3.0f)};
    const Matrix4x4f b[2] = {MakeTRS(-1.0f), MakeTRS(2.0f)};
    Matrix4x4f expected[2];
    for (int i = 0; i < 2; ++i)
    {
        Matrix4x4f t;
        // The grouping is (base * a[i]) * b[i]. Float products are not associative, so base *
        // (a[i] * b[i]) could differ in the last bits and fail the comparison.
        MultiplyMatrices4x4(base, a[i], t);
        MultiplyMatrices4x4(t, b[i], expected[i]);
    }
    // a is both input and output, so the expected products had to be computed before this call.
    MultiplyMatrixArrayWithBase4x4(base, a, b, a, 2);
    EXPECT_TRUE(SameBits(a, expected, sizeof(a)));

    Matrix4x4f m = MakeTRS(2.0f);
    const Matrix4x4f original = m;
    // In place, mirrored elements have to be exchanged as pairs, since a plain element copy would
    // lose one of the two.
    TransposeMatrix4x4(m.m_Data, m.m_Data);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), original.Get(c, r));

    Matrix4x4f copy;
    CopyMatrix(original.m_Data, copy.m_Data);
    EXPECT_TRUE(SameBits(&copy, &original, 64));
}

TEST(VectorKernels, StridedTransformWritesExactlyItsBytes)
{
    // One vertex: position, 8 bytes to copy, under the identity.
    struct Vertex
    {
        float position[3];
        uint32_t extra[2];
    } vertex = {{1.5f, -2.0f, 3.0f}, {0x11223344u, 0x55667788u}};
    // 12 bytes of position and 2 copied words of 4 bytes make 20.
    GuardedOutput out(20);
    // The table holds six entries per layout, selected by the number of copied 32-bit words, here
    // 2. The input is a half-open range, so &vertex + 1 ends it after one vertex. This layout has
    // no tangent, so that pointer is null.
    TransformVerticesStrided[kKernelPosition * 6 + 2](&vertex, &vertex + 1, vertex.extra, Matrix4x4f::identity, out.bytes.data(),
                                                      sizeof(Vertex), nullptr);
    EXPECT_TRUE(SameBits(out.bytes.data(), &vertex, 20));
    EXPECT_TRUE(out.TailIntact());
    EXPECT_EQ(GetTransformVerticesStridedOutputStride(kKernelPosition, 2), 20);
}

TEST(VectorKernels, NormalsAndTangentsAreNotNormalised)
{
    // position, normal, tangent, packed with the tangent as input stride 40.
    const float in[10] = {1, 1, 1, 0, 2, 0, 1, 0, 0, -1};
    Matrix4x4f scale;
    scale.SetScale(Vector3f(3, 3, 3));
    GuardedOutput out(40);
    // No words are copied in this variant, so the index is the start of the layout's row. The
    // tangent has its own pointer, 6 floats or 24 bytes into the vertex.
    TransformVerticesStrided[kKernelPositionNormalTangent * 6](in, in + 10, in, scale, out.bytes.data(), 40, in + 6);
    float result[10];
    std::memcpy(result, out.bytes.data(), 40);
    // The scale of 3 turns the normal's 2 into 6 and the tangent's 1 into 3. Normalising would
    // give 1, and an inverse-transpose would shrink the normal. The tangent's w of -1 is left
    // alone.
    const float expected[10] = {3, 3, 3, 0, 6, 0, 3, 0, 0, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(result[i], expected[i]) << i;
    EXPECT_TRUE(out.TailIntact());
}

TEST(VectorKernels, TwoBoneWeightsAreUsedAsStored)
{
    const Matrix4x4f bones[2] = {MakeTRS(1.0f), MakeTRS(4.0f)};
    const float position[3] = {0.25f, -1.0f, 2.0f};
    const Vector3f p(position[0], position[1], position[2]);

    const struct
    {
        float weight;
        float scale;
    } kCases[] = {{0.5f, 1.0f}, {0.3f, 0.6f}};
    for (const auto& c : kCases)
    {
        // Both influences name bone 1, so the result is that bone's point times the sum of the
        // weights. With 0.3 twice it is 0.6 of the point, where a kernel that normalised weights
        // would return the full point.
        const BoneInfluence2 influence = {{c.weight, c.weight}, {1, 1}};
        float out[3];
        GetSkinVerticesFunc(2, kKernelPosition)(bones, position, position + 3, &influence, out);
        ExpectVectorNear(bones[1].MultiplyPoint3(p) * c.scale, Vector3f(out[0], out[1], out[2]), 1e-5f);
    }

    // One bone selects its matrix by index.
    const uint32_t index = 0;
    float out[3];
    // With one bone per vertex the influence stream is bare 32-bit indices without weights.
    SkinVertices[0](bones, position, position + 3, &index, out);
    ExpectVectorNear(bones[0].MultiplyPoint3(p), Vector3f(out[0], out[1], out[2]), 1e-5f);
    // There is no three-bone kernel, and the lookup says so with a null pointer that callers must
    // check for.
    EXPECT_EQ(GetSkinVerticesFunc(3, kKernelPosition), nullptr);
}

TEST(VectorKernels, SpriteNormalAndTangentComeFromTheMatrix)
{
    const float in[5] = {1, 2, 0, 0.25f, 0.75f};
    Matrix4x4f m = Matrix4x4f::identity;
    m.SetTranslate(Vector3f(10, 0, 0));
    // One vertex takes 12 bytes of position, 12 of normal, 4 of colour, 8 of texture coordinates
    // and 16 of tangent, 52 in total.
    GuardedOutput out(52);
    TransformSpriteVertices[kSpriteWithNormalTangent](in, in + 5, m, out.bytes.data(), 0xAABBCCDDu);
    float f[13];
    std::memcpy(f, out.bytes.data(), 52);
    uint32_t colour;
    // The colour sits at byte 24, the slot of f[6], and is read as an integer because its bits are
    // not a float value.
    std::memcpy(&colour, out.bytes.data() + 24, 4);
    EXPECT_EQ(Vector3f(f[0], f[1], f[2]), Vector3f(11, 2, 0));
    // The input has no normal or tangent. With an unrotated matrix they come out as -z and +x, and
    // the tangent's w is -1.
    EXPECT_EQ(Vector3f(f[3], f[4], f[5]), Vector3f(0, 0, -1));
    EXPECT_EQ(colour, 0xAABBCCDDu);
    EXPECT_EQ(f[7], 0.25f);
    EXPECT_EQ(f[8], 0.75f);
    const float tangent[4] = {1, 0, 0, -1};
    EXPECT_TRUE(SameBits(f + 9, tangent, 16));
    EXPECT_TRUE(out.TailIntact());
}

// Every member, against the scalar reference, bit for bit: the fixed order of
// operations is what keeps runs reproducible across CPUs. Inputs are sized
// exactly so the sanitizer sees any read past the last vertex.
TEST(VectorKernels, EveryMemberMatchesTheScalarReference)
{
    const Matrix4x4f m = MakeTRS(1.7f);
    const int kVertices = 3;

    for (int streams = 0; streams < 3; ++streams)
    {
        for (int words = 0; words <= kTransformVerticesStridedMaxCopyWords; ++words)
        {
            // 64 bytes are 16 floats per vertex, more than any layout here reads, so the kernels
            // must follow the stride and not assume packed input.
            const int inStride = 64;
            const std::vector<float> in = RandomFloats(kVertices * inStride / 4, 100 + streams * 6 + words);
            const int outStride = GetTransformVerticesStridedOutputStride(streams, words);
            GuardedOutput fast(size_t(kVertices * outStride)), scalar(size_t(kVertices * outStride));
            const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
            // Copy source and tangent at the end of each vertex.
            const uint8_t* copy = begin + 28;
            // Position is at byte 0, normal at 12, copied words from 28 and tangent from 48. Five
            // copied words would end at byte 48, and the tangent with its w ends at 64, the very
            // end of the last vertex.
            const uint8_t* tangent = begin + 48;
            TransformVerticesStrided[streams * 6 + words](begin, begin + kVertices * inStride, copy, m, fast.bytes.data(), inStride, tangent);
            VectorKernelsScalar::TransformVerticesStrided[streams * 6 + words](begin, begin + kVertices * inStride, copy, m, scalar.bytes.data(), inStride, tangent);
            EXPECT_EQ(fast.bytes, scalar.bytes) << "streams " << streams << " words " << words;
            // The comparison above includes the tail, but two paths that overran it identically
            // would still agree, so the sentinel is checked separately.
            EXPECT_TRUE(fast.TailIntact());

            // Both paths share one template: the values are checked against
            // the matrix class's own arithmetic as well.
            for (int v = 0; v < kVertices; ++v)
            {
                const uint8_t* vertex = begin + v * inStride;
                const uint8_t* written = fast.bytes.data() + v * outStride;
                // Goes through memcpy because the buffers are bytes, which may not be read through
                // a float pointer.
                auto read3 = [](const uint8_t* p) {
                    float f[3];
                    std::memcpy(f, p, sizeof(f));
                    return Vector3f(f[0], f[1], f[2]);
                };
                ExpectVectorNear(read3(written), m.MultiplyPoint3(read3(vertex)), 1e-4f);
                // Offset within the packed output vertex. It grows past the parts this variant
                // writes: position, normal, copied words, then tangent. With normals and 2 words
                // the tangent starts at 12 + 12 + 8 = 32.
                size_t at = 12;
                if (streams >= 1)
                {
                    ExpectVectorNear(read3(written + at), m.MultiplyVector3(read3(vertex + 12)), 1e-4f);
                    at += 12;
                }
                EXPECT_TRUE(SameBits(written + at, vertex + 28, size_t(words) * 4));
                at += size_t(words) * 4;
                if (streams == 2)
                {
                    ExpectVectorNear(read3(written + at), m.MultiplyVector3(read3(vertex + 48)), 1e-4f);
                    // The tangent's w is the fourth float, at bytes 60 to 63 of the input vertex,
                    // and must be copied without arithmetic.
                    EXPECT_TRUE(SameBits(written + at + 12, vertex + 60, 4));
                }
            }
        }
    }

    for (int layout = 0; layout < 3; ++layout)
    {
        const std::vector<float> in = RandomFloats(kVertices * 5, 7 + layout);
        // Position, colour and texture coordinates take 12 + 4 + 8 = 24 bytes. A normal adds 12
        // for 36, and a tangent adds 16 for 52.
        const size_t outBytes = size_t(kVertices) * (layout == 0 ? 24 : (layout == 1 ? 36 : 52));
        GuardedOutput fast(outBytes), scalar(outBytes);
        TransformSpriteVertices[layout](in.data(), in.data() + in.size(), m, fast.bytes.data(), 0x01020304u);
        VectorKernelsScalar::TransformSpriteVertices[layout](in.data(), in.data() + in.size(), m, scalar.bytes.data(), 0x01020304u);
        EXPECT_EQ(fast.bytes, scalar.bytes) << "layout " << layout;
        EXPECT_TRUE(fast.TailIntact());
        // The kernel chosen once writes what the dispatching entry writes.
        GuardedOutput chosen(outBytes);
        GetTransformSpriteVerticesFunc(layout)(in.data(), in.data() + in.size(), m, chosen.bytes.data(), 0x01020304u);
        EXPECT_EQ(chosen.bytes, scalar.bytes) << "layout " << layout;
        EXPECT_TRUE(chosen.TailIntact());
    }
    // Layouts outside 0 to 2 return null on both sides of the range instead of reading beyond the
    // table.
    EXPECT_EQ(GetTransformSpriteVerticesFunc(-1), nullptr);
    EXPECT_EQ(GetTransformSpriteVerticesFunc(3), nullptr);

    const Matrix4x4f bones[3] = {MakeTRS(0.1f), MakeTRS(2.2f), MakeTRS(-0.9f)};
    const uint32_t one[kVertices] = {2, 0, 1};
    // Some weights do not add up to 1, such as 0.25 + 0.5 here and 1.35 in the last row of four.
    // Both paths must use them as stored.
    const BoneInfluence2 two[kVertices] = {{{0.7f, 0.3f}, {0, 2}}, {{0.25f, 0.5f}, {1, 1}}, {{1.0f, 0.0f}, {2, 0}}};
    const BoneInfluence four[kVertices] = {{{0.1f, 0.2f, 0.3f, 0.4f}, {0, 1, 2, 0}}, {{1, 0, 0, 0}, {1, 1, 1, 1}}, {{0.5f, 0.5f, 0.25f, 0.1f}, {2, 1, 0, 2}}};
    // The element type differs per kind, so the entry must match the first table index: bare
    // indices, two influences, then four.
    const void* influences[3] = {one, two, four};
    for (int kind = 0; kind < 3; ++kind)
    {
        for (int streams = 0; streams < 3; ++streams)
        {
            // Packed strides: position 12, with normal 24, with normal and four-float tangent 40.
            // Skinned output uses the same layout as its input.
            const int stride = streams == 0 ? 12 : (streams == 1 ? 24 : 40);
            const std::vector<float> in = RandomFloats(size_t(kVertices * stride / 4), 50 + kind * 3 + streams);
            GuardedOutput fast(size_t(kVertices * stride)), scalar(size_t(kVertices * stride));
            SkinVertices[kind * 3 + streams](bones, in.data(), in.data() + in.size(), influences[kind], fast.bytes.data());
            VectorKernelsScalar::SkinVertices[kind * 3 + streams](bones, in.data(), in.data() + in.size(), influences[kind], scalar.bytes.data());
            EXPECT_EQ(fast.bytes, scalar.bytes) << "kind " << kind << " streams " << streams;
            EXPECT_TRUE(fast.TailIntact());
            if (streams == 2)
            {
                // Tangent w passes through.
                float w;
                // Byte 36 of the output is the tenth float of the first vertex, the same place as
                // in[9].
                std::memcpy(&w, fast.bytes.data() + 36, 4);
                EXPECT_EQ(w, in[9]);
            }
        }
    }

    Matrix4x4f fastProduct, scalarProduct;
    MultiplyMatrices4x4(m, bones[1], fastProduct);
    VectorKernelsScalar::MultiplyMatrices4x4(m, bones[1], scalarProduct);
    EXPECT_TRUE(SameBits(&fastProduct, &scalarProduct, 64));
}

// A run goes through its own path for quads: mixed with other counts, empty
// sprites, mirroring each way (on a matrix holding a NaN, whose sign only the
// same multiply keeps) and indices wrapping past 16 bits, it must write the
// bytes the one-sprite kernel and a plain rebasing loop write, on both paths.
TEST(VectorKernels, ASpriteRunWritesWhatItsSpritesWriteOneByOne)
{
    struct Shape
    {
        uint32_t vertices;
        uint32_t indices;
    };
    // A quad has 4 vertices and 6 indices. {4, 3} and {3, 6} match it in one number alone, so a
    // check of just vertices or just indices would send them down the wrong path. The empty sprite
    // must not disturb the quad after it.
    const Shape shapes[] = {{4, 6}, {3, 3}, {4, 6}, {5, 9}, {4, 3}, {3, 6}, {0, 0}, {4, 6}};
    // The low byte mirrors x and the high byte mirrors y, and any set bit in a byte counts: 0x0080
    // mirrors x just as 0x0001 does.
    const uint16_t flips[] = {0, 0x0001, 0x0100, 0x0101, 0x0080, 0, 0xFF00, 0x0001};
    Matrix4x4f matrices[3] = {MakeTRS(0.5f), MakeTRS(-1.3f), MakeTRS(2.0f)};
    // Matrices are handed out by i % 3, so sprites 2 and 5 get this one, the first mirrored in y
    // and the second not mirrored.
    matrices[2].Get(1, 0) = std::numeric_limits<float>::quiet_NaN();
    // The first three sprites have 4 + 3 + 4 vertices, so the base passes 65536 early: after two
    // of them it is 65537, which is stored as 1.
    const uint32_t firstIndex = 65530;

    std::vector<std::vector<float>> vertexData;
    std::vector<std::vector<uint16_t>> indexData;
    std::vector<SpriteRunEntry> run;
    uint32_t totalVertices = 0, totalIndices = 0;
    for (size_t i = 0; i < sizeof(shapes) / sizeof(shapes[0]); ++i)
    {
        vertexData.push_back(RandomFloats(shapes[i].vertices * 5, 300 + uint32_t(i)));
        std::vector<uint16_t> indices(shapes[i].indices);
        for (uint32_t k = 0; k < shapes[i].indices; ++k)
            indices[k] = uint16_t(k % 2 == 0 ? k : 0xFFFF - k);
        indexData.push_back(indices);
        totalVertices += shapes[i].vertices;
        totalIndices += shapes[i].indices;
    }
    // Entries borrow pointers into matrices, vertexData and indexData, so those must stay
    // unchanged while run is in use.
    for (size_t i = 0; i < vertexData.size(); ++i)
        run.push_back(SpriteRunEntry{&matrices[i % 3], vertexData[i].data(), indexData[i].data(), shapes[i].vertices, shapes[i].indices,
                                     0x11223344u + uint32_t(i), flips[i]});

    for (int layout = 0; layout < 3; ++layout)
    {
        const size_t stride = layout == 0 ? 24 : (layout == 1 ? 36 : 52);
        GuardedOutput expectedVertices(totalVertices * stride), expectedIndices(totalIndices * 2);
        uint8_t* vertexOut = expectedVertices.bytes.data();
        uint32_t base = firstIndex, at = 0;
        for (const SpriteRunEntry& sprite : run)
        {
            // Scale changes the matrix it is called on, and several sprites share each matrix, so
            // the mirroring is done on a copy.
            Matrix4x4f m = *sprite.matrix;
            // Sprites without flips skip the multiply and use the matrix bits exactly as they are.
            if (sprite.flips != 0)
                m.Scale(Vector3f((sprite.flips & 0x00FF) != 0 ? -1.0f : 1.0f, (sprite.flips & 0xFF00) != 0 ? -1.0f : 1.0f, 1.0f));
            const float* in = static_cast<const float*>(sprite.vertices);
            if (sprite.vertexCount > 0)
                VectorKernelsScalar::TransformSpriteVertices[layout](in, in + sprite.vertexCount * 5, m, vertexOut, sprite.colour);
            vertexOut += sprite.vertexCount * stride;
            // at counts through the whole run and is not reset per sprite, because the output is a
            // single index buffer.
            for (uint32_t k = 0; k < sprite.indexCount; ++k, ++at)
            {
                // The sum is formed in 32 bits and then cut to 16: a stored 65534 plus base 65530
                // becomes 65528.
                const uint16_t index = uint16_t(sprite.indices[k] + base);
                std::memcpy(expectedIndices.bytes.data() + at * 2, &index, 2);
            }
            // The base advances by vertices, not indices, since it is where the next sprite's
            // vertices start in the shared buffer.
            base += sprite.vertexCount;
        }

        WriteSpriteRunFunc paths[2] = {GetWriteSpriteRunFunc(layout), VectorKernelsScalar::WriteSpriteRun[layout]};
        for (int path = 0; path < 2; ++path)
        {
            // Each path gets fresh buffers, so bytes left by the first cannot hide something the
            // second fails to write.
            GuardedOutput vertices(totalVertices * stride), indices(totalIndices * 2);
            paths[path](run.data(), uint32_t(run.size()), vertices.bytes.data(), reinterpret_cast<uint16_t*>(indices.bytes.data()), firstIndex);
            // The full buffers are compared, sentinel tail included, so writing past the end fails
            // here too.
            EXPECT_EQ(vertices.bytes, expectedVertices.bytes) << "layout " << layout << " path " << path;
            EXPECT_EQ(indices.bytes, expectedIndices.bytes) << "layout " << layout << " path " << path;
        }
    }
    EXPECT_EQ(GetWriteSpriteRunFunc(3), nullptr);
}
