#pragma once
// The immediate-mode layout: entries sized and placed in two passes (widths
// and horizontal placement, then heights and vertical placement), one
// layout record per script and per window, begun with every GUI pass of a
// script that uses automatic layout and laid out at the end of its layout
// event.
#include <cstdint>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace NorvaEngine
{
class LayoutOption : public trx::Object
{
public:
    enum Kind : int32_t
    {
        kFixedWidth = 0,
        kFixedHeight = 1,
        kMinWidth = 2,
        kMaxWidth = 3,
        kMinHeight = 4,
        kMaxHeight = 5,
        kStretchWidth = 6,
        kStretchHeight = 7,
        kSpacing = 13,
    };
    int32_t kind = 0;
    // Sizes for kinds 0 to 5, whole numbers for the others.
    float value = 0.0f;

    static LayoutOption* Make(int32_t kind, float value);
    static LayoutOption* Width(float width) { return Make(kFixedWidth, width); }
    static LayoutOption* Height(float height) { return Make(kFixedHeight, height); }

    TRX_DECLARE_CLASS(LayoutOption, trx::Object)
    TRX_PRIVATE_FIELDS(kind, value)
    TRX_METHODS(Width, Height)
};

class LayoutEntry : public trx::Object
{
public:
    float minWidth = 0.0f, maxWidth = 0.0f, minHeight = 0.0f, maxHeight = 0.0f;
    Rect rect;
    int32_t stretchWidth = 0, stretchHeight = 0;
    GUIStyle* m_Style = nullptr;

    void Init(float minW, float maxW, float minH, float maxH, GUIStyle* style);
    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* style);

    virtual RectOffset* get_margin();
    virtual void MeasureWidth() {}
    virtual void MeasureHeight() {}
    virtual void PlaceHorizontal(float x, float width);
    virtual void PlaceVertical(float y, float height);
    virtual void TakeStyle(GUIStyle* style);
    virtual void TakeOptions(trx::Array<LayoutOption*>* options);

    TRX_DECLARE_CLASS(LayoutEntry, trx::Object)
    TRX_FIELDS(minWidth, maxWidth, minHeight, maxHeight, rect, stretchWidth, stretchHeight)
    TRX_PRIVATE_FIELDS(m_Style)
    TRX_METHODS(get_style, set_style)
};

class LayoutGroup : public LayoutEntry
{
public:
    trx::List<LayoutEntry*>* entries = nullptr;
    bool isVertical = true;
    bool placeAtOrigin = false;
    float spacing = 0.0f;
    bool isWindow = false;
    int32_t windowID = -1;
    int32_t stretchSumX = 100, stretchSumY = 100;
    bool heightOptionGiven = false, widthOptionGiven = false;
    float contentMinWidth = 100.0f, contentMaxWidth = 100.0f, contentMinHeight = 100.0f, contentMaxHeight = 100.0f;
    RectOffset* m_Margin = nullptr;

    static LayoutGroup* Make();

    RectOffset* get_margin() override { return m_Margin; }
    void MeasureWidth() override;
    void MeasureHeight() override;
    void PlaceHorizontal(float x, float width) override;
    void PlaceVertical(float y, float height) override;
    void TakeStyle(GUIStyle* style) override;
    void TakeOptions(trx::Array<LayoutOption*>* options) override;

    TRX_DECLARE_CLASS(LayoutGroup, LayoutEntry)
    TRX_FIELDS(entries, isVertical, placeAtOrigin, spacing, isWindow, windowID, stretchSumX, stretchSumY, heightOptionGiven,
               widthOptionGiven, contentMinWidth, contentMaxWidth, contentMinHeight, contentMaxHeight)
    TRX_PRIVATE_FIELDS(m_Margin)
};

// A group whose contents may be larger than its view: it measures its
// entries without its own limits and shows scrollbars when the view is too
// small for them.
class ScrollLayoutGroup : public LayoutGroup
{
public:
    float measuredMinWidth = 0.0f, measuredMaxWidth = 0.0f, measuredMinHeight = 0.0f, measuredMaxHeight = 0.0f;
    float viewWidth = 0.0f, viewHeight = 0.0f;
    bool scrollsHorizontally = true, scrollsVertically = true;
    bool showsHorizontalBar = false, showsVerticalBar = false;
    GUIStyle* horizontalBarStyle = nullptr;
    GUIStyle* verticalBarStyle = nullptr;

    static ScrollLayoutGroup* Make();

    void MeasureWidth() override;
    void MeasureHeight() override;
    void PlaceHorizontal(float x, float width) override;
    void PlaceVertical(float y, float height) override;

    TRX_DECLARE_CLASS(ScrollLayoutGroup, LayoutGroup)
    TRX_FIELDS(measuredMinWidth, measuredMaxWidth, measuredMinHeight, measuredMaxHeight, viewWidth, viewHeight,
               scrollsHorizontally, scrollsVertically, showsHorizontalBar, showsVerticalBar, horizontalBarStyle,
               verticalBarStyle)
};

// A group owns the record of its margin; entries borrow their style's. The
// records of replaced groups are released at once: the collector scans
// conservatively and may keep an unreachable group to the end of the run.
inline void ReleaseLayoutGroup(LayoutGroup* group)
{
    if (group == nullptr)
        return;
    if (group->m_Margin != nullptr)
        group->m_Margin->Finalize();
    if (group->entries == nullptr)
        return;
    for (int32_t i = 0; i < group->entries->get_Count(); ++i)
        ReleaseLayoutGroup(dynamic_cast<LayoutGroup*>(group->entries->get_Item(i)));
}

class LayoutRecord : public trx::Object
{
public:
    LayoutGroup* root = nullptr;
    trx::List<LayoutGroup*>* groupStack = nullptr;
    LayoutGroup* windowGroups = nullptr;

    static LayoutRecord* Make();

    TRX_DECLARE_CLASS(LayoutRecord, trx::Object)
    TRX_FIELDS(root, groupStack, windowGroups)
};

class GUILayoutUtility : public trx::Object
{
public:
    inline static trx::Dictionary<int32_t, LayoutRecord*>* s_RecordsByScript = nullptr;
    inline static trx::Dictionary<int32_t, LayoutRecord*>* s_RecordsByWindow = nullptr;
    inline static LayoutRecord* s_Current = nullptr;
    inline static GUIStyle* s_SpacerStyle = nullptr;

    static LayoutRecord* get_current();
    static GUIStyle* get_SpacerStyle();
    static LayoutRecord* SelectLayoutRecord(int32_t id, bool isWindow);
    static void BeginLayout(int32_t id);
    static void BeginWindowLayout(int32_t windowID, GUIStyle* style, trx::Array<LayoutOption*>* options);
    static void PerformLayout();
    static void PerformScreenLayout();
    static void LayoutWindowGroups(LayoutGroup* group);
    static void LayoutGroupAlone(LayoutGroup* group);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);

    TRX_DECLARE_CLASS(GUILayoutUtility, trx::Object)
    TRX_METHODS(get_SpacerStyle)
    TRX_PRIVATE_METHODS(SelectLayoutRecord, BeginLayout, BeginWindowLayout, PerformLayout, PerformScreenLayout,
                        LayoutWindowGroups, LayoutGroupAlone, Internal_GetWindowRect, Internal_MoveWindow)
    static void TrxMore(trx::ClassBuilder<GUILayoutUtility> builder)
    {
        builder.StaticField("s_RecordsByScript", &GUILayoutUtility::s_RecordsByScript, trx::kFieldPrivate)
            .StaticField("s_RecordsByWindow", &GUILayoutUtility::s_RecordsByWindow, trx::kFieldPrivate)
            .StaticField("current", &GUILayoutUtility::s_Current, trx::kFieldPrivate)
            .StaticField("s_SpacerStyle", &GUILayoutUtility::s_SpacerStyle, trx::kFieldPrivate);
    }
};
} // namespace NorvaEngine
