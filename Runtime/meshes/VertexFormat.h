#pragma once
// One shared object per distinct vertex layout. Renderers ask it for the
// device declaration of the channels a shader reads; it fills channels the
// geometry lacks from a lower texture-coordinate set or from the device's
// default streams, and caches the answer per request.
#include <cstdint>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class VertexDeclaration;

class VertexFormat
{
public:
    VertexFormat(uint32_t id, const VertexChannelsInfo& layout, bool deviceOwned);

    // From 1 upwards in creation order.
    uint32_t GetId() const { return m_Id; }
    // Channels with a non-zero dimension.
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsInfo& GetLayout() const { return m_Layout; }
    // 1 + the highest stream among the present channels (1 when none).
    uint32_t GetStreamCount() const;

    // The declaration for the channels a shader reads; extraFormat (or null)
    // describes streams that follow this format's streams.
    VertexDeclaration* GetVertexDeclaration(uint32_t shaderChannels, const VertexFormat* extraFormat);
    // The eight entries GetVertexDeclaration hands the device.
    VertexChannelsInfo BuildDeclarationLayout(uint32_t shaderChannels, const VertexFormat* extraFormat) const;
    // Forgets the cached declarations (their device went away).
    void ClearDeclarations();

private:
    struct CachedDeclaration
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };

    uint32_t m_Id;
    uint32_t m_ChannelMask;
    VertexChannelsInfo m_Layout;
    dynamic_array<CachedDeclaration> m_Declarations;
    const GfxDevice* m_DeclarationDevice;
    bool m_DeviceOwned;
};

class VertexFormatCache
{
public:
    VertexFormatCache();
    ~VertexFormatCache();
    VertexFormatCache(const VertexFormatCache&) = delete;
    VertexFormatCache& operator=(const VertexFormatCache&) = delete;

    // The format of the layout, made with the next id when new.
    VertexFormat* GetVertexFormat(const VertexChannelsInfo& layout);
    size_t GetFormatCount() const;
    void ClearDeclarations();

private:
    struct Impl;
    Impl* m_Impl;
};

VertexFormatCache& GetVertexFormatCache();

// Appends the device's default streams for the channels a shader needs and
// the geometry lacks: at most one normal-and-tangent stream and one stream
// for the others, in the order the declarations number them.
void AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t& streamCount, uint32_t vertexCount,
                             uint32_t shaderChannels, uint32_t availableChannels);

// Geometry drawn with one stream in the default formats; each instance is
// listed at construction and finds its format on first use.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t channels);
    uint32_t GetChannelMask() const { return m_Channels; }
    VertexFormat* GetVertexFormat();
    // Gives every listed instance its format.
    static void InitializeAll();
    // The cache that made the formats is going away.
    static void ForgetFormats(StaticVertexFormat* first);

private:
    uint32_t m_Channels;
    VertexFormat* m_Format;
    StaticVertexFormat* m_Next;
};
