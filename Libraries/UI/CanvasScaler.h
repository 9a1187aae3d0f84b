#pragma once
// CanvasScaler: sits on a root canvas and recomputes its scale factor and
// reference pixels per unit every frame, writing them when they change: a
// constant pixel size, scaling from a reference resolution (matching width,
// height or a blend, expanding or shrinking), or a constant physical size;
// world-space canvases take the dynamic pixels per unit as their scale.
#include <cstdint>

#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/UI/UIBehaviour.h"

namespace NorvaUI
{
enum ScaleMode : int32_t
{
    kConstantPixelSize = 0,
    kScaleWithScreenSize = 1,
    kConstantPhysicalSize = 2,
};

enum ScreenMatchMode : int32_t
{
    kMatchWidthOrHeight = 0,
    kExpand = 1,
    kShrink = 2,
};

enum PhysicalUnit : int32_t
{
    kCentimeters = 0,
    kMillimeters = 1,
    kInches = 2,
    kPoints = 3,
    kPicas = 4,
};

class CanvasScaler : public BaseUIBehaviour
{
public:
    int32_t m_UiScaleMode = kConstantPixelSize;
    float m_ReferencePixelsPerUnit = 100.0f;
    float m_ScaleFactor = 1.0f;
    NorvaEngine::Vector2 m_ReferenceResolution{800.0f, 600.0f};
    int32_t m_ScreenMatchMode = kMatchWidthOrHeight;
    float m_MatchWidthOrHeight = 0.0f;
    int32_t m_PhysicalUnit = kPoints;
    float m_FallbackScreenDPI = 96.0f;
    float m_DefaultSpriteDPI = 96.0f;
    float m_DynamicPixelsPerUnit = 1.0f;
    NorvaEngine::Canvas* m_Canvas = nullptr;
    float m_PrevScaleFactor = 1.0f;
    float m_PrevReferencePixelsPerUnit = 100.0f;

    int32_t get_uiScaleMode() { return m_UiScaleMode; }
    void set_uiScaleMode(int32_t value) { m_UiScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    // At least 0.01.
    void set_scaleFactor(float value);
    NorvaEngine::Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    // Components within 0.00001 of zero move to 0.00001 of the same sign.
    void set_referenceResolution(NorvaEngine::Vector2 value);
    int32_t get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(int32_t value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    int32_t get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(int32_t value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return m_DefaultSpriteDPI; }
    // At least 1.
    void set_defaultSpriteDPI(float value);
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() { Handle(); }

    virtual void Handle();
    virtual void HandleWorldCanvas();
    virtual void HandleConstantPixelSize();
    virtual void HandleScaleWithScreenSize();
    virtual void HandleConstantPhysicalSize();
    // The scale for a screen of this size in the current match mode.
    float ScaleForScreen(NorvaEngine::Vector2 screenSize);
    static float UnitsPerInch(int32_t unit);

protected:
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);

public:
    TRX_DECLARE_CLASS(CanvasScaler, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_Canvas, m_PrevScaleFactor, m_PrevReferencePixelsPerUnit)
    TRX_METHODS(get_uiScaleMode, set_uiScaleMode, get_referencePixelsPerUnit, set_referencePixelsPerUnit, get_scaleFactor, set_scaleFactor,
                get_referenceResolution, set_referenceResolution, get_screenMatchMode, set_screenMatchMode, get_matchWidthOrHeight,
                set_matchWidthOrHeight, get_physicalUnit, set_physicalUnit, get_fallbackScreenDPI, set_fallbackScreenDPI, get_defaultSpriteDPI,
                set_defaultSpriteDPI, get_dynamicPixelsPerUnit, set_dynamicPixelsPerUnit, Update, Handle, HandleWorldCanvas,
                HandleConstantPixelSize, HandleScaleWithScreenSize, HandleConstantPhysicalSize)
    static void TrxMore(trx::ClassBuilder<CanvasScaler> builder);
};
} // namespace NorvaUI
