#include "Runtime/core/object/Component.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

namespace Norva
{
NORVA_IMPLEMENT_OBJECT(Component)
NORVA_IMPLEMENT_OBJECT_FACTORY(Component)

Component::Component(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

Component::~Component() = default;

void Component::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()),
                      m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}

const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

uint32_t Component::GetSupportedMessageMask() const
{
    return 0;
}

void Component::OnSupportedMessagesChanged(uint32_t)
{
}

void Component::WillDestroyGameObject()
{
}

void Component::Deactivate(int)
{
}

bool Component::HasEnabledFlag() const
{
    return false;
}

bool Component::GetEnabled() const
{
    return true;
}

void Component::SetEnabled(bool)
{
    WarningStringObject(Format("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.", GetClassName()),
                        GetInstanceID());
}

InstanceID Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : kInstanceIDNone;
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

void Component::DispatchMessage(const MessageRecord& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->DispatchMessage(message, data);
}
}

// The owner link; cloning copies a component into a copy that already has
// its own owner, so the link is left alone then.
template<class TransferFunction>
void Norva::Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.HasOption(kCloningObject))
        transfer.Transfer(m_GameObject, "m_GameObject", kMetaReferenceMember | kMetaStrongReference);
}

NORVA_IMPLEMENT_TRANSFER(Norva::Component)
