#include "Libraries/UI/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Libraries/NorvaEngine/Display.h"

namespace NorvaUI
{
namespace
{
constexpr int32_t kRenderModeWorld = 2;
constexpr float kMinimumResolution = 0.00001f;

trx::Object* RequiresCanvas()
{
    auto* attribute = trx::New<NorvaEngine::RequiredComponents>();
    attribute->m_Type0 = TypeOf<NorvaEngine::Canvas>();
    return attribute;
}

float AwayFromZero(float value)
{
    if (value > -kMinimumResolution && value < kMinimumResolution)
        return value < 0.0f ? -kMinimumResolution : kMinimumResolution;
    return value;
}
} // namespace

void CanvasScaler::TrxMore(trx::ClassBuilder<CanvasScaler> builder)
{
    static constexpr char kMenuEntry[] = "Layout/Canvas Scaler";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Attribute(trx::ClassOf<NorvaEngine::RequiredComponents>(), &RequiresCanvas)
        .Field("m_UiScaleMode", &CanvasScaler::m_UiScaleMode, trx::kFieldPrivate, {Stored()})
        .Field("m_ReferencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit, trx::kFieldPrivate, {Stored()})
        .Field("m_ScaleFactor", &CanvasScaler::m_ScaleFactor, trx::kFieldPrivate, {Stored()})
        .Field("m_ReferenceResolution", &CanvasScaler::m_ReferenceResolution, trx::kFieldPrivate, {Stored()})
        .Field("m_ScreenMatchMode", &CanvasScaler::m_ScreenMatchMode, trx::kFieldPrivate, {Stored()})
        .Field("m_MatchWidthOrHeight", &CanvasScaler::m_MatchWidthOrHeight, trx::kFieldPrivate, {Stored()})
        .Field("m_PhysicalUnit", &CanvasScaler::m_PhysicalUnit, trx::kFieldPrivate, {Stored()})
        .Field("m_FallbackScreenDPI", &CanvasScaler::m_FallbackScreenDPI, trx::kFieldPrivate, {Stored()})
        .Field("m_DefaultSpriteDPI", &CanvasScaler::m_DefaultSpriteDPI, trx::kFieldPrivate, {Stored()})
        .Field("m_DynamicPixelsPerUnit", &CanvasScaler::m_DynamicPixelsPerUnit, trx::kFieldPrivate, {Stored()});
}

void CanvasScaler::set_scaleFactor(float value)
{
    m_ScaleFactor = std::max(0.01f, value);
}

void CanvasScaler::set_referenceResolution(NorvaEngine::Vector2 value)
{
    m_ReferenceResolution = {AwayFromZero(value.x), AwayFromZero(value.y)};
}

void CanvasScaler::set_defaultSpriteDPI(float value)
{
    m_DefaultSpriteDPI = std::max(1.0f, value);
}

void CanvasScaler::OnEnable()
{
    m_Canvas = GetComponentOf<NorvaEngine::Canvas>(this);
    Handle();
}

void CanvasScaler::OnDisable()
{
    SetScaleFactor(1.0f);
    SetReferencePixelsPerUnit(100.0f);
}

void CanvasScaler::Handle()
{
    if (!Alive(m_Canvas) || !m_Canvas->get_isRootCanvas())
        return;
    if (m_Canvas->get_renderMode() == kRenderModeWorld)
    {
        HandleWorldCanvas();
        return;
    }
    switch (m_UiScaleMode)
    {
    case kConstantPixelSize: HandleConstantPixelSize(); break;
    case kScaleWithScreenSize: HandleScaleWithScreenSize(); break;
    case kConstantPhysicalSize: HandleConstantPhysicalSize(); break;
    default: break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSize()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

float CanvasScaler::ScaleForScreen(NorvaEngine::Vector2 screenSize)
{
    switch (m_ScreenMatchMode)
    {
    case kMatchWidthOrHeight:
    {
        const float logWidth = std::log2(screenSize.x / m_ReferenceResolution.x);
        const float logHeight = std::log2(screenSize.y / m_ReferenceResolution.y);
        const float blend = NorvaEngine::Mathf::Clamp01(m_MatchWidthOrHeight);
        return std::pow(2.0f, logWidth + (logHeight - logWidth) * blend);
    }
    case kExpand: return std::min(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
    case kShrink: return std::max(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
    default: return 0.0f;
    }
}

void CanvasScaler::HandleScaleWithScreenSize()
{
    NorvaEngine::Vector2 screenSize{float(NorvaEngine::Screen::get_width()), float(NorvaEngine::Screen::get_height())};
    const int32_t display = m_Canvas->get_targetDisplay();
    trx::Array<NorvaEngine::Display*>* displays = NorvaEngine::Display::get_displays();
    if (display > 0 && displays != nullptr && display < displays->Length())
    {
        NorvaEngine::Display* target = (*displays)[display];
        screenSize = {float(target->get_renderingWidth()), float(target->get_renderingHeight())};
    }
    SetScaleFactor(ScaleForScreen(screenSize));
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

float CanvasScaler::UnitsPerInch(int32_t unit)
{
    switch (unit)
    {
    case kCentimeters: return 2.54f;
    case kMillimeters: return 25.4f;
    case kInches: return 1.0f;
    case kPoints: return 72.0f;
    case kPicas: return 6.0f;
    default: return 1.0f;
    }
}

void CanvasScaler::HandleConstantPhysicalSize()
{
    const float screenDpi = NorvaEngine::Screen::get_dpi();
    const float dpi = screenDpi == 0.0f ? m_FallbackScreenDPI : screenDpi;
    const float unitsPerInch = UnitsPerInch(m_PhysicalUnit);
    SetScaleFactor(dpi / unitsPerInch);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * unitsPerInch / m_DefaultSpriteDPI);
}

void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    if (scaleFactor == m_PrevScaleFactor || !Alive(m_Canvas))
        return;
    m_Canvas->set_scaleFactor(scaleFactor);
    m_PrevScaleFactor = scaleFactor;
}

void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit || !Alive(m_Canvas))
        return;
    m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::CanvasScaler)
