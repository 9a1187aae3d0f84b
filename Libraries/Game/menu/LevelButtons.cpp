/*
 * Fills the level list's buttons with names, times, locks and star badges, and runs the results
 * panel. A button works in two steps that must keep their order: Refresh takes the level record
 * from SceneLoader::currentWorld, keeps its world number and updates the child labels, then
 * ShowStars uses that number to build the badge. The name and time labels pick their source by the
 * mode in BoardModeStore, so a change of mode needs another Refresh to show. The results panel
 * shares the time scale, the side panel and the world navigator with the menu.
 */
#include "Libraries/Game/menu/LevelButtons.h"

#include <string>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/fx/ScoreEffects.h"
#include "Libraries/Game/menu/BoardMode.h"
#include "Libraries/Game/menu/MenuScreens.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/util/EngineHelpers.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Canvas.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/Image.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
using Play::Exists;

// The search covers children as well as the owner itself. A missing component raises here, so
// callers can use the result without a check.
template<class T>
T* RequiredChild(NorvaEngine::Component* owner)
{
    T* child = NorvaEngine::GetComponentInChildren<T>(owner);
    if (!Exists(child))
        trx::RaiseNullReferenceException();
    return child;
}
} // namespace

void LevelButton::Refresh()
{
    // The current world has to be selected before this runs; with none selected the lookup raises
    // instead of leaving old labels on the button.
    std::shared_ptr<LevelRecord> level = RunModel([this] {
        if (!SceneLoader::currentWorld)
            Raise(GameErrorKind::NullReference, "Object reference not set to an instance of an object");
        return SceneLoader::currentWorld->GetLevel(levelNumber);
    });
    // Kept for ShowStars, which runs later and looks the record up again from this number.
    m_World = level->world;
    RequiredChild<LevelNameLabel>(this)->ShowFor(*level);
    RequiredChild<LevelTimeLabel>(this)->ShowFor(*level);
    // The background is the lock's shade, so it is enabled exactly when the level is not unlocked.
    const bool unlocked = RunModel([&] { return level->IsUnlocked(); });
    RequiredChild<PanelBackground>(this)->SetImageEnabled(!unlocked);
}

void LevelButton::ShowStars()
{
    // Zero means Refresh has not run yet. Start calls ShowStars, so whoever creates a button must
    // refresh it before its Start; WorldPanelNavigator::ShowWorldPanel does so right after cloning
    // the panel.
    if (m_World == 0)
        trx::RaiseNullReferenceException();
    const int32_t world = m_World;
    const int32_t number = levelNumber;
    int32_t grade = 3;
    // The grade leaves the lambda through the captured reference, while the returned value tells
    // whether to draw a badge at all.
    const bool unlocked = RunModel([&] {
        std::shared_ptr<LevelRecord> level = WorldCatalog::ByNumber(world)->GetLevel(number);
        grade = level->GetGrade();
        return level->IsUnlocked();
    });
    if (!unlocked)
        return;
    // Grades count down as stars count up: grade 0 gives 3 stars, 1 gives 2, 2 gives 1, and any
    // other grade gives 0. An unlocked level with grade 3 still gets a badge, the one whose
    // resource name ends in 0.
    const int32_t stars = grade == 2 ? 1 : grade == 1 ? 2 : grade == 0 ? 3 : 0;
    const std::string path = GameLiterals::kStarBadgePrefix + std::to_string(stars);
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
    auto* badge = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
    if (!Exists(badge))
        trx::RaiseNullReferenceException();
    NorvaEngine::Transform* transform = badge->get_transform();
    // False lets the badge take its place from the button instead of keeping its world pose.
    transform->SetParentKeeping(get_transform(), false);
    auto* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(badge);
    if (!Exists(rect))
        trx::RaiseNullReferenceException();
    // With no extra size the badge is exactly as large as its anchors span: the full width, and
    // from 2% to 30% of the height. On a button 100 units high that is a strip 28 units high,
    // starting 2 units above the bottom.
    rect->set_sizeDelta(NorvaEngine::Vector2{0, 0});
    rect->set_anchorMin(NorvaEngine::Vector2{0, 0.02f});
    rect->set_anchorMax(NorvaEngine::Vector2{1, 0.3f});
    transform->SetAsFirstSibling();
}

void LevelNameLabel::ShowFor(const LevelRecord& level)
{
    // The default case serves the player's own best and also any stored mode outside the
    // enumerators.
    const std::optional<std::string> name = RunModel([&] {
        switch (BoardModeStore::GetMode())
        {
        case kBoardModeBoard2: return level.GetBoard2Name();
        case kBoardModeBoard1: return level.GetBoard1Name();
        default: return level.GetLocalBestName();
        }
    });
    // A level without a holder gets an empty label, which also clears a name left from the mode
    // shown before.
    SetTextUtf8(name.value_or(""));
}

void LevelTimeLabel::ShowFor(const LevelRecord& level)
{
    const std::optional<float> time = RunModel([&] {
        switch (BoardModeStore::GetMode())
        {
        case kBoardModeBoard2: return level.GetBoard2Time();
        case kBoardModeBoard1: return level.GetBoard1Time();
        default: return level.GetLocalBestTime();
        }
    });
    // A missing time becomes empty text, so it can't be mistaken for a time of zero.
    SetTextUtf8(time ? GameClock::TimeToText(*time) : std::string());
}

void WeeklyNameLabel::Start()
{
    // The weekly labels read board 2 whatever display mode is chosen for the level list.
    const std::optional<std::string> name = RunModel([] { return WeeklyLevelSource::WeeklyLevel()->GetBoard2Name(); });
    SetTextUtf8(name.value_or(""));
}

void WeeklyTimeLabel::Start()
{
    const std::optional<float> time = RunModel([] { return WeeklyLevelSource::WeeklyLevel()->GetBoard2Time(); });
    SetTextUtf8(time ? GameClock::TimeToText(*time) : std::string());
}

void ResultValueLabel::Start()
{
    NorvaUI::Text* text = NorvaEngine::GetComponent<NorvaUI::Text>(this);
    if (!Exists(text))
        trx::RaiseNullReferenceException();
    text->set_text(FormatValue(valueKind));
}

trx::String* ResultValueLabel::FormatValue(int32_t kind)
{
    // Kinds 0, 1 and 2 give the scores for three, two and one stars; only the last carries its
    // unit. A one-star score of 500 reads "500 points", while a two-star score of 800 reads "800".
    // Other kinds give a dash, but the current level is still looked up first.
    const std::string value = RunModel([kind] {
        std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        switch (kind)
        {
        case 0: return std::to_string(level->GetThreeStarScore());
        case 1: return std::to_string(level->GetTwoStarScore());
        case 2: return std::to_string(level->GetOneStarScore()) + " points";
        default: return std::string("-");
        }
    });
    return trx::String::FromUtf8(value);
}

trx::String* ResultValueLabel::FormatInt(int32_t value)
{
    return trx::String::FromUtf8(std::to_string(value));
}

void FixedTextLabel::Start()
{
    NorvaUI::Text* text = NorvaEngine::GetComponentInChildren<NorvaUI::Text>(this);
    if (!Exists(text))
        trx::RaiseNullReferenceException();
    text->set_text(trx::String::FromUtf8("Norva Drift"));
}

void PanelBackground::Start()
{
    get_transform()->SetAsFirstSibling();
}

void PanelBackground::SetImageEnabled(bool enabled)
{
    NorvaUI::UIImage* image = NorvaEngine::GetComponent<NorvaUI::UIImage>(this);
    if (!Exists(image))
        trx::RaiseNullReferenceException();
    image->set_enabled(enabled);
    // The lock's mark goes with its shade.
    NorvaEngine::Transform* transform = get_transform();
    // Only direct children are visited, and only their graphic is switched: the objects stay
    // active, and children without a graphic are passed over.
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        if (auto* mark = NorvaEngine::GetComponent<NorvaUI::Graphic>(transform->GetChild(i)); Exists(mark))
            mark->set_enabled(enabled);
}

ResultsPanel* ResultsPanel::Create()
{
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(GameLiterals::kResultsPanelResource));
    auto* panel = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
    NorvaEngine::Canvas* canvas = ToastSpawner::SceneCanvas();
    if (!Exists(panel) || !Exists(canvas))
        trx::RaiseNullReferenceException();
    // Parented before the stretch, because a rect's anchors are measured against its parent.
    panel->get_transform()->SetParentKeeping(canvas->get_transform(), true);
    RectStretch::Fill(NorvaEngine::GetComponent<NorvaEngine::RectTransform>(panel));
    return NorvaEngine::GetComponent<ResultsPanel>(panel);
}

void ResultsSlidePanel::Show(bool visible)
{
    NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this);
    if (visible)
        SlideIn(rect, true);
    else
        SlideOut(rect, true, false);
}

void ResultsPanel::Resume()
{
    // Time runs again even in a scene without a side panel; the panel is optional here.
    NorvaEngine::Time::set_timeScale(1.0f);
    if (ResultsSlidePanel* side = NorvaEngine::FindObjectOfType<ResultsSlidePanel>(); Exists(side))
        side->Show(false);
}

void ResultsPanel::ShowLevelList()
{
    ResultsSlidePanel* side = NorvaEngine::FindObjectOfType<ResultsSlidePanel>();
    if (!Exists(side))
        return;
    side->Show(true);
    WorldPanelNavigator* navigator = NorvaEngine::FindObjectOfType<WorldPanelNavigator>();
    // The menu is tested too because ShowCurrentWorld raises without one. The side panel then
    // slides in with whatever it already holds.
    if (Exists(navigator) && Exists(navigator->menu))
        navigator->ShowCurrentWorld();
}

void ResultsPanel::Back()
{
    // In the entry scene leaving the results means loading the menu; in any other scene only this
    // panel is removed and the scene below goes on.
    const std::string active = trx::ToUtf8(NorvaEngine::SceneManager::GetActiveScene().get_name());
    if (active == GameLiterals::kEntryScene)
        SceneNavigator::Instance().LoadMenuScene();
    else
        NorvaEngine::Object::Destroy(get_gameObject());
}

void ResultsPanel::Retry()
{
    RunModel([] { SceneLoader::ReloadPlayScene(); });
}
} // namespace Game

TRX_DEFINE_CLASS(Game::LevelButton)
TRX_DEFINE_CLASS(Game::LevelNameLabel)
TRX_DEFINE_CLASS(Game::LevelTimeLabel)
TRX_DEFINE_CLASS(Game::WeeklyNameLabel)
TRX_DEFINE_CLASS(Game::WeeklyTimeLabel)
TRX_DEFINE_CLASS(Game::ResultValueLabel)
TRX_DEFINE_CLASS(Game::FixedTextLabel)
TRX_DEFINE_CLASS(Game::PanelBackground)
TRX_DEFINE_CLASS(Game::ResultsSlidePanel)
TRX_DEFINE_CLASS(Game::ResultsPanel)
