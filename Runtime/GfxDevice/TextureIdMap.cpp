#include "Runtime/GfxDevice/TextureIdMap.h"

#include <atomic>
#include <google/dense_hash_map>

namespace
{
std::atomic<uint32_t> gTextureIDCounter{10};
std::atomic<uint32_t> gComputeBufferIDCounter{0};

// Bob Jenkins' 32-bit integer hash.
struct TextureIDHash
{
    size_t operator()(uint32_t a) const
    {
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

typedef google::dense_hash_map<uint32_t, void*, TextureIDHash> TextureMap;
TextureMap* gMap = nullptr;

TextureMap& Map()
{
    if (gMap == nullptr)
        TextureIdMap::Initialize();
    return *gMap;
}
} // namespace

TextureID AllocateTextureID() { return TextureID(gTextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1); }
ComputeBufferID AllocateComputeBufferID() { return ComputeBufferID(gComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1); }

void TextureIdMap::Initialize()
{
    if (gMap != nullptr)
        return;
    gMap = new TextureMap();
    gMap->set_empty_key(0xFFFFFFFFu);   // -1
    gMap->set_deleted_key(0xFFFFFFFEu); // -2
}

void TextureIdMap::Cleanup()
{
    delete gMap;
    gMap = nullptr;
}

void TextureIdMap::Register(TextureID id, void* nativeTexture)
{
    if (id.m_ID >= 0xFFFFFFFEu)
        return; // the map's reserved keys
    Map()[id.m_ID] = nativeTexture;
}

bool TextureIdMap::Unregister(TextureID id)
{
    if (gMap == nullptr || id.m_ID >= 0xFFFFFFFEu)
        return false;
    return gMap->erase(id.m_ID) != 0;
}

void* TextureIdMap::Find(TextureID id)
{
    if (gMap == nullptr || id.m_ID >= 0xFFFFFFFEu)
        return nullptr;
    TextureMap::const_iterator it = gMap->find(id.m_ID);
    return it == gMap->end() ? nullptr : it->second;
}

size_t TextureIdMap::Size() { return gMap ? gMap->size() : 0; }
