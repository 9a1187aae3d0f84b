#pragma once
// Vertex-by-vertex drawing without a mesh. Vertices go straight into a
// dynamic-buffer chunk and are drawn when the primitive ends or the chunk
// fills; every device shares this through the base class.
#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// One immediate vertex: position, normal, colour, four 3-component UVs.
struct ImmediateVertexRecord
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexRecord) == 88, "immediate vertices are 88 bytes");

enum
{
    kImmediateVertexStride = 88,
    // A multiple of 2, 3 and 4, so lists restart cleanly in a new chunk.
    kImmediateChunkVertices = 768,
    kImmediateDefaultChannels = 0x7F,
    kImmediateShapeCube = 0,
    kImmediateShapeSphere = 1
};

struct ImmediateModeData
{
    GfxDevice* device = nullptr;
    uint32_t channelMask = kImmediateDefaultChannels;
    uint32_t defaultChannelMask = kImmediateDefaultChannels;
    VertexChannelsInfo layout{};
    uint8_t* writePointer = nullptr;
    DynamicVBOChunkHandle chunk;
    uint32_t vertexCount = 0;
    ImmediateVertexRecord current{};
    ImmediateVertexRecord saved{};
    GfxPrimitiveType topology = kPrimitiveTriangles;
};

// The single-stream layout of the immediate vertex (all floats).
VertexChannelsInfo GetImmediateVertexLayout();
// Resets the attributes a new primitive starts from (the position stays).
void ResetImmediateAttributes(ImmediateVertexRecord& v);

ImmediateModeData* CreateImmediateModeData(GfxDevice& device);
void DestroyImmediateModeData(ImmediateModeData* data);
