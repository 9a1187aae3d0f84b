#pragma once
// UI::CanvasGroup: fades a subtree as a whole. Its alpha multiplies the
// alpha of every canvas renderer and nested canvas below it; its
// interaction and raycast flags are stored here for the UI library.
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class Transform;

namespace UI
{
class Canvas;

class CanvasGroup : public Behaviour
{
    NORVA_DECLARE_OBJECT(CanvasGroup, Behaviour)
    NORVA_DECLARE_TRANSFER(CanvasGroup)
public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    void NotifyCanvasGroupChanged();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

// The product of the enabled groups from t up to, not including, stop
// (the top of the hierarchy when none), times base unless a group there
// ignores its parents.
float GetGroupAlpha(Transform* t, const Transform* stop, float base);
// The groups above the canvas, through its parent canvases.
float GetCanvasAlpha(Canvas& canvas);
} // namespace UI
