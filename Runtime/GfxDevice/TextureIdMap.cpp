/*
 * Hands out texture and compute-buffer ids from two atomic counters and keeps one process-wide
 * hash map from texture id to native pointer. Allocating an id enters nothing in the map; Register
 * does that separately. Each map access takes gMapLock, and the map is created by Initialize or
 * Register, whichever runs first.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <atomic>
#include <mutex>
#include <google/dense_hash_map>

#include "Runtime/core/math/IntegerHash.h"

namespace
{
std::atomic<uint32_t> gTextureIDCounter{10};
std::atomic<uint32_t> gComputeBufferIDCounter{0};

struct TextureIDHash
{
    size_t operator()(uint32_t a) const { return JenkinsIntegerHash(a); }
};

typedef google::dense_hash_map<uint32_t, void*, TextureIDHash> TextureMap;
TextureMap* gMap = nullptr;
// A threaded device registers and finds its textures on its render thread
// while the main thread enters and erases the display's blit texture.
std::mutex gMapLock;

void InitializeUnlocked()
{
    if (gMap != nullptr)
        return;
    gMap = new TextureMap();
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase; neither may serve as a real key.
    gMap->set_empty_key(0xFFFFFFFFu);   // -1
    gMap->set_deleted_key(0xFFFFFFFEu); // -2
}
} // namespace

// fetch_add returns the old value, so the first texture id is 11 and the first compute-buffer id
// is 1.
TextureID AllocateTextureID() { return TextureID(gTextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1); }
ComputeBufferID AllocateComputeBufferID() { return ComputeBufferID(gComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1); }

void TextureIdMap::Initialize()
{
    std::lock_guard<std::mutex> lock(gMapLock);
    InitializeUnlocked();
}

void TextureIdMap::Cleanup()
{
    std::lock_guard<std::mutex> lock(gMapLock);
    delete gMap;
    gMap = nullptr;
}

void TextureIdMap::Register(TextureID id, void* nativeTexture)
{
    if (id.m_ID >= 0xFFFFFFFEu)
        return; // the map's reserved keys
    std::lock_guard<std::mutex> lock(gMapLock);
    // Initialize would lock gMapLock a second time and deadlock, hence the unlocked variant.
    InitializeUnlocked();
    (*gMap)[id.m_ID] = nativeTexture;
}

bool TextureIdMap::Unregister(TextureID id)
{
    if (id.m_ID >= 0xFFFFFFFEu)
        return false;
    std::lock_guard<std::mutex> lock(gMapLock);
    return gMap != nullptr && gMap->erase(id.m_ID) != 0;
}

void* TextureIdMap::Find(TextureID id)
{
    if (id.m_ID >= 0xFFFFFFFEu)
        return nullptr;
    std::lock_guard<std::mutex> lock(gMapLock);
    if (gMap == nullptr)
        return nullptr;
    // Unlike operator[], find adds no record for an unknown id.
    TextureMap::const_iterator it = gMap->find(id.m_ID);
    return it == gMap->end() ? nullptr : it->second;
}

size_t TextureIdMap::Size()
{
    std::lock_guard<std::mutex> lock(gMapLock);
    return gMap ? gMap->size() : 0;
}
