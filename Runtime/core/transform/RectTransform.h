#pragma once
// UI::RectTransform: a Transform whose local x and y follow from anchors in
// the parent's rectangle, a pivot, an anchored position and a size delta. It
// caches its own rectangle (in its own space) and lays out its rectangle
// children whenever that rectangle changes. Main thread only.
#include <cstdint>

#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/transform/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    NORVA_DECLARE_OBJECT(RectTransform, Transform)
    NORVA_DECLARE_TRANSFER(RectTransform)
public:
    // RecalculateRect results.
    enum RecalculateFlags
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2
    };

    RectTransform(MemoryLabel label, ObjectCreationMode mode);
    ~RectTransform() override;

    void AwakeAfterLoad(int mode) override;
    void Reset() override;
    void ResetForNewObject() override;
    void Deactivate(int mode) override;

    static void InitializeClass();
    static void CleanupClass();
    // The animation binding of the local position's z, when the animation
    // module is present; the class callbacks call these.
    static void RegisterAnimationBinding();
    static void UnregisterAnimationBinding();

    // Recomputed first (without notifications) when stale.
    Rectf GetRect();
    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetAnchoredPosition() const { return m_AnchoredPosition; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }

    // Nothing when the value is within 10 units in the last place of the
    // current one; otherwise store and lay out with notifications.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionWithoutNotification(const Vector2f& value) { m_AnchoredPosition = value; }
    // Takes the anchors, anchored position, size and pivot of source without
    // laying out or notifying; the rectangle is recomputed when next asked.
    // Used for clones, whose transforms are copied field by field.
    void CopyLayoutFrom(const RectTransform& source);

    void UpdateRectTransform(bool notify);
    // Rectangle in the parent's space.
    Rectf CalculateAnchorRect();
    Vector3f GetLocalPositionFromAnchors();
    // RecalculateFlags.
    int RecalculateRect();

    void SaveRectForReparent(Vector3f& worldPosition, Vector2f& size);
    void RestoreRectAfterReparent(const Vector3f& worldPosition, const Vector2f& size, bool notify);

    void SendReapplyDrivenProperties();
    Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenByObject(Object*) {}
    void SetDrivenProperties(uint32_t) {}

    // Reaction to "OnTransformChanged" (data: the change flags).
    void OnTransformChanged(int flags);

    bool IsRectDirty() const { return m_RectDirty != 0; }

private:
    bool SetIfDifferent(Vector2f& field, const Vector2f& value);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    uint8_t m_PositionStale;
    uint8_t m_RectDirty;
};

// Two floats count as equal when they share a sign and their bit patterns are
// at most maxUlps apart; of different signs only when they compare equal.
bool CompareApproximatelyUlps(float a, float b, int32_t maxUlps);
}

// The script API's "SendReapplyDrivenProperties"; nothing happens until it is
// installed.
typedef void ReapplyDrivenPropertiesFunction(UI::RectTransform& rectTransform);
void SetReapplyDrivenPropertiesHandler(ReapplyDrivenPropertiesFunction* handler);

// What a sprite drawn on the game object asks of a new rect transform: its
// size and, with a size that is not empty, its pivot. The sprites module
// installs the rule when its classes start; without it a new rect transform
// keeps its reset size.
struct NewRectTransformFit
{
    bool setSize = false;
    Vector2f size;
    bool setPivot = false;
    Vector2f pivot;
};
typedef NewRectTransformFit NewRectTransformFitFunction(GameObject& gameObject);
void SetNewRectTransformFitFunction(NewRectTransformFitFunction* function);
