/*
 * Lets mesh tests inspect what reaches the graphics device without a real one. A MeshDeviceScope
 * installs a MeshTestDevice through the null renderer's factory, and code under test then calls it
 * like any other device. Its overrides note their arguments in public members, and the buffer
 * updates, deletions and draws go on to NullGfxDevice. Tests read or clear those members through
 * Device(), which must happen before the scope ends, because the records are destroyed with the
 * device.
 */
#pragma once
// A null device that keeps what meshes hand it: the bytes and name of every
// buffer, the declarations asked for (with their layouts), the draws and the
// shared data released through it. Installed as the engine's device for the
// life of a MeshDeviceScope.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/core/utility/ThreadSharedObject.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"

// Keeps the layout it was made from, which serves both as the lookup key in GetVertexDeclaration
// and as something tests can check.
class TestVertexDeclaration : public VertexDeclaration
{
public:
    explicit TestVertexDeclaration(const VertexChannelsInfo& layout) : layout(layout) {}
    VertexChannelsInfo layout;
};

class MeshTestDevice : public NullGfxDevice
{
public:
    struct BufferRecord
    {
        std::vector<uint8_t> bytes;
        std::string name;
        int updates = 0;
        // A deleted buffer keeps its record, so its bytes and name can still be checked
        // afterwards.
        bool deleted = false;
    };
    // Streams and ranges are copied because the caller's arrays need not outlive the call. The
    // buffer and declaration pointers are only borrowed.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
        VertexDeclaration* declaration;
        uint32_t channels;
    };

    std::map<const GfxBuffer*, BufferRecord> buffers;
    // Held by pointer so that declarations already handed out stay valid when the vector grows.
    std::vector<std::unique_ptr<TestVertexDeclaration>> declarations;
    std::vector<Draw> draws;
    // Counts every request, including those answered with an existing declaration, so it can
    // exceed the size of the list above.
    int declarationRequests = 0;
    int releasedVertexData = 0;

    void UpdateBuffer(GfxBuffer* buffer, int mode, int usage, size_t size, const void* data, uint32_t flags) override
    {
        BufferRecord& record = buffers[buffer];
        // Each update replaces the recorded bytes entirely. With null data the range is empty
        // whatever the size: 64 bytes of null data record 0 bytes.
        record.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data != nullptr ? size : 0));
        ++record.updates;
        NullGfxDevice::UpdateBuffer(buffer, mode, usage, size, data, flags);
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // Indexing the map with null would add a record for a buffer that does not exist, and
        // LiveBufferCount would then look it over too.
        if (buffer != nullptr)
            buffers[buffer].deleted = true;
        NullGfxDevice::DeleteBuffer(buffer);
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override { buffers[buffer].name = name != nullptr ? name : ""; }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        ++declarationRequests;
        // Layouts match only when all their bytes are equal. Equal layouts share one declaration,
        // so tests can compare declarations by pointer.
        for (const auto& declaration : declarations)
            if (std::memcmp(&declaration->layout, &layout, sizeof(layout)) == 0)
                return declaration.get();
        declarations.push_back(std::make_unique<TestVertexDeclaration>(layout));
        return declarations.back().get();
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channelMask) override
    {
        draws.push_back({indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                         std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration, channelMask});
        NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    void ReleaseVertexData(ThreadSharedObject* data) override
    {
        ++releasedVertexData;
        GfxDevice::ReleaseVertexData(data);
    }

    size_t LiveBufferCount() const
    {
        // Counts buffers that were updated or named and not deleted since: three recorded and one
        // deleted gives 2.
        size_t n = 0;
        for (const auto& entry : buffers)
            n += entry.second.deleted ? 0 : 1;
        return n;
    }
};

// Makes a MeshTestDevice the engine's device; restores the caps it changes.
class MeshDeviceScope
{
public:
    MeshDeviceScope()
    {
        // The provider and factory must be in place before InitializeGfxDevice, which uses them to
        // create the device. Both are cleared afterwards so that later initialisations do not get
        // a test device.
        SetSelectedGraphicsAPIProvider([]() { return 0; });
        SetGfxDeviceFactory(kGfxRendererNull, []() -> GfxDevice* { return new MeshTestDevice(); });
        InitializeGfxDevice(kGfxCreateDirect);
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
    }
    ~MeshDeviceScope()
    {
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        // These are fixed values, not ones saved by the constructor. A test that changes other
        // caps has to restore them itself.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.defaultChannels = 4;
        caps.hasHalfVertexInput = true;
        caps.hasByteVertexInput = true;
        caps.needsVertexColorReorder = false;
    }
    // A copy would run the destructor twice and tear down the engine's device a second time.
    MeshDeviceScope(const MeshDeviceScope&) = delete;
    MeshDeviceScope& operator=(const MeshDeviceScope&) = delete;

    // The cast holds only while the device installed by this scope is still the engine's current
    // one.
    MeshTestDevice& Device() { return static_cast<MeshTestDevice&>(GetGfxDevice()); }
};
