#include "Libraries/Game/fx/ArtLooks.h"

#include <memory>
#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/session/WorldData.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
namespace L = GameLiterals;

namespace
{
// Shows looks[index] on the object's vector renderer, else on its vector
// image. A list without that entry is a content fault: said once, and the
// object keeps what it shows.
void ShowLook(NorvaEngine::Component* on, trx::List<VectorGraphics::SVGAsset*>* looks, int32_t index, const char* what)
{
    const int32_t count = looks != nullptr ? looks->Count() : 0;
    VectorGraphics::SVGAsset* asset = index >= 0 && index < count ? looks->get_Item(index) : nullptr;
    if (!Exists(asset))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8(std::string("There is no vector art for ") + what + " " + std::to_string(index) + " (" +
                                                           std::to_string(count) + " looks)"));
        return;
    }
    if (auto* renderer = NorvaEngine::GetComponent<VectorGraphics::SVGRenderer>(on); Exists(renderer))
        renderer->set_vectorGraphics(asset);
    else if (auto* image = NorvaEngine::GetComponent<VectorGraphics::SVGImage>(on); Exists(image))
        image->set_vectorGraphics(asset);
    else
        NorvaEngine::Debug::LogError(trx::String::FromUtf8(std::string("The look of ") + what + " has no vector renderer or image to show"));
}

// The preset number (1..9) of a theme; 0 for none of them.
int32_t ThemePresetOf(const std::shared_ptr<WorldTheme>& theme)
{
    if (!theme)
        return 0;
    for (int32_t preset = 1; preset <= 9; ++preset)
        if (theme->name == L::kThemePresetNames[preset])
            return preset;
    return 0;
}
} // namespace

int32_t ThemeLookNumber(int32_t preset, int32_t world)
{
    if (preset <= 0)
        return 0;
    return world == kWorldCount ? kSummitLook : preset;
}

void PlayerTypeLook::Awake()
{
    const std::shared_ptr<PlayerType> type = RunModel([] { return PlayerType::Current(); });
    ShowLook(this, looks, type ? type->index : 0, "player type");
}

int32_t ThemeLook::CurrentLook()
{
    // The theme the round was started with, the one its scenery and its
    // clear colour come from, so the walls match them; the world is the
    // chosen level's (the weekly level's is its own), else the session's
    // (a daily course has no chosen level).
    return RunModel([] {
        const GameSession& session = GameSession::Instance();
        const std::shared_ptr<LevelRecord>& level = SceneLoader::currentLevel;
        return ThemeLookNumber(ThemePresetOf(session.theme), level ? level->world : session.world);
    });
}

void ThemeLook::Awake()
{
    const int32_t look = CurrentLook();
    if (look > 0)
        ShowLook(this, looks, look - 1, "world theme");
}
void ThemeLookSwitch::Awake()
{
    if (ThemeLook::CurrentLook() != look)
        return;
    if (!Exists(shown) || !Exists(hidden))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The scenery of look " + std::to_string(look) + " has no objects to switch"));
        return;
    }
    hidden->SetActive(false);
    shown->SetActive(true);
}

int32_t WorldPanelLook::MenuPreset()
{
    // The theme a round of the world is played with (the scene loader's
    // choice), not the one its catalogue entry carries: the lessons and
    // Drift share their catalogue presets with Meadow and Spark, but their
    // rounds have scenery of their own.
    const std::shared_ptr<WorldCatalog> world = SceneLoader::currentWorld;
    if (!world || world->number < 1 || world->number > kWorldCount)
        return 0;
    return RunModel([&] { return ThemeLookNumber(ThemePresetOf(WorldTheme::ForWorld(world->number)), world->number); });
}

void WorldPanelLook::LateUpdate()
{
    const int32_t preset = MenuPreset();
    if (preset == 0 || preset == shownPreset)
        return;
    shownPreset = preset;
    ShowLook(this, looks, preset - 1, "world theme");
}

// ---- portrait layout ------------------------------------------------------------------

bool PortraitAnchors::ScreenIsPortrait()
{
    return NorvaEngine::Screen::get_height() > NorvaEngine::Screen::get_width();
}

void PortraitAnchors::Awake()
{
    NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this);
    if (!Play::Exists(rect))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The portrait anchors of " + trx::ToUtf8(get_gameObject()->get_name()) + " have no rect to move"));
        set_enabled(false);
        return;
    }
    m_LandscapeMin = rect->get_anchorMin();
    m_LandscapeMax = rect->get_anchorMax();
    Apply();
}

void PortraitAnchors::LateUpdate()
{
    Apply();
}

void PortraitAnchors::Apply()
{
    const int32_t portrait = ScreenIsPortrait() ? 1 : 0;
    if (portrait == m_Shown)
        return;
    NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this);
    if (!Play::Exists(rect))
        return;
    m_Shown = portrait;
    rect->set_anchorMin(portrait ? portraitMin : m_LandscapeMin);
    rect->set_anchorMax(portrait ? portraitMax : m_LandscapeMax);
}

void PortraitAnchors::Retarget(NorvaEngine::Vector2 landscapeMin, NorvaEngine::Vector2 landscapeMax, NorvaEngine::Vector2 newPortraitMin,
                               NorvaEngine::Vector2 newPortraitMax)
{
    m_LandscapeMin = landscapeMin;
    m_LandscapeMax = landscapeMax;
    portraitMin = newPortraitMin;
    portraitMax = newPortraitMax;
    m_Shown = -1;
    Apply();
}

void FreedPlaceFiller::LateUpdate()
{
    if (Exists(neighbour) && neighbour->get_activeInHierarchy())
        return;
    // The rect's anchors have one owner: a card laid out for both screens
    // hands the freed place to its portrait anchors, which keep it across
    // a turn of the screen.
    if (PortraitAnchors* anchors = NorvaEngine::GetComponent<PortraitAnchors>(this); Exists(anchors))
        anchors->Retarget(freedMin, freedMax, freedPortraitMin, freedPortraitMax);
    else if (NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this); Exists(rect))
    {
        const bool portrait = PortraitAnchors::ScreenIsPortrait();
        rect->set_anchorMin(portrait ? freedPortraitMin : freedMin);
        rect->set_anchorMax(portrait ? freedPortraitMax : freedMax);
    }
    set_enabled(false);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::PlayerTypeLook)
TRX_DEFINE_CLASS(Game::ThemeLook)
TRX_DEFINE_CLASS(Game::ThemeLookSwitch)
TRX_DEFINE_CLASS(Game::WorldPanelLook)
TRX_DEFINE_CLASS(Game::PortraitAnchors)
TRX_DEFINE_CLASS(Game::FreedPlaceFiller)
