/*
 * Drives the best-time board: a tab click moves the highlight, reads the name and time for its
 * kind from the current level's record and hands them to the panel, which swaps its texts in a
 * coroutine. Swaps share two marks, isSliding and swapping, so a later change waits until the
 * running one lets go. Submitting goes through RemoteDataLoader, whose callbacks search the scene
 * for what they update, because the object that asked may be gone by then. The highlight's m_Shown
 * mark links the two halves: RereadShown uses it to decide whether a board has to be read again.
 */
#include "Libraries/Game/remote/BoardTabs.h"

#include <optional>
#include <string>

#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/panels/NameEntry.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/remote/BoardLabels.h"
#include "Libraries/Game/remote/RemoteDataLoader.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
constexpr const char* kNoEntryTitle = "No time yet";
constexpr const char* kSendingTitle = "Sending...";
constexpr const char* kNotSentTitle = "Not sent";
constexpr const char* kNotSentValue = "Try again later";

trx::String* Text(const std::string& text)
{
    return trx::String::FromUtf8(text);
}

// A null string reads as empty text, so a missing name can be logged and compared like an empty
// one.
std::string Utf8(trx::String* text)
{
    return text != nullptr ? text->ToUtf8() : std::string();
}

NorvaUI::Graphic* FirstGraphic(NorvaEngine::Component* self)
{
    return Play::Required(NorvaEngine::GetComponentInChildren<NorvaUI::Graphic>(self));
}
} // namespace

// ---- tabs ------------------------------------------------------------------------------

void BoardTab::Start()
{
    // Has to be read before a highlight touches the graphic, since SetHighlight(false) paints this
    // colour back.
    normalColor = FirstGraphic(this)->get_color();
}

void LocalBoardTab::Start()
{
    // The base goes first: with the highlight set before it, highlightColor would be stored as the
    // normal colour and the tab would look selected for good.
    BoardTab::Start();
    SetHighlight(true);
}

void BoardTab::SetHighlight(bool on)
{
    m_Shown = on;
    FirstGraphic(this)->set_color(on ? highlightColor : normalColor);
}

bool BoardTab::RereadShown()
{
    trx::Array<BoardTab*>* tabs = NorvaEngine::FindObjectsOfType<BoardTab>();
    // Kind 0 reads no remote board, so it is passed over. Stopping at the first match is enough,
    // because Select leaves a single tab marked.
    for (int32_t i = 0; tabs != nullptr && i < tabs->Length(); ++i)
        if (BoardTab* tab = (*tabs)[i]; tab->m_Shown && tab->Kind() != 0)
        {
            tab->Select(tab->Kind());
            return true;
        }
    return false;
}

void BoardTab::Click()
{
    // Kind is virtual, so this one handler serves the local tab and both remote tabs.
    Select(Kind());
}

void BoardTab::Select(int32_t kind)
{
    trx::Array<BoardTab*>* tabs = NorvaEngine::FindObjectsOfType<BoardTab>();
    // Clears this tab along with the others; the mark set afterwards is then the only one.
    for (int32_t i = 0; tabs != nullptr && i < tabs->Length(); ++i)
        (*tabs)[i]->SetHighlight(false);
    SetHighlight(true);
    const std::shared_ptr<LevelRecord> record = RunModel([] {
        return WorldCatalog::ByNumber(GameSession::Instance().world)->GetLevel(GameSession::CurrentLevelNumber());
    });
    // Both stay empty when the record holds no entry. A kind outside 0 to 2 returns below with the
    // highlight already moved and the panel's texts untouched.
    std::optional<std::string> name;
    std::optional<float> time;
    if (kind == 0)
        RunModel([&] {
            name = record->GetLocalBestName();
            time = record->GetLocalBestTime();
        });
    else if (kind == 1 || kind == 2)
        RunModel([&] {
            name = kind == 1 ? record->GetBoard1Name() : record->GetBoard2Name();
            time = kind == 1 ? record->GetBoard1Time() : record->GetBoard2Time();
        });
    else
        return;
    Play::Required(FindPanel())->ShowEntry(name ? Text(*name) : nullptr, time.has_value(), time.value_or(0.0f));
    // The banner belongs to the local best: Show gets true for kind 0 and false for a remote
    // board. A scene without a banner skips this.
    if (RecordBanner* banner = NorvaEngine::FindObjectOfType<RecordBanner>(); Play::Exists(banner))
        banner->Show(kind == 0);
}

BoardPanel* BoardTab::FindPanel()
{
    return NorvaEngine::FindObjectOfType<BoardPanel>();
}

void BoardTab::ShowMessage(trx::String* title, trx::String* value)
{
    // With no tab marked, RereadShown finds nothing to read again and answers false, so it does
    // not replace the message.
    trx::Array<BoardTab*>* tabs = NorvaEngine::FindObjectsOfType<BoardTab>();
    for (int32_t i = 0; tabs != nullptr && i < tabs->Length(); ++i)
        (*tabs)[i]->SetHighlight(false);
    Play::Required(FindPanel())->ShowTexts(title, value);
    Log().Log("Board message: " + Utf8(title) + " / " + Utf8(value));
}

// ---- the panel ---------------------------------------------------------------------------

void BoardPanel::Awake()
{
    isSliding = false;
    swapping = false;
    target = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this);
    titleLabel = NorvaEngine::GetComponentInChildren<BoardTitleLabel>(this);
    valueLabel = NorvaEngine::GetComponentInChildren<BoardValueLabel>(this);
}

void BoardPanel::ShowEntry(trx::String* name, bool hasTime, float time)
{
    Log().Log("Board entry: " + Utf8(name) + " " + (hasTime ? GameClock::TimeToText(time) : std::string()));
    // The time decides, not the name: a name with hasTime false gives "No time yet" over an empty
    // value, while a time without a name keeps its value under a null title.
    trx::String* title = hasTime ? name : Text(kNoEntryTitle);
    trx::String* value = Text(hasTime ? GameClock::TimeToText(time) : std::string());
    StartCoroutine(PanelSwap(false, title, value).Get());
}

void BoardPanel::ShowTexts(trx::String* title, trx::String* value)
{
    StartCoroutine(PanelSwap(false, title, value).Get());
}

// ShowEntry and ShowTexts pass false for skipIfBusy, so their changes queue instead of being
// dropped. No yield lies between the end of the wait and the setting of the marks, so of two
// waiting swaps one proceeds and the other keeps waiting. The texts are compared after the wait,
// hence against what the previous swap left.
trx::Ref<trx::IEnumerator> BoardPanel::PanelSwap(bool skipIfBusy, trx::String* title, trx::String* value)
{
    // The slides clear isSliding when they end, which may be before the
    // swap that started them is done: the swap keeps its own mark too.
    if ((isSliding || swapping) && skipIfBusy)
        co_return;
    // Changes that arrive while one runs wait their turn, frame by frame.
    while (isSliding || swapping)
        co_yield nullptr;
    // Each answer re-reads the board shown: one that changes nothing moves
    // nothing.
    if (trx::ToUtf8(Play::Required(titleLabel)->GetText()) == Utf8(title) && trx::ToUtf8(Play::Required(valueLabel)->GetText()) == Utf8(value))
        co_return;
    isSliding = true;
    swapping = true;
    const float duration = 0.4f;
    // Slide and wait are scaled alike, so they stay in step: at a time scale of 0.5 both get 0.4 *
    // 0.5 = 0.2.
    const float scale = NorvaEngine::Time::get_timeScale();
    SlideOutTo(target, kSlideDown, false, duration * scale, 0.2f);
    co_yield Play::Seconds(duration * scale);
    // The texts change only after the wait for the outward slide, so the old entry leaves and the
    // new one comes in.
    Play::Required(titleLabel)->SetText(title);
    Play::Required(valueLabel)->SetText(value);
    SlideInFrom(target, kSlideDown, duration * scale, 0.2f);
    isSliding = false;
    swapping = false;
}

// ---- submitting ----------------------------------------------------------------------------

void BoardSubmitButton::Click()
{
    RefreshNameViews();
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    if (level == nullptr)
        trx::RaiseNullReferenceException();
    const std::string name = RunModel([] { return PlayerName::Get(); });
    Log().Log("Board submit: " + name + " " + GameClock::TimeToText(GameClock::GetShownTime()));
    // The callback captures nothing of the button, so it can run after the button has been
    // destroyed.
    RemoteDataLoader::Get()->UploadBest(level->world, level->levelNumber, name, [] { RefreshNameViews(); }, nullptr, GameClock::GetShownTime());
    if (BoardSubmitPanelMark* mark = NorvaEngine::FindObjectOfType<BoardSubmitPanelMark>(); Play::Exists(mark))
        NorvaEngine::Object::Destroy(mark->get_gameObject());
}

// Static and based on scene searches, so it also works from an upload's callback; kinds of view
// the scene lacks are skipped.
void BoardSubmitButton::RefreshNameViews()
{
    trx::Array<PlayerNameEntry*>* entries = NorvaEngine::FindObjectsOfType<PlayerNameEntry>();
    for (int32_t i = 0; entries != nullptr && i < entries->Length(); ++i)
        (*entries)[i]->LoadFromPrefs();
    trx::Array<LocalBestNameLabel*>* labels = NorvaEngine::FindObjectsOfType<LocalBestNameLabel>();
    for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
        (*labels)[i]->Refresh();
    RoundLabels::RefreshAll();
}

void RecordSubmitPanel::Start()
{
    // Without a best-time service the empty boards are beaten by any time,
    // and a record could be offered that can go nowhere.
    if (OptionFlags::roundFinished || !(GameSession::beatBoard1 || GameSession::beatBoard2) || RemoteDataLoader::Get()->BaseUrl().empty())
        NorvaEngine::Object::DestroyImmediate(get_gameObject());
}

void RecordSubmitPanel::Submit()
{
    if (RecordBanner* banner = NorvaEngine::FindObjectOfType<RecordBanner>(); Play::Exists(banner))
        banner->RemoveNow();
    BoardTab::ShowMessage(Text(kSendingTitle), Text(std::string()));
    const int32_t world = GameSession::Instance().world;
    const int32_t level = RunModel([] { return GameSession::CurrentLevelNumber(); });
    const std::string name = RunModel([] { return PlayerName::Get(); });
    // Both handlers are static, because the panel goes after half a second while the upload may
    // run much longer. The loader passes the success handler on to the two board downloads that
    // follow the upload, so it can run twice, each time after a board was applied.
    RemoteDataLoader::Get()->UploadBest(world, level, name, [] { OnSubmitted(); }, [] { OnSubmitFailed(); }, GameClock::GetShownTime());
    StartCoroutine(DestroyLater().Get());
}

void RecordSubmitPanel::OnSubmitted()
{
    // Whichever tab the search finds is clicked. If a second call brings the same texts, PanelSwap
    // ends without a slide.
    if (BoardTab* tab = NorvaEngine::FindObjectOfType<BoardTab>(); Play::Exists(tab))
        tab->Click();
}

void RecordSubmitPanel::OnSubmitFailed()
{
    Log().Log("The record was not sent; the level waits for the next upload");
    BoardTab::ShowMessage(Text(kNotSentTitle), Text(kNotSentValue));
    const std::shared_ptr<LevelRecord> level = RunModel([] { return GameSession::CurrentLevel(); });
    if (level == nullptr)
        trx::RaiseNullReferenceException();
    // UploadPendingBest looks at this mark and then sends the level's stored local best, not the
    // time shown now.
    RunModel([&] { level->SetSubmitPending(true); });
}

trx::Ref<trx::IEnumerator> RecordSubmitPanel::DestroyLater()
{
    co_yield Play::Seconds(0.5f);
    NorvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game

// Each class declared with TRX_DECLARE_CLASS in the header has its definition here.
TRX_DEFINE_CLASS(Game::BoardTab)
TRX_DEFINE_CLASS(Game::LocalBoardTab)
TRX_DEFINE_CLASS(Game::Board1Tab)
TRX_DEFINE_CLASS(Game::Board2Tab)
TRX_DEFINE_CLASS(Game::BoardTitleLabel)
TRX_DEFINE_CLASS(Game::BoardValueLabel)
TRX_DEFINE_CLASS(Game::BoardPanel)
TRX_DEFINE_CLASS(Game::BoardSubmitPanelMark)
TRX_DEFINE_CLASS(Game::BoardSubmitButton)
TRX_DEFINE_CLASS(Game::RecordSubmitPanel)
