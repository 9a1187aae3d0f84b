/*
 * Turns a change on a rectangle into a queued rebuild of its layout root, then computes and
 * applies sizes for the tree below it. Setters and engine callbacks reach SetDirty, which has
 * LayoutRebuilder climb to the root and register a pooled rebuilder. The registry later runs
 * Rebuild, which walks the tree four times, so that widths are settled before any height is
 * computed. The groups store their child list and size totals in the calculate steps and read them
 * back in the set steps, so these steps must keep that order. LayoutUtility is the link between
 * levels: a parent group reads its children's sizes through it.
 */
#include "Libraries/UI/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/Selectable.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaUI
{
using NorvaEngine::Component;
using NorvaEngine::RectTransform;

namespace
{
// A named array with static storage, because a string literal can't be a template argument and
// FormerName takes the text as one.
constexpr char kFormerAlignment[] = "m_Alignment";

// Behaviours that are not active and enabled take no part.
void StripDisabledBehaviours(trx::List<Component*>* components)
{
    // Components that are not Behaviours have no enabled state and stay in the list.
    components->RemoveAllIf([](Component* component) {
        auto* behaviour = dynamic_cast<NorvaEngine::Behaviour*>(component);
        return behaviour != nullptr && !behaviour->get_isActiveAndEnabled();
    });
}

// TypeOf<I>() selects by interface, so the list holds plain Component pointers and callers cast
// each entry back to I.
template<class I>
void Gather(RectTransform* rect, trx::List<Component*>* into)
{
    rect->GetComponentsIntoList(TypeOf<I>(), into);
}

ObjectPool<LayoutRebuilder>* RebuilderPool()
{
    // Created on first use. The engine subscription sits in the same null check so that it is made
    // once, along with the pool.
    static ObjectPool<LayoutRebuilder>* s_Pool = nullptr;
    if (s_Pool == nullptr)
    {
        // Clearing the root keeps an idle rebuilder from pointing at a transform it no longer
        // serves.
        s_Pool = ObjectPool<LayoutRebuilder>::New(nullptr, [](LayoutRebuilder* rebuilder) {
            rebuilder->m_ToRebuild = nullptr;
            rebuilder->m_CachedHashFromTransform = 0;
        });
        // Layout components re-apply what they drive when the engine asks.
        NorvaEngine::RectTransform::add_reapplyDrivenProperties(
            trx::MakeClosureDelegate<NorvaEngine::ReapplyDrivenProperties>([](RectTransform* driven) { LayoutRebuilder::MarkLayoutForRebuild(driven); }));
    }
    return s_Pool;
}

// Used where a disabled component must not count: in the climb to the layout root and in the test
// for whether a root has anything to rebuild.
bool HasEnabledComponent(RectTransform* rect, const trx::Class* interfaceClass)
{
    PooledList<Component*> components;
    rect->GetComponentsIntoList(trx::GetTypeObject(interfaceClass), components.Get());
    StripDisabledBehaviours(components.Get());
    return components->get_Count() > 0;
}

// Counts disabled components too, unlike HasEnabledComponent.
bool HasAnyComponent(RectTransform* rect, const trx::Class* interfaceClass)
{
    PooledList<Component*> components;
    rect->GetComponentsIntoList(trx::GetTypeObject(interfaceClass), components.Get());
    return components->get_Count() > 0;
}

// Walks children before the object itself, because a group's totals are built from what its
// children report. The action is passed on as an lvalue and not forwarded, since it's called many
// times.
template<class F>
void PerformLayoutCalculation(RectTransform* rect, F&& action)
{
    // Also ends the walk at a child for which AsRectTransform gives nothing alive.
    if (!Alive(rect))
        return;
    PooledList<Component*> components;
    Gather<ILayoutElement>(rect, components.Get());
    StripDisabledBehaviours(components.Get());
    // The walk goes below an object only if it has an enabled layout element or a layout group of
    // any state. A plain object with neither ends the branch, so elements deeper down are not
    // calculated in this pass.
    if (components->get_Count() == 0 && !HasAnyComponent(rect, trx::ClassOf<ILayoutGroup>()))
        return;
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        PerformLayoutCalculation(AsRectTransform(rect->GetChild(i)), action);
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (auto* element = dynamic_cast<ILayoutElement*>(components->get_Item(i)))
            action(element);
}

// Walks the object before its children, because a child's rectangle is set by its parent and the
// child's own group then divides up that result.
template<class F>
void PerformLayoutControl(RectTransform* rect, F&& action)
{
    if (!Alive(rect))
        return;
    PooledList<Component*> components;
    Gather<ILayoutController>(rect, components.Get());
    StripDisabledBehaviours(components.Get());
    // An object without an enabled controller ends the branch. A group nested below it is not
    // reached from here and forms a layout root of its own.
    if (components->get_Count() == 0)
        return;
    // Self controllers run first, as they may change this rectangle's size, which the groups in
    // the next loop read when placing children.
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (auto* self = dynamic_cast<ILayoutSelfController*>(components->get_Item(i)))
            action(static_cast<ILayoutController*>(self));
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (dynamic_cast<ILayoutSelfController*>(components->get_Item(i)) == nullptr)
            if (auto* controller = dynamic_cast<ILayoutController*>(components->get_Item(i)))
                action(controller);
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        PerformLayoutControl(AsRectTransform(rect->GetChild(i)), action);
}
} // namespace

// ---- LayoutRebuilder ---------------------------------------------------------

void LayoutRebuilder::Initialize(RectTransform* controller)
{
    m_ToRebuild = controller;
    // Kept so that GetHashCode gives the same answer even after the transform is gone.
    m_CachedHashFromTransform = controller->GetHashCode();
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (!Alive(rect))
        return;
    RectTransform* layoutRoot = rect;
    // Climbs only through an unbroken chain of enabled groups. With groups on A and B in A > B >
    // C, marking C gives root A; if B's group is disabled, the climb stops at once and C stays its
    // own root.
    for (;;)
    {
        RectTransform* parent = AsRectTransform(layoutRoot->get_parent());
        if (!Alive(parent) || !HasEnabledComponent(parent, trx::ClassOf<ILayoutGroup>()))
            break;
        layoutRoot = parent;
    }
    // No parent group took the rectangle in and it controls nothing itself, so a pass would change
    // nothing.
    if (layoutRoot == rect && !HasEnabledComponent(rect, trx::ClassOf<ILayoutController>()))
        return;
    LayoutRebuilder* rebuilder = RebuilderPool()->Get();
    rebuilder->Initialize(layoutRoot);
    // On success the queue holds the rebuilder until LayoutComplete releases it. On refusal, as
    // when this root is already queued, it goes back to the pool here, or it would be lost to the
    // pool.
    if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(rebuilder))
        RebuilderPool()->Release(rebuilder);
}

// Runs the pass at once, past the registry and without climbing to a parent root. The rebuilder is
// released here because LayoutComplete, which does it for queued ones, isn't called on this path.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    LayoutRebuilder* rebuilder = RebuilderPool()->Get();
    rebuilder->Initialize(layoutRoot);
    rebuilder->Rebuild(kLayout);
    RebuilderPool()->Release(rebuilder);
}

void LayoutRebuilder::Rebuild(int32_t executing)
{
    // The registry may call with other phases; layout work belongs to one of them.
    if (executing != kLayout)
        return;
    // Each line depends on the one before. Widths must be applied before heights are calculated,
    // because a height can follow from a width: a flexible grid counts its columns from the
    // current rect width to find its rows.
    PerformLayoutCalculation(m_ToRebuild, [](ILayoutElement* e) { e->CalculateLayoutInputHorizontal(); });
    PerformLayoutControl(m_ToRebuild, [](ILayoutController* c) { c->SetLayoutHorizontal(); });
    PerformLayoutCalculation(m_ToRebuild, [](ILayoutElement* e) { e->CalculateLayoutInputVertical(); });
    PerformLayoutControl(m_ToRebuild, [](ILayoutController* c) { c->SetLayoutVertical(); });
}

void LayoutRebuilder::LayoutComplete()
{
    // The rebuilder gives itself back, so its root may be cleared or replaced from here on and the
    // caller must not use it again.
    RebuilderPool()->Release(this);
}

trx::String* LayoutRebuilder::ToString()
{
    // The root can be destroyed while the rebuilder waits, so its name is read only after the
    // alive check.
    return trx::String::FromUtf8("(Layout Rebuilder for) " + (Alive(m_ToRebuild) ? trx::ToUtf8(m_ToRebuild->get_name()) : std::string("null")));
}

// ---- LayoutUtility ---------------------------------------------------------------

namespace
{
// Maps a property to its getter so that GetLayoutProperty needs one loop for all six.
float Read(ILayoutElement* e, LayoutUtility::Property property)
{
    switch (property)
    {
    case LayoutUtility::kMinWidth: return e->get_minWidth();
    case LayoutUtility::kPreferredWidth: return e->get_preferredWidth();
    case LayoutUtility::kFlexibleWidth: return e->get_flexibleWidth();
    case LayoutUtility::kMinHeight: return e->get_minHeight();
    case LayoutUtility::kPreferredHeight: return e->get_preferredHeight();
    case LayoutUtility::kFlexibleHeight: return e->get_flexibleHeight();
    }
    return 0.0f;
}
} // namespace

float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    // A minimum above the preferred value wins: minimum 80 and preferred 50 give 80. Groups rely
    // on preferred never being below minimum when they interpolate between the two.
    return std::max(GetLayoutProperty(rect, kMinWidth, 0.0f), GetLayoutProperty(rect, kPreferredWidth, 0.0f));
}

float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    return std::max(GetLayoutProperty(rect, kMinHeight, 0.0f), GetLayoutProperty(rect, kPreferredHeight, 0.0f));
}

// Picks one value out of all enabled layout elements on the object. A rectangle that isn't alive
// gives 0, whatever the default; one without a usable element gives defaultValue.
float LayoutUtility::GetLayoutProperty(RectTransform* rect, Property property, float defaultValue, ILayoutElement** source)
{
    // Cleared first so that every early return leaves the caller with null and not a stale
    // element.
    if (source != nullptr)
        *source = nullptr;
    if (!Alive(rect))
        return 0.0f;
    PooledList<Component*> components;
    Gather<ILayoutElement>(rect, components.Get());
    if (components->get_Count() == 0)
        return defaultValue;
    float best = defaultValue;
    int32_t maxPriority = INT32_MIN;
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Component* component = components->get_Item(i);
        auto* behaviour = dynamic_cast<NorvaEngine::Behaviour*>(component);
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* element = dynamic_cast<ILayoutElement*>(component);
        if (element == nullptr)
            continue;
        const int32_t priority = element->get_layoutPriority();
        // Tested before the value is read, so an element that is already outranked is not asked.
        if (priority < maxPriority)
            continue;
        const float value = Read(element, property);
        // A negative value, or NaN, specifies nothing.
        if (!(value >= 0.0f))
            continue;
        if (priority > maxPriority)
        {
            // A higher priority replaces the result even with a smaller value: 20 at priority 2
            // beats 50 at priority 1.
            maxPriority = priority;
            best = value;
            if (source != nullptr)
                *source = element;
        }
        else if (value > best)
        {
            // Equal priority keeps the larger value, so 20 and 35 give 35. On a tie the element
            // found first stays the source.
            best = value;
            if (source != nullptr)
                *source = element;
        }
    }
    return best;
}

// ---- LayoutGroup -------------------------------------------------------------------

void LayoutGroup::TrxMore(trx::ClassBuilder<LayoutGroup> builder)
{
    // The names are given as text next to the member pointers, so renaming a member means changing
    // both.
    builder.Field("m_Padding", &LayoutGroup::m_Padding, trx::kFieldPrivate, {Stored()})
        .Field("m_ChildAlignment", &LayoutGroup::m_ChildAlignment, trx::kFieldPrivate, {Stored(), FormerName<kFormerAlignment>()})
        .Implements<ILayoutElement>()
        .Implements<ILayoutController>()
        .Implements<ILayoutGroup>();
}

NorvaEngine::RectOffset* LayoutGroup::get_padding()
{
    // Created on demand, so the other methods can use the result without a null check.
    if (m_Padding == nullptr)
    {
        m_Padding = trx::New<NorvaEngine::RectOffset>();
        m_Padding->Construct();
    }
    return m_Padding;
}

void LayoutGroup::set_padding(NorvaEngine::RectOffset* value)
{
    // Only a replaced object passes through here. Changing an edge on the object that get_padding
    // returned does not reach this SetDirty.
    if (SetPropertyUtility::SetClass(m_Padding, value))
        SetDirty();
}

void LayoutGroup::set_childAlignment(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_ChildAlignment, value))
        SetDirty();
}

RectTransform* LayoutGroup::get_rectTransform()
{
    // Looked up again when the cached transform is no longer alive.
    if (!Alive(m_Rect))
        m_Rect = AsRectTransform(get_transform());
    return m_Rect;
}

trx::List<RectTransform*>* LayoutGroup::get_rectChildren()
{
    if (m_RectChildren == nullptr)
        m_RectChildren = trx::List<RectTransform*>::New();
    return m_RectChildren;
}

// Rebuilds the list of children that take part in layout. The later steps of the pass read this
// list without refreshing it, so a derived group must call this before computing its own totals.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    trx::List<RectTransform*>* children = get_rectChildren();
    children->Clear();
    RectTransform* rect = get_rectTransform();
    PooledList<Component*> ignorers;
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        RectTransform* child = AsRectTransform(rect->GetChild(i));
        // Children without a RectTransform can't be placed, and inactive ones leave no gap.
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        child->GetComponentsIntoList(TypeOf<ILayoutIgnorer>(), ignorers.Get());
        // A child is left out only if it has ignorers and all of them say to ignore. With two
        // ignorers, one true and one false, the child is taken. Disabled ignorers are asked as
        // well, since the list isn't filtered.
        bool take = ignorers->get_Count() == 0;
        for (int32_t j = 0; j < ignorers->get_Count() && !take; ++j)
            if (auto* ignorer = dynamic_cast<ILayoutIgnorer*>(ignorers->get_Item(j)); ignorer != nullptr && !ignorer->get_ignoreLayout())
                take = true;
        if (take)
            children->Add(child);
    }
}

float LayoutGroup::AlignmentOnAxis(int32_t axis)
{
    // Reads the alignment as a 3 by 3 grid counted row by row and returns 0, 0.5 or 1. Value 5
    // gives 5 % 3 = 2, so 1.0 horizontally, and 5 / 3 = 1, so 0.5 vertically: far side, middle.
    return axis == 0 ? float(m_ChildAlignment % 3) * 0.5f : float(m_ChildAlignment / 3) * 0.5f;
}

float LayoutGroup::SizeOnAxis(int32_t axis)
{
    const NorvaEngine::Rect r = get_rectTransform()->get_rect();
    return axis == 0 ? r.width : r.height;
}

float LayoutGroup::PaddingOnAxis(int32_t axis)
{
    // Both edges of the axis together, unlike GetStartOffset, which also needs the leading edge
    // alone.
    return float(axis == 0 ? get_padding()->get_horizontal() : get_padding()->get_vertical());
}

// Gives the position where content of the stated size begins. With width 200, left and right
// padding 10 each and content 100, the surplus is 200 - 120 = 80; centred, that starts at 10 + 40
// = 50. If the content is too large the surplus is negative, and with centring it overflows on
// both sides.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float requiredSpace = requiredSpaceWithoutPadding + PaddingOnAxis(axis);
    const float surplus = SizeOnAxis(axis) - requiredSpace;
    return float(axis == 0 ? get_padding()->get_left() : get_padding()->get_top()) + surplus * AlignmentOnAxis(axis);
}

// Stores the totals for one axis and leaves the other untouched. They serve twice: the size
// getters report them to the parent, and the linear groups read them back when placing children.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
    (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
    (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
}

// Moves a child but keeps its size, by handing its current sizeDelta back to the call that sets
// both.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos)
{
    if (!Alive(rect))
        return;
    const NorvaEngine::Vector2 size = rect->get_sizeDelta();
    rect->PlaceAtParentEdge(axis == 0 ? 0 : 2, pos, axis == 0 ? size.x : size.y);
}

void LayoutGroup::SetChildAlongAxisWithSize(RectTransform* rect, int32_t axis, float pos, float size)
{
    if (!Alive(rect))
        return;
    rect->PlaceAtParentEdge(axis == 0 ? 0 : 2, pos, size);
}

void LayoutGroup::SetDirty()
{
    // An inactive group takes no part in layout; OnEnable marks it when it comes back.
    if (!IsActive())
        return;
    // The queue can't take new entries while the registry is working through it, so a change made
    // during a rebuild is put off by a coroutine.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    else
        StartCoroutine(DelayedSetDirty(get_rectTransform()).Get());
}

trx::Ref<trx::IEnumerator> LayoutGroup::DelayedSetDirty(RectTransform* rectTransform)
{
    // Yields once, so the mark is made when the coroutine is resumed and not inside the running
    // rebuild. The transform may be destroyed in between, which MarkLayoutForRebuild checks.
    co_yield nullptr;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform);
}

// Tells whether no parent group is in charge of this rectangle. A disabled group on the parent
// counts as one here.
bool LayoutGroup::IsRootLayoutGroup()
{
    NorvaEngine::Transform* parent = get_transform()->get_parent();
    RectTransform* parentRect = AsRectTransform(parent);
    return parentRect == nullptr || !HasAnyComponent(parentRect, trx::ClassOf<ILayoutGroup>());
}

void LayoutGroup::OnEnable()
{
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    // Marks directly, because SetDirty returns early once IsActive() is false. The parent groups
    // still have to close the gap this group leaves.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    // A nested group is resized by its parent's pass, which goes on to lay out the nested group
    // anyway, so only a root has to ask for a rebuild.
    if (IsRootLayoutGroup())
        SetDirty();
}

// ---- HorizontalOrVerticalLayoutGroup -------------------------------------------------

void HorizontalOrVerticalLayoutGroup::TrxMore(trx::ClassBuilder<HorizontalOrVerticalLayoutGroup> builder)
{
    builder.Field("m_Spacing", &HorizontalOrVerticalLayoutGroup::m_Spacing, trx::kFieldPrivate, {Stored()})
        .Field("m_ChildForceExpandWidth", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandWidth, trx::kFieldPrivate, {Stored()})
        .Field("m_ChildForceExpandHeight", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandHeight, trx::kFieldPrivate, {Stored()})
        .Field("m_ChildControlWidth", &HorizontalOrVerticalLayoutGroup::m_ChildControlWidth, trx::kFieldPrivate, {Stored()})
        .Field("m_ChildControlHeight", &HorizontalOrVerticalLayoutGroup::m_ChildControlHeight, trx::kFieldPrivate, {Stored()});
}

// Defines one setter per use; the name pasted after set_ must match a declaration in the header. A
// rebuild is requested only if SetStruct returns true.
#define UI_GROUP_SETTER(Type, Name, Field)                                      \
    void HorizontalOrVerticalLayoutGroup::set_##Name(Type value)                \
    {                                                                           \
        if (SetPropertyUtility::SetStruct(Field, value))                        \
            SetDirty();                                                         \
    }
UI_GROUP_SETTER(float, spacing, m_Spacing)
UI_GROUP_SETTER(bool, childForceExpandWidth, m_ChildForceExpandWidth)
UI_GROUP_SETTER(bool, childForceExpandHeight, m_ChildForceExpandHeight)
UI_GROUP_SETTER(bool, childControlWidth, m_ChildControlWidth)
UI_GROUP_SETTER(bool, childControlHeight, m_ChildControlHeight)
#undef UI_GROUP_SETTER

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand, float& min,
                                                    float& preferred, float& flexible)
{
    // A controlled child is asked for its layout sizes. Otherwise its present size serves as both
    // minimum and preferred, which leaves nothing to shrink or grow.
    if (controlSize)
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    else
    {
        const NorvaEngine::Vector2 size = child->get_sizeDelta();
        min = preferred = axis == 0 ? size.x : size.y;
        flexible = 0.0f;
    }
    // Guarantees a share of spare space. A child reporting 0 is raised to 1, while one reporting 3
    // keeps 3.
    if (childForceExpand)
        flexible = std::max(flexible, 1.0f);
}

// Computes the group's own minimum, preferred and flexible totals for one axis from its children.
// Both size totals start from the padding, so an empty group reports just that.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float combinedPadding = PaddingOnAxis(axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool childForceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0.0f;
    // True when the axis being worked on is across the group's direction: the height of a
    // horizontal group or the width of a vertical one.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    trx::List<RectTransform*>* children = get_rectChildren();
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        float min = 0, preferred = 0, flexible = 0;
        GetChildSizes(children->get_Item(i), axis, controlSize, childForceExpand, min, preferred, flexible);
        if (alongOtherAxis)
        {
            // Across the direction children lie side by side, so the largest one decides the size.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // The loop added spacing after every child, but there is none after the last. With padding 20,
    // spacing 5 and three children of 30, 20 + 3 * 35 = 125 becomes 120. Without children nothing
    // was added, so nothing is taken off.
    if (!alongOtherAxis && children->get_Count() > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps preferred at or above minimum, which SetChildrenAlongAxis needs for its interpolation.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children on one axis, using the totals that CalcAlongAxis stored for that same axis
// earlier in the pass.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = SizeOnAxis(axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool childForceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const float alignmentOnAxis = AlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    trx::List<RectTransform*>* children = get_rectChildren();
    if (alongOtherAxis)
    {
        const float innerSize = size - PaddingOnAxis(axis);
        for (int32_t i = 0; i < children->get_Count(); ++i)
        {
            RectTransform* child = children->get_Item(i);
            float min = 0, preferred = 0, flexible = 0;
            GetChildSizes(child, axis, controlSize, childForceExpand, min, preferred, flexible);
            // A flexible child may fill the space and others stop at their preferred size. With an
            // inner size of 80 and preferred 50, the child gets 50, or 80 if it is flexible.
            const float upper = flexible > 0.0f ? size : preferred;
            // The minimum is tested first, so it wins over both other limits and the child may
            // stick out of the group.
            const float requiredSpace = innerSize < min ? min : (innerSize > upper ? upper : innerSize);
            const float startOffset = GetStartOffset(axis, requiredSpace);
            if (controlSize)
                SetChildAlongAxisWithSize(child, axis, startOffset, requiredSpace);
            else
            {
                const NorvaEngine::Vector2 delta = child->get_sizeDelta();
                // The child keeps its size and is aligned within the space reserved for it: 80
                // reserved, size 40 and centre alignment shift it by 20.
                SetChildAlongAxis(child, axis, startOffset + (requiredSpace - (axis == 0 ? delta.x : delta.y)) * alignmentOnAxis);
            }
        }
        return;
    }
    float pos = float(axis == 0 ? get_padding()->get_left() : get_padding()->get_top());
    // Spare space moves the whole row only if no child can absorb it. The stored total includes
    // padding and GetStartOffset adds padding again, so it is taken off here.
    if (GetTotalFlexibleSize(axis) == 0.0f && GetTotalPreferredSize(axis) < size)
        pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - PaddingOnAxis(axis));
    float minMaxLerp = 0.0f;
    // Tells how far between minimum and preferred all children sit. Size 150 with totals 100 and
    // 200 gives 0.5, so a child with 30 and 70 gets 50. Below the total minimum it clamps to 0 and
    // the children overflow. Equal totals would divide by zero.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = NorvaEngine::Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    float itemFlexibleMultiplier = 0.0f;
    // Space beyond the preferred total, per unit of flexibility: size 300, preferred 200 and
    // flexible 4 give 25, so a child with flexible 2 gains 50.
    if (size > GetTotalPreferredSize(axis) && GetTotalFlexibleSize(axis) > 0.0f)
        itemFlexibleMultiplier = (size - GetTotalPreferredSize(axis)) / GetTotalFlexibleSize(axis);
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        RectTransform* child = children->get_Item(i);
        float min = 0, preferred = 0, flexible = 0;
        GetChildSizes(child, axis, controlSize, childForceExpand, min, preferred, flexible);
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
        if (controlSize)
            SetChildAlongAxisWithSize(child, axis, pos, childSize);
        else
        {
            const NorvaEngine::Vector2 delta = child->get_sizeDelta();
            // An uncontrolled child keeps its size and is aligned inside its computed slot.
            SetChildAlongAxis(child, axis, pos + (childSize - (axis == 0 ? delta.x : delta.y)) * alignmentOnAxis);
        }
        // Advances by the slot and not by the child's own size, so force-expanded children stay
        // evenly spread even when they don't fill their slots.
        pos += childSize + m_Spacing;
    }
}
// ---- GridLayoutGroup --------------------------------------------------------------------

void GridLayoutGroup::TrxMore(trx::ClassBuilder<GridLayoutGroup> builder)
{
    // Static storage is required for the array to serve as a template argument.
    static constexpr char kMenuEntry[] = "Layout/Grid Layout Group";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_StartCorner", &GridLayoutGroup::m_StartCorner, trx::kFieldPrivate, {Stored()})
        .Field("m_StartAxis", &GridLayoutGroup::m_StartAxis, trx::kFieldPrivate, {Stored()})
        .Field("m_CellSize", &GridLayoutGroup::m_CellSize, trx::kFieldPrivate, {Stored()})
        .Field("m_Spacing", &GridLayoutGroup::m_Spacing, trx::kFieldPrivate, {Stored()})
        .Field("m_Constraint", &GridLayoutGroup::m_Constraint, trx::kFieldPrivate, {Stored()})
        .Field("m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount, trx::kFieldPrivate, {Stored()});
}

void GridLayoutGroup::set_startCorner(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_StartCorner, value))
        SetDirty();
}

void GridLayoutGroup::set_startAxis(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_StartAxis, value))
        SetDirty();
}

void GridLayoutGroup::set_cellSize(NorvaEngine::Vector2 value)
{
    if (SetPropertyUtility::SetStruct(m_CellSize, value))
        SetDirty();
}

void GridLayoutGroup::set_spacing(NorvaEngine::Vector2 value)
{
    if (SetPropertyUtility::SetStruct(m_Spacing, value))
        SetDirty();
}

void GridLayoutGroup::set_constraint(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_Constraint, value))
        SetDirty();
}

void GridLayoutGroup::set_constraintCount(int32_t value)
{
    // Clamped before the comparison because the count is used as a divisor; passing 0 or -3 stores
    // 1.
    if (SetPropertyUtility::SetStruct(m_ConstraintCount, std::max(1, value)))
        SetDirty();
}

namespace
{
int32_t CeilCount(double value)
{
    // Clamped while still a double, since converting an out-of-range double to int32_t is
    // undefined behaviour.
    return int32_t(std::clamp(std::ceil(value), double(INT32_MIN), double(INT32_MAX)));
}

// Cells of one axis that fit in the space; every one when a cell takes no
// space.
int32_t CellsThatFit(float space, float padding, float cell, float spacing)
{
    // Also keeps the division below away from a zero or negative divisor.
    if (cell + spacing <= 0.0f)
        return INT32_MAX;
    // One spacing is added to the space because n cells have n - 1 gaps. For space 320, cell 100
    // and spacing 10, 330.001 / 110 gives 3. The 0.001 keeps an exact fit from being lost to
    // rounding.
    const double fit = std::floor((double(space) - padding + spacing + 0.001) / (double(cell) + spacing));
    // At least one cell, even if the space is too small for it, so callers can divide by the
    // result.
    return std::max(1, int32_t(std::clamp(fit, double(INT32_MIN), double(INT32_MAX))));
}
} // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Fills the child list that the count below is taken from.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t count = get_rectChildren()->get_Count();
    int32_t minColumns = 0, preferredColumns = 0;
    if (m_Constraint == kFixedColumnCount)
        minColumns = preferredColumns = m_ConstraintCount;
    else if (m_Constraint == kFixedRowCount)
        minColumns = preferredColumns = CeilCount(double(count) / m_ConstraintCount - 0.001);
    else
    {
        minColumns = 1;
        // Prefers a roughly square grid: 10 children ask for 4 columns, though a single one is the
        // accepted minimum.
        preferredColumns = CeilCount(std::sqrt(double(count)));
    }
    const float padding = PaddingOnAxis(0);
    // The last cell has no spacing after it, so one is taken off: three columns of 100 with
    // spacing 10 give 330 - 10 = 320 plus padding. The flexible size of -1 is negative, which
    // GetLayoutProperty treats as not specified.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * float(minColumns) - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * float(preferredColumns) - m_Spacing.x, -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t count = get_rectChildren()->get_Count();
    int32_t minRows = 0;
    if (m_Constraint == kFixedColumnCount)
        minRows = CeilCount(double(count) / m_ConstraintCount - 0.001);
    else if (m_Constraint == kFixedRowCount)
        minRows = m_ConstraintCount;
    else
    {
        // Reads the width that the horizontal set step has just applied, so this must not run
        // before it.
        const int32_t cellCountX = CellsThatFit(get_rectTransform()->get_rect().width, PaddingOnAxis(0), m_CellSize.x, m_Spacing.x);
        // Without a limit on columns everything goes in one row, or none if there are no children.
        minRows = cellCountX == INT32_MAX ? std::min(count, 1) : CeilCount(double(count) / cellCountX);
    }
    const float size = PaddingOnAxis(1) + (m_CellSize.y + m_Spacing.y) * float(minRows) - m_Spacing.y;
    // Minimum and preferred are the same, as the row count is already settled. Ten children in 3
    // columns need 4 rows; at height 100 and spacing 10 that is 430 plus padding.
    SetLayoutInputForAxis(size, size, -1.0f, 1);
}

// Only sizes the children. Their positions on both axes wait for SetLayoutVertical, because the
// cell counts may depend on the final height as well.
void GridLayoutGroup::SetLayoutHorizontal()
{
    trx::List<RectTransform*>* children = get_rectChildren();
    for (int32_t i = 0; i < children->get_Count(); ++i)
    {
        RectTransform* child = children->get_Item(i);
        // With both anchors on the same point, sizeDelta is the size itself and not an offset from
        // the parent's size.
        child->set_anchorMin({0, 1});
        child->set_anchorMax({0, 1});
        child->set_sizeDelta(m_CellSize);
    }
}

void GridLayoutGroup::SetLayoutVertical()
{
    trx::List<RectTransform*>* children = get_rectChildren();
    const int32_t count = children->get_Count();
    const NorvaEngine::Rect rect = get_rectTransform()->get_rect();
    int32_t cellCountX = 1, cellCountY = 1;
    if (m_Constraint == kFixedColumnCount)
    {
        cellCountX = m_ConstraintCount;
        cellCountY = CeilCount(double(count) / cellCountX - 0.001);
    }
    else if (m_Constraint == kFixedRowCount)
    {
        cellCountY = m_ConstraintCount;
        cellCountX = CeilCount(double(count) / cellCountY - 0.001);
    }
    else
    {
        // Only the unconstrained grid looks at the rectangle; the fixed modes keep their count
        // even if the cells overflow.
        cellCountX = CellsThatFit(rect.width, PaddingOnAxis(0), m_CellSize.x, m_Spacing.x);
        cellCountY = CellsThatFit(rect.height, PaddingOnAxis(1), m_CellSize.y, m_Spacing.y);
    }
    // Splits the corner into two flags that mirror the columns and the rows: 1 mirrors columns, 2
    // rows, 3 both.
    const int32_t cornerX = m_StartCorner % 2;
    const int32_t cornerY = m_StartCorner / 2;
    int32_t cellsPerMainAxis = 0, actualCellCountX = 0, actualCellCountY = 0;
    // Keeps the upper limit of the clamps at 1 or more when there are no children; std::clamp
    // requires low <= high.
    const int32_t bounded = std::max(count, 1);
    if (m_StartAxis == 0)
    {
        // The number of cells after which filling wraps. It stays at the full count, while the
        // actual counts shrink to the cells in use, so that two children in a grid with room for
        // five columns are aligned as a block two wide.
        cellsPerMainAxis = std::max(cellCountX, 1);
        actualCellCountX = std::clamp(cellCountX, 1, bounded);
        actualCellCountY = std::clamp(cellCountY, 1, std::max(1, CeilCount(double(count) / cellsPerMainAxis)));
    }
    else
    {
        cellsPerMainAxis = std::max(cellCountY, 1);
        actualCellCountY = std::clamp(cellCountY, 1, bounded);
        actualCellCountX = std::clamp(cellCountX, 1, std::max(1, CeilCount(double(count) / cellsPerMainAxis)));
    }
    // Size of the used block without padding, which GetStartOffset adds itself. Three cells of 100
    // with spacing 10 take 320.
    const NorvaEngine::Vector2 requiredSpace{float(actualCellCountX) * m_CellSize.x + float(actualCellCountX - 1) * m_Spacing.x,
                                             float(actualCellCountY) * m_CellSize.y + float(actualCellCountY - 1) * m_Spacing.y};
    const NorvaEngine::Vector2 startOffset{GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y)};
    for (int32_t i = 0; i < count; ++i)
    {
        // With three cells per row, child 5 lands in column 2 of row 1. For column-first filling
        // the remainder and quotient change places.
        int32_t positionX = m_StartAxis == 0 ? i % cellsPerMainAxis : i / cellsPerMainAxis;
        int32_t positionY = m_StartAxis == 0 ? i / cellsPerMainAxis : i % cellsPerMainAxis;
        if (cornerX == 1)
            positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1)
            positionY = actualCellCountY - 1 - positionY;
        RectTransform* child = children->get_Item(i);
        // This call sets position and size together, so the cell size is passed again.
        SetChildAlongAxisWithSize(child, 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * float(positionX), m_CellSize.x);
        SetChildAlongAxisWithSize(child, 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * float(positionY), m_CellSize.y);
    }
}

void HorizontalLayoutGroup::TrxMore(trx::ClassBuilder<HorizontalLayoutGroup> builder)
{
    // Static for the same reason as the grid's entry: its address is a template argument.
    static constexpr char kMenuEntry[] = "Layout/Horizontal Layout Group";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
}

void VerticalLayoutGroup::TrxMore(trx::ClassBuilder<VerticalLayoutGroup> builder)
{
    static constexpr char kMenuEntry[] = "Layout/Vertical Layout Group";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
}
} // namespace NorvaUI

// One definition for each class that the header declares through the TRX_DECLARE_CLASS macros.
// They stand outside the namespace, hence the qualified names. LayoutUtility has none, as it isn't
// declared that way.
TRX_DEFINE_CLASS(NorvaUI::ILayoutController)
TRX_DEFINE_CLASS(NorvaUI::ILayoutGroup)
TRX_DEFINE_CLASS(NorvaUI::ILayoutSelfController)
TRX_DEFINE_CLASS(NorvaUI::ILayoutIgnorer)
TRX_DEFINE_CLASS(NorvaUI::LayoutRebuilder)
TRX_DEFINE_CLASS(NorvaUI::LayoutGroup)
TRX_DEFINE_CLASS(NorvaUI::HorizontalOrVerticalLayoutGroup)
TRX_DEFINE_CLASS(NorvaUI::HorizontalLayoutGroup)
TRX_DEFINE_CLASS(NorvaUI::VerticalLayoutGroup)
TRX_DEFINE_CLASS(NorvaUI::GridLayoutGroup)
