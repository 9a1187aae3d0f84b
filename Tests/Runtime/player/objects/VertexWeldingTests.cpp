// Welding of equal positions: remap, compaction, the sign of zero, one ulp,
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/player/objects/VertexWelding.h"
#include "Tests/common/LogCapture.h"

namespace
{
// One weld's data: positions and indices are changed in place, and remap receives the new index of
// each original vertex.
struct Mesh
{
    dynamic_array<Vector3f> positions{kMemDynamicArray};
    dynamic_array<uint16_t> indices{kMemDynamicArray};
    dynamic_array<uint16_t> remap{kMemDynamicArray};
};

Mesh MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices)
{
    Mesh mesh;
    for (const Vector3f& p : positions)
        mesh.positions.push_back(p);
    for (uint16_t i : indices)
        mesh.indices.push_back(i);
    return mesh;
}

// Copies into a standard vector so that the result can be compared with a braced list.
std::vector<uint16_t> ToVector(const dynamic_array<uint16_t>& values)
{
    return std::vector<uint16_t>(values.begin(), values.end());
}

TEST(VertexWeldingTest, EqualPositionsMergeInFirstOccurrenceOrder)
{
    // Vertices 2 and 3 repeat 0 and 1. The remap keeps one entry per original vertex, 0 1 0 1,
    // while the positions shrink to two; putting the indices 0 1 2 3 2 1 through it gives 0 1 0 1
    // 0 1.
    Mesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 1, 2, 3, 2, 1});
    EXPECT_TRUE(WeldVertices(mesh.positions, mesh.indices, mesh.remap));
    ASSERT_EQ(mesh.positions.size(), 2u);
    EXPECT_EQ(mesh.positions[1].x, 1.0f);
    EXPECT_EQ(ToVector(mesh.remap), (std::vector<uint16_t>{0, 1, 0, 1}));
    EXPECT_EQ(ToVector(mesh.indices), (std::vector<uint16_t>{0, 1, 0, 1, 0, 1}));
}

TEST(VertexWeldingTest, SignedZerosWeldAndOneUlpStaysApart)
{
    // Negative and positive zero compare equal but differ in their bits, so matching on raw bytes
    // alone would keep them apart.
    Mesh zeros = MakeMesh({{0, 0, 0}, {-0.0f, 0, -0.0f}}, {0, 1, 1});
    EXPECT_TRUE(WeldVertices(zeros.positions, zeros.indices, zeros.remap));
    EXPECT_EQ(zeros.positions.size(), 1u);

    // The next float above 1 is the smallest possible difference there, so this shows that welding
    // has no tolerance.
    const float next = std::nextafter(1.0f, 2.0f);
    Mesh apart = MakeMesh({{1, 1, 1}, {next, 1, 1}, {1, next, 1}}, {0, 1, 2});
    EXPECT_FALSE(WeldVertices(apart.positions, apart.indices, apart.remap));
    EXPECT_EQ(apart.positions.size(), 3u);
    // When nothing merges the result is false, yet the remap is still filled with the identity.
    EXPECT_EQ(ToVector(apart.remap), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(ToVector(apart.indices), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(VertexWeldingTest, EmptyAndSingleMeshesAreLeftAsTheyAre)
{
    Mesh empty;
    EXPECT_FALSE(WeldVertices(empty.positions, empty.indices, empty.remap));
    EXPECT_TRUE(empty.remap.empty());
    Mesh single = MakeMesh({{3, 4, 5}}, {0, 0, 0});
    EXPECT_FALSE(WeldVertices(single.positions, single.indices, single.remap));
    EXPECT_EQ(ToVector(single.remap), (std::vector<uint16_t>{0}));
}

TEST(VertexWeldingTest, LargeMeshesWeldAndTooLargeOrBrokenOnesAreRefused)
{
    // 65,536 vertices, every one repeated once: half remain.
    Mesh big;
    // Vertex i and vertex i + 32768 coincide, and x differs throughout each half, so there are no
    // other matches. Index 65535 therefore becomes 65535 - 32768 = 32767.
    for (uint32_t i = 0; i < kMaximumWeldedVertices; ++i)
        big.positions.push_back(Vector3f(float(i % 32768), float(i % 32768 / 7), 0.5f));
    big.indices.push_back(65535);
    EXPECT_TRUE(WeldVertices(big.positions, big.indices, big.remap));
    EXPECT_EQ(big.positions.size(), 32768u);
    EXPECT_EQ(big.indices[0], 32767);

    LogCapture log;
    Mesh tooBig;
    tooBig.positions.resize_initialized(kMaximumWeldedVertices + 1);
    EXPECT_FALSE(WeldVertices(tooBig.positions, tooBig.indices, tooBig.remap));
    EXPECT_EQ(tooBig.positions.size(), kMaximumWeldedVertices + 1);
    // Index 2 is out of range for two vertices. Their positions are equal and could merge, so a
    // size still at 2 shows that the refusal leaves the mesh alone.
    Mesh broken = MakeMesh({{0, 0, 0}, {0, 0, 0}}, {0, 2});
    EXPECT_FALSE(WeldVertices(broken.positions, broken.indices, broken.remap));
    EXPECT_EQ(broken.positions.size(), 2u);
    EXPECT_EQ(log.Messages().size(), 2u);
}
} // namespace
