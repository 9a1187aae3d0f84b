// Meshes at run time: sharing, upload to the device, draw information, and
// the editing operations with their limits and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/HalfFloat.h"
#include "Runtime/meshes/Mesh.h"
#include "Tests/Runtime/meshes/MeshTestDevice.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Tests/common/LogCapture.h"
#include "bench/CountingAllocator.h"

namespace
{
// Reads the uploaded index buffer as 16-bit indices in the machine's byte order. An odd last byte
// is dropped by the halving, so a buffer of odd length shows up here as one index too few rather
// than as a read past the end.
std::vector<uint16_t> IndexBytesAsIndices(const std::vector<uint8_t>& bytes)
{
    std::vector<uint16_t> indices(bytes.size() / 2);
    // A copy rather than a cast, since a byte vector promises neither the alignment nor the type
    // of uint16_t.
    std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
    return indices;
}

// The triangle list the mesh gives back, of one sub-mesh or, with a negative number, of the whole
// mesh. It goes through GetTriangles, so quads come back split into triangles and not as they were
// stored; GetIndices gives the stored form.
std::vector<uint32_t> Triangles(const Mesh& mesh, int subMesh = -1)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    if (subMesh < 0)
        mesh.GetTriangles(out);
    else
        mesh.GetTriangles(out, uint32_t(subMesh));
    // Copied out of the temporary array into a plain vector, which outlives the call and compares
    // with EXPECT_EQ.
    return std::vector<uint32_t>(out.begin(), out.end());
}

// Writes down what a mesh tells its bounds listeners, in the order it tells them. Several
// listeners can share one log, so the order between them shows too. The log is held by reference
// and has to outlive the listener.
class RecordingListener : public MeshBoundsListener
{
public:
    RecordingListener(std::vector<std::string>& log, const char* name) : node(this), m_Log(log), m_Name(name) {}
    void OnOwnerGoingAway() override { m_Log.push_back(m_Name + " away"); }
    void OnOwnerBoundsChanged() override { m_Log.push_back(m_Name + " bounds"); }
    // Public because the test puts it into the mesh's listener list itself and later asks whether
    // it is still in one.
    ListenerNode node;

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};
}

// An empty mesh still has one sub-mesh, so index 0 can be asked for before anything is set. It has
// nothing to draw: asking for buffers fails and leaves the stream count at zero, while the render
// index is already given.
TEST(Mesh, NewMeshIsEmpty)
{
    MeshDeviceScope scope;
    ScopedMesh mesh;
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_EQ(Vector3f(0, 0, 0), mesh->GetBounds().m_Extent);
    MeshBuffers buffers;
    EXPECT_FALSE(mesh->GetMeshBuffers(buffers, kShaderChannelMaskPosition, nullptr, false));
    EXPECT_EQ(0, buffers.streamCount);
    EXPECT_NE(0u, mesh->GetRenderIndex());
}

TEST(Mesh, StripsAndQuadsUploadAsTriangleLists)
{
    MeshDeviceScope scope;
    ScopedMesh mesh("Strips");
    // No triangles here: the sub-meshes get their indices through SetIndices below, which takes a
    // topology.
    FillMesh(*mesh, 5, {});
    mesh->SetSubMeshCount(2, false);
    // Read as a strip this gives four windows: (0,1,2), (1,2,2), (2,2,3) and (2,3,4). The two with
    // a repeated index have no area and are left out. The last window has an odd position, so its
    // first two indices swap to keep the facing: (3,2,4).
    const uint32_t strip[] = {0, 1, 2, 2, 3, 4};
    const uint32_t quad[] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(strip, 6, 0, kPrimitiveTriangleStrip, 0));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitiveQuads, 0));

    MeshBuffers buffers;
    // The upload happens in this call; the device records are looked at only after it.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kShaderChannelMaskPosition, nullptr, false));
    MeshTestDevice& device = scope.Device();
    ASSERT_NE(nullptr, buffers.indexBuffer);
    const MeshTestDevice::BufferRecord& indices = device.buffers[buffers.indexBuffer];
    EXPECT_EQ("Strips", indices.name);
    // The mesh's own ten indices, then (0,1,2)(3,2,4), then 0,1,2,0,2,3.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 3, 2, 4, 0, 1, 2, 0, 2, 3};
    // 22 indices in all: 6 + 4 stored ones, then 6 for the strip and 6 for the quad. The lists
    // made for drawing come after the stored indices, so the stored byte offsets stay valid.
    EXPECT_EQ(expected, IndexBytesAsIndices(indices.bytes));
    ASSERT_EQ(1, buffers.streamCount);
    // Five vertices of three floats: 5 * 12 = 60 bytes.
    EXPECT_EQ(60u, device.buffers[buffers.streams[0].buffer].bytes.size());
    EXPECT_EQ(12u, buffers.streams[0].stride);
    // The reference handed to the device for the upload is gone again.
    EXPECT_EQ(1, mesh->GetSharedData().GetRefCount());

    // With true, as for tessellation, the strip is drawn from its made list. That list starts
    // after the ten stored indices: 10 * 2 = 20 bytes.
    const SubMeshDrawRange strips = mesh->GetSubMeshDrawRange(0, true);
    EXPECT_EQ(kPrimitiveTriangles, strips.topology);
    EXPECT_EQ(20u, strips.firstIndexByte);
    EXPECT_EQ(6u, strips.indexCount);
    // Quads use their made list even with false. It follows the strip's six indices: 20 + 6 * 2 =
    // 32 bytes.
    const SubMeshDrawRange quads = mesh->GetSubMeshDrawRange(1, false);
    EXPECT_EQ(kPrimitiveTriangles, quads.topology);
    EXPECT_EQ(32u, quads.firstIndexByte);
    EXPECT_EQ(6u, quads.indexCount);
    // Without tessellation a strip is drawn as stored.
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh->GetSubMeshDrawRange(0, false).topology);

    // Nothing changed: nothing is uploaded again.
    const int updates = indices.updates;
    // The count was copied into an int first, because the record it came from is a reference that
    // changes with the device. Without the copy a second upload would be compared with itself.
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kShaderChannelMaskPosition, nullptr, false));
    EXPECT_EQ(updates, device.buffers[buffers.indexBuffer].updates);
}

// The case without a strip in front: four stored indices of two bytes put the made list at byte 8.
// It also shows that the CPU side splits the quad the same way, into (0,1,2) and (0,2,3).
TEST(Mesh, QuadSubMeshOnItsOwnStartsItsListAfterItsIndices)
{
    MeshDeviceScope scope;
    ScopedMesh mesh;
    FillMesh(*mesh, 4, {});
    const uint32_t quad[] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveQuads, 0));
    // Makes the buffers directly, without asking for them through GetMeshBuffers; the range is
    // read afterwards.
    mesh->CreateMeshBuffers();
    const SubMeshDrawRange range = mesh->GetSubMeshDrawRange(0, false);
    EXPECT_EQ(8u, range.firstIndexByte);
    EXPECT_EQ(6u, range.indexCount);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), Triangles(*mesh));
}

// Each refused edit has to leave the mesh as it was and log its message once. The cases share one
// mesh, so a case that changed it would spoil the ones after it as well as its own checks.
TEST(Mesh, EditingLimitsAndMessages)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 4, {0, 1, 2, 1, 3, 2});
    // One array serves three calls, which differ in the count they pass: 65536 and 3 are refused,
    // 65535 is taken at the end.
    std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    const uint32_t seven[] = {0, 1, 2, 0, 1, 2, 3};
    // Index 9 is past the four vertices. The same list is used for the sub-mesh case, where the
    // message is about sub-mesh 4 and not about the index.
    const uint32_t outside[] = {0, 1, 9};
    // The calls are stored as functions that refer to the locals above and run later in the loop,
    // so those arrays have to stay alive and unchanged until then.
    const struct
    {
        const char* name;
        std::function<bool()> run;
        const char* message;
    } cases[] = {
        {"65536 vertices", [&] { return mesh->SetVertices(many.data(), 65536); },
         "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."},
        {"fewer vertices than referenced", [&] { return mesh->SetVertices(many.data(), 3); },
         "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."},
        {"seven triangle indices", [&] { return mesh->SetTriangles(seven, 7, 0, true); },
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"index past the vertices", [&] { return mesh->SetTriangles(outside, 3, 0, true); },
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"sub-mesh out of range", [&] { return mesh->SetTriangles(outside, 3, 4, true); },
         "Failed setting triangles. Submesh index is out of bounds."},
        {"no indices", [&] { return mesh->SetIndices(nullptr, 3, 0, 0, 0); }, "failed setting triangles. triangles is NULL"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case, so a message logged by an earlier case cannot be counted
        // for this one.
        LogCapture log;
        EXPECT_FALSE(c.run()) << c.name;
        EXPECT_EQ(1u, log.Count(c.message)) << c.name;
        EXPECT_EQ(4u, mesh->GetVertexCount()) << c.name;
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 1, 3, 2}), Triangles(*mesh)) << c.name;
    }
    // Seven indices of lines are fine.
    EXPECT_TRUE(mesh->SetIndices(seven, 7, 0, kPrimitiveLines, 0));
    // So is the largest mesh.
    EXPECT_TRUE(mesh->SetVertices(many.data(), 65535));
    // By now the stored indices are the seven line indices, the largest of them 3, so a mesh of
    // 65535 vertices covers them. One vertex more was refused above.
    EXPECT_EQ(65535u, mesh->GetVertexCount());
}

// Runs a check with the wide (AVX2) editing walks and again without them.
template<class Check>
void WithEveryWalkWidth(Check check)
{
    // A failed ASSERT inside the check returns from the check alone, so the other width still runs
    // and the switch is still set back below. The trace tells which width a failure belongs to.
    for (bool wide : {true, false})
    {
        SCOPED_TRACE(wide ? "wide walks" : "narrow walks");
        SetMeshWideWalksAllowed(wide);
        check();
    }
    // The switch is not part of a mesh and would stay off for the tests that follow. It is set to
    // true, not to what it was before.
    SetMeshWideWalksAllowed(true);
}

// Long lists of 32-bit indices: one that does not fit in 16 bits is
// refused wherever it lies, whatever its low bits, and the mesh keeps its
// triangles; a list that fits keeps every index and gives its range.
TEST(Mesh, WideIndicesThatDoNotFitAreRefusedWhereverTheyLie)
{
    WithEveryWalkWidth([] {
        ScopedMesh mesh;
        FillMesh(*mesh, 4, {0, 1, 2});
        // The list runs 1, 2, 3, 1, 2, 3 and so on, 17 triangles in all. Vertex 0 is left out so
        // that the range has to start at 1 and count 3; a range taken from the vertex count would
        // be 0 and 4.
        std::vector<uint32_t> fitting;
        for (uint32_t i = 0; i < 51; ++i)
            fitting.push_back(1 + (i * 7) % 3);
        ASSERT_TRUE(mesh->SetTriangles(fitting.data(), uint32_t(fitting.size()), 0, true));
        EXPECT_EQ(fitting, Triangles(*mesh));
        EXPECT_EQ(1u, mesh->GetSubMesh(0).firstVertex);
        EXPECT_EQ(3u, mesh->GetSubMesh(0).vertexCount);
        // First, two in the middle, and last. An AVX2 register holds eight 32-bit values and 51 is
        // 6 * 8 + 3, so place 50 lies beyond the last full group of eight.
        for (uint32_t at : {0u, 17u, 31u, 50u})
            for (uint32_t value : {0x10000u, 0x10002u, 0x80000000u, 0xFFFFFFFFu})
            {
                // Cut to 16 bits, 0x10000 becomes 0 and 0x10002 becomes 2, both valid vertices, so
                // the check has to see the whole value. Read as signed, 0x80000000 and 0xFFFFFFFF
                // are negative and would pass a plain "less than 4".
                std::vector<uint32_t> indices = fitting;
                indices[at] = value;
                LogCapture log;
                EXPECT_FALSE(mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, true)) << at << " " << value;
                EXPECT_EQ(1u, log.Count("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 51, VertexCount: 4"))
                    << at << " " << value;
                // The mesh keeps the list set before the loop, which is also what makes each round
                // start from the same state.
                EXPECT_EQ(fitting, Triangles(*mesh)) << at << " " << value;
            }
    });
}

// Raising the vertex count from 3 to 5 has to fill the channels that were not rewritten: colours
// with white, the others with zero. The checks sit on both sides of the border between old and new
// vertices.
TEST(Mesh, GrowingKeepsOtherChannelsWhiteAndZero)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    const ColorRGBA32 red[3] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    const float uv[6] = {1, 1, 1, 1, 1, 1};
    mesh->SetColors32(red, 3);
    mesh->SetUVs(0, uv, 2, 3);
    std::vector<Vector3f> positions(5, Vector3f(0, 0, 0));
    // Positions alone are given at the new count; the colours and uvs still come from three
    // vertices.
    ASSERT_TRUE(mesh->SetVertices(positions.data(), 5));
    std::vector<ColorRGBA32> colors(5);
    mesh->ExtractColors32(colors.data());
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[2]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[3]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[4]);
    // Filled with 9 so that the zeros read back must have been written by the call. Two floats a
    // vertex: entry 5 is the end of vertex 2, and entries 6 to 9 belong to the two new vertices.
    std::vector<float> uvs(10, 9.0f);
    mesh->ExtractChannel(kVertexChannelTexCoord0, 2, uvs.data());
    EXPECT_EQ(1.0f, uvs[5]);
    EXPECT_EQ(0.0f, uvs[6]);
    EXPECT_EQ(0.0f, uvs[9]);
}

// Each channel added moves the ones already set within the block; whatever
// the order, every channel keeps its values and the layout stays in channel order.
TEST(Mesh, ChannelsSetOneAfterAnotherKeepEachOther)
{
    // The numbers are vertex channels. In the loops below, one that is not the normal, the colour
    // or the tangent counts as a uv set, and all uv sets get the same values.
    const std::vector<std::vector<int>> orders = {{1, 2, 3}, {3, 1, 2}, {7, 2, 1, 3}, {2, 7, 4, 3}, {1}, {3, 1}};
    for (const std::vector<int>& order : orders)
    {
        // Both are one more than a multiple of four, so a copy that works in fours has a vertex
        // left over.
        for (const uint32_t n : {5u, 9u})
        {
            ScopedMesh mesh;
            std::vector<Vector3f> positions, normals;
            std::vector<ColorRGBA32> colors;
            std::vector<float> uvs, tangents;
            // The value ranges do not overlap: with v at most 8, positions lie in 0 to 28, normals
            // in 30 to 58, tangents in 60 to 98 and uvs from 100 up. A float that ends up in
            // another channel or component is therefore noticed.
            for (uint32_t v = 0; v < n; ++v)
            {
                positions.push_back(Vector3f(float(v), 10.0f + v, 20.0f + v));
                normals.push_back(Vector3f(30.0f + v, 40.0f + v, 50.0f + v));
                colors.push_back(ColorRGBA32(uint8_t(v), uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3)));
                for (float f : {60.0f + v, 70.0f + v, 80.0f + v, 90.0f + v})
                    tangents.push_back(f);
            }
            for (uint32_t v = 0; v < n * 2; ++v)
                uvs.push_back(100.0f + v);
            // Positions come first since they set the vertex count that the other arrays are
            // checked against.
            ASSERT_TRUE(mesh->SetVertices(positions.data(), n));
            for (int channel : order)
            {
                if (channel == kVertexChannelNormal)
                    mesh->SetNormals(normals.data(), n);
                else if (channel == kVertexChannelColor)
                    mesh->SetColors32(colors.data(), n);
                else if (channel == kVertexChannelTangent)
                    mesh->SetTangents(reinterpret_cast<const Vector4f*>(tangents.data()), n);
                else
                    mesh->SetUVs(channel - kVertexChannelTexCoord0, uvs.data(), 2, n);
            }
            const std::string name = ::testing::PrintToString(order) + " " + std::to_string(n);
            std::vector<Vector3f> readPositions(n);
            // The positions are checked in each order, as they are already there when the other
            // channels come in beside them.
            mesh->ExtractVertices(readPositions.data());
            EXPECT_EQ(positions, readPositions) << name;
            // Sized for the widest channel, four floats a vertex. Narrower channels fill the front
            // part, and just that part is compared.
            std::vector<float> read(n * 4);
            for (int channel : order)
            {
                if (channel == kVertexChannelColor)
                {
                    std::vector<ColorRGBA32> readColors(n);
                    mesh->ExtractColors32(readColors.data());
                    EXPECT_EQ(colors, readColors) << name;
                    continue;
                }
                const int dimension = channel == kVertexChannelNormal ? 3 : channel == kVertexChannelTangent ? 4 : 2;
                mesh->ExtractChannel(channel, dimension, read.data());
                // The normals are read as one run of floats, which rests on Vector3f being three
                // floats without a gap.
                const float* expected = channel == kVertexChannelNormal    ? &normals[0].x
                                        : channel == kVertexChannelTangent ? tangents.data()
                                                                           : uvs.data();
                EXPECT_EQ(std::vector<float>(expected, expected + n * dimension), std::vector<float>(read.begin(), read.begin() + n * dimension))
                    << name << " channel " << channel;
            }
            // Offsets run in channel order with no gaps.
            const VertexData& data = mesh->GetVertexData();
            // Walks the present channels by number and adds up their sizes. A position, a normal,
            // a byte colour and a uv pair would give offsets 0, 12, 24 and 28, and a sum of 36.
            // The last sum has to be the stride, so nothing may follow the last channel either.
            uint32_t offset = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
                if (data.HasChannel(c))
                {
                    EXPECT_EQ(offset, data.GetChannel(c).offset) << name << " channel " << c;
                    offset += GetChannelFormatSize(data.GetChannel(c).format) * data.GetChannel(c).dimension;
                }
            EXPECT_EQ(offset, data.GetStream(0).stride) << name;
        }
    }
}

// Channels written whole are laid into the vertex block once, before
// anything reads, shares, uploads or resizes the vertices: what callers see
// is what writing them into the block one by one gives.
TEST(Mesh, ChannelsWrittenWholeJoinTheBlockBeforeAnyoneSeesThem)
{
    MeshDeviceScope scope;
    ScopedMesh mesh("Joined");
    FillMesh(*mesh, 3, {0, 1, 2});
    // Taken before the other channels are written, so those writes have to go to data of the
    // mesh's own and leave this holder's layout alone.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    const ColorRGBA32 colors[3] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12)};
    // These are replaced by the byte colours two calls later. The last write decides the format as
    // well as the values, which is checked further down.
    const ColorRGBAf floatColors[3] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    const float uvs[6] = {0.5f, 1, 2, 3, 4, 5};
    mesh->SetNormals(normals, 3);
    mesh->SetColors(floatColors, 3);
    mesh->SetColors32(colors, 3);
    mesh->SetUVs(0, uvs, 2, 3);
    // One tangent for three vertices. The pointer is the uv array, whose first four floats make up
    // that one vector; the mask below shows that no tangent channel came of it.
    mesh->SetTangents(reinterpret_cast<const Vector4f*>(uvs), 1); // refused: wrong length
    EXPECT_EQ(uint32_t(kShaderChannelMaskPosition | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0),
              mesh->GetChannelMask());
    // The reference taken before still holds positions alone.
    EXPECT_EQ(uint32_t(kShaderChannelMaskPosition), held->m_VertexData.GetChannelMask());
    // Each AcquireSharedMeshData in these tests is matched by a Release, or the data would outlive
    // its mesh.
    held->Release(kMemVertexData);

    // Growing the mesh keeps the written channels; the new vertex is white and zero.
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    ASSERT_TRUE(mesh->SetVertices(positions, 4));
    const VertexData& data = mesh->GetVertexData();
    // Position 12, normal 12, colour 4 and uv 8 bytes make 36. The colour comes after position and
    // normal, at 24, though the order of the calls was normal, colour, uv.
    EXPECT_EQ(36u, data.GetStream(0).stride);
    EXPECT_EQ(24u, data.GetChannel(kVertexChannelColor).offset);
    EXPECT_EQ(kChannelFormatColor, data.GetChannel(kVertexChannelColor).format);
    std::vector<ColorRGBA32> readColors(4);
    mesh->ExtractColors32(readColors.data());
    EXPECT_EQ(std::vector<ColorRGBA32>({colors[0], colors[1], colors[2], ColorRGBA32(255, 255, 255, 255)}), readColors);
    std::vector<float> readUVs(8);
    mesh->ExtractChannel(kVertexChannelTexCoord0, 2, readUVs.data());
    // Eight floats for four vertices: the six that were written and a zero pair for the new
    // vertex.
    EXPECT_EQ(std::vector<float>({0.5f, 1, 2, 3, 4, 5, 0, 0}), readUVs);

    // A channel written and then removed before anyone looked never appears;
    // the upload sees the joined layout.
    const Vector4f tangents[4] = {};
    mesh->SetTangents(tangents, 4);
    // A null array with count 0 removes a channel. The tangents go before they were ever read,
    // while the normals removed next were already part of the block.
    mesh->SetTangents(nullptr, 0);
    mesh->SetNormals(nullptr, 0);
    EXPECT_EQ(uint32_t(kShaderChannelMaskPosition | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0), mesh->GetChannelMask());
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kShaderChannelMaskPosition, nullptr, false));
    ASSERT_EQ(1, buffers.streamCount);
    // Without the normals: 12 + 4 + 8 = 24 bytes a vertex, and 96 bytes for the four.
    EXPECT_EQ(24u, buffers.streams[0].stride);
    EXPECT_EQ(4u * 24u, scope.Device().buffers[buffers.streams[0].buffer].bytes.size());
}

// A channel held back until the next one is written keeps its last write,
// whatever follows it: another write of itself, the same channel in another
// format, its removal, a channel of its own, a reader.
TEST(Mesh, AChannelHeldForTheNextOneKeepsItsLastWrite)
{
    // Each case sets normals, then does its own writes beginning with colours. Afterwards the
    // colours must be those of the last write, and the normals and uvs around them must be whole.
    const uint32_t n = 5;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors, otherColors;
    std::vector<ColorRGBAf> floatColors;
    std::vector<float> uvs, tangents;
    for (uint32_t v = 0; v < n; ++v)
    {
        normals.push_back(Vector3f(float(v), 1, 2));
        colors.push_back(ColorRGBA32(uint8_t(v), 10, 20, 30));
        otherColors.push_back(ColorRGBA32(40, uint8_t(v), 50, 60));
        // Green runs from 0 to 4 and 0.25 * 255 is 63.75, no whole number. These colours survive a
        // round trip as floats but not as bytes, so a format mistake cannot go unnoticed.
        floatColors.push_back(ColorRGBAf(0.25f, float(v), 0.5f, 1));
        for (float f : {100.0f + v, 200.0f + v, 300.0f + v, 400.0f + v})
            tangents.push_back(f);
        uvs.push_back(float(v));
        uvs.push_back(-float(v));
    }
    // Which of the colour arrays the mesh should hold at the end, or none when the channel was
    // removed.
    enum Colors
    {
        kNone,
        kFirst,
        kOther,
        kFloat
    };
    // One sequence of writes and what it leaves behind. The function gets a mesh that already has
    // positions, a triangle and normals.
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> writes;
        Colors colors;
        bool hasUVs;
    };
    const Vector4f* tangentArray = reinterpret_cast<const Vector4f*>(tangents.data());
    // In the case that reads, GetVertexData is called for its effect and its result dropped: the
    // colours must be the same when a reader comes between them and the uvs. The last case writes
    // nothing after the colours, so the checks themselves are the first to look.
    const std::vector<Case> cases = {
        {"written twice", [&](Mesh& m) { m.SetColors32(colors.data(), n); m.SetColors32(otherColors.data(), n); m.SetUVs(0, uvs.data(), 2, n); },
         kOther, true},
        {"then as floats", [&](Mesh& m) { m.SetColors32(colors.data(), n); m.SetColors(floatColors.data(), n); m.SetUVs(0, uvs.data(), 2, n); },
         kFloat, true},
        {"then removed", [&](Mesh& m) { m.SetColors32(colors.data(), n); m.SetColors32(nullptr, 0); m.SetUVs(0, uvs.data(), 2, n); }, kNone,
         true},
        {"then a channel of its own",
         [&](Mesh& m) {
             // Tangents come between the colours and the uvs, and the colours written first must
             // come through both.
             m.SetColors32(colors.data(), n);
             m.SetTangents(tangentArray, n);
             m.SetUVs(0, uvs.data(), 2, n);
         },
         kFirst, true},
        {"then read", [&](Mesh& m) { m.SetColors32(colors.data(), n); (void)m.GetVertexData(); m.SetUVs(0, uvs.data(), 2, n); }, kFirst, true},
        {"last written", [&](Mesh& m) { m.SetColors32(colors.data(), n); }, kFirst, false},
    };
    for (const Case& c : cases)
    {
        ScopedMesh mesh;
        FillMesh(*mesh, n, {0, 1, 2});
        mesh->SetNormals(normals.data(), n);
        c.writes(*mesh);
        // This check reads the vertex data, so from here on the written channels have to be in the
        // block.
        EXPECT_EQ(c.colors != kNone, mesh->GetVertexData().HasChannel(kVertexChannelColor)) << c.name;
        if (c.colors == kFloat)
        {
            // Read as four floats, not through ExtractColors32, since bytes could not hold these
            // values.
            std::vector<float> read(n * 4);
            mesh->ExtractChannel(kVertexChannelColor, 4, read.data());
            EXPECT_EQ(std::vector<float>(&floatColors[0].r, &floatColors[0].r + n * 4), read) << c.name;
        }
        else if (c.colors != kNone)
        {
            std::vector<ColorRGBA32> read(n);
            mesh->ExtractColors32(read.data());
            EXPECT_EQ(c.colors == kFirst ? colors : otherColors, read) << c.name;
        }
        std::vector<float> read(n * 3);
        mesh->ExtractChannel(kVertexChannelNormal, 3, read.data());
        EXPECT_EQ(std::vector<float>(&normals[0].x, &normals[0].x + n * 3), read) << c.name;
        // The 9s would stay if the call did nothing. For the case without uvs the channel is
        // missing and the read has to give zeros.
        read.assign(n * 2, 9.0f);
        mesh->ExtractChannel(kVertexChannelTexCoord0, 2, read.data());
        EXPECT_EQ(c.hasUVs ? uvs : std::vector<float>(n * 2, 0.0f), read) << c.name;
    }
}

// A mesh given positions alone: whoever looks first sees them in their own
// 12-byte vertices, with the values written and the bounds they give.
TEST(Mesh, PositionsOfANewMeshAreSeenAloneBeforeOtherChannels)
{
    MeshDeviceScope scope;
    // Static, so that the functions below can use the array without capturing it.
    static const Vector3f positions[3] = {Vector3f(1, -2, 3), Vector3f(-4, 5, -6), Vector3f(7, 8, 9)};
    // Each function is a different way of being the first to look at the vertices. Each gets a
    // mesh of its own in the loop, because a second reader on the same mesh would find the work
    // already done.
    const std::vector<std::function<void(Mesh&)>> readers = {
        [](Mesh& mesh) {
            std::vector<Vector3f> read(3);
            mesh.ExtractVertices(read.data());
            EXPECT_EQ(std::vector<Vector3f>(positions, positions + 3), read);
        },
        [](Mesh& mesh) {
            SharedMeshData* held = mesh.AcquireSharedMeshData();
            const VertexData& data = held->m_VertexData;
            // Three floats a vertex and nothing beside them, so the stored block can be compared
            // byte for byte with the input array.
            EXPECT_EQ(12u, data.GetStream(0).stride);
            EXPECT_EQ(0, std::memcmp(positions, data.GetDataPtr(), sizeof(positions)));
            held->Release(kMemVertexData);
        },
        [&scope](Mesh& mesh) {
            MeshBuffers buffers;
            ASSERT_TRUE(mesh.GetMeshBuffers(buffers, kShaderChannelMaskPosition, nullptr, false));
            ASSERT_EQ(1, buffers.streamCount);
            EXPECT_EQ(12u, buffers.streams[0].stride);
            const std::vector<uint8_t>& bytes = scope.Device().buffers[buffers.streams[0].buffer].bytes;
            // The sizes are compared first: the memcmp below reads 36 bytes and must not run on a
            // shorter buffer.
            ASSERT_EQ(sizeof(positions), bytes.size());
            EXPECT_EQ(0, std::memcmp(positions, bytes.data(), sizeof(positions)));
        },
        [](Mesh& mesh) {
            // Positions replaced at a new count before anyone looked.
            const Vector3f four[4] = {Vector3f(0, 0, 0), Vector3f(2, 2, 2), Vector3f(1, 1, 1), Vector3f(-1, 0, 0)};
            // The triangle (0,1,2) is already set. With a new vertex count both boxes are taken
            // anew: the mesh's reaches the fourth vertex at x = -1, the sub-mesh's covers the
            // three named ones up to (2,2,2).
            ASSERT_TRUE(mesh.SetVertices(four, 4));
            std::vector<Vector3f> read(4);
            mesh.ExtractVertices(read.data());
            EXPECT_EQ(std::vector<Vector3f>(four, four + 4), read);
            EXPECT_EQ(Vector3f(-1, 0, 0), mesh.GetBounds().GetMin());
            EXPECT_EQ(Vector3f(2, 2, 2), mesh.GetSubMesh(0).localAABB.GetMax());
        },
    };
    for (size_t r = 0; r < readers.size(); ++r)
    {
        ScopedMesh mesh;
        ASSERT_TRUE(mesh->SetVertices(positions, 3));
        const uint32_t triangle[3] = {0, 1, 2};
        ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, true));
        // The mask and the boxes are asked for before the reader runs. The smallest corner mixes
        // vertices: x and z from the second, y from the first.
        EXPECT_EQ(uint32_t(kShaderChannelMaskPosition), mesh->GetChannelMask()) << r;
        EXPECT_EQ(Vector3f(-4, -2, -6), mesh->GetBounds().GetMin()) << r;
        EXPECT_EQ(Vector3f(7, 8, 9), mesh->GetSubMesh(0).localAABB.GetMax()) << r;
        readers[r](*mesh);
        // Whichever way the vertices were read, they stay 12 bytes wide afterwards.
        EXPECT_EQ(12u, mesh->GetVertexData().GetStream(0).stride) << r;
    }
}

// The first channel staged takes the positions along into its block; the
// positions written after it, and positions held in halves, are what the
// joined block holds.
TEST(Mesh, PositionsTakenAlongWithTheFirstStagedChannelFollowLaterWrites)
{
    // The position values are small whole numbers and one half, which a 16-bit float holds
    // exactly. That is why both passes can compare for equality.
    const Vector3f first[3] = {Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    const Vector3f second[3] = {Vector3f(-1, 0.5f, 2), Vector3f(0, 0, 0), Vector3f(3, -2, 1)};
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    for (bool halves : {false, true})
    {
        ScopedMesh mesh;
        ASSERT_TRUE(mesh->SetVertices(first, 3));
        if (halves)
            mesh->SetChannelFormat(kVertexChannelPosition, kChannelFormatFloat16, 3);
        // The first channel beside the positions, written after their format was changed, so what
        // is taken along has to be in that format.
        mesh->SetNormals(normals, 3);
        std::vector<Vector3f> read(3);
        mesh->ExtractVertices(read.data());
        EXPECT_EQ(std::vector<Vector3f>(first, first + 3), read) << halves;
        EXPECT_EQ(halves ? kChannelFormatFloat16 : kChannelFormatFloat, mesh->GetVertexData().GetChannel(kVertexChannelPosition).format);

        // A second mesh, because reading the first has already joined its channels. Here the
        // positions are written again between the normals and the colours, with no reader in
        // between.
        ScopedMesh rewritten;
        ASSERT_TRUE(rewritten->SetVertices(first, 3));
        if (halves)
            rewritten->SetChannelFormat(kVertexChannelPosition, kChannelFormatFloat16, 3);
        rewritten->SetNormals(normals, 3);
        ASSERT_TRUE(rewritten->SetVertices(second, 3));
        // The temporary vector lives until the end of this statement, long enough for the call to
        // take its values.
        rewritten->SetColors32(std::vector<ColorRGBA32>(3, ColorRGBA32(1, 2, 3, 4)).data(), 3);
        rewritten->ExtractVertices(read.data());
        // The later positions have to win over those taken along with the normals, and the normals
        // must not be disturbed by them.
        EXPECT_EQ(std::vector<Vector3f>(second, second + 3), read) << halves;
        std::vector<float> readNormals(9);
        rewritten->ExtractChannel(kVertexChannelNormal, 3, readNormals.data());
        EXPECT_EQ(std::vector<float>(&normals[0].x, &normals[0].x + 9), readNormals) << halves;
    }
}

TEST(Mesh, ChannelArraysMustMatchTheVertices)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {});
    // Two normals for three vertices. The whole array is refused with a message, and no channel is
    // added for the part that would have fitted.
    const Vector3f normals[2] = {};
    LogCapture log;
    mesh->SetNormals(normals, 2);
    EXPECT_EQ(1u, log.Count("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."));
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));

    // Three-component texture coordinates are stored so; reading two drops
    // the third; a set the mesh lacks reads as zeros.
    const float uv[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    mesh->SetUVs(1, uv, 3, 3);
    EXPECT_EQ(3, mesh->GetVertexData().GetChannel(kVertexChannelTexCoord1).dimension);
    float two[6] = {}, missing[6] = {1, 1, 1, 1, 1, 1};
    mesh->ExtractChannel(kVertexChannelTexCoord1, 2, two);
    // Entry 2 is the first component of vertex 1, which is 4. Had the third component not been
    // dropped, the 3 of vertex 0 would stand here.
    EXPECT_EQ(4.0f, two[2]);
    mesh->ExtractChannel(kVertexChannelTexCoord2, 2, missing);
    EXPECT_EQ(0.0f, missing[5]);
    // A set above 3 or a dimension above 4 changes nothing.
    mesh->SetUVs(4, uv, 2, 3);
    // Five components for three vertices would be 15 floats, and the array has nine, so this has
    // to be turned away before anything is read.
    mesh->SetUVs(0, uv, 5, 3);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelTexCoord0));
}

// All sub-meshes share one index buffer, so giving one of them more indices moves those behind it.
// Setting six where three were shifts sub-mesh 1 from byte 6 to byte 12, and its indices must read
// the same afterwards.
TEST(Mesh, SubMeshRangesMoveWithTheirIndices)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 13, {});
    mesh->SetSubMeshCount(2, false);
    const uint32_t three[] = {0, 1, 2};
    // Names vertices 10 to 12 out of order and twice. The range is still first vertex 10 and a
    // count of 3.
    const uint32_t six[] = {10, 12, 11, 10, 11, 12};
    ASSERT_TRUE(mesh->SetTriangles(three, 3, 0, true));
    ASSERT_TRUE(mesh->SetTriangles(three, 3, 1, true));
    EXPECT_EQ(6u, mesh->GetSubMesh(1).firstByte);
    ASSERT_TRUE(mesh->SetTriangles(six, 6, 0, true));
    EXPECT_EQ(12u, mesh->GetSubMesh(1).firstByte);
    EXPECT_EQ(10u, mesh->GetSubMesh(0).firstVertex);
    EXPECT_EQ(3u, mesh->GetSubMesh(0).vertexCount);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(*mesh, 1));
    // Each sub-mesh's box holds only the vertices its indices name.
    EXPECT_EQ(Vector3f(11, 0.5f, 0), mesh->GetSubMesh(0).localAABB.m_Center);
    // Vertices 10, 11 and 12 have x from 10 to 12 and y of 0, 1, 0: centre (11, 0.5), extent (1,
    // 0.5).
    EXPECT_EQ(Vector3f(1, 0.5f, 0), mesh->GetSubMesh(0).localAABB.m_Extent);
    EXPECT_EQ(Vector3f(1, 0.5f, 0), mesh->GetSubMesh(1).localAABB.m_Center);

    mesh->SetSubMeshCount(3, false);
    ASSERT_TRUE(mesh->SetTriangles(three, 3, 2, true));
    // Dropping to one sub-mesh also drops the indices of the others; the six of sub-mesh 0 are
    // left.
    mesh->SetSubMeshCount(1, false);
    EXPECT_EQ(6u, mesh->GetTotalIndexCount());
    // The sub-meshes added again are empty. They start at the end of the stored indices, byte 12,
    // and the three indices that sub-mesh 2 once had do not come back.
    mesh->SetSubMeshCount(3, false);
    EXPECT_EQ(12u, mesh->GetSubMesh(2).firstByte);
    EXPECT_EQ(0u, mesh->GetSubMesh(2).indexCount);
    EXPECT_EQ(Vector3f(0, 0, 0), mesh->GetSubMesh(2).localAABB.m_Extent);
}

// A sub-mesh's box holds only the vertices its indices name, also when
// vertices it skips lie between its smallest and largest index.
TEST(Mesh, SubMeshBoundsSkipUnreferencedVerticesInsideTheIndexRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A mesh with one sub-mesh and the corners its box should have, worked out by hand from the
    // named vertices.
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        Vector3f min, max;
    };
    // In the face case the skipped vertex 0 lies at x = 5, but vertex 1 is named and lies there
    // too, so the box still reaches 5. In the repeated case there are six indices for four
    // vertices, yet vertex 0 is not among them: the number of indices does not tell whether all
    // vertices are named.
    const std::vector<Case> cases = {
        {"every vertex named", {{0, 0, 0}, {1, 2, 3}, {-1, 5, 0}}, {0, 1, 2}, {-1, 0, 0}, {1, 5, 3}},
        {"far vertex skipped", {{0, 0, 0}, {100, -100, 100}, {1, 1, 0}, {2, 0, 1}}, {0, 2, 3}, {0, 0, 0}, {2, 1, 1}},
        {"first on a face skipped, a later one named",
         {{5, 0, 0}, {5, 1, 0}, {0, 0, 0}, {1, 1, 1}},
         {1, 2, 3},
         {0, 0, 0},
         {5, 1, 1}},
        {"NaN components ignored", {{nan, 0, 0}, {1, nan, 2}, {3, 4, nan}}, {0, 1, 2}, {1, 0, 0}, {3, 4, 2}},
        {"repeated named vertices", {{9, 9, 9}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {1, 2, 3, 3, 2, 1}, {1, 1, 1}, {3, 3, 3}},
    };
    for (const Case& c : cases)
    {
        ScopedMesh mesh;
        ASSERT_TRUE(mesh->SetVertices(c.positions.data(), uint32_t(c.positions.size()))) << c.name;
        ASSERT_TRUE(mesh->SetTriangles(c.triangles.data(), uint32_t(c.triangles.size()), 0, true)) << c.name;
        // A reference into the mesh, good for the two checks because nothing edits the mesh
        // between them.
        const AABB& box = mesh->GetSubMesh(0).localAABB;
        EXPECT_EQ(c.min, box.GetMin()) << c.name;
        EXPECT_EQ(c.max, box.GetMax()) << c.name;
    }
}

// Large meshes with other channels beside the positions, NaN components and
// index lists longer than one walk: the mesh's and each sub-mesh's box equal
// those of a plain walk over the vertices the indices name.
TEST(Mesh, BoundsOfLargeInterleavedMeshesMatchAPlainWalk)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Large, and neither a multiple of two, three nor four, so walks in groups have a rest.
    constexpr uint32_t kVertices = 5003;
    std::vector<Vector3f> positions(kVertices), normals(kVertices, Vector3f(0, 0, 1));
    // Ordinary vertices stay within x -50 to 50, y 0 to 52 and z -12 to 0. The two extremes set
    // below lie far outside, so a box that takes one in wrongly, or misses it, differs plainly.
    for (uint32_t v = 0; v < kVertices; ++v)
        positions[v] = Vector3f(float((v * 37) % 101) - 50.0f, float((v * 11) % 53), float(v % 7) * -2.0f);
    positions[17].x = nan;
    positions[4000].y = nan;
    // Extremes only the "all" list names: the others must skip them.
    positions[2500] = Vector3f(500, -500, 500);
    positions[kVertices - 1] = Vector3f(-400, 400, -400);

    // The plain walk the mesh is measured against: one vertex and one axis at a time. A NaN makes
    // both comparisons false and so changes neither side, while the other axes of that vertex
    // still count.
    auto box = [&](const std::vector<uint32_t>& indices) {
        MinMaxAABB expected;
        for (uint32_t index : indices)
        {
            const Vector3f& p = positions[index];
            for (int axis = 0; axis < 3; ++axis)
            {
                const float value = (&p.x)[axis];
                if (value < (&expected.m_Min.x)[axis])
                    (&expected.m_Min.x)[axis] = value;
                if (value > (&expected.m_Max.x)[axis])
                    (&expected.m_Max.x)[axis] = value;
            }
        }
        // Returned as centre and extent, the form the mesh stores, so both sides go through the
        // same rounding and can be compared exactly.
        return AABB(expected.GetCenter(), expected.GetExtent());
    };
    // The loop names vertices 0 to 5000, and the three pushes add 5002, 0 and 1 to make 5004
    // indices. Vertex 5001 is not named, but it is an ordinary one inside the box.
    std::vector<uint32_t> all, skipping, longList;
    for (uint32_t v = 0; v + 2 < kVertices; v += 3)
        for (uint32_t k : {v, v + 1, v + 2})
            all.push_back(k);
    all.push_back(kVertices - 1);
    all.push_back(0);
    all.push_back(1);
    for (uint32_t index : all)
        if (index != 2500 && index != kVertices - 1)
            skipping.push_back(index);
    // Without its two extremes the list has 5002 indices; two zeros bring it back to 5004, as a
    // triangle list must be a multiple of three.
    while (skipping.size() % 3 != 0)
        skipping.push_back(0);
    // Over 30,000 indices; the extreme vertex 2500 only in their middle.
    for (int r = 0; r < 6; ++r)
        for (uint32_t index : skipping)
            longList.push_back(r == 3 && index == 2499 ? 2500 : index);

    // The normals share the block with the positions, so the box has to be taken from vertices
    // that are not packed one after another.
    ScopedMesh mesh;
    ASSERT_TRUE(mesh->SetVertices(positions.data(), kVertices));
    mesh->SetNormals(normals.data(), kVertices);
    mesh->SetSubMeshCount(3, false);
    ASSERT_TRUE(mesh->SetTriangles(all.data(), uint32_t(all.size()), 0, true));
    ASSERT_TRUE(mesh->SetTriangles(skipping.data(), uint32_t(skipping.size()), 1, true));
    ASSERT_TRUE(mesh->SetTriangles(longList.data(), uint32_t(longList.size()), 2, true));

    // The mesh's own box goes over all vertices, whatever the indices name, so it is checked
    // against a list of all of them.
    std::vector<uint32_t> every(kVertices);
    for (uint32_t v = 0; v < kVertices; ++v)
        every[v] = v;
    const std::vector<uint32_t>* lists[3] = {&all, &skipping, &longList};
    // The first pass checks the boxes taken while the arrays were set, the second those from
    // RecalculateBounds.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(box(every).m_Center, mesh->GetBounds().m_Center) << pass;
        EXPECT_EQ(box(every).m_Extent, mesh->GetBounds().m_Extent) << pass;
        for (uint32_t s = 0; s < 3; ++s)
        {
            EXPECT_EQ(box(*lists[s]).m_Center, mesh->GetSubMesh(s).localAABB.m_Center) << pass << " sub-mesh " << s;
            EXPECT_EQ(box(*lists[s]).m_Extent, mesh->GetSubMesh(s).localAABB.m_Extent) << pass << " sub-mesh " << s;
        }
        // The same answers when recalculated from the stored indices, with
        // the staged normals now laid out in the block.
        (void)mesh->GetVertexData();
        mesh->RecalculateBounds();
    }
}

// Counts around the walks' groups and runs: the box taken while the
// positions are copied is the mesh's and, when the indices name every
// vertex, the sub-mesh's; positions changed in place afterwards are seen.
TEST(Mesh, BoundsTakenWhileCopyingPositionsFollowLaterChanges)
{
    WithEveryWalkWidth([] {
        // Small counts up to one more than a group of eight, then 1024 itself, one more, and 2051,
        // which is 2 * 1024 + 3.
        for (uint32_t count : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 17u, 1024u, 1025u, 2051u})
        {
            std::vector<Vector3f> positions(count);
            for (uint32_t v = 0; v < count; ++v)
                positions[v] = Vector3f(float((v * 29) % 97) - 48.0f, float((v * 13) % 31), -float(v % 5));
            // Names each vertex in order, then fills the last triangle with zeros: one vertex
            // gives 0,0,0 and two give 0,1,0. Repeating vertex 0 does not change the box.
            std::vector<uint32_t> triangles;
            for (uint32_t v = 0; v < count; ++v)
                triangles.push_back(v);
            while (triangles.size() % 3 != 0)
                triangles.push_back(0);
            // std::min and std::max are enough here because these positions hold no NaN.
            MinMaxAABB expected;
            for (const Vector3f& p : positions)
                for (int axis = 0; axis < 3; ++axis)
                {
                    (&expected.m_Min.x)[axis] = std::min((&expected.m_Min.x)[axis], (&p.x)[axis]);
                    (&expected.m_Max.x)[axis] = std::max((&expected.m_Max.x)[axis], (&p.x)[axis]);
                }

            ScopedMesh mesh;
            ASSERT_TRUE(mesh->SetVertices(positions.data(), count)) << count;
            ASSERT_TRUE(mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, true)) << count;
            std::vector<Vector3f> copied(count);
            mesh->ExtractVertices(copied.data());
            EXPECT_EQ(positions, copied) << count;
            EXPECT_EQ(expected.m_Min, mesh->GetBounds().GetMin()) << count;
            EXPECT_EQ(expected.m_Max, mesh->GetBounds().GetMax()) << count;
            EXPECT_EQ(expected.m_Min, mesh->GetSubMesh(0).localAABB.GetMin()) << count;
            EXPECT_EQ(expected.m_Max, mesh->GetSubMesh(0).localAABB.GetMax()) << count;

            // A position moved through the writable data: both boxes reach it.
            const StridedChannelPointer p = mesh->GetWritableSharedData().m_VertexData.GetChannelPointer(kVertexChannelPosition, count - 1);
            const Vector3f far(1000, -1000, 1000);
            std::memcpy(p.pointer, &far, sizeof(far));
            // Setting the same triangles again makes the sub-mesh's box anew. It has to come from
            // the stored positions, not from the box remembered when they were copied.
            ASSERT_TRUE(mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, true)) << count;
            EXPECT_EQ(far.x, mesh->GetSubMesh(0).localAABB.GetMax().x) << count;
            EXPECT_EQ(far.y, mesh->GetSubMesh(0).localAABB.GetMin().y) << count;
            // The mesh's own box is brought up to date by this call.
            mesh->RecalculateBounds();
            EXPECT_EQ(far.z, mesh->GetBounds().GetMax().z) << count;
        }
    });
}

TEST(Mesh, TrianglesOfEveryTopology)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 4, {});
    mesh->SetSubMeshCount(2, false);
    const uint32_t quad[] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveQuads, 0));
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kPrimitivePoints, 0));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), Triangles(*mesh, 0));
    // Starts after the quads were read, so the counts below belong to the failing calls.
    LogCapture log;
    EXPECT_TRUE(Triangles(*mesh, 1).empty());
    EXPECT_EQ(1u, log.Count("Failed getting triangles. Submesh topology is lines or points."));
    // Sub-mesh 5 does not exist; the returned list is dropped, as the message is what is checked.
    Triangles(*mesh, 5);
    EXPECT_EQ(1u, log.Count("Failed getting triangles. Submesh index is out of bounds."));
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // Points have no triangles, but their stored indices can still be read as they are.
    mesh->GetIndices(indices, 1);
    EXPECT_EQ(4u, indices.size());
    mesh->GetIndices(indices, 2);
    EXPECT_EQ(1u, log.Count("Failed getting indices. Submesh index is out of bounds."));
}

// The data is shared by reference count and copied when one of several holders is about to change
// it. The holder keeps the old vertices, and the mesh goes on with data of its own.
TEST(Mesh, EditingASharedMeshCopiesItsData)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    // One reference is the mesh's and one is held here. After the edit the mesh has let go of this
    // data, which leaves one.
    EXPECT_EQ(2, held->GetRefCount());
    const Vector3f moved[3] = {Vector3f(5, 5, 5), Vector3f(6, 6, 6), Vector3f(7, 7, 7)};
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_NE(held, &mesh->GetSharedData());
    EXPECT_EQ(1, held->GetRefCount());
    Vector3f old;
    std::memcpy(&old, held->m_VertexData.GetChannelPointer(kVertexChannelPosition, 2).pointer, sizeof(old));
    // Vertex 2 as FillMesh placed it: x = 2, and y = 2 % 2 = 0.
    EXPECT_EQ(Vector3f(2, 0, 0), old);
    held->Release(kMemVertexData);
}

TEST(Mesh, BoundsFollowPositionsAndListenersHearOfThem)
{
    std::vector<std::string> log;
    // Declared outside the inner scope, so the listeners and their log are still there when the
    // mesh goes and tells them.
    RecordingListener first(log, "first"), second(log, "second");
    {
        ScopedMesh mesh;
        mesh->GetBoundsListeners().push_back(first.node);
        mesh->GetBoundsListeners().push_back(second.node);
        FillMesh(*mesh, 3, {0, 1, 2});
        EXPECT_EQ(Vector3f(1, 0.5f, 0), mesh->GetBounds().m_Center);
        EXPECT_EQ(Vector3f(1, 0.5f, 0), mesh->GetSubMesh(0).localAABB.m_Center);
        // Rewriting as many positions keeps the bounds.
        const Vector3f far[3] = {Vector3f(100, 0, 0), Vector3f(100, 0, 0), Vector3f(100, 0, 0)};
        // The count stays at three, and then the boxes are not taken again; a caller who moves
        // vertices this way has to call RecalculateBounds. A changed count does renew them.
        mesh->SetVertices(far, 3);
        EXPECT_EQ(Vector3f(1, 0.5f, 0), mesh->GetBounds().m_Center);
        // Throws away the notices about bounds so far. What is left in the log after the scope
        // comes from the mesh's end, in the order the listeners were added.
        log.clear();
    }
    EXPECT_EQ((std::vector<std::string>{"first away", "second away"}), log);
    // The mesh has also taken both nodes out of its list, so the listeners can be destroyed later
    // without touching a mesh that is gone.
    EXPECT_FALSE(first.node.IsInList());
    EXPECT_FALSE(second.node.IsInList());
}

TEST(Mesh, RecalculatedNormalsFaceOutOfTheTriangles)
{
    ScopedMesh mesh;
    const Vector3f square[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(square, 4);
    // Both triangles run counter-clockwise seen from +z: (1,0,0) x (1,1,0) = (0,0,1). Vertices 0
    // and 2 belong to both, and their normal must still have length 1, not the sum of 2.
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    mesh->SetTriangles(triangles, 6, 0, true);
    mesh->RecalculateNormals();
    float normals[12];
    mesh->ExtractChannel(kVertexChannelNormal, 3, normals);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(1.0f, normals[v * 3 + 2]) << v;
}

TEST(Mesh, UnreadableMeshesDropTheirCPUDataAfterUpload)
{
    MeshDeviceScope scope;
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    // Set before the upload, since the release below is what would drop the indices; the count of
    // 3 is checked afterwards.
    mesh->SetKeepIndices(true);
    mesh->UploadAndReleaseCPUData(true);
    EXPECT_FALSE(mesh->CanAccess());
    // The vertex bytes are gone, yet the counts still answer. Code that reads vertices has to look
    // at the pointer or CanAccess, not at the vertex count.
    EXPECT_EQ(nullptr, mesh->GetVertexData().GetDataPtr());
    EXPECT_EQ(3u, mesh->GetVertexCount());
    EXPECT_EQ(3u, mesh->GetTotalIndexCount());
    // Still drawn from its device buffers.
    MeshBuffers buffers;
    EXPECT_TRUE(mesh->GetMeshBuffers(buffers, kShaderChannelMaskPosition, nullptr, false));
    EXPECT_EQ(1, buffers.streamCount);
}

TEST(Mesh, HalfChannelsBecomeFloatsWhereTheDeviceCannotReadThem)
{
    MeshDeviceScope scope;
    ScopedMesh mesh;
    FillMesh(*mesh, 2, {});
    mesh->SetChannelFormat(kVertexChannelPosition, kChannelFormatFloat16, 3);
    // The mesh was given no normals; this adds the channel with four halves. After the conversion
    // it has three floats, so the dimension changes along with the format.
    mesh->SetChannelFormat(kVertexChannelNormal, kChannelFormatFloat16, 4);
    // Changed after the channels were set, so the conversion is what has to notice that the device
    // cannot read halves.
    GetGraphicsCaps().hasHalfVertexInput = false;
    mesh->ConvertToSupportedFormats();
    EXPECT_EQ(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kVertexChannelPosition).format);
    EXPECT_EQ(3, mesh->GetVertexData().GetChannel(kVertexChannelNormal).dimension);
    Vector3f positions[2];
    mesh->ExtractVertices(positions);
    // Vertex 1 at (1,1,0) comes through halves and back unchanged, since halves hold these values
    // exactly.
    EXPECT_EQ(Vector3f(1, 1, 0), positions[1]);
}

TEST(Mesh, CopyTransformedFromMovesPositionsAndTurnsNormals)
{
    ScopedMesh source, target;
    FillMesh(*source, 3, {0, 1, 2});
    const Vector3f up[3] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    source->SetNormals(up, 3);
    // Moves x by 10 and stretches y by 4: vertex 2 goes from (2,0,0) to (12,0,0) and vertex 1 from
    // (1,1,0) to (11,4,0).
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 3) = 10.0f;
    matrix.Get(1, 1) = 4.0f;
    target->CopyTransformedFrom(*source, matrix);
    Vector3f positions[3];
    target->ExtractVertices(positions);
    EXPECT_EQ(Vector3f(12, 0, 0), positions[2]);
    EXPECT_EQ(Vector3f(11, 4, 0), positions[1]);
    float normals[9];
    target->ExtractChannel(kVertexChannelNormal, 3, normals);
    // The y of vertex 1's normal. The stretch along y must not show in its length, which stays 1
    // instead of becoming 4 or a quarter. Compared with a tolerance because making a vector unit
    // length may round.
    EXPECT_FLOAT_EQ(1.0f, normals[4]);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(*target));
    // Bounds are copied, not transformed.
    EXPECT_EQ(source->GetBounds().m_Center, target->GetBounds().m_Center);
}

TEST(Mesh, ClearingDataARendererHoldsLeavesItsCopyAndKeepsLayoutAndBindPoses)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    // Added before the data is acquired below, so that it is part of what the mesh and the holder
    // share.
    mesh->GetWritableSharedData().m_BindPose.push_back(Matrix4x4f::identity);
    // As a renderer given the mesh holds its data.
    SharedMeshData* held = mesh->AcquireSharedMeshData();
    // With true, the channels and the bind poses stay while vertices and indices go. The holder's
    // data must keep its three vertices and three indices, so the clearing may not happen in
    // place.
    mesh->Clear(true);
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelPosition));
    EXPECT_EQ(1u, mesh->GetBindPose().size());
    EXPECT_EQ(3u, held->m_VertexData.GetVertexCount());
    EXPECT_EQ(3u, held->GetIndexCount());
    // The triangle is turned round this time, so indices left over from before the clear would be
    // noticed.
    FillMesh(*mesh, 3, {2, 1, 0});
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), Triangles(*mesh));
    held->Release(kMemVertexData);
    // Acquired again because the refilled mesh has other data by now. The second clear, with
    // false, drops the channels too, and this holder must not see that either.
    held = mesh->AcquireSharedMeshData();
    mesh->Clear(false);
    EXPECT_EQ(0u, mesh->GetChannelMask());
    EXPECT_EQ(3u, held->m_VertexData.GetVertexCount());
    held->Release(kMemVertexData);
}

namespace
{
// What the UI fills its worker mesh with for element k: a quad strip of
// 2 + 2k vertices (positions, colours, one uv set) offset by k.
struct ElementInput
{
    // The four arrays a UI element hands over; the first three have one entry for each vertex.
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> triangles;
};

// Each element differs from the others in size and in content, so data reused from one for another
// cannot pass as right by chance.
ElementInput MakeElement(int k)
{
    // Element 0 has 4 vertices and one quad, element 1 has 6 and two, element 2 has 8 and three.
    const uint32_t count = 4 + 2 * uint32_t(k);
    ElementInput input;
    for (uint32_t v = 0; v < count; ++v)
    {
        // The whole-number division gives two neighbouring vertices the same x, one at y = 0 and
        // one at y = 1. These pairs are the rungs of the strip.
        input.positions.push_back(Vector3f(float(v / 2 + k), float(v % 2), float(k)));
        input.colors.push_back(ColorRGBA32(uint8_t(40 * k), uint8_t(v), 7, 255));
        input.uvs.push_back(Vector2f(float(v) / float(count), float(k)));
    }
    // The quad between one rung and the next, as two triangles that share the edge from v + 1 to v
    // + 2.
    for (uint32_t v = 0; v + 2 < count; v += 2)
        input.triangles.insert(input.triangles.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3});
    return input;
}

// The order of calls matters. The clear takes away the old indices first: going from element 2 to
// element 0, indices up to 7 would make SetVertices refuse four vertices. The triangles come last,
// as they are checked against the new vertex count.
void FillElement(Mesh& mesh, const ElementInput& input)
{
    const uint32_t count = uint32_t(input.positions.size());
    mesh.Clear(true);
    mesh.SetVertices(input.positions.data(), count);
    mesh.SetColors32(input.colors.data(), count);
    mesh.SetUVs(0, &input.uvs[0].x, 2, count);
    mesh.SetTriangles(input.triangles.data(), uint32_t(input.triangles.size()), 0, true);
}

// What a renderer draws of data: layout, vertex bytes, indices and sub-mesh
// ranges, into out (which allocates nothing once it has the room).
void DrawnBytes(const SharedMeshData& data, std::vector<uint8_t>& out)
{
    const VertexData& vertices = data.m_VertexData;
    // Assigning replaces the former contents but keeps the vector's memory, which the test that
    // counts allocations depends on.
    out.assign(reinterpret_cast<const uint8_t*>(vertices.GetChannels()), reinterpret_cast<const uint8_t*>(vertices.GetChannels() + kShaderChannelCount));
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
    {
        const StreamInfo& info = vertices.GetStream(stream);
        // Three chosen fields are copied into an array first, so that nothing else in the struct
        // gets into the comparison.
        const uint32_t fields[3] = {info.channelMask, info.offset, info.stride};
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(fields), reinterpret_cast<const uint8_t*>(fields + 3));
    }
    // The padding behind the vertices is compared too, so bytes left there by a larger element
    // would show up as a difference.
    out.insert(out.end(), vertices.GetDataPtr(), vertices.GetDataPtr() + vertices.GetDataSize() + kVertexDataPadding);
    out.insert(out.end(), data.m_IndexBuffer.begin(), data.m_IndexBuffer.end());
    for (const SubMesh& sub : data.m_SubMeshes)
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&sub.firstByte), reinterpret_cast<const uint8_t*>(&sub.vertexCount + 1));
}
} // namespace

TEST(Mesh, RefilledForRenderersThatHoldItsDataItMakesNoNewDataOnceTheyLetGo)
{
    // The inputs and the bytes each element draws when its mesh is filled
    // from nothing, made before counting: where the global new goes through
    // the memory manager, the test's own vectors would be counted too.
    std::vector<ElementInput> inputs;
    // What each element should draw, by element number. The frames compare with it later.
    std::vector<std::vector<uint8_t>> fresh(3);
    size_t largest = 0;
    for (int k = 0; k < 3; ++k)
    {
        inputs.push_back(MakeElement(k));
        // A mesh of its own for each element, so nothing of another element can be in these bytes.
        ScopedMesh own;
        FillElement(*own, inputs.back());
        DrawnBytes(own->GetSharedData(), fresh[size_t(k)]);
        largest = std::max(largest, fresh[size_t(k)].size());
    }
    std::vector<uint8_t> drawn;
    // Room for the largest element up front, so filling this vector does not allocate while
    // allocations are counted.
    drawn.reserve(largest);
    ScopedMesh mesh;
    // Each element's renderer and its record hold the data it was last given;
    // the record lets go of the old one only after every element rebuilt.
    std::vector<SharedMeshData*> renderers(3, nullptr), records(3, nullptr);
    // One frame: the three elements are rebuilt one after another through the same mesh, starting
    // with another element each time. Then the records catch up, and last the drawn bytes are
    // checked.
    auto frame = [&](int firstElement) {
        for (int i = 0; i < 3; ++i)
        {
            const int k = (firstElement + i) % 3;
            FillElement(*mesh, inputs[size_t(k)]);
            // The renderer lets go of its old data only after the mesh was refilled, and the
            // record still holds that data too. During the rebuild the old and the new data of an
            // element therefore exist side by side.
            if (renderers[k] != nullptr)
                renderers[k]->Release(kMemVertexData);
            renderers[k] = mesh->AcquireSharedMeshData();
        }
        for (int k = 0; k < 3; ++k)
        {
            // The record takes a reference of its own before the old one is released, so renderer
            // and record can let go independently.
            renderers[k]->Retain();
            if (records[k] != nullptr)
                records[k]->Release(kMemVertexData);
            records[k] = renderers[k];
        }
        for (int k = 0; k < 3; ++k)
        {
            // Checked after all three rebuilds, so data of an earlier element that a later refill
            // wrote over would be caught here.
            DrawnBytes(*records[k], drawn);
            EXPECT_EQ(fresh[size_t(k)], drawn) << "element " << k;
        }
    };
    // The elements rebuild in another order each frame, so data moves between
    // elements of other sizes; once each has held the largest, nothing grows.
    for (int i = 0; i < 6; ++i)
        frame(i);
    // Six frames have run by now, so each starting element has come up twice. The next six repeat
    // the same orders with the counting on, and the difference must be zero.
    const long before = CountingAllocator::s_Allocations;
    BeginCounting();
    for (int i = 0; i < 6; ++i)
        frame(i);
    EndCounting();
    EXPECT_EQ(0, CountingAllocator::s_Allocations - before);
    for (int k = 0; k < 3; ++k)
    {
        // Each element's data has two references at the end, one from its renderer and one from
        // its record, and both are given back.
        renderers[k]->Release(kMemVertexData);
        records[k]->Release(kMemVertexData);
    }
}

// The first triangle list is cleared, and the new one is refused because index 3 is past three
// vertices. The mesh then has no triangles at all: the cleared ones must not return, and the
// refused ones must not be half set.
TEST(Mesh, TrianglesThatFailAfterAClearLeaveItEmpty)
{
    ScopedMesh mesh;
    LogCapture log;
    FillMesh(*mesh, 3, {0, 1, 2});
    mesh->Clear(true);
    FillMesh(*mesh, 3, {});
    const uint32_t outside[3] = {0, 1, 3};
    EXPECT_FALSE(mesh->SetTriangles(outside, 3, 0, true));
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
    EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount);
    // A list that fits is still accepted after the failure, so the refused call leaves nothing
    // behind that blocks the next one.
    const uint32_t inside[3] = {2, 1, 0};
    EXPECT_TRUE(mesh->SetTriangles(inside, 3, 0, true));
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), Triangles(*mesh));
    // The capture covers the whole test, so a count of one also says that the other calls did not
    // log this message.
    EXPECT_EQ(1u, log.Count("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 3"));
}

TEST(Mesh, ClearKeepsBoundsUntilTheyAreRecalculated)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    // A copy, not a reference, since the mesh's own box is what might change in the clear.
    const AABB before = mesh->GetBounds();
    mesh->Clear(true);
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelPosition));
    // The mesh has no vertices now but still reports the old box, so an empty mesh cannot be told
    // by its bounds; the vertex count tells it.
    EXPECT_EQ(before.m_Center, mesh->GetBounds().m_Center);
    FillMesh(*mesh, 3, {0, 1, 2});
    // With false the channels go as well, where the clear above kept the position channel.
    mesh->Clear(false);
    EXPECT_EQ(0u, mesh->GetChannelMask());
}
