#pragma once
// One vertex channel of a mesh's vertex bytes as a strided pointer. Mesh,
// particle and canvas code reach positions, normals and the other channels
// through these; the mesh's vertex data forwards its layout here.
#include <cstdint>

// ChannelInfo: one channel's stream, offset, format and dimension.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum VertexChannel : int32_t
{
    kVertexChannelNone = -1,
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord1 = 4,
    kVertexChannelTexCoord2 = 5,
    kVertexChannelTexCoord3 = 6,
    kVertexChannelTangent = 7,
    kVertexChannelCount = 8,
};

// Format code 0: 32-bit float components.
constexpr uint8_t kVertexFormatFloat = 0;

struct StreamInfo
{
    // Channels stored in the stream.
    uint32_t channelMask = 0;
    // Where the stream's data starts inside the vertex bytes.
    uint32_t offset = 0;
    uint8_t stride = 0;
};

// The layout of a mesh's vertex bytes, as the accessors read it.
struct VertexLayoutView
{
    const ChannelInfo* channels = nullptr; // kVertexChannelCount entries
    const StreamInfo* streams = nullptr;
    uint8_t* vertexBytes = nullptr; // null while the mesh has none
    uint32_t streamCount = 0;        // entries of streams
};

// Add stride to reach the next vertex.
struct StridedChannelPointer
{
    void* pointer;
    uint64_t stride;
};

// {null, 1} for channel -1, an absent channel, a channel naming a stream the
// layout does not have, or no vertex bytes.
StridedChannelPointer GetChannelPointer(const VertexLayoutView& layout, int32_t channel, uint64_t vertexIndex);
// Vertex 0 of the channel when it holds format with at least minDimension
// components, otherwise {null, 0}. channel must be 0 to 7.
StridedChannelPointer GetChannelPointerIfFormat(const VertexLayoutView& layout, int32_t channel, int32_t format, int32_t minDimension);
