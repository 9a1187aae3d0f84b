// Feeds arbitrary bytes to the sprite stored form (native and swapped byte
// order), then uses what was read the way the engine does: wakes it (UVs),
// asks for its bounds, margins and polygon outline, and draws it as a batch
// run and alone on the null device. Index data that does not make whole
// triangles of the stored vertices, and unusable pixels-per-unit values, are
// refused when read, before anything is drawn by them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "fuzz/FuzzEngine.h"

namespace
{
void UseSprite(Sprite& sprite)
{
    sprite.AwakeAfterLoad(3);
    sprite.GetBounds(Vector2f(0, 0), true, false);
    sprite.GetPadding();
    sprite.GetInnerUV();
    if (sprite.IsPolygon())
    {
        dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
        sprite.GenerateOutline(200, true, paths, 0, 0.25f);
    }
    SharedSpriteRenderData* data = sprite.GetRenderData().GetSharedData();
    if (data->vertices.empty() || data->indices.empty())
        return;
    RenderNode nodes[2];
    SpriteNodeRecord records[2];
    RenderNodeDrawItem items[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        nodes[i].worldMatrix = Matrix4x4f::identity;
        records[i].renderData = data;
        records[i].flips = uint16_t(i == 0 ? 0x0001 : 0x0100);
        nodes[i].customData = &records[i];
        items[i] = RenderNodeDrawItem{i, 0};
    }
    DrawSpriteNodeBatch(nodes, items, 2, 0x8F);
    DrawSpriteNode(nodes, 0, 0x0D, 0);
    GetGfxDevice().DynamicVBONewFrame(AdvanceDynamicVBOFrame());
}

template<class Transfer>
void ReadSprite(std::vector<uint8_t>& bytes)
{
    Object* object = Object::Produce(TypeOf<Sprite>(), 0, kMemBaseObject, kCreateOnMainThread);
    if (object == nullptr)
        return;
    Sprite& sprite = *static_cast<Sprite*>(object);
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    sprite.Transfer(transfer);
    transfer.GetCachedReader().End();
    UseSprite(sprite);
    DestroyObject(&sprite);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    SetSelectedGraphicsAPIProvider([]() { return 0; });
    SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
    InitializeGfxDevice(kGfxCreateDirect);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    ReadSprite<BinaryReadTransfer>(bytes);
    ReadSprite<SwappedBinaryReadTransfer>(bytes);
    return 0;
}
