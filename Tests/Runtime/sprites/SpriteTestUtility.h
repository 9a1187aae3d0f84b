#pragma once
// Sprites, textures and sprite renderers made the way loading makes them,
// destroyed when the holder goes; stored forms written and read back.
#include <vector>

#include "Runtime/core/object/Object.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

template<class T>
class ScopedObject
{
public:
    ScopedObject()
    {
        m_Object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Object->Reset();
        m_ID = m_Object->GetInstanceID();
    }
    ~ScopedObject() { Destroy(); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;

    void Destroy()
    {
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
    }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* get() const { return m_Object; }
    InstanceID id() const { return m_ID; }

private:
    T* m_Object;
    InstanceID m_ID;
};

// A w x h px rectangle at the texture's origin, pivot in the centre.
inline void MakeRectSprite(Sprite& sprite, Texture2D* texture, float w, float h, float pixelsPerUnit = 100.0f)
{
    sprite.GetRenderData().texture = texture;
    sprite.SetRect(Rectf(0, 0, w, h));
    sprite.SetPivot(Vector2f(0.5f, 0.5f));
    sprite.SetPixelsToUnits(pixelsPerUnit);
    sprite.BuildRectGeometry();
    sprite.AwakeAfterLoad(4);
}

inline void ReadStored(const Bytes& bytes, Object& object, uint32_t options = 0)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    BinaryReadTransfer transfer(options, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.TransferRead(transfer);
    transfer.GetCachedReader().End();
}
