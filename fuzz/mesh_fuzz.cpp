// Feeds arbitrary bytes to the mesh stored form (native and swapped byte
// order) and to the compressed mesh's stored form, then uses what was read:
// uploads it to the null device, asks for every sub-mesh's draw range,
// the triangles, the bounds and the normals. Channel tables, counts,
// sub-mesh ranges and indices that do not match the bytes are refused when
// read, before anything is sized or drawn by them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "fuzz/FuzzEngine.h"

namespace
{
Mesh* NewMesh()
{
    Object* object = Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread);
    return object != nullptr ? static_cast<Mesh*>(object) : nullptr;
}

// Everything later code does with a loaded mesh.
void UseMesh(Mesh& mesh)
{
    mesh.AwakeAfterLoad(3);
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, kShaderChannelMaskAll, nullptr, false);
    for (uint32_t s = 0; s < mesh.GetSubMeshCount() && s < 64; ++s)
    {
        mesh.GetSubMeshDrawRange(s, true);
        mesh.GetSubMeshDrawRange(s, false);
    }
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles);
    mesh.RecalculateBounds();
    if (mesh.GetVertexCount() <= kMeshMaxVertexCount)
        mesh.RecalculateNormals();
}

template<class Transfer>
void ReadMesh(std::vector<uint8_t>& bytes)
{
    Mesh* mesh = NewMesh();
    if (mesh == nullptr)
        return;
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    Transfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    mesh->Transfer(transfer);
    transfer.GetCachedReader().End();
    UseMesh(*mesh);
    DestroyObject(mesh);
}

void ReadCompressedMesh(std::vector<uint8_t>& bytes)
{
    Mesh* mesh = NewMesh();
    if (mesh == nullptr)
        return;
    CompressedMesh compressed;
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks source(blocks, bytes.size(), bytes.size());
    BinaryReadTransfer transfer(kSerializeGameRelease, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    compressed.Transfer(transfer);
    transfer.GetCachedReader().End();
    if (compressed.Decompress(*mesh))
        UseMesh(*mesh);
    DestroyObject(mesh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    // Uploads go to a device that keeps buffers in plain memory.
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
    ReadMesh<BinaryReadTransfer>(bytes);
    ReadMesh<SwappedBinaryReadTransfer>(bytes);
    ReadCompressedMesh(bytes);
    return 0;
}
