/*
 * Follows small meshes on their way into one merged draw: whether a mesh may be batched, how the
 * output vertex is laid out, how vertices are transformed and indices rebased, and what the device
 * finally draws. Channel masks use one bit per channel, with position in bit 0, normal in 1,
 * colour in 2, uv0 in 3, uv1 in 4 and tangent in 7. The helper functions are tested on plain
 * arrays first. The last two tests run begin, add and end on a DrawingTestDevice and read the
 * merged geometry from its recorded draws.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Position-only float mesh with the given index data.
DynamicBatchMeshData PositionMesh(const std::vector<float>& positions, const std::vector<uint16_t>& indices)
{
    // The mesh only points into the two vectors, so they must outlive it; a temporary would leave
    // it dangling. Twelve floats make 12 / 3 = 4 vertices of 12 bytes.
    DynamicBatchMeshData mesh;
    mesh.layout.channels[0].dimension = 3;
    mesh.stride = 12;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions.data());
    mesh.vertexCount = static_cast<uint32_t>(positions.size() / 3);
    mesh.indexData = indices.data();
    mesh.indexCount = static_cast<uint32_t>(indices.size());
    // Set by hand here, not worked out from the layout.
    mesh.batchFriendlyLayout = true;
    return mesh;
}
} // namespace

TEST(DynamicBatching, CanDynamicBatchLimits)
{
    const std::vector<uint16_t> indices = {0, 1, 2};
    const std::vector<float> positions(9, 0.0f);
    DynamicBatchMeshData mesh = PositionMesh(positions, indices);
    struct Case { uint32_t mask; uint32_t vertices; bool friendly; bool hasIndices; bool expected; };
    // Two limits apply: the vertex count, where 300 passes and 301 does not, and vertices times
    // channels. Mask 0x7 has three channels, so 3 * 300 = 900 passes, while 0xF gives 4 * 300 =
    // 1200 and is refused.
    const Case cases[] = {
        {0x1, 301, true, true, false},  // too many vertices, whatever the channels
        {0x1, 300, true, true, true},
        {0x7, 300, true, true, true},   // 900 attributes
        {0xF, 300, true, true, false},  // 1200 attributes
        {0x1, 10, false, true, false},  // layout not batch friendly
        {0x1, 10, true, false, false},  // index data not in memory
    };
    for (const Case& c : cases)
    {
        mesh.batchFriendlyLayout = c.friendly;
        mesh.indexData = c.hasIndices ? indices.data() : nullptr;
        // The vertex count is an argument of its own; the mesh itself holds just three vertices
        // throughout.
        EXPECT_EQ(CanDynamicBatch(mesh, c.mask, c.vertices), c.expected) << c.mask << " " << c.vertices;
    }
}

TEST(DynamicBatching, BatchFriendlyLayout)
{
    VertexChannelsInfo layout{};
    // In these entries the second number is the byte offset, the third the format (0 is float, 1
    // half) and the last the component count. A channel with count 0 is absent.
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {0, 12, 0, 2};
    EXPECT_TRUE(IsBatchFriendlyVertexLayout(layout));
    layout.channels[1] = {0, 20, 1, 3}; // half normals cannot be transformed
    EXPECT_FALSE(IsBatchFriendlyVertexLayout(layout));
    // Takes the half normal out again, so that the next refusal can only come from channel 4.
    layout.channels[1] = ChannelInfo();
    layout.channels[4] = {0, 20, 1, 3}; // 6 bytes of half uv1: not a multiple of 4
    EXPECT_FALSE(IsBatchFriendlyVertexLayout(layout));
    layout.channels[5] = {0, 26, 1, 1}; // +2 bytes: back to a multiple of 4
    EXPECT_TRUE(IsBatchFriendlyVertexLayout(layout));
}

TEST(DynamicBatching, FillChannelMaskMakesOneBlock)
{
    // Channels 2 and 5 are wanted, so 3 and 4 between them are added and 0x24 becomes 0x3C, a
    // range that can be copied in one go. In 0x83 the gap between normal and tangent stays open.
    EXPECT_EQ(FillBatchChannelMask(0x1 | 0x4 | 0x20), 0x1u | 0x3Cu);
    EXPECT_EQ(FillBatchChannelMask(0x83), 0x83u);
}

TEST(DynamicBatching, CopyIndicesJoinsStripsAndPadsOddOnes)
{
    uint16_t out[32] = {};
    const uint16_t first[] = {0, 1, 2};
    // The -1 says that no strip came before, so no joining indices are written.
    uint32_t n = CopyIndicesWithOffset(out, first, 3, 0, 0, true, -1);
    // Odd strip: last index repeated.
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(out[3], 2);
    const uint16_t second[] = {5, 6, 7, 8};
    // Each index loses the first vertex 5 and gains the output base 3, so 5 to 8 become 3 to 6. In
    // front go the previous strip's last index 2 and the new first index 3, which form triangles
    // without area. The four indices written before and these two keep the new strip at an even
    // position, and so its winding.
    const uint32_t m = CopyIndicesWithOffset(out + n, second, 4, 5, 3, true, out[n - 1]);
    ASSERT_EQ(m, 6u);
    const uint16_t expected[] = {0, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    for (uint32_t i = 0; i < n + m; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    // Lists are only rebased.
    const uint16_t list[] = {0, 1, 2};
    // The previous index 2 is ignored for lists, which need no joining.
    EXPECT_EQ(CopyIndicesWithOffset(out, list, 3, 0, 10, false, 2), 3u);
    EXPECT_EQ(out[0], 10);
}

TEST(DynamicBatching, QuadsBecomeTwoTriangles)
{
    const uint16_t quad[] = {4, 5, 6, 7};
    uint16_t out[6];
    // Both triangles start at the quad's first corner: 4, 5, 6 and 4, 6, 7. Four indices always
    // become six, so the output needs half as much room again.
    EXPECT_EQ(ConvertQuadIndicesToTriangles(out, quad, 4), 6u);
    const uint16_t expected[] = {4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::memcmp(out, expected, sizeof(out)), 0);
}

TEST(DynamicBatching, TransformGeneratesWhatTheMeshLacksInTheBatchingOrder)
{
    // Position + normal + uv0 mesh, scaled by 2 and moved by (1, 0, 0); the
    // pass also wants a colour and a tangent the mesh lacks.
    const float data[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f, 0.75f};
    DynamicBatchMeshData mesh;
    mesh.layout.channels[0] = {0, 0, 0, 3};
    mesh.layout.channels[1] = {0, 12, 0, 3};
    mesh.layout.channels[3] = {0, 24, 0, 2};
    mesh.stride = 32;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(data);
    Matrix4x4f m;
    m.SetIdentity();
    // Get takes row and column, so the scale lies on the diagonal and the move along x in column
    // 3.
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 2.0f;
    m.Get(0, 3) = 1.0f;
    const uint32_t flags = kBatchDefaultColor | kBatchDefaultTangent | kBatchNormalsInverseTranspose;
    // Position, normal, generated colour, the copied uv, generated tangent.
    ASSERT_EQ(GetBatchOutputStride(mesh, 0x8F, flags), 12u + 12u + 4u + 8u + 16u);
    uint32_t stride = 0;
    // 0x0B are the channels the mesh has and 0x84 the generated colour and tangent, together 0x8F.
    // Position and normal end at byte 24, the colour at 28, the uv at 36 and the tangent at 52.
    const VertexChannelsInfo layout = BuildBatchOutputLayout(mesh.layout, 0x0B, 0x84, stride);
    EXPECT_EQ(layout.channels[2].offset, 24);
    EXPECT_EQ(layout.channels[3].offset, 28);
    EXPECT_EQ(layout.channels[7].offset, 36);
    uint8_t out[52];
    EXPECT_EQ(TransformVerticesForBatch(out, m, mesh, 0, 1, 0x8F, flags), 1u);
    float f[12];
    std::memcpy(f, out, 24);
    // The copy skips the four colour bytes at 24, so f[6] and f[7] are the uv and f[8] to f[11]
    // the tangent.
    std::memcpy(f + 6, out + 28, 24);
    // x is 1 * 2 + 1 = 3.
    EXPECT_EQ(f[0], 3.0f);
    EXPECT_FLOAT_EQ(f[4], 0.5f) << "the inverse transpose of a scale by 2, not renormalised";
    uint32_t color;
    std::memcpy(&color, out + 24, 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    EXPECT_EQ(f[6], 0.25f);
    EXPECT_EQ(f[7], 0.75f);
    // The generated tangent is the matrix's first column with w 1.
    EXPECT_EQ(std::vector<float>(f + 8, f + 12), (std::vector<float>{2.0f, 0.0f, 0.0f, 1.0f}));
}

// A layout the strided kernels serve is written by them, byte for byte and
// without a byte past the output; the others go through the general routine.
TEST(DynamicBatching, StridedKernelsTransformTheLayoutsTheyServe)
{
    // Two vertices of {position, normal, colour, uv0, tangent}, 52 bytes each.
    struct Vertex
    {
        float position[3], normal[3];
        uint32_t color;
        float uv[2], tangent[4];
    };
    // The two vertices differ in each attribute, so a kernel that read the wrong vertex would not
    // match.
    const Vertex vertices[2] = {{{1.5f, -2.25f, 3.0f}, {0.0f, 1.0f, 0.0f}, 0x11223344u, {0.25f, 0.5f}, {1.0f, 0.0f, 0.0f, -1.0f}},
                                {{-0.75f, 4.0f, 0.125f}, {0.6f, 0.0f, 0.8f}, 0x55667788u, {0.75f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}}};
    DynamicBatchMeshData mesh;
    mesh.layout.channels[0] = {0, 0, 0, 3};
    mesh.layout.channels[1] = {0, 12, 0, 3};
    mesh.layout.channels[2] = {0, 24, 2, 4};
    mesh.layout.channels[3] = {0, 28, 0, 2};
    mesh.layout.channels[7] = {0, 36, 0, 4};
    mesh.stride = sizeof(Vertex);
    mesh.vertexData = reinterpret_cast<const uint8_t*>(vertices);
    Matrix4x4f m;
    m.SetIdentity();
    // An uneven scale, a negative factor and a term from x into y make swapped rows or columns
    // visible.
    m.Get(0, 0) = 0.3f;
    m.Get(1, 0) = 1.7f;
    m.Get(1, 1) = -1.1f;
    m.Get(2, 2) = 2.9f;
    m.Get(0, 3) = 10.1f;

    struct Case
    {
        uint32_t channels;
        uint32_t flags;
        // The kernel table has six entries for each kind of transformed attributes. The remainder
        // picks the copied part: 3 for colour with uv0, 2 for uv0 alone.
        int member;  // -1: the general routine
    };
    const Case cases[] = {
        {0x8F, 0, kKernelPositionNormalTangent * 6 + 3},  // colour and uv0 copied as one run
        {0x8B, 0, kKernelPositionNormalTangent * 6 + 2},  // uv0 alone, wherever it sits
        {0x0D, 0, kKernelPosition * 6 + 3},
        {0x8D, 0, -1},                                    // a tangent without a normal
        {0x8F, kBatchNormalsInverseTranspose, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.channels << " flags " << c.flags);
        const uint32_t stride = GetBatchOutputStride(mesh, c.channels, c.flags);
        // Eight bytes of 0xCD follow the two vertices. A kernel that stores wider than its last
        // attribute would change them.
        std::vector<uint8_t> batched(2 * stride + 8, 0xCD);
        EXPECT_EQ(TransformVerticesForBatch(batched.data(), m, mesh, 0, 2, c.channels, c.flags), 2u);
        EXPECT_EQ(std::vector<uint8_t>(batched.begin() + 2 * stride, batched.end()), std::vector<uint8_t>(8, 0xCD));
        float position[3];
        std::memcpy(position, batched.data() + stride, sizeof(position));
        // The second vertex is checked, so a wrong output stride shows too: x is 0.3 * -0.75 +
        // 10.1 = 9.875, y is 1.7 * -0.75 - 1.1 * 4 = -5.675 and z is 2.9 * 0.125 = 0.3625.
        const Vector3f expected = m.MultiplyPoint3(Vector3f(vertices[1].position[0], vertices[1].position[1], vertices[1].position[2]));
        EXPECT_NEAR(position[0], expected.x, 1e-5f);
        EXPECT_NEAR(position[1], expected.y, 1e-5f);
        EXPECT_NEAR(position[2], expected.z, 1e-5f);
        if (c.member < 0)
            continue;
        // The copied run starts at the colour, byte 24, when the mask has it, and otherwise at
        // uv0, byte 28.
        const int copyStart = (c.channels & 0x4) != 0 ? 24 : 28;
        std::vector<uint8_t> direct(2 * stride, 0);
        // Calls the expected kernel directly, with vertices + 2 as the end of the input. Equal
        // bytes show that the batching routine picked this kernel and passed it the same
        // arguments.
        TransformVerticesStrided[c.member](vertices[0].position, vertices + 2, reinterpret_cast<const uint8_t*>(vertices) + copyStart, m,
                                           direct.data(), int(sizeof(Vertex)), vertices[0].tangent);
        EXPECT_EQ(std::vector<uint8_t>(batched.begin(), batched.begin() + 2 * stride), direct);
    }
}

TEST(DynamicBatching, SpriteGeometryComesFromTheSpriteKernels)
{
    const SpriteVertex sprite[2] = {{{1.0f, 2.0f, 0.0f}, {0.0f, 1.0f}}, {{-3.0f, 0.5f, 0.0f}, {1.0f, 0.0f}}};
    const uint16_t indices[3] = {0, 1, 0};
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = 5.0f;
    m.Get(2, 2) = -1.0f;
    for (uint32_t channels : {0x0Du, 0x0Fu, 0x8Fu})
    {
        const int layout = channels == 0x8F ? kSpriteWithNormalTangent : (channels == 0x0F ? kSpriteWithNormal : kSpritePositionColorUV);
        // Position, colour and uv take 12 + 4 + 8 = 24 bytes, a normal adds 12 and a tangent 16.
        const size_t stride = layout == kSpriteWithNormalTangent ? 52 : (layout == kSpriteWithNormal ? 36 : 24);
        std::vector<uint8_t> appended(2 * stride, 0), direct(2 * stride, 0);
        uint16_t appendedIndices[3] = {};
        uint8_t* vertexOut = appended.data();
        uint16_t* indexOut = appendedIndices;
        // Both output pointers are advanced past what was written, so that the next sprite can
        // follow on. The last argument is the base vertex: source index 1 becomes 1 + 7 = 8.
        AppendSpriteGeometry(vertexOut, indexOut, channels, m, sprite, 2, indices, 3, 0xAABBCCDDu, 7);
        TransformSpriteVertices[layout](sprite, sprite + 2, m, direct.data(), 0xAABBCCDDu);
        EXPECT_EQ(appended, direct) << std::hex << channels;
        EXPECT_EQ(vertexOut, appended.data() + appended.size());
        EXPECT_EQ(appendedIndices[1], 8);
    }
}

TEST(DynamicBatching, DeviceBatchMergesMeshesIntoOneDraw)
{
    DrawingTestDevice device;
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const std::vector<uint16_t> quad = {0, 1, 2, 3};
    DynamicBatchMeshData mesh = PositionMesh(positions, quad);

    // The budget of 8 vertices and 8 indices is filled exactly by two quads. It counts quad
    // indices, although the draw ends up with 12 triangle indices.
    device.BeginDynamicBatch(mesh.layout, 12, 8, 8, kPrimitiveQuads, nullptr);
    DynamicBatchDrawRecord record;
    record.worldMatrix.SetIdentity();
    device.AddMeshToDynamicBatch(record, mesh, 0, 4, quad.data(), 4, 0);
    record.worldMatrix.Get(0, 3) = 10.0f;
    device.AddMeshToDynamicBatch(record, mesh, 0, 4, quad.data(), 4, 0);
    device.EndDynamicBatch(0);

    const auto& draws = device.Vbo().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 8u);
    // The second quad is rebased by the four vertices already in the batch, so its triangles use 4
    // to 7.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(draws[0].indices, expected);
    float x;
    // Vertex 4 starts at byte 4 * 12 = 48 and is the second mesh's first corner, moved from x 0 to
    // 10 by its world matrix.
    std::memcpy(&x, draws[0].vertices.data() + 4 * 12, 4);
    EXPECT_EQ(x, 10.0f);
    const GfxDeviceStats::DrawCounters& stats = device.GetFrameStats().m_Draw;
    EXPECT_EQ(stats.dynamicBatches, 1u);
    EXPECT_EQ(stats.dynamicBatchedDrawCalls, 2u);
    // Two quads count as four triangles in the statistics, and the merged draw still reports two
    // source draw calls.
    EXPECT_EQ(stats.dynamicBatchedTriangles, 4u);
    EXPECT_EQ(stats.dynamicBatchedVertices, 8u);

    // Ended: further adds and ends do nothing.
    device.AddMeshToDynamicBatch(record, mesh, 0, 4, quad.data(), 4, 0);
    device.EndDynamicBatch(0);
    EXPECT_EQ(device.Vbo().draws.size(), 1u);
}

TEST(DynamicBatching, DeviceBatchRefusesMeshesPastItsBudget)
{
    DrawingTestDevice device;
    const std::vector<float> positions(12, 0.0f);
    const std::vector<uint16_t> tri = {0, 1, 2};
    DynamicBatchMeshData mesh = PositionMesh(positions, tri);
    // Room for 4 vertices and 3 indices: the first triangle uses up the indices, and a second one
    // would need 6 of each.
    device.BeginDynamicBatch(mesh.layout, 12, 4, 3, kPrimitiveTriangles, nullptr);
    DynamicBatchDrawRecord record;
    record.worldMatrix.SetIdentity();
    device.AddMeshToDynamicBatch(record, mesh, 0, 3, tri.data(), 3, 0);
    // Capturing starts after the first add, so the message can only come from the second.
    LogCapture log;
    device.AddMeshToDynamicBatch(record, mesh, 0, 3, tri.data(), 3, 0); // would overflow the chunk
    EXPECT_TRUE(log.Contains("Dynamic batch is full"));
    device.EndDynamicBatch(0);
    ASSERT_EQ(device.Vbo().draws.size(), 1u);
    // The refused mesh leaves no trace: the batch still draws the first triangle, and the
    // statistics count one call.
    EXPECT_EQ(device.Vbo().draws[0].indexCount, 3u);
    EXPECT_EQ(device.GetFrameStats().m_Draw.dynamicBatchedDrawCalls, 1u);
}
