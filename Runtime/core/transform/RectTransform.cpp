/*
 * Lays out rectangles in a transform tree. CalculateAnchorRect places a rectangle in its parent's
 * space, RecalculateRect turns that into a local position and a cached rectangle, and
 * UpdateRectTransform carries a change down to the rectangle children and sends the messages.
 * Control runs the other way too: when something else moves the transform, OnTransformChanged
 * folds the new position back into the anchored position. The layout's own moves carry
 * kChangedByLayoutOrLoad, which keeps the two directions from triggering each other. File-level
 * pointers hold the installed handlers and the one animation binding.
 */
#include "Runtime/core/transform/RectTransform.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/utility/Checksum.h"

NORVA_IMPLEMENT_OBJECT(UI::RectTransform)
NORVA_IMPLEMENT_OBJECT_FACTORY(UI::RectTransform)

namespace
{
ReapplyDrivenPropertiesFunction* s_ReapplyDrivenProperties = nullptr;
NewRectTransformFitFunction* s_NewRectTransformFit = nullptr;
// Keeps the missing-handler warning to one per installation; SetReapplyDrivenPropertiesHandler
// clears it, so removing a handler later can warn once more.
bool s_ReportedMissingReapplyHandler = false;

// Animation curves reach the one rectangle property that the anchors do not
// derive, the local position's z, through this binding.
constexpr int32_t kRectTransformBindingKind = 28;
constexpr int32_t kFloatPseudoClassID = 100002;
constexpr char kLocalPositionZ[] = "m_LocalPosition.z";

// Connects animation curves to the local z. A curve is named by the CRC32 of the attribute string:
// GenerateBinding stores it and BindValue compares it, so both must hash the same characters.
// Object-reference curves are refused by both.
class RectTransformPropertyBinding final : public IAnimationBinding
{
public:
    ~RectTransformPropertyBinding() = default;
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const UI::RectTransform* rect = AsRectTransform(bound.targetObject);
        return rect != nullptr ? rect->GetLocalPosition().z : 0.0f;
    }

    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        UI::RectTransform* rect = AsRectTransform(bound.targetObject);
        if (rect == nullptr)
            return;
        const Vector3f position = rect->GetLocalPosition();
        // A curve that holds its value stops here, so it does not run a layout and its messages on
        // each sample.
        if (position.z == value)
            return;
        rect->SetLocalPositionWithoutNotification(Vector3f(position.x, position.y, value));
        // Mode 16 has none of the bits 0x01, 0x04 and 0x08, so the layout inside runs with
        // notifications. It is also neither 0 nor 3, so Transform::AwakeAfterLoad does not copy
        // the staged pose over the node.
        rect->AwakeAfterLoad(16);
    }

    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }

    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override
    {
        if (isPPtrCurve || attribute != kLocalPositionZ)
            return false;
        out.attribute = LocalPositionZHash();
        return true;
    }

    int32_t BindValue(Object& target, const GenericBinding& binding, BoundCurve&) const override
    {
        // A result of -1 means the curve does not belong to this binding. The target's type is
        // tested as well, since the hash alone says nothing about the object.
        if (binding.isPPtrCurve || binding.attribute != LocalPositionZHash() || AsRectTransform(&target) == nullptr)
            return -1;
        return kFloatPseudoClassID;
    }

private:
    static UI::RectTransform* AsRectTransform(Object* object)
    {
        return object != nullptr && object->Is<UI::RectTransform>() ? static_cast<UI::RectTransform*>(object) : nullptr;
    }

    // The size of the array less one leaves out the terminating zero, so 17 characters are hashed.
    static uint32_t LocalPositionZHash() { return ComputeCRC32(kLocalPositionZ, sizeof(kLocalPositionZ) - 1); }
};

RectTransformPropertyBinding* s_PropertyBinding = nullptr;

void HandleTransformChanged(UI::RectTransform& rectTransform, MessageData& data)
{
    rectTransform.OnTransformChanged(data.GetInt());
}

constexpr int32_t kSetterUlps = 10;

bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return UI::CompareApproximatelyUlps(a.x, b.x, kSetterUlps) && UI::CompareApproximatelyUlps(a.y, b.y, kSetterUlps);
}
}

void SetReapplyDrivenPropertiesHandler(ReapplyDrivenPropertiesFunction* handler)
{
    s_ReapplyDrivenProperties = handler;
    s_ReportedMissingReapplyHandler = false;
}

void SetNewRectTransformFitFunction(NewRectTransformFitFunction* function)
{
    s_NewRectTransformFit = function;
}

namespace UI
{
bool CompareApproximatelyUlps(float a, float b, int32_t maxUlps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    if ((ia < 0) != (ib < 0))
        return a == b;
    const int64_t difference = int64_t(ia) - int64_t(ib);
    return difference <= maxUlps && difference >= -maxUlps;
}

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode),
      m_Rect(0.0f, 0.0f, 0.0f, 0.0f),
      m_AnchorMin(0.5f, 0.5f),
      m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(100.0f, 100.0f),
      m_Pivot(0.5f, 0.5f),
      m_PositionStale(0),
      m_RectDirty(1)
{
}

RectTransform::~RectTransform() = default;

void RectTransform::InitializeClass()
{
    RegisterMessageHandler<RectTransform, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterAnimationBinding();
}

void RectTransform::CleanupClass()
{
    UnregisterAnimationBinding();
}

void RectTransform::RegisterAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    // A second call while the binding exists does nothing, so there is one binding at a time.
    if (animation == nullptr || s_PropertyBinding != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(RectTransformPropertyBinding), alignof(RectTransformPropertyBinding), kMemAnimation,
                                  kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    s_PropertyBinding = new (memory) RectTransformPropertyBinding();
    animation->RegisterIAnimationBinding(ClassID::RectTransform, kRectTransformBindingKind, s_PropertyBinding);
}

void RectTransform::UnregisterAnimationBinding()
{
    if (s_PropertyBinding == nullptr)
        return;
    // The animation module lets go of the binding before it is destroyed; the other order would
    // leave it with a dangling pointer. The object was built by placement new, hence the explicit
    // destructor call and the matching memory label.
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterIAnimationBinding(ClassID::RectTransform, kRectTransformBindingKind);
    s_PropertyBinding->~RectTransformPropertyBinding();
    FreeMemory(s_PropertyBinding, kMemAnimation);
    s_PropertyBinding = nullptr;
}

void RectTransform::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The base class has run first, so the transform normally has its node before the layout reads
    // and writes the local position. With a 0x01, 0x04 or 0x08 bit in the mode the layout is
    // silent: mode 3 sends nothing, modes 0 and 16 notify.
    UpdateRectTransform((mode & (0x01 | 0x04 | 0x08)) == 0);
    m_PositionStale = 0;
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_RectDirty = 1;
}

void RectTransform::ResetForNewObject()
{
    Super::ResetForNewObject();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || s_NewRectTransformFit == nullptr)
        return;
    const NewRectTransformFit fit = s_NewRectTransformFit(*gameObject);
    // A pivot is taken only together with a size: a fit without setSize leaves the reset values
    // alone, even if it sets a pivot.
    if (!fit.setSize)
        return;
    m_SizeDelta = fit.size;
    m_RectDirty = 1;
    if (fit.setPivot)
        m_Pivot = fit.pivot;
}

void RectTransform::Deactivate(int mode)
{
    Super::Deactivate(mode);
    if (mode == 1)
        SendMessageToHierarchy(Messages::kOnRectTransformRemoved);
    SendReapplyDrivenProperties();
}

void RectTransform::CopyLayoutFrom(const RectTransform& source)
{
    m_AnchorMin = source.m_AnchorMin;
    m_AnchorMax = source.m_AnchorMax;
    m_AnchoredPosition = source.m_AnchoredPosition;
    m_SizeDelta = source.m_SizeDelta;
    m_Pivot = source.m_Pivot;
    m_RectDirty = 1;
}

Rectf RectTransform::GetRect()
{
    // Recalculating asks the parent for its rectangle, so a chain of dirty ancestors is brought up
    // to date from the top down before this one is returned.
    if (m_RectDirty != 0)
        RecalculateRect();
    return m_Rect;
}

// Shared by the five setters. Both components must be close for the value to be dropped. The
// layout runs before this returns, so message handlers may already have changed or destroyed
// things by then.
bool RectTransform::SetIfDifferent(Vector2f& field, const Vector2f& value)
{
    if (ApproximatelyEqual(field, value))
        return false;
    field = value;
    UpdateRectTransform(true);
    return true;
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetIfDifferent(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetIfDifferent(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetIfDifferent(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetIfDifferent(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetIfDifferent(m_Pivot, value);
}

// The anchors pick two points in the parent's rectangle, and the size delta is added to the
// distance between them. Parent x -200 and width 400, anchors 0 and 1, size delta -20, pivot 0.5,
// anchored position 0: lo is -200, hi is 200, x is -200 + 10 = -190 and the width is 380. Under a
// parent that is no RectTransform, the default-constructed Rectf serves as the parent's rectangle.
Rectf RectTransform::CalculateAnchorRect()
{
    Rectf parent;
    Transform* father = GetParent();
    if (father != nullptr && father->Is<RectTransform>())
        parent = static_cast<RectTransform*>(father)->GetRect();
    const Vector2f lo(parent.x + parent.width * m_AnchorMin.x, parent.y + parent.height * m_AnchorMin.y);
    const Vector2f hi(parent.x + parent.width * m_AnchorMax.x, parent.y + parent.height * m_AnchorMax.y);
    return Rectf(lo.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x, lo.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y,
                 hi.x - lo.x + m_SizeDelta.x, hi.y - lo.y + m_SizeDelta.y);
}

Vector3f RectTransform::GetLocalPositionFromAnchors()
{
    const Rectf r = CalculateAnchorRect();
    // The local position is where the pivot falls in the parent's space; in the example of
    // CalculateAnchorRect, -190 + 380 * 0.5 = 0. The z does not depend on the anchors and is
    // passed through.
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

// Stores the results without sending anything; the returned flags tell the caller what there is to
// report. The cached rectangle is relative to the pivot: a width of 380 with pivot 0.5 gives x =
// -190, with pivot 0 it gives x = 0.
int RectTransform::RecalculateRect()
{
    int flags = 0;
    const Rectf anchorRect = CalculateAnchorRect();
    const Vector3f local = GetLocalPosition();
    const Vector3f fromAnchors(anchorRect.x + anchorRect.width * m_Pivot.x, anchorRect.y + anchorRect.height * m_Pivot.y, local.z);
    if (fromAnchors.x != local.x || fromAnchors.y != local.y)
    {
        SetLocalPositionWithoutNotification(fromAnchors);
        flags |= kLocalPositionChanged;
    }
    const Rectf rect(-anchorRect.width * m_Pivot.x, -anchorRect.height * m_Pivot.y, anchorRect.width, anchorRect.height);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        flags |= kRectChanged;
    }
    m_RectDirty = 0;
    return flags;
}

void RectTransform::UpdateRectTransform(bool notify)
{
    // Children first: a receiver of the dimension message sees its children
    // laid out already. An explicit stack, since a tree read from data can be
    // deeper than the call stack; every rectangle is named by ID as well,
    // since the handlers may destroy anything.
    struct Frame
    {
        InstanceID id;
        RectTransform* rect;
        size_t nextChild;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    auto enter = [&stack, notify](RectTransform& rect) {
        const InstanceID id = rect.GetInstanceID();
        const int flags = rect.RecalculateRect();
        if ((flags & kLocalPositionChanged) != 0 && notify)
        {
            // The layout flag makes OnTransformChanged ignore this move; without it the position
            // just derived would be fed back into the anchored position.
            rect.MarkHierarchyChanged(kChangedByLayoutOrLoad | kPositionChanged);
            if (!IsObjectStillRegistered(id, &rect))
                return;
        }
        // Children depend on this rectangle's size and pivot, not on where it sits, so a pure move
        // ends here: no descent and no dimension message.
        if ((flags & kRectChanged) == 0)
            return;
        if (stack.size() >= kMaxTreeDepth)
        {
            ErrorStringObject("RectTransform children nest too deeply; the layout stops here.", id);
            return;
        }
        stack.push_back(Frame{id, &rect, 0});
    };

    enter(*this);
    while (!stack.empty())
    {
        // An index rather than a reference, because enter may push a frame and reallocate the
        // stack.
        const size_t top = stack.size() - 1;
        RectTransform* rect = stack[top].rect;
        // Handlers run between two visits of a frame, so the rectangle is checked again each time
        // before it is touched. The child list is fetched anew for the same reason.
        if (!IsObjectStillRegistered(stack[top].id, rect))
        {
            stack.pop_back();
            continue;
        }
        dynamic_array<Transform*>& children = rect->GetChildrenInternal();
        if (stack[top].nextChild < children.size())
        {
            // The index advances before the child is entered, so the frame resumes at the next
            // child even if entering pushes nothing.
            Transform* child = children[stack[top].nextChild++];
            if (child != nullptr && child->GetParent() == rect && child->Is<RectTransform>())
                enter(*static_cast<RectTransform*>(child));
            continue;
        }
        stack.pop_back();
        if (notify)
        {
            if (GameObject* gameObject = rect->GetGameObjectPtr())
            {
                MessageData data;
                gameObject->DispatchMessage(Messages::kOnRectTransformDimensionsChange, data);
            }
        }
    }
}

void RectTransform::OnTransformChanged(int flags)
{
    if ((flags & kParentChanged) != 0)
    {
        UpdateRectTransform(true);
        return;
    }
    // Moves made by a layout or a load already agree with the anchors. Only a position set from
    // elsewhere goes on to change the anchored position.
    if ((flags & kPositionChanged) == 0 || (flags & (kChangedByLayoutOrLoad | kChildOrderChanged)) != 0)
        return;
    if (m_PositionStale != 0)
    {
        SetLocalPositionWithoutNotification(GetLocalPositionFromAnchors());
        m_PositionStale = 0;
    }
    const Rectf r = CalculateAnchorRect();
    const Vector3f local = GetLocalPosition();
    const Vector2f reference(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y);
    // The anchored position takes up the distance between the actual position and the one the
    // anchors give. If the anchors give x = 0 and the transform was moved to 30, an anchored x of
    // 5 becomes 35, and the layout this starts arrives at 30 again.
    SetAnchoredPosition(Vector2f(m_AnchoredPosition.x + (local.x - reference.x), m_AnchoredPosition.y + (local.y - reference.y)));
}

void RectTransform::SaveRectForReparent(Vector3f& worldPosition, Vector2f& size)
{
    const Rectf rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreRectAfterReparent(const Vector3f& worldPosition, const Vector2f& size, bool notify)
{
    const Rectf r = CalculateAnchorRect();
    // The width is the anchor distance plus the size delta, so adding the missing amount restores
    // it. Width 100 came from an anchor distance of 400 and a delta of -300; under a parent of
    // width 200 the same delta gives -100, so 200 is added and 200 - 100 is 100 again.
    m_SizeDelta += Vector2f(size.x - r.width, size.y - r.height);
    // Must come before GetPosition below: the position still has to follow the corrected size
    // before the remaining offset is measured.
    RecalculateRect();
    const Vector3f d = worldPosition - GetPosition();
    Transform* frame = GetParent() != nullptr ? GetParent() : this;
    const Matrix4x4f m = frame->GetWorldToLocalMatrix();
    // The offset is a direction, so only the 3x3 part of the matrix is applied and its translation
    // is left out.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    UpdateRectTransform(notify);
}

void RectTransform::SendReapplyDrivenProperties()
{
    // Scripts can only drive properties once the scripting manager exists.
    if (GetGameManagerPtr(kManagedManagerIndex) == nullptr)
        return;
    if (s_ReapplyDrivenProperties != nullptr)
    {
        s_ReapplyDrivenProperties(*this);
        return;
    }
    if (!s_ReportedMissingReapplyHandler)
    {
        s_ReportedMissingReapplyHandler = true;
        WarningString("RectTransform: no handler re-applies driven properties; layout driven by scripts is not restored.");
    }
}
}
