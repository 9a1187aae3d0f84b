/*
 * Computes automatic GUI layout by measuring a tree of entries and then placing it, one axis at a
 * time. Measuring derives minimum, maximum and stretch from contents, styles and options; placing
 * divides the available room by those results, so it must come second. Widths are finished before
 * heights are measured. Layout records are kept by script or window id, and s_Current holds the
 * references of the selected one. A layout event starts a record with a new tree, which the
 * Perform functions then lay out; other events keep the existing tree.
 */
#include "Libraries/NorvaEngine/GUILayoutUtility.h"

#include <algorithm>
#include <cmath>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/IMGUI.h"
#include "Libraries/NorvaEngine/IMGUICalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"

namespace NorvaEngine
{

namespace
{
constexpr int32_t kLayoutEvent = 8;

// Halves to the even neighbour, from the float in double precision.
float Round(float value)
{
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return float(std::nearbyint(double(value)));
}

float Clamp(float value, float low, float high)
{
    // The lower limit is tested first, so it wins when the limits cross: Clamp(5, 10, 8) gives 10.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp(t, 0.0f, 1.0f);
}

// Returns the pointer it checked, so the test can sit inside a call chain; null raises the
// script's NullReferenceException.
template<class T>
T NotNull(T pointer)
{
    if (pointer == nullptr)
        trx::RaiseNullReferenceException();
    return pointer;
}

bool IsSpacer(LayoutEntry* entry)
{
    // A spacer is known by the identity of its style. The null test matters before the shared
    // spacer style exists, when an entry without a style would otherwise match it.
    return entry->get_style() == GUILayoutUtility::s_SpacerStyle && entry->get_style() != nullptr;
}

bool IsNone(GUIStyle* style)
{
    // Compares identity, not content: another style with the same values still counts as a real
    // style.
    return style == GUIStyle::get_none();
}

// One axis of a group, so the width and height rules are written once.
struct Axis
{
    bool horizontal;

    // These accessors return references, so the shared rules write straight into the fields of the
    // entry or group.
    float& Min(LayoutEntry* e) const { return horizontal ? e->minWidth : e->minHeight; }
    float& Max(LayoutEntry* e) const { return horizontal ? e->maxWidth : e->maxHeight; }
    int32_t& Stretch(LayoutEntry* e) const { return horizontal ? e->stretchWidth : e->stretchHeight; }
    int32_t& StretchSum(LayoutGroup* g) const { return horizontal ? g->stretchSumX : g->stretchSumY; }
    float& ContentMin(LayoutGroup* g) const { return horizontal ? g->contentMinWidth : g->contentMinHeight; }
    float& ContentMax(LayoutGroup* g) const { return horizontal ? g->contentMaxWidth : g->contentMaxHeight; }
    int32_t Lead(RectOffset* o) const { return horizontal ? NotNull(o)->get_left() : NotNull(o)->get_top(); }
    int32_t Trail(RectOffset* o) const { return horizontal ? NotNull(o)->get_right() : NotNull(o)->get_bottom(); }
    void SetLead(RectOffset* o, int32_t v) const { horizontal ? o->set_left(v) : o->set_top(v); }
    void SetTrail(RectOffset* o, int32_t v) const { horizontal ? o->set_right(v) : o->set_bottom(v); }
    // Does the group stack its entries along this axis?
    bool Stacks(LayoutGroup* g) const { return horizontal ? !g->isVertical : g->isVertical; }
    // The other axis's option flag decides how margins become padding.
    bool OptionGiven(LayoutGroup* g) const { return horizontal ? g->heightOptionGiven : g->widthOptionGiven; }
    bool StyleStretches(GUIStyle* s) const { return horizontal ? s->get_stretchWidth() : s->get_stretchHeight(); }
    float Fixed(GUIStyle* s) const { return horizontal ? s->get_fixedWidth() : s->get_fixedHeight(); }
    void Place(LayoutEntry* e, float position, float size) const
    {
        horizontal ? e->PlaceHorizontal(position, size) : e->PlaceVertical(position, size);
    }
};

// Sets a group's minimum, maximum and stretch along one axis. Values already in Min and Max count
// as given limits, a maximum of 0 meaning none. The content limits and stretch sum are stored
// without padding, because Place later divides the room left inside the padding.
void Measure(LayoutGroup* group, const Axis& axis)
{
    GUIStyle* style = NotNull(group->get_style());
    RectOffset* padding = style->get_padding();
    trx::List<LayoutEntry*>* entries = group->entries;
    const int32_t count = entries->get_Count();
    if (count == 0)
    {
        // An empty group is exactly as large as its padding, whatever limits it held before.
        axis.Min(group) = axis.Max(group) = float(axis.Lead(padding) + axis.Trail(padding));
        return;
    }
    float& contentMin = axis.ContentMin(group);
    float& contentMax = axis.ContentMax(group);
    contentMin = contentMax = 0.0f;
    int32_t stretchSum = 0;
    int32_t leadMin = 0, trailMin = 0;
    if (axis.Stacks(group))
    {
        int32_t lastMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutEntry* entry = NotNull(entries->get_Item(i));
            axis.horizontal ? entry->MeasureWidth() : entry->MeasureHeight();
            RectOffset* margin = NotNull(entry->get_margin());
            if (!IsSpacer(entry))
            {
                // Neighbouring margins overlap instead of adding up: a trailing 4 followed by a
                // leading 6 leaves a gap of 6. The first entry gets no gap here because its
                // leading margin is handled as the group's outer margin.
                const float gap = first ? 0.0f : float(std::max(lastMargin, axis.Lead(margin)));
                contentMin += axis.Min(entry) + group->spacing + gap;
                contentMax += axis.Max(entry) + group->spacing + gap;
                lastMargin = axis.Trail(margin);
                first = false;
            }
            else
            {
                // A spacer adds only its own size. It leaves lastMargin alone, so the margins on
                // its two sides still overlap each other.
                contentMin += axis.Min(entry);
                contentMax += axis.Max(entry);
            }
            stretchSum += axis.Stretch(entry);
        }
        // Spacing was added once after each ordinary entry, which is one too many: three entries
        // with spacing 5 added 15, but have only two gaps worth 10.
        contentMin -= group->spacing;
        contentMax -= group->spacing;
        leadMin = axis.Lead(NotNull(entries->get_Item(0))->get_margin());
        trailMin = lastMargin;
    }
    else
    {
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutEntry* entry = NotNull(entries->get_Item(i));
            axis.horizontal ? entry->MeasureWidth() : entry->MeasureHeight();
            RectOffset* margin = NotNull(entry->get_margin());
            if (!IsSpacer(entry))
            {
                // Across the stacking direction the smallest margin on each side is the one all
                // ordinary entries share. The first entry seeds it, since starting from 0 would
                // make 0 win over positive margins.
                leadMin = first ? axis.Lead(margin) : std::min(leadMin, axis.Lead(margin));
                trailMin = first ? axis.Trail(margin) : std::min(trailMin, axis.Trail(margin));
                first = false;
                // Across the stacking direction only widths carry margins.
                const float around = axis.horizontal ? float(axis.Lead(margin) + axis.Trail(margin)) : 0.0f;
                contentMin = std::max(axis.Min(entry) + around, contentMin);
                contentMax = std::max(axis.Max(entry) + around, contentMax);
            }
            stretchSum += axis.Stretch(entry);
        }
        if (axis.horizontal)
        {
            // The shared margins are taken out again because they return below as padding or as
            // the group's own margin. Widths 100 and 80 with side margins of 4 and 10 need 108 and
            // 100; the larger less 4 + 4 leaves 100.
            contentMin -= float(leadMin + trailMin);
            contentMax -= float(leadMin + trailMin);
        }
    }
    axis.StretchSum(group) = stretchSum;
    float leadPad = 0.0f, trailPad = 0.0f;
    if (!IsNone(style) || axis.OptionGiven(group))
    {
        // Padding and outer margin overlap, so the larger counts: padding 3 with margin 5 gives 5.
        leadPad = float(std::max(axis.Lead(padding), leadMin));
        trailPad = float(std::max(axis.Trail(padding), trailMin));
    }
    else
    {
        // Without a style or a given size, the entries' outer margins become the group's own
        // margin, and its size then excludes them.
        axis.SetLead(group->m_Margin, leadMin);
        axis.SetTrail(group->m_Margin, trailMin);
    }
    axis.Min(group) = std::max(axis.Min(group), contentMin + leadPad + trailPad);
    // A maximum of 0 was never given, so the content decides it and the entries' stretch passes up
    // to the group. A given maximum ends stretching.
    if (axis.Max(group) == 0.0f)
    {
        axis.Stretch(group) += stretchSum + (axis.StyleStretches(style) ? 1 : 0);
        axis.Max(group) = contentMax + leadPad + trailPad;
    }
    else
        axis.Stretch(group) = 0;
    axis.Max(group) = std::max(axis.Max(group), axis.Min(group));
    const float fixed = axis.Fixed(style);
    // A fixed size in the style overrides content and options alike.
    if (fixed != 0.0f)
    {
        axis.Min(group) = axis.Max(group) = fixed;
        axis.Stretch(group) = 0;
    }
}

// Hands the group's room along one axis to its entries. It reads the content limits and stretch
// sum that Measure stored, so the group must have been measured on this axis first.
void Place(LayoutGroup* group, const Axis& axis, float position, float size)
{
    GUIStyle* style = NotNull(group->get_style());
    trx::List<LayoutEntry*>* entries = group->entries;
    const int32_t count = entries->get_Count();
    // The entries then get coordinates relative to the group, while the group's own rect keeps its
    // real position.
    if (group->placeAtOrigin)
        position = 0.0f;
    RectOffset* padding = style->get_padding();
    if (!axis.Stacks(group))
    {
        // Across: every entry spans the group less its margins.
        const bool none = IsNone(style);
        // The group's margin may have come from its entries, so it is added back before each entry
        // takes off its own. At position 10 and size 100 with margins of 4, the base is 6 and 108:
        // an entry with margins of 4 gets 10 and 100, one with margins of 10 gets 16 and 88.
        const float basePosition = none ? position - float(axis.Lead(group->m_Margin)) : position;
        const float baseSize = none ? size + float(axis.Lead(group->m_Margin) + axis.Trail(group->m_Margin)) : size;
        for (int32_t i = 0; i < count; ++i)
        {
            LayoutEntry* entry = NotNull(entries->get_Item(i));
            RectOffset* margin = NotNull(entry->get_margin());
            const float lead = float(none ? axis.Lead(margin) : std::max(axis.Lead(margin), axis.Lead(padding)));
            const float trail = float(none ? axis.Trail(margin) : std::max(axis.Trail(margin), axis.Trail(padding)));
            const float childSize = baseSize - lead - trail;
            // A stretching entry takes the whole span. Others stay within their limits, so an
            // entry with a large minimum can be wider than the room.
            axis.Place(entry, basePosition + lead,
                       axis.Stretch(entry) != 0 ? childSize : Clamp(childSize, axis.Min(entry), axis.Max(entry)));
        }
        return;
    }
    if (!IsNone(style))
    {
        // The inset on each side is the larger of the padding and the outer entry's margin, the
        // same overlap that Measure uses.
        float lead = float(axis.Lead(padding));
        float trail = float(axis.Trail(padding));
        if (count > 0)
        {
            lead = std::max(lead, float(axis.Lead(NotNull(entries->get_Item(0))->get_margin())));
            trail = std::max(trail, float(axis.Trail(NotNull(entries->get_Item(count - 1))->get_margin())));
        }
        position += lead;
        size -= trail + lead;
    }
    const float toDistribute = size - group->spacing * float(count - 1);
    const float contentMin = axis.ContentMin(group);
    const float contentMax = axis.ContentMax(group);
    // Tells how far the room lies between the content limits: with 100 and 200, a room of 150
    // gives 0.5, and each entry gets the size halfway between its own limits. Equal limits would
    // divide by zero, so they give 0.
    const float scale = contentMin == contentMax ? 0.0f : Clamp((toDistribute - contentMin) / (contentMax - contentMin), 0.0f, 1.0f);
    const int32_t stretchSum = axis.StretchSum(group);
    // Room beyond the content maximum is shared by stretch weight: 60 spare over weights 1 and 2
    // gives 20 and 40. If nothing stretches, the rest stays empty after the last entry.
    const float perStretch = toDistribute > contentMax && stretchSum >= 1 ? (toDistribute - contentMax) / float(stretchSum) : 0.0f;
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        LayoutEntry* entry = NotNull(entries->get_Item(i));
        const float extent = Lerp(axis.Min(entry), axis.Max(entry), scale) + perStretch * float(axis.Stretch(entry));
        if (!IsSpacer(entry))
        {
            RectOffset* margin = NotNull(entry->get_margin());
            const int32_t lead = first ? 0 : axis.Lead(margin);
            position += float(std::max(lastMargin, lead));
            lastMargin = axis.Trail(margin);
            first = false;
        }
        // Only the values handed out are rounded. The running position keeps its fraction, so
        // errors do not add up: extents of 33.5 without gaps start at 0, 34 and 67.
        axis.Place(entry, Round(position), Round(extent));
        position += extent + group->spacing;
    }
}

float ScreenPoints(int32_t pixels)
{
    // Layout works in points, so 200 pixels at 2 pixels per point give 100.
    return float(pixels) / GUIUtility::get_pixelsPerPoint();
}
} // namespace

// ---- options and entries ---------------------------------------------------------

LayoutOption* LayoutOption::Make(int32_t kind, float value)
{
    LayoutOption* option = trx::New<LayoutOption>();
    option->kind = kind;
    option->value = value;
    return option;
}

void LayoutEntry::Init(float minW, float maxW, float minH, float maxH, GUIStyle* style)
{
    rect = Rect{};
    m_Style = GUIStyle::get_none();
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    // A null style is replaced by the none style, because TakeStyle raises on null.
    set_style(style != nullptr ? style : GUIStyle::get_none());
}

void LayoutEntry::set_style(GUIStyle* style)
{
    m_Style = style;
    TakeStyle(style);
}

RectOffset* LayoutEntry::get_margin()
{
    return NotNull(m_Style)->get_margin();
}

void LayoutEntry::PlaceHorizontal(float x, float width)
{
    rect.x = x;
    rect.width = width;
}

void LayoutEntry::PlaceVertical(float y, float height)
{
    rect.y = y;
    rect.height = height;
}

void LayoutEntry::TakeStyle(GUIStyle* style)
{
    NotNull(style);
    // A fixed size rules out stretching, even when the style asks for it.
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = style;
}

namespace
{
void ApplyFixed(float& minimum, float& maximum, int32_t& stretch, float value)
{
    minimum = maximum = value;
    stretch = 0;
}

void ApplyMinimum(float& minimum, float& maximum, float value)
{
    // The limits must not cross: a maximum below the new minimum, including an unset 0, is raised
    // to it.
    minimum = value;
    if (maximum < value)
        maximum = value;
}

void ApplyMaximum(float& minimum, float& maximum, int32_t& stretch, float value)
{
    // Here the newest limit wins the other way, pulling a larger minimum down. Stretch is cleared
    // because it would let the entry grow past the maximum.
    maximum = value;
    if (minimum > value)
        minimum = value;
    stretch = 0;
}
} // namespace

void LayoutEntry::TakeOptions(trx::Array<LayoutOption*>* options)
{
    if (options == nullptr)
        return;
    // Options apply in array order and later ones override earlier ones: a maximum width followed
    // by a stretch width leaves the entry stretching, while the reverse order does not.
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        LayoutOption* option = NotNull(options->Data()[i]);
        const float value = option->value;
        switch (option->kind)
        {
        case LayoutOption::kFixedWidth:
            ApplyFixed(minWidth, maxWidth, stretchWidth, value);
            break;
        case LayoutOption::kFixedHeight:
            ApplyFixed(minHeight, maxHeight, stretchHeight, value);
            break;
        case LayoutOption::kMinWidth:
            ApplyMinimum(minWidth, maxWidth, value);
            break;
        case LayoutOption::kMaxWidth:
            ApplyMaximum(minWidth, maxWidth, stretchWidth, value);
            break;
        case LayoutOption::kMinHeight:
            ApplyMinimum(minHeight, maxHeight, value);
            break;
        case LayoutOption::kMaxHeight:
            ApplyMaximum(minHeight, maxHeight, stretchHeight, value);
            break;
        case LayoutOption::kStretchWidth:
            stretchWidth = int32_t(value);
            break;
        case LayoutOption::kStretchHeight:
            stretchHeight = int32_t(value);
            break;
        default:
            break;
        }
    }
    // The minimum wins over a smaller maximum, but a maximum of 0 means unset and must stay 0 for
    // a group to take it from its content.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

// ---- groups ---------------------------------------------------------------------

namespace
{
// The margin exists before the style is taken, which copies into it.
template<class Group>
Group* NewGroup()
{
    Group* group = trx::New<Group>();
    group->entries = trx::List<LayoutEntry*>::New();
    group->m_Margin = trx::New<RectOffset>();
    group->m_Margin->Construct();
    group->Init(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
    return group;
}
} // namespace

LayoutGroup* LayoutGroup::Make()
{
    return NewGroup<LayoutGroup>();
}

void LayoutGroup::TakeStyle(GUIStyle* style)
{
    LayoutEntry::TakeStyle(style);
    RectOffset* margin = style->get_margin();
    // The numbers are copied rather than the object shared, because Measure may write new margins
    // into m_Margin and must not change the style.
    m_Margin->set_left(margin->get_left());
    m_Margin->set_right(margin->get_right());
    m_Margin->set_top(margin->get_top());
    m_Margin->set_bottom(margin->get_bottom());
}

void LayoutGroup::TakeOptions(trx::Array<LayoutOption*>* options)
{
    LayoutEntry::TakeOptions(options);
    if (options == nullptr)
        return;
    for (int32_t i = 0; i < options->Length(); ++i)
    {
        // No null test is needed, since the base pass above has already raised on a null option.
        LayoutOption* option = options->Data()[i];
        switch (option->kind)
        {
        case LayoutOption::kFixedWidth:
        case LayoutOption::kMinWidth:
        case LayoutOption::kMaxWidth:
            // Records that a script gave a size on this axis. Stretch options do not count, so the
            // entries' margins may still move outward to the group.
            widthOptionGiven = true;
            break;
        case LayoutOption::kFixedHeight:
        case LayoutOption::kMinHeight:
        case LayoutOption::kMaxHeight:
            heightOptionGiven = true;
            break;
        case LayoutOption::kSpacing:
            // Spacing is cut to a whole number, so 4.7 becomes 4.
            spacing = float(int32_t(option->value));
            break;
        default:
            break;
        }
    }
}

void LayoutGroup::MeasureWidth()
{
    Measure(this, Axis{true});
}

void LayoutGroup::MeasureHeight()
{
    Measure(this, Axis{false});
}

void LayoutGroup::PlaceHorizontal(float x, float width)
{
    // The group's own rect is set first, so an empty group still has a position and size.
    LayoutEntry::PlaceHorizontal(x, width);
    Place(this, Axis{true}, x, width);
}

void LayoutGroup::PlaceVertical(float y, float height)
{
    LayoutEntry::PlaceVertical(y, height);
    if (entries->get_Count() == 0)
        return;
    Place(this, Axis{false}, y, height);
}

// ---- ScrollLayoutGroup -------------------------------------------------------------

ScrollLayoutGroup* ScrollLayoutGroup::Make()
{
    return NewGroup<ScrollLayoutGroup>();
}

namespace
{
// A scrolling axis keeps the limits it was given; without one its content
// may shrink to a small view, not below 32.
constexpr float kSmallestScrollView = 32.0f;

// Puts the given limits back after the content was measured. With none given, a content minimum of
// 200 drops to 32 while one of 20 stays; a given maximum also stops stretching.
void RestoreScrollLimits(float& minimum, float& maximum, int32_t& stretch, float givenMinimum, float givenMaximum)
{
    if (givenMinimum != 0.0f)
        minimum = givenMinimum;
    else if (minimum > kSmallestScrollView)
        minimum = kSmallestScrollView;
    if (givenMaximum != 0.0f)
    {
        maximum = givenMaximum;
        stretch = 0;
    }
}

GUIStyle* BarStyle(GUIStyle* style)
{
    if (style == nullptr)
        trx::RaiseNullReferenceException();
    return style;
}
} // namespace

void ScrollLayoutGroup::MeasureWidth()
{
    const float givenMinimum = minWidth, givenMaximum = maxWidth;
    // Clearing the limits makes Measure report the content alone, because it would treat values
    // left here as given ones.
    if (scrollsHorizontally)
        minWidth = maxWidth = 0.0f;
    LayoutGroup::MeasureWidth();
    // The full content size is kept before the limits are restored, since placing needs it to tell
    // whether the content fits the view.
    measuredMinWidth = minWidth;
    measuredMaxWidth = maxWidth;
    if (scrollsHorizontally)
        RestoreScrollLimits(minWidth, maxWidth, stretchWidth, givenMinimum, givenMaximum);
}

void ScrollLayoutGroup::MeasureHeight()
{
    const float givenMinimum = minHeight, givenMaximum = maxHeight;
    if (scrollsVertically)
        minHeight = maxHeight = 0.0f;
    LayoutGroup::MeasureHeight();
    measuredMinHeight = minHeight;
    measuredMaxHeight = maxHeight;
    // Horizontal placing decides whether this bar shows, so it must run before heights are
    // measured. A bar of fixed height 15 with top margin 1 adds 16, which the measured content
    // heights above leave out.
    if (showsHorizontalBar)
    {
        GUIStyle* bar = BarStyle(horizontalBarStyle);
        const float grow = bar->get_fixedHeight() + float(NotNull(bar->get_margin())->get_top());
        minHeight += grow;
        maxHeight += grow;
    }
    if (scrollsVertically)
        RestoreScrollLimits(minHeight, maxHeight, stretchHeight, givenMinimum, givenMaximum);
}

void ScrollLayoutGroup::PlaceHorizontal(float x, float width)
{
    float client = width;
    if (showsVerticalBar)
    {
        GUIStyle* bar = BarStyle(verticalBarStyle);
        client -= bar->get_fixedWidth() + float(NotNull(bar->get_margin())->get_left());
    }
    // Content that does not fit is placed at its full minimum width: 300 of content in a view of
    // 200 lays the entries out over 300 and turns the bar on.
    if (scrollsHorizontally && client < measuredMinWidth)
    {
        showsHorizontalBar = true;
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
        LayoutGroup::PlaceHorizontal(x, measuredMinWidth);
        // The base call set rect to the content width. The group itself occupies only the width it
        // was given, and viewWidth keeps the larger one.
        rect.width = width;
        viewWidth = measuredMinWidth;
        return;
    }
    showsHorizontalBar = false;
    if (scrollsHorizontally)
    {
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
    }
    LayoutGroup::PlaceHorizontal(x, client);
    rect.width = width;
    viewWidth = client;
}

void ScrollLayoutGroup::PlaceVertical(float y, float height)
{
    float available = height;
    if (showsHorizontalBar)
    {
        GUIStyle* bar = BarStyle(horizontalBarStyle);
        available -= bar->get_fixedHeight() + float(NotNull(bar->get_margin())->get_top());
    }
    if (scrollsVertically && available < measuredMinHeight)
    {
        if (!showsHorizontalBar && !showsVerticalBar)
        {
            // The vertical bar takes its width from the view: the content is
            // placed across again in what is left.
            GUIStyle* bar = BarStyle(verticalBarStyle);
            viewWidth = rect.width - bar->get_fixedWidth() - float(NotNull(bar->get_margin())->get_left());
            if (viewWidth < measuredMinWidth)
                viewWidth = measuredMinWidth;
            // Placing the content again overwrites rect.width with the view's width, so the outer
            // width is saved and put back.
            const float width = rect.width;
            LayoutGroup::PlaceHorizontal(rect.x, viewWidth);
            LayoutGroup::MeasureHeight();
            rect.width = width;
        }
        const float givenMinimum = minHeight, givenMaximum = maxHeight;
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
        LayoutGroup::PlaceVertical(y, measuredMinHeight);
        // The content limits applied only while placing; the group's own limits return afterwards.
        minHeight = givenMinimum;
        maxHeight = givenMaximum;
        // The rect keeps the visible height and viewHeight the full content height, for example
        // 200 and 500.
        rect.height = height;
        viewHeight = measuredMinHeight;
        return;
    }
    if (scrollsVertically)
    {
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
    }
    LayoutGroup::PlaceVertical(y, available);
    rect.height = height;
    viewHeight = available;
}

LayoutRecord* LayoutRecord::Make()
{
    LayoutRecord* record = trx::New<LayoutRecord>();
    record->root = LayoutGroup::Make();
    record->groupStack = trx::List<LayoutGroup*>::New();
    record->windowGroups = LayoutGroup::Make();
    // The root is the bottom of the group stack, so a new record already has a group open.
    record->groupStack->Add(record->root);
    return record;
}

// ---- the utility ------------------------------------------------------------------

LayoutRecord* GUILayoutUtility::get_current()
{
    // The dictionaries are created together with s_Current, so this one test covers all three.
    // Code that uses them must call get_current first.
    if (s_Current == nullptr)
    {
        s_RecordsByScript = trx::Dictionary<int32_t, LayoutRecord*>::New();
        s_RecordsByWindow = trx::Dictionary<int32_t, LayoutRecord*>::New();
        // Its references are those of the record selected last.
        s_Current = trx::New<LayoutRecord>();
    }
    return s_Current;
}

GUIStyle* GUILayoutUtility::get_SpacerStyle()
{
    if (s_SpacerStyle == nullptr)
    {
        GUIStyle* style = trx::New<GUIStyle>();
        style->Construct();
        s_SpacerStyle = style;
    }
    // The one style object is shared by its users, so width stretching is switched off again on
    // every read.
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

LayoutRecord* GUILayoutUtility::SelectLayoutRecord(int32_t id, bool isWindow)
{
    LayoutRecord* current = get_current();
    // Scripts and windows have separate tables, so script 5 and window 5 do not share a layout.
    trx::Dictionary<int32_t, LayoutRecord*>* records = isWindow ? s_RecordsByWindow : s_RecordsByScript;
    LayoutRecord* record = nullptr;
    if (!records->TryGetValue(id, record))
    {
        record = LayoutRecord::Make();
        records->set_Item(id, record);
    }
    // The selected record's references are copied, not the record itself; whoever replaces a root
    // later must update both the record and s_Current.
    current->root = record->root;
    current->groupStack = record->groupStack;
    current->windowGroups = record->windowGroups;
    return record;
}

namespace
{
bool IsLayoutEvent()
{
    Event* current = Event::get_current();
    // Raises when no event is current, so the master event must have been made current before a
    // layout begins.
    return NotNull(current)->get_type() == kLayoutEvent;
}

void StartRecord(LayoutRecord* record, LayoutGroup* root)
{
    // Reads s_Current directly, which is valid because both callers run SelectLayoutRecord first.
    LayoutRecord* current = GUILayoutUtility::s_Current;
    ReleaseLayoutGroup(record->root);
    ReleaseLayoutGroup(record->windowGroups);
    // The record and s_Current both change over to the new root, as either would otherwise still
    // point at the released tree.
    record->root = current->root = root;
    current->groupStack = record->groupStack;
    current->groupStack->Clear();
    current->groupStack->Add(root);
    record->windowGroups = current->windowGroups = LayoutGroup::Make();
}
} // namespace

void GUILayoutUtility::BeginLayout(int32_t id)
{
    LayoutRecord* record = SelectLayoutRecord(id, false);
    // Other events keep the tree of the last layout event, so its computed rects stay available to
    // them.
    if (IsLayoutEvent())
        StartRecord(record, LayoutGroup::Make());
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, trx::Array<LayoutOption*>* options)
{
    LayoutRecord* record = SelectLayoutRecord(windowID, true);
    if (!IsLayoutEvent())
        return;
    LayoutGroup* root = LayoutGroup::Make();
    // The style comes before the options, so that an option can override the stretch taken from
    // the style.
    root->set_style(style);
    root->windowID = windowID;
    if (options != nullptr)
        root->TakeOptions(options);
    StartRecord(record, root);
}

void GUILayoutUtility::PerformLayout()
{
    LayoutGroup* root = NotNull(get_current()->root);
    // A root that belongs to no window is placed at the screen origin and grows only to its
    // maximum: 800 points of screen and a maximum of 300 give 300.
    if (root->windowID == -1)
    {
        root->MeasureWidth();
        root->PlaceHorizontal(0.0f, std::min(ScreenPoints(Screen::get_width()), root->maxWidth));
        root->MeasureHeight();
        root->PlaceVertical(0.0f, std::min(ScreenPoints(Screen::get_height()), root->maxHeight));
    }
    else
        LayoutGroupAlone(root);
    LayoutWindowGroups(s_Current->windowGroups);
}

void GUILayoutUtility::PerformScreenLayout()
{
    LayoutGroup* root = NotNull(get_current()->root);
    root->MeasureWidth();
    // Unlike PerformLayout, this gives the root the whole screen, whatever its maximum.
    root->PlaceHorizontal(0.0f, ScreenPoints(Screen::get_width()));
    root->MeasureHeight();
    root->PlaceVertical(0.0f, ScreenPoints(Screen::get_height()));
    LayoutWindowGroups(s_Current->windowGroups);
}

void GUILayoutUtility::LayoutWindowGroups(LayoutGroup* group)
{
    trx::List<LayoutEntry*>* entries = NotNull(group)->entries;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        LayoutEntry* entry = entries->get_Item(i);
        LayoutGroup* window = dynamic_cast<LayoutGroup*>(entry);
        // The list may hold plain entries by type, but only groups can be laid out alone; a null
        // entry ends here as well.
        if (window == nullptr)
            trx::RaiseException("System", "InvalidCastException", "Cannot cast from NorvaEngine.LayoutEntry to NorvaEngine.LayoutGroup");
        LayoutGroupAlone(window);
    }
}

void GUILayoutUtility::LayoutGroupAlone(LayoutGroup* group)
{
    NotNull(group);
    if (!group->isWindow)
    {
        // Measuring overwrites the limits, so the earlier ones are saved to bound the new size.
        // The group stays at the position it already has.
        const float minW = group->minWidth, maxW = group->maxWidth;
        group->MeasureWidth();
        group->PlaceHorizontal(group->rect.x, Clamp(group->maxWidth, minW, maxW));
        const float minH = group->minHeight, maxH = group->maxHeight;
        group->MeasureHeight();
        group->PlaceVertical(group->rect.y, Clamp(group->maxHeight, minH, maxH));
        return;
    }
    group->MeasureWidth();
    // A window's position and wished size come from the engine. The size is held to the content's
    // limits: a width of 50 with a minimum of 120 becomes 120.
    const Rect r = Internal_GetWindowRect(group->windowID);
    group->PlaceHorizontal(r.x, Clamp(r.width, group->minWidth, group->maxWidth));
    group->MeasureHeight();
    group->PlaceVertical(r.y, Clamp(r.height, group->minHeight, group->maxHeight));
    // The corrected rect goes back to the engine once both axes are placed, so it never receives a
    // half-updated one.
    Internal_MoveWindow(group->windowID, group->rect);
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect rect{};
    NORVA_CHECKED_CALL(GUILayoutUtility, INTERNAL_CALL_Internal_GetWindowRect)(windowID, rect);
    return rect;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    NORVA_CHECKED_CALL(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow)(windowID, rect);
}
} // namespace NorvaEngine

TRX_DEFINE_CLASS(NorvaEngine::LayoutOption)
TRX_DEFINE_CLASS(NorvaEngine::LayoutEntry)
TRX_DEFINE_CLASS(NorvaEngine::LayoutGroup)
TRX_DEFINE_CLASS(NorvaEngine::ScrollLayoutGroup)
TRX_DEFINE_CLASS(NorvaEngine::LayoutRecord)
TRX_DEFINE_CLASS(NorvaEngine::GUILayoutUtility)
