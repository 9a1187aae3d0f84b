#pragma once
// Norva::Component: an object that belongs to exactly one GameObject.
#include <cstdint>

#include "Runtime/core/object/EditorExtension.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class GameObject;
struct MessageRecord;
struct MessageData;

namespace Norva
{
class Component : public EditorExtension
{
    NORVA_DECLARE_OBJECT(Component, EditorExtension)
    NORVA_DECLARE_TRANSFER(Component)
public:
    Component(MemoryLabel label, ObjectCreationMode mode);
    ~Component() override;

    // Derived classes call this step first.
    void AwakeAfterLoad(int mode) override;
    // Re-lists the component in a game object that lost track of it.
    void CheckConsistency() override;
    // The game object's name; the class name while detached.
    const char* GetName() const override;
    // Renames the game object; nothing while detached.
    void SetName(const char* name) override;

    // --- operations appended by components, in slot order ---
    // Bits of the messages this component wants; OR-ed into the game
    // object's mask so that senders can skip game objects nobody listens on.
    virtual uint32_t GetSupportedMessageMask() const;
    virtual void OnSupportedMessagesChanged(uint32_t mask);
    virtual void WillDestroyGameObject();
    // Told when the game object leaves the active hierarchy.
    virtual void Deactivate(int mode);
    virtual bool HasEnabledFlag() const;
    virtual bool GetEnabled() const;
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    InstanceID GetGameObjectInstanceID() const;
    // True when attached to a game object that is active in the hierarchy.
    bool IsActive() const;

    // Sends the message to every component of the owning game object;
    // nothing while detached.
    void DispatchMessage(const MessageRecord& message, MessageData& data);

private:
    friend class ::GameObject;
    GameObject* m_GameObject;
};
}
