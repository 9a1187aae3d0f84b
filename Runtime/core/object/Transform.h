#pragma once
// Transform: places a game object in the scene tree. This is the object-link
// half of the class (father, children, staging pose and scene); the per-tree
// node arrays that hold the authoritative pose are added on top of it.
#include <cstdint>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/utility/DynamicArray.h"

class NorvaScene;

class Transform : public Norva::Component
{
    NORVA_DECLARE_OBJECT(Transform, Norva::Component)
public:
    enum SetParentOption
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    // Identity rotation, zero position, unit scale.
    void Reset() override;

    // --- tree queries (object links) ---
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }
    // True when ancestor is this transform or one of its ancestors.
    bool IsChildOf(const Transform& ancestor) const;
    // Position of child in m_Children, or -1.
    int FindChildIndex(const Transform* child) const;

    // Re-parents by the object links and lets the game object follow the new
    // parent's activity. Refused (false) while either game object is being
    // destroyed, while either parent is being (de)activated, or when the new
    // parent lies below this transform.
    bool SetParent(Transform* newParent, int options = kWorldPositionStays);
    // Leaves the father's child list ahead of destruction (m_Father is kept).
    void RemoveFromParent();

    // A path of child names separated by '/', ".." for the father, a leading
    // '/' for a global search. Null for any miss.
    Transform* FindRelativeTransformWithPath(const char* path, bool activeOnly) const;

    NorvaScene* GetSceneInternal() const { return m_Scene; }
    void SetSceneInternal(NorvaScene* scene) { m_Scene = scene; }

    // Staging pose: the serialized values.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position) { m_LocalPosition = position; }
    void SetLocalRotation(const Quaternionf& rotation) { m_LocalRotation = rotation; }
    void SetLocalScale(const Vector3f& scale) { m_LocalScale = scale; }

private:
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    NorvaScene* m_Scene;
};

// The first active transform whose path (names from a root or from any active
// game object) matches; a leading '/' limits the first name to roots.
Transform* FindActiveTransformWithPath(const char* path);
