#pragma once
// Looks of UI graphics: a highlight that can flash off again, the stored
// opacity of an overlay's graphics in three levels, and a text's size by
// its kind.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/Coroutine.h"

namespace NorvaUI
{
class UIImage;
}

namespace Game
{
class HighlightFlash : public NorvaEngine::ManagedBehaviour
{
public:
    float flashTime = 0.6f;
    NorvaEngine::Color highlightColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaUI::Graphic* graphic = nullptr;
    bool highlighted = false;

    void Start();
    bool IsHighlighted() { return highlighted; }
    void SetHighlighted(bool value);
    void Highlight() { SetHighlighted(true); }
    // Ends a highlight after flashTime; it does not highlight by itself.
    void Flash();
    trx::Ref<trx::IEnumerator> FlashRoutine();

    TRX_DECLARE_CLASS(HighlightFlash, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(flashTime, highlightColor, normalColor, graphic, highlighted)
    TRX_METHODS(Start, IsHighlighted, SetHighlighted, Highlight, Flash)
};

// A one-shot flash of an image: TurnOn, then StartFlashEnd puts the rest
// colour back after holdTime.
class FlashTint : public NorvaEngine::ManagedBehaviour
{
public:
    float holdTime = 0.6f;
    NorvaEngine::Color flashColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaEngine::Color restColor{1.0f, 1.0f, 1.0f, 1.0f};
    NorvaUI::UIImage* graphic = nullptr;
    bool isOn = false;

    void Start();
    bool get_IsOn() { return isOn; }
    void SetState(bool on);
    void TurnOn() { SetState(true); }
    void StartFlashEnd();
    trx::Ref<trx::IEnumerator> FlashEnd();

    TRX_DECLARE_CLASS(FlashTint, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(holdTime, flashColor, restColor, graphic, isOn)
    TRX_METHODS(Start, SetState, TurnOn, StartFlashEnd)
};

class OverlayOpacity : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t level = 2;

    void Start();
    void Cycle();
    static int32_t ReadLevel();
    static int32_t NextLevel(int32_t current);
    // The level's alpha on the 0-255 scale.
    static int32_t AlphaOf(int32_t level);
    void Apply(int32_t value);
    void Save();

    TRX_DECLARE_CLASS(OverlayOpacity, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(level)
    TRX_METHODS(Start, Cycle)
};

class FontSizeByKind : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t kind = 0;

    void Start();
    int32_t Size() { return SizeOf(kind); }
    static int32_t SizeOf(int32_t kind);

    TRX_DECLARE_CLASS(FontSizeByKind, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(kind)
    TRX_METHODS(Start)
};
} // namespace Game
