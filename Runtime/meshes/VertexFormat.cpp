/*
 * Turns vertex layouts into shared format objects and answers shader channel requests with device
 * declarations. A layout is looked up in a cache that owns one format per distinct byte pattern,
 * and each format keeps its own sorted list of declarations. Channels the geometry lacks are
 * redirected to a lower texture-coordinate set or to default streams, which
 * AddDefaultVertexStreams binds at draw time. One lock guards the cache map and the declaration
 * lists, and a change of device empties those lists. Static formats sit in a linked list so their
 * cached pointers can be reset before the cache is destroyed.
 */
#include "Runtime/meshes/VertexFormat.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/meshes/VertexData.h"

namespace
{
// Formats and their declaration caches are reached from every thread that
// builds draw calls.
Mutex& FormatLock()
{
    // A function-local static is built on first use, so the lock also works for callers that run
    // during static initialisation.
    static Mutex s_Lock;
    return s_Lock;
}

bool IsTexCoord(int channel)
{
    return channel >= kVertexChannelTexCoord0 && channel <= kVertexChannelTexCoord3;
}
} // namespace

// Dimension alone decides whether a channel is present. The layout is not altered afterwards, so
// the mask computed here stays valid.
VertexFormat::VertexFormat(uint32_t id, const VertexChannelsInfo& layout, bool deviceOwned)
    : m_Id(id), m_ChannelMask(0), m_Layout(layout), m_Declarations(kMemGeometry), m_DeclarationDevice(nullptr), m_DeviceOwned(deviceOwned)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            m_ChannelMask |= 1u << c;
}

// Gaps count too: channels in streams 0 and 2 give 3.
uint32_t VertexFormat::GetStreamCount() const
{
    uint32_t count = 1;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Layout.channels[c].dimension != 0)
            count = std::max<uint32_t>(count, m_Layout.channels[c].stream + 1u);
    return count;
}

// Streams are numbered in three runs: this format's, then extraFormat's, then the defaults. With
// one stream in each format, the extra stream 0 becomes 1 and the first default stream is 2. A
// channel found nowhere keeps dimension 0 in the result.
VertexChannelsInfo VertexFormat::BuildDeclarationLayout(uint32_t shaderChannels, const VertexFormat* extraFormat) const
{
    const uint32_t required = GetGraphicsCaps().defaultChannels;
    const uint32_t mask = shaderChannels & (m_ChannelMask | required | kShaderChannelMaskTexCoords) & kShaderChannelMaskAll;

    uint32_t streamCount = GetStreamCount();
    ChannelInfo extra[kShaderChannelCount] = {};
    if (extraFormat != nullptr)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            extra[c] = extraFormat->m_Layout.channels[c];
            if (extra[c].dimension != 0)
                extra[c].stream = uint8_t(extra[c].stream + streamCount);
        }
        streamCount += extraFormat->GetStreamCount();
    }
    // When both formats hold a channel, the extra one wins.
    auto entryOf = [&](int c) -> const ChannelInfo& { return extra[c].dimension != 0 ? extra[c] : m_Layout.channels[c]; };

    VertexChannelsInfo result = {};
    int normalTangentStream = -1;
    int otherStream = -1;
    for (int c = 0; c < kShaderChannelCount && (mask >> c) != 0; ++c)
    {
        const uint32_t bit = 1u << c;
        if ((mask & bit) == 0)
            continue;
        const ChannelInfo& entry = entryOf(c);
        if (entry.dimension != 0)
        {
            result.channels[c] = entry;
            continue;
        }
        // A missing set reads the nearest lower one present: a shader reading set 2 of geometry
        // with only set 0 gets the entry of set 0. This comes before the defaults, so real
        // coordinates are preferred to constant ones.
        if (IsTexCoord(c))
        {
            int lower = c - 1;
            while (lower >= kVertexChannelTexCoord0 && entryOf(lower).dimension == 0)
                --lower;
            if (lower >= kVertexChannelTexCoord0)
            {
                result.channels[c] = entryOf(lower);
                continue;
            }
        }
        if ((required & bit) == 0)
            continue;
        const bool normalOrTangent = c == kVertexChannelNormal || c == kVertexChannelTangent;
        // Each group takes its stream number when its first channel needs it, so an unused group
        // leaves no gap.
        int& stream = normalOrTangent ? normalTangentStream : otherStream;
        if (stream < 0)
            stream = int(streamCount++);
        // Two 4-byte entries share each default stream: normal 0 and tangent 4 in one, colour 0
        // and everything else 4 in the other. This matches the stride of 8 in
        // AddDefaultVertexStreams.
        const uint8_t offset = (c == kVertexChannelNormal || c == kVertexChannelColor) ? 0 : 4;
        result.channels[c] = ChannelInfo{uint8_t(stream), offset, kChannelFormatColor, 4};
    }
    return result;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t shaderChannels, const VertexFormat* extraFormat)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = m_DeviceOwned ? GetRealGfxDevice() : GetGfxDevice();
    const uint32_t mask = shaderChannels & (m_ChannelMask | GetGraphicsCaps().defaultChannels | kShaderChannelMaskTexCoords);
    // The extra format's id fills the upper half: id 3 with mask 0x0B gives 0x30000000B. Cache ids
    // start at 1, so such a key cannot equal one made without an extra format.
    const uint64_t key = extraFormat != nullptr ? (uint64_t(extraFormat->GetId()) << 32) | mask : mask;

    Mutex::AutoLock lock(FormatLock());
    // Declarations are valid for one device only, so the list is emptied before the search when
    // the device differs.
    if (m_DeclarationDevice != &device)
    {
        m_Declarations.clear();
        m_DeclarationDevice = &device;
    }
    auto found = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                                  [](const CachedDeclaration& entry, uint64_t k) { return entry.key < k; });
    if (found != m_Declarations.end() && found->key == key)
        return found->declaration;

    const VertexChannelsInfo layout = BuildDeclarationLayout(shaderChannels, extraFormat);
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // The position is saved as an index because push_back may move the storage and invalidate
    // found. The new entry is then rotated into place: keys 2, 5, 9 plus 7 become 2, 5, 7, 9,
    // keeping the order lower_bound relies on. If push_back fails, the declaration is still
    // returned, just not cached.
    const size_t index = size_t(found - m_Declarations.begin());
    if (m_Declarations.push_back(CachedDeclaration{key, declaration}))
        std::rotate(m_Declarations.begin() + index, m_Declarations.end() - 1, m_Declarations.end());
    return declaration;
}

// Takes no lock itself; VertexFormatCache::ClearDeclarations calls it with FormatLock held.
void VertexFormat::ClearDeclarations()
{
    m_Declarations.clear();
    m_DeclarationDevice = nullptr;
}

struct VertexFormatCache::Impl
{
    // Compares raw bytes, so leftover values in an absent channel make a separate format. Layouts
    // should start zeroed, as StaticVertexFormat does.
    struct LayoutLess
    {
        bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
        {
            return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) < 0;
        }
    };
    std::map<VertexChannelsInfo, VertexFormat*, LayoutLess> formats;
    uint32_t lastId = 0;
};

VertexFormatCache::VertexFormatCache() : m_Impl(NORVA_NEW(Impl, kMemGeometry)()) {}

// Formats handed out are owned here and die with the cache.
VertexFormatCache::~VertexFormatCache()
{
    if (m_Impl == nullptr)
        return;
    for (auto& entry : m_Impl->formats)
        NORVA_DELETE(entry.second, kMemGeometry);
    NORVA_DELETE(m_Impl, kMemGeometry);
}

VertexFormat* VertexFormatCache::GetVertexFormat(const VertexChannelsInfo& layout)
{
    if (m_Impl == nullptr)
        return nullptr;
    // Search and insertion share one lock hold, so two threads asking for the same new layout get
    // the same object.
    Mutex::AutoLock lock(FormatLock());
    auto found = m_Impl->formats.find(layout);
    if (found != m_Impl->formats.end())
        return found->second;
    VertexFormat* format = NORVA_NEW(VertexFormat, kMemGeometry)(m_Impl->lastId + 1, layout, false);
    if (format == nullptr)
        return nullptr;
    // The id is used up only once the allocation has succeeded.
    ++m_Impl->lastId;
    m_Impl->formats.emplace(layout, format);
    return format;
}

size_t VertexFormatCache::GetFormatCount() const
{
    Mutex::AutoLock lock(FormatLock());
    return m_Impl != nullptr ? m_Impl->formats.size() : 0;
}

void VertexFormatCache::ClearDeclarations()
{
    Mutex::AutoLock lock(FormatLock());
    if (m_Impl != nullptr)
        for (auto& entry : m_Impl->formats)
            entry.second->ClearDeclarations();
}

namespace
{
VertexFormatCache* s_VertexFormatCache = nullptr;
// Null before any constructor runs, so global StaticVertexFormat objects can link themselves in
// whatever their initialisation order.
StaticVertexFormat* s_StaticVertexFormats = nullptr;

void ForgetDeviceDeclarations()
{
    if (s_VertexFormatCache != nullptr)
        s_VertexFormatCache->ClearDeclarations();
}

// The static formats drop their pointers first, since the objects they point to are deleted with
// the cache. A later request then builds a new cache and looks the formats up again.
void DestroyVertexFormatCache(void*)
{
    StaticVertexFormat::ForgetFormats(s_StaticVertexFormats);
    NORVA_DELETE(s_VertexFormatCache, kMemGeometry);
    s_VertexFormatCache = nullptr;
}

InitCleanupRegistration s_VertexFormatCacheRegistration(nullptr, &DestroyVertexFormatCache);
} // namespace

VertexFormatCache& GetVertexFormatCache()
{
    if (s_VertexFormatCache == nullptr)
    {
        s_VertexFormatCache = NORVA_NEW(VertexFormatCache, kMemGeometry)();
        // Declarations belong to the device that made them; a new device
        // starts without any.
        GetGlobalCallbacks().graphicsDeviceStarted.Register(&ForgetDeviceDeclarations);
    }
    return *s_VertexFormatCache;
}

// Appends at streamCount and stops at four streams in total. Missing normal and tangent together
// add one stream, not two.
void AddDefaultVertexStreams(GfxDevice& device, VertexStreamSource* streams, int32_t& streamCount, uint32_t vertexCount,
                             uint32_t shaderChannels, uint32_t availableChannels)
{
    const uint32_t missing = shaderChannels & ~availableChannels & GetGraphicsCaps().defaultChannels & kShaderChannelMaskAll;
    bool normalTangentAdded = false;
    bool otherAdded = false;
    for (int c = 0; c < kShaderChannelCount && streamCount < kMaxVertexStreams; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        const bool normalOrTangent = c == kVertexChannelNormal || c == kVertexChannelTangent;
        bool& added = normalOrTangent ? normalTangentAdded : otherAdded;
        if (added)
            continue;
        added = true;
        // The count is clamped so that the conversion to int cannot turn negative.
        VertexBuffer* buffer = device.GetDefaultVertexBuffer(normalOrTangent ? 1 : 0, int(std::min<uint32_t>(vertexCount, 0x7FFFFFFF)));
        streams[streamCount++] = VertexStreamSource{buffer, 8};
    }
}

// Instances are never unlinked, so each must live as long as the list is walked.
StaticVertexFormat::StaticVertexFormat(uint32_t channels) : m_Channels(channels), m_Format(nullptr), m_Next(s_StaticVertexFormats)
{
    s_StaticVertexFormats = this;
}

VertexFormat* StaticVertexFormat::GetVertexFormat()
{
    // A failed lookup leaves the pointer null, and the next call tries again.
    if (m_Format == nullptr)
    {
        VertexChannelsInfo layout = {};
        BuildSingleStreamChannelLayout(m_Channels, kDefaultChannelFormats, layout.channels);
        m_Format = GetVertexFormatCache().GetVertexFormat(layout);
    }
    return m_Format;
}

void StaticVertexFormat::ForgetFormats(StaticVertexFormat* first)
{
    for (StaticVertexFormat* format = first; format != nullptr; format = format->m_Next)
        format->m_Format = nullptr;
}

void StaticVertexFormat::InitializeAll()
{
    for (StaticVertexFormat* format = s_StaticVertexFormats; format != nullptr; format = format->m_Next)
        format->GetVertexFormat();
}
