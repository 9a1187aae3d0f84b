/*
 * Keeps a group's alpha within 0 to 1 and sends a message through the hierarchy when the group's
 * effect may have changed. No combined alpha is stored here: GetGroupAlpha multiplies it up the
 * parent chain at each call, and GetCanvasAlpha links those chains across parent canvases.
 */
#include "Runtime/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Runtime/ui/Canvas.h"

NORVA_IMPLEMENT_OBJECT(UI::CanvasGroup)
NORVA_IMPLEMENT_OBJECT_FACTORY(UI::CanvasGroup)

namespace UI
{
namespace
{
void HandleParentOrChildrenChanged(CanvasGroup& group, MessageData&)
{
    if (group.GetEnabled())
        group.NotifyCanvasGroupChanged();
}

float Clamp01(float value)
{
    // std::clamp would pass NaN through, since its comparisons are all false, so NaN is turned
    // into 0 first.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
} // namespace

CanvasGroup::CanvasGroup(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Alpha(1.0f), m_Interactable(true), m_BlocksRaycasts(true), m_IgnoreParentGroups(false)
{
}

CanvasGroup::~CanvasGroup() = default;

void CanvasGroup::InitializeClass()
{
    RegisterMessageHandler<CanvasGroup, &HandleParentOrChildrenChanged>(Messages::kOnTransformParentChanged, nullptr);
    RegisterMessageHandler<CanvasGroup, &HandleParentOrChildrenChanged>(Messages::kOnTransformChildrenChanged, nullptr);
}

void CanvasGroup::CleanupClass()
{
}

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = Clamp01(alpha);
    if (GetEnabled())
        NotifyCanvasGroupChanged();
}

void CanvasGroup::NotifyCanvasGroupChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy())
        return;
    if (Transform* t = go->QueryComponent<Transform>())
        t->SendMessageToHierarchy(Messages::kOnCanvasGroupChanged);
}

void CanvasGroup::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The notice is left out only when both bits are set; a mode of 0x1 or 0x4 alone still sends
    // it.
    if ((mode & 0x5) != 0x5)
        NotifyCanvasGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Loading writes the field directly, past the clamp in SetAlpha, so the range is restored
    // here.
    m_Alpha = Clamp01(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    NotifyCanvasGroupChanged();
}

void CanvasGroup::RemoveFromManager()
{
    // Sent without asking GetEnabled, as a group that leaves changes the alpha below it too.
    NotifyCanvasGroupChanged();
}

// With 0.5 on t, 0.8 on its parent and a base of 0.5 the result is 0.2. If the 0.8 group ignores
// its parents, the walk ends there with 0.4 and the base is not applied.
float GetGroupAlpha(Transform* t, const Transform* stop, float base)
{
    float a = 1.0f;
    for (int depth = 0; t != nullptr && t != stop && depth < 100000; ++depth, t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group is passed over entirely: its ignore flag does not end the walk either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        a *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return a;
    }
    return a * base;
}

float GetCanvasAlpha(Canvas& canvas)
{
    // The walk stops short of the parent canvas's transform because the recursive call starts
    // there; a group on that object is thus counted once.
    Canvas* parent = canvas.GetParentCanvas();
    return GetGroupAlpha(canvas.GetTransformPtr(), parent != nullptr ? parent->GetTransformPtr() : nullptr,
                         parent != nullptr ? GetCanvasAlpha(*parent) : 1.0f);
}

template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

NORVA_IMPLEMENT_TRANSFER(UI::CanvasGroup)
} // namespace UI
