#pragma once
// Meshes made the way scripts make them, destroyed when the holder goes;
// the stored form of an object.
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

// The stored form an object writes of itself.
inline Bytes WriteObject(Object& object, uint32_t options = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(memory);
    object.TransferWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

class ScopedMesh
{
public:
    explicit ScopedMesh(const char* name = "Test Mesh")
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Mesh->Reset();
        m_Mesh->SetName(name);
        m_Mesh->AwakeAfterLoad(4);
        m_ID = m_Mesh->GetInstanceID();
    }
    ~ScopedMesh()
    {
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
    }
    ScopedMesh(const ScopedMesh&) = delete;
    ScopedMesh& operator=(const ScopedMesh&) = delete;

    Mesh* operator->() const { return m_Mesh; }
    Mesh& operator*() const { return *m_Mesh; }
    Mesh* get() const { return m_Mesh; }

private:
    Mesh* m_Mesh;
    InstanceID m_ID;
};

// n vertices along x at y = index, and the given triangle list.
inline void FillMesh(Mesh& mesh, uint32_t vertexCount, const std::vector<uint32_t>& triangles)
{
    std::vector<Vector3f> positions;
    for (uint32_t v = 0; v < vertexCount; ++v)
        positions.push_back(Vector3f(float(v), float(v % 2), 0.0f));
    mesh.SetVertices(positions.data(), vertexCount);
    if (!triangles.empty())
        mesh.SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, true);
}
