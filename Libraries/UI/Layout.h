/*
 * Defines the interfaces, stored state and entry points through which sizes travel up a tree of
 * rectangles and positions travel down. A LayoutGroup stands on both sides: it reports its totals
 * to the parent as an element and places its children as a controller, which is what lets groups
 * nest. Its m_RectChildren and size totals are filled by the calculate methods and read by the set
 * methods, so calling a set method on its own works with the previous results. The horizontal and
 * vertical groups share one implementation and differ only in the direction flag they pass.
 */
#pragma once
// Automatic layout: elements report sizes (ILayoutElement), controllers set
// rectangles (ILayoutController). LayoutRebuilder runs the pass for one
// layout root in the registry's layout phase: horizontal sizes computed
// children first and applied parents first, then the vertical ones.
// LayoutUtility combines an object's layout elements by priority. The
// layout groups arrange their children along an axis.
#include <cstdint>

#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/UIBehaviour.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaUI
{
// LayoutRebuilder calls the horizontal method first and computes vertical sizes before the second,
// so SetLayoutVertical can count on final widths.
class ILayoutController : public trx::InterfaceBase
{
public:
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

    TRX_DECLARE_CLASS_WITH(ILayoutController, void)
    TRX_METHODS(SetLayoutHorizontal, SetLayoutVertical)
};
// A controller that positions its children.
class ILayoutGroup : public ILayoutController
{
public:
    // Adds no methods; the type itself is the signal. An enabled one on the parent makes
    // MarkLayoutForRebuild climb on to that parent.
    TRX_DECLARE_CLASS_WITH(ILayoutGroup, void)
};
// A controller that sizes its own rectangle.
class ILayoutSelfController : public ILayoutController
{
public:
    // Also just a marker: controllers of this type run before the others on the same object.
    TRX_DECLARE_CLASS_WITH(ILayoutSelfController, void)
};
// Lets a child opt out of its parent group. If a child has several, one that returns false is
// enough to keep it in the layout.
class ILayoutIgnorer : public trx::InterfaceBase
{
public:
    virtual bool get_ignoreLayout() = 0;

    TRX_DECLARE_CLASS_WITH(ILayoutIgnorer, void)
    TRX_METHODS(get_ignoreLayout)
};

// A queue entry standing for one layout root. Instances are pooled: MarkLayoutForRebuild takes one
// out and LayoutComplete puts it back, so nobody should hold on to one after its pass.
class LayoutRebuilder : public trx::Object, public ICanvasElement
{
public:
    // Root of the pass and identity of the entry. It must not change while the rebuilder is
    // queued, since IndexedSetKey is derived from it.
    NorvaEngine::RectTransform* m_ToRebuild = nullptr;
    int32_t m_CachedHashFromTransform = 0;

    // Queues the outermost layout root above rect, once a pass.
    static void MarkLayoutForRebuild(NorvaEngine::RectTransform* rect);
    // Needs a non-null root, because Initialize asks it for its hash code. The work is done when
    // the call returns.
    static void ForceRebuildLayoutImmediate(NorvaEngine::RectTransform* layoutRoot);

    // Does nothing for phases other than kLayout.
    void Rebuild(int32_t executing) override;
    NorvaEngine::Transform* get_transform() override { return m_ToRebuild; }
    void LayoutComplete() override;
    // Empty because the work and the release both belong to the layout phase.
    void GraphicUpdateComplete() override {}
    // The entry is only as alive as its root, which can be destroyed while waiting in the queue.
    bool IsDestroyed() override { return !Alive(m_ToRebuild); }
    // Rebuilders of one root are one queue entry.
    int64_t IndexedSetKey() override { return int64_t(reinterpret_cast<intptr_t>(m_ToRebuild)); }
    int32_t GetHashCode() { return m_CachedHashFromTransform; }
    trx::String* ToString();

private:
    // Must follow each Get from the pool and come before registration, which relies on the root
    // being set.
    void Initialize(NorvaEngine::RectTransform* controller);

public:
    TRX_DECLARE_CLASS(LayoutRebuilder, trx::Object)
    TRX_PRIVATE_FIELDS(m_ToRebuild, m_CachedHashFromTransform)
    TRX_METHODS(MarkLayoutForRebuild, ForceRebuildLayoutImmediate, Rebuild, LayoutComplete, GraphicUpdateComplete, IsDestroyed, ToString)
    static void TrxMore(trx::ClassBuilder<LayoutRebuilder> builder) { builder.Implements<ICanvasElement>(); }
};

// Stateless queries. They read what the elements report at the moment and don't start a
// calculation, so a group's answers date from its last calculate step.
class LayoutUtility
{
public:
    // Width and height variants are separate values, so the axis is resolved by the callers below
    // and not in the lookup.
    enum Property
    {
        kMinWidth,
        kPreferredWidth,
        kFlexibleWidth,
        kMinHeight,
        kPreferredHeight,
        kFlexibleHeight,
    };
    // Axis 0 means width here and any other value height, as throughout the groups.
    static float GetMinSize(NorvaEngine::RectTransform* rect, int32_t axis) { return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect); }
    static float GetPreferredSize(NorvaEngine::RectTransform* rect, int32_t axis)
    {
        return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
    }
    static float GetFlexibleSize(NorvaEngine::RectTransform* rect, int32_t axis)
    {
        return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
    }
    static float GetMinWidth(NorvaEngine::RectTransform* rect) { return GetLayoutProperty(rect, kMinWidth, 0.0f); }
    // Never below the minimum width, even if an element reports a smaller preferred one.
    static float GetPreferredWidth(NorvaEngine::RectTransform* rect);
    static float GetFlexibleWidth(NorvaEngine::RectTransform* rect) { return GetLayoutProperty(rect, kFlexibleWidth, 0.0f); }
    static float GetMinHeight(NorvaEngine::RectTransform* rect) { return GetLayoutProperty(rect, kMinHeight, 0.0f); }
    static float GetPreferredHeight(NorvaEngine::RectTransform* rect);
    static float GetFlexibleHeight(NorvaEngine::RectTransform* rect) { return GetLayoutProperty(rect, kFlexibleHeight, 0.0f); }
    // The highest priority that gives a value wins; within it the largest.
    static float GetLayoutProperty(NorvaEngine::RectTransform* rect, Property property, float defaultValue,
                                   ILayoutElement** source = nullptr);
};

// Base of the groups that arrange children. It gathers the children, keeps the totals and requests
// rebuilds; derived classes supply the vertical calculation and both set methods.
class LayoutGroup : public BaseUIBehaviour, public ILayoutElement, public ILayoutGroup
{
public:
    // Null until get_padding first creates it, so read it through the getter.
    NorvaEngine::RectOffset* m_Padding = nullptr;
    // From 0 to 8: the remainder by 3 picks the horizontal alignment and the quotient the vertical
    // one.
    int32_t m_ChildAlignment = 0;
    // Cache for get_rectTransform, which renews it if it's no longer alive.
    NorvaEngine::RectTransform* m_Rect = nullptr;
    // In the three totals x belongs to the horizontal axis and y to the vertical one. Minimum and
    // preferred include the padding; the flexible total is a weight and does not.
    NorvaEngine::Vector2 m_TotalMinSize;
    NorvaEngine::Vector2 m_TotalPreferredSize;
    NorvaEngine::Vector2 m_TotalFlexibleSize;
    // Children taking part in the current pass, in sibling order. Changes in the hierarchy show up
    // here only after the next horizontal calculation.
    trx::List<NorvaEngine::RectTransform*>* m_RectChildren = nullptr;

    NorvaEngine::RectOffset* get_padding();
    void set_padding(NorvaEngine::RectOffset* value);
    int32_t get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(int32_t value);
    NorvaEngine::RectTransform* get_rectTransform();
    trx::List<NorvaEngine::RectTransform*>* get_rectChildren();

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override = 0;
    float get_minWidth() override { return m_TotalMinSize.x; }
    float get_preferredWidth() override { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() override { return m_TotalFlexibleSize.x; }
    float get_minHeight() override { return m_TotalMinSize.y; }
    float get_preferredHeight() override { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() override { return m_TotalFlexibleSize.y; }
    // Any element on the same object with a higher priority overrides the totals reported here.
    int32_t get_layoutPriority() override { return 0; }

    float GetTotalMinSize(int32_t axis) { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
    // The argument leaves padding out; the method adds it. Passing a stored total unchanged would
    // count the padding twice.
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    void SetChildAlongAxis(NorvaEngine::RectTransform* rect, int32_t axis, float pos);
    void SetChildAlongAxisWithSize(NorvaEngine::RectTransform* rect, int32_t axis, float pos, float size);
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
    // Animation can write the fields directly, past the setters and their SetDirty.
    void OnDidApplyAnimationProperties() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override;
    // The stored child list is out of date now, and only a new pass refreshes it.
    void OnTransformChildrenChanged() { SetDirty(); }

protected:
    bool IsRootLayoutGroup();
    float AlignmentOnAxis(int32_t axis);
    float SizeOnAxis(int32_t axis);
    float PaddingOnAxis(int32_t axis);
    // Takes the transform as an argument so that the mark still works on the rectangle that was
    // current when the change came.
    trx::Ref<trx::IEnumerator> DelayedSetDirty(NorvaEngine::RectTransform* rectTransform);

public:
    TRX_DECLARE_CLASS(LayoutGroup, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_Rect, m_TotalMinSize, m_TotalPreferredSize, m_TotalFlexibleSize, m_RectChildren)
    TRX_METHODS(get_padding, set_padding, get_childAlignment, set_childAlignment, CalculateLayoutInputHorizontal, get_minWidth,
                get_preferredWidth, get_flexibleWidth, get_minHeight, get_preferredHeight, get_flexibleHeight, get_layoutPriority,
                OnTransformChildrenChanged)
    static void TrxMore(trx::ClassBuilder<LayoutGroup> builder);
};

// Shared by the row and column groups. Along the group's direction children are summed and share
// the space; across it each one is fitted on its own.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    // Gap between neighbours only, not before the first child or after the last.
    float m_Spacing = 0.0f;
    // Expanding gives a child at least a flexible weight of 1. Combined with a control flag that
    // is off, only the child's slot grows and not the child.
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
    // When on, the group sets the child's size on that axis from its layout values; when off, it
    // only moves the child.
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;

    float get_spacing() { return m_Spacing; }
    void set_spacing(float value);
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value);
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value);
    bool get_childControlWidth() { return m_ChildControlWidth; }
    void set_childControlWidth(bool value);
    bool get_childControlHeight() { return m_ChildControlHeight; }
    void set_childControlHeight(bool value);

protected:
    // The axis is the one being worked on, while isVertical is the direction of the group;
    // together they decide between summing and taking the largest.
    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);
    // The three references are pure outputs and are written on every path.
    void GetChildSizes(NorvaEngine::RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand, float& min, float& preferred,
                       float& flexible);

public:
    TRX_DECLARE_CLASS(HorizontalOrVerticalLayoutGroup, LayoutGroup)
    TRX_METHODS(get_spacing, set_spacing, get_childForceExpandWidth, set_childForceExpandWidth, get_childForceExpandHeight,
                set_childForceExpandHeight, get_childControlWidth, set_childControlWidth, get_childControlHeight, set_childControlHeight)
    static void TrxMore(trx::ClassBuilder<HorizontalOrVerticalLayoutGroup> builder);
};

// Passes false for the direction, which makes axis 0 the one children are lined up on and axis 1
// the one they are fitted to.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    void CalculateLayoutInputHorizontal() override
    {
        // Must come first, since CalcAlongAxis loops over the list it rebuilds and would otherwise
        // total the children of the last pass.
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }
    // Doesn't call the base, as the list from the horizontal step of the same pass still holds.
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }

    TRX_DECLARE_CLASS(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
    static void TrxMore(trx::ClassBuilder<HorizontalLayoutGroup> builder);
    TRX_METHODS(CalculateLayoutInputHorizontal, CalculateLayoutInputVertical, SetLayoutHorizontal, SetLayoutVertical)
};

// The mirror image of the horizontal group: widths are fitted one by one and heights are summed.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    void CalculateLayoutInputHorizontal() override
    {
        // Refreshes the child list before the widths are compared.
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }

    TRX_DECLARE_CLASS(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
    static void TrxMore(trx::ClassBuilder<VerticalLayoutGroup> builder);
    TRX_METHODS(CalculateLayoutInputHorizontal, CalculateLayoutInputVertical, SetLayoutHorizontal, SetLayoutVertical)
};
// Children in cells of one size, filled row by row or column by column from
// a start corner, with a fixed column or row count or as many as fit.
class GridLayoutGroup : public LayoutGroup
{
public:
    // From 0 to 3: the remainder by 2 mirrors the columns and the quotient the rows.
    int32_t m_StartCorner = 0;
    // 0 fills row by row; any other value fills column by column.
    int32_t m_StartAxis = 0;
    // Imposed on every child, whatever sizes the child reports itself.
    NorvaEngine::Vector2 m_CellSize{100.0f, 100.0f};
    NorvaEngine::Vector2 m_Spacing;
    // One of the three constants below. Values other than the two fixed modes behave like
    // kFlexible.
    int32_t m_Constraint = 0;
    // Columns or rows, depending on the constraint; not read in flexible mode.
    int32_t m_ConstraintCount = 2;

    static constexpr int32_t kFlexible = 0;
    static constexpr int32_t kFixedColumnCount = 1;
    static constexpr int32_t kFixedRowCount = 2;

    int32_t get_startCorner() { return m_StartCorner; }
    void set_startCorner(int32_t value);
    int32_t get_startAxis() { return m_StartAxis; }
    void set_startAxis(int32_t value);
    NorvaEngine::Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(NorvaEngine::Vector2 value);
    NorvaEngine::Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(NorvaEngine::Vector2 value);
    int32_t get_constraint() { return m_Constraint; }
    void set_constraint(int32_t value);
    int32_t get_constraintCount() { return m_ConstraintCount; }
    // At least 1.
    void set_constraintCount(int32_t value);

    // Sets the flexible total to -1, so the grid makes no claim on spare space in a parent group.
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    // Gives children their size and anchors; SetLayoutVertical then positions them on both axes.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    TRX_DECLARE_CLASS(GridLayoutGroup, LayoutGroup)
    TRX_METHODS(get_startCorner, set_startCorner, get_startAxis, set_startAxis, get_cellSize, set_cellSize, get_spacing, set_spacing,
                get_constraint, set_constraint, get_constraintCount, set_constraintCount, CalculateLayoutInputHorizontal,
                CalculateLayoutInputVertical, SetLayoutHorizontal, SetLayoutVertical)
    static void TrxMore(trx::ClassBuilder<GridLayoutGroup> builder);
};
} // namespace NorvaUI
