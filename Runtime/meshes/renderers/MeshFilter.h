#pragma once
// MeshFilter names the mesh of a game object and hands it to the game
// object's mesh renderer.
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/PPtr.h"

class Mesh;

class MeshFilter : public Norva::Component
{
    NORVA_DECLARE_OBJECT(MeshFilter, Norva::Component)
    NORVA_DECLARE_TRANSFER(MeshFilter)
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshFilter() override;

    // Older files call the mesh m_LodMesh; a component added to the game
    // object gets the filter's mesh.
    static void InitializeClass();
    // Drops the field renames the initialise step registered.
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    void WillDestroyGameObject() override;

    // Sets the mesh and hands it to the renderer, even when unchanged.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // The renderer gets the filter's mesh when it differs.
    void AssignMeshToRenderer();
    void ClearRendererMesh();

private:
    PPtr<Mesh> m_Mesh;
};
