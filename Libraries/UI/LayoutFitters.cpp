/*
 * Implements three layout components: one reports stored sizes, one sizes its rectangle from its
 * minimum or preferred size, and one holds an aspect ratio. In the first two, a changed property
 * goes through SetDirty to LayoutRebuilder, and the content size fitter resizes later, when its
 * SetLayout calls reach HandleSelfFittingAlongAxis. The aspect ratio fitter resizes at once in
 * UpdateRect, without waiting for a layout pass. Both fitters get their rectangle from OwnRect,
 * which can give null, so they test it before resizing.
 */
#include "Libraries/UI/LayoutFitters.h"

#include <cmath>

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/UI/Selectable.h"

namespace NorvaUI
{
using NorvaEngine::RectTransform;

namespace
{
RectTransform* OwnRect(NorvaEngine::Component* component, RectTransform*& cache)
{
    // Tests Alive rather than null, so a cached rectangle that has since been destroyed is looked
    // up again.
    if (!Alive(cache))
        cache = AsRectTransform(component->get_transform());
    return cache;
}
} // namespace

// ---- LayoutElement ------------------------------------------------------------

void LayoutElement::TrxMore(trx::ClassBuilder<LayoutElement> builder)
{
    static constexpr char kMenuEntry[] = "Layout/Layout Element";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_IgnoreLayout", &LayoutElement::m_IgnoreLayout, trx::kFieldPrivate, {Stored()})
        .Field("m_MinWidth", &LayoutElement::m_MinWidth, trx::kFieldPrivate, {Stored()})
        .Field("m_MinHeight", &LayoutElement::m_MinHeight, trx::kFieldPrivate, {Stored()})
        .Field("m_PreferredWidth", &LayoutElement::m_PreferredWidth, trx::kFieldPrivate, {Stored()})
        .Field("m_PreferredHeight", &LayoutElement::m_PreferredHeight, trx::kFieldPrivate, {Stored()})
        .Field("m_FlexibleWidth", &LayoutElement::m_FlexibleWidth, trx::kFieldPrivate, {Stored()})
        .Field("m_FlexibleHeight", &LayoutElement::m_FlexibleHeight, trx::kFieldPrivate, {Stored()})
        .Implements<ILayoutElement>()
        .Implements<ILayoutIgnorer>();
}

void LayoutElement::set_ignoreLayout(bool value)
{
    if (SetPropertyUtility::SetStruct(m_IgnoreLayout, value))
        SetDirty();
}

void LayoutElement::SetSize(float& field, float value)
{
    // Replaced before the comparison, so the field holds the same -1 that it has by default.
    if (std::isnan(value))
        value = -1.0f;
    if (SetPropertyUtility::SetStruct(field, value))
        SetDirty();
}

void LayoutElement::SetDirty()
{
    // An inactive element asks for no rebuild; the new value stays in its field and is read by the
    // next layout.
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(AsRectTransform(get_transform()));
}

// ---- ContentSizeFitter ---------------------------------------------------------

void ContentSizeFitter::TrxMore(trx::ClassBuilder<ContentSizeFitter> builder)
{
    static constexpr char kMenuEntry[] = "Layout/Content Size Fitter";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit, trx::kFieldPrivate, {Stored()})
        .Field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit, trx::kFieldPrivate, {Stored()})
        .Implements<ILayoutController>()
        .Implements<ILayoutSelfController>();
}

RectTransform* ContentSizeFitter::get_rectTransform()
{
    return OwnRect(this, m_Rect);
}

void ContentSizeFitter::set_horizontalFit(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_HorizontalFit, value))
        SetDirty();
}

void ContentSizeFitter::set_verticalFit(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_VerticalFit, value))
        SetDirty();
}

void ContentSizeFitter::SetDirty()
{
    // Nothing is resized here: the new size is set when the layout pass calls SetLayoutHorizontal
    // and SetLayoutVertical.
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    // Axis 0 is horizontal and 1 vertical; each has its own mode, so one can be fitted while the
    // other is left alone.
    const int32_t fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    RectTransform* rect = get_rectTransform();
    if (fitting == kFitUnconstrained || rect == nullptr)
        return;
    // Any mode other than unconstrained and minimum takes the preferred size, including a number
    // outside FitMode, since the setters do not check the range.
    const float size = fitting == kFitMinSize ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
    rect->SetSizeKeepingAnchors(axis, size);
}

// ---- AspectRatioFitter ----------------------------------------------------------

void AspectRatioFitter::TrxMore(trx::ClassBuilder<AspectRatioFitter> builder)
{
    static constexpr char kMenuEntry[] = "Layout/Aspect Ratio Fitter";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_AspectMode", &AspectRatioFitter::m_AspectMode, trx::kFieldPrivate, {Stored()})
        .Field("m_AspectRatio", &AspectRatioFitter::m_AspectRatio, trx::kFieldPrivate, {Stored()})
        .Implements<ILayoutController>()
        .Implements<ILayoutSelfController>();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    return OwnRect(this, m_Rect);
}

void AspectRatioFitter::set_aspectMode(int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_AspectMode, value))
        UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (SetPropertyUtility::SetStruct(m_AspectRatio, value))
        UpdateRect();
}

void AspectRatioFitter::UpdateRect()
{
    RectTransform* rect = get_rectTransform();
    // Written as a negated comparison so that NaN is refused too. Infinity passes that comparison
    // and needs its own test: dividing by it would give a height of 0, multiplying by it an
    // infinite width.
    if (!IsActive() || rect == nullptr || !(m_AspectRatio > 0.0f) || std::isinf(m_AspectRatio))
        return;
    switch (m_AspectMode)
    {
    // The ratio is width over height: at ratio 2, a width of 200 gives a height of 100 here, and a
    // height of 100 gives a width of 200 in the next case.
    case kWidthControlsHeight: rect->SetSizeKeepingAnchors(1, rect->get_rect().width / m_AspectRatio); break;
    case kHeightControlsWidth: rect->SetSizeKeepingAnchors(0, rect->get_rect().height * m_AspectRatio); break;
    case kFitInParent:
    case kEnvelopeParent:
    {
        // With the anchors on the parent's corners, sizeDelta is the difference from the parent's
        // size, which the formulas below rely on.
        rect->set_anchorMin({0, 0});
        rect->set_anchorMax({1, 1});
        rect->set_anchoredPosition({0, 0});
        const NorvaEngine::Vector2 parentSize = rect->GetParentSize();
        NorvaEngine::Vector2 sizeDelta;
        // Picks the axis to change; the other keeps the parent's size. Parent 200 by 100 at ratio
        // 1: 100 < 200 is true, so fitting inside takes the else branch, x = 100 - 200 = -100,
        // giving 100 by 100. Enveloping takes the first branch, y = 200 - 100 = 100, giving 200 by
        // 200.
        if ((parentSize.y * m_AspectRatio < parentSize.x) != (m_AspectMode == kFitInParent))
            sizeDelta.y = parentSize.x / m_AspectRatio - parentSize.y;
        else
            sizeDelta.x = parentSize.y * m_AspectRatio - parentSize.x;
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    default: break;
    }
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::LayoutElement)
TRX_DEFINE_CLASS(NorvaUI::ContentSizeFitter)
TRX_DEFINE_CLASS(NorvaUI::AspectRatioFitter)
