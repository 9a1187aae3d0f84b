/*
 * Turns a channel number into an address and a step inside the vertex bytes, going from the
 * channel to its stream and then to the vertex; the format-checked form tests the channel first
 * and then uses the plain one.
 */
#include "Runtime/meshes/VertexChannelAccess.h"

StridedChannelPointer GetChannelPointer(const VertexLayoutView& layout, int32_t channel, uint64_t vertexIndex)
{
    if (channel < 0 || channel >= kVertexChannelCount || layout.vertexBytes == nullptr || layout.channels == nullptr)
        return StridedChannelPointer{nullptr, 1};
    const ChannelInfo& info = layout.channels[channel];
    if (info.dimension == 0 || info.stream >= layout.streamCount || layout.streams == nullptr)
        return StridedChannelPointer{nullptr, 1};
    const StreamInfo& stream = layout.streams[info.stream];
    const uint64_t stride = stream.stride;
    const uint32_t channelStart = stream.offset + static_cast<uint32_t>(info.offset);
    // With a stream offset of 32, a channel offset of 12 and a stride of 24, vertex 2 lies at byte
    // 32 + 12 + 48 = 92.
    return StridedChannelPointer{layout.vertexBytes + channelStart + vertexIndex * stride, stride};
}

StridedChannelPointer GetChannelPointerIfFormat(const VertexLayoutView& layout, int32_t channel, int32_t format, int32_t minDimension)
{
    if (channel < 0 || channel >= kVertexChannelCount || layout.channels == nullptr)
        return StridedChannelPointer{nullptr, 0};
    const ChannelInfo& info = layout.channels[channel];
    if (static_cast<int32_t>(info.format) == format && static_cast<int32_t>(info.dimension) >= minDimension)
        return GetChannelPointer(layout, channel, 0);
    return StridedChannelPointer{nullptr, 0};
}
