#pragma once
// The art's looks that depend on the player's choices: the craft drawn for
// the chosen player type (in play and in the player panel's preview), and
// the course's pieces drawn for the world theme of the level being played,
// and the menu's world panel drawn for the world it shows.
// Each puts one vector asset of its list on the vector renderer or vector
// image of its own object when it wakes, before anything is drawn; the
// assets' meshes are built once and shared by every object that shows them.
#include <cstdint>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace Game
{
// looks[i] is the craft of the player type of index i (0..5).
class PlayerTypeLook : public NorvaEngine::ManagedBehaviour
{
public:
    trx::List<VectorGraphics::SVGAsset*>* looks = nullptr;

    void Awake();

    TRX_DECLARE_CLASS(PlayerTypeLook, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(looks)
    TRX_METHODS(Awake)
};

// The art of a world's theme: looks 1..9 are the presets' own; the last
// world shares the lessons' preset (its scenery prefab and colour) and has
// a look of its own, kSummitLook, drawn with them. 0 for no preset.
inline constexpr int32_t kSummitLook = 10;
int32_t ThemeLookNumber(int32_t preset, int32_t world);

// looks[i] is the art of theme look i + 1 (1..10). Without a level being
// played (a course shown on its own) the object keeps the asset it was
// made with.
class ThemeLook : public NorvaEngine::ManagedBehaviour
{
public:
    trx::List<VectorGraphics::SVGAsset*>* looks = nullptr;

    void Awake();
    // The look number (1..10) of the round's theme and world; 0 when no
    // course was started or its theme is none of the presets.
    static int32_t CurrentLook();

    TRX_DECLARE_CLASS(ThemeLook, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(looks)
    TRX_METHODS(Awake)
};
// A theme's scenery that another look shares: when the round's look is
// `look`, the `shown` object (the look's own scenery, made inactive) takes
// the place of the `hidden` one.
class ThemeLookSwitch : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t look = 0;
    NorvaEngine::GameObject* shown = nullptr;
    NorvaEngine::GameObject* hidden = nullptr;

    void Awake();

    TRX_DECLARE_CLASS(ThemeLookSwitch, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(look, shown, hidden)
    TRX_METHODS(Awake)
};

// looks[i] is the scenery of theme look i + 1, shown behind the
// menu's world panel: it follows the world the menu shows (looked at once
// a frame, a number compared; the image changes only with the world).
class WorldPanelLook : public NorvaEngine::ManagedBehaviour
{
public:
    trx::List<VectorGraphics::SVGAsset*>* looks = nullptr;
    int32_t shownPreset = 0;

    void LateUpdate();
    // The look number (1..10) of the theme the world the menu shows is
    // played with; 0 for none.
    static int32_t MenuPreset();

    TRX_DECLARE_CLASS(WorldPanelLook, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(looks, shownPreset)
    TRX_METHODS(LateUpdate)
};

// The anchors its rect takes on a portrait screen (taller than wide): a
// layout made in proportion to a landscape screen squeezes its panels and
// buttons into tall, narrow boxes there. On a landscape screen the rect
// keeps the anchors it was made with. It looks once a frame (two numbers
// compared); the rect changes only when the screen turns.
class PortraitAnchors : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Vector2 portraitMin{0.0f, 0.0f};
    NorvaEngine::Vector2 portraitMax{1.0f, 1.0f};

    void Awake();
    void LateUpdate();
    // True when the screen is taller than it is wide.
    static bool ScreenIsPortrait();
    // Puts both sets of anchors in place of the ones it keeps, and the
    // screen's own set on the rect at once.
    void Retarget(NorvaEngine::Vector2 landscapeMin, NorvaEngine::Vector2 landscapeMax, NorvaEngine::Vector2 newPortraitMin,
                  NorvaEngine::Vector2 newPortraitMax);

    TRX_DECLARE_CLASS(PortraitAnchors, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(portraitMin, portraitMax)
    TRX_METHODS(Awake, LateUpdate)

private:
    void Apply();

    NorvaEngine::Vector2 m_LandscapeMin{0.0f, 0.0f};
    NorvaEngine::Vector2 m_LandscapeMax{1.0f, 1.0f};
    // -1 before the first look, then whether the portrait anchors are on.
    int32_t m_Shown = -1;
};

// A card that shares its row (or, on a portrait screen, its column) with a
// neighbour that can go: the results' score beside the name entry, which
// goes once the name is sent and never shows after a round that is not
// booked. Once the neighbour is gone or inactive the card takes the anchors
// that cover the place it leaves (freedMin/freedMax on a landscape screen,
// freedPortraitMin/freedPortraitMax on a portrait one), so the screen keeps
// no empty hole. It looks once a frame until then.
class FreedPlaceFiller : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::GameObject* neighbour = nullptr;
    NorvaEngine::Vector2 freedMin{0.0f, 0.0f};
    NorvaEngine::Vector2 freedMax{1.0f, 1.0f};
    NorvaEngine::Vector2 freedPortraitMin{0.0f, 0.0f};
    NorvaEngine::Vector2 freedPortraitMax{1.0f, 1.0f};

    void LateUpdate();

    TRX_DECLARE_CLASS(FreedPlaceFiller, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(neighbour, freedMin, freedMax, freedPortraitMin, freedPortraitMax)
    TRX_METHODS(LateUpdate)
};
} // namespace Game
