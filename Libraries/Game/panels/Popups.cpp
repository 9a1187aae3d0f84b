/*
 * Puts one message at a time on the screen. MessagePopup::Show clears what is there, copies a
 * prefab under the popup host and fits it to being closable or not. PopupCloseControl on the same
 * copy then watches key, touch and mouse, and its Close destroys the popup and asks the queue for
 * the next message. The course builder's requests reach the queue through a function installed by
 * LinkPopupsToCourse, and wait there only if a popup is found on arrival. MilestoneMessages picks
 * a message by play count, world and level and shows it directly, past the queue.
 */
#include "Libraries/Game/panels/Popups.h"

#include "Libraries/Game/GameLinks.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/course/CourseBehaviours.h"
#include "Libraries/Game/menu/MenuButtons.h"
#include "Libraries/Game/panels/ResultsScreen.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/play/PromptKeys.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/LevelRecord.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Libraries/UI/EventSystem.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;
using Play::Seconds;
namespace L = GameLiterals;

namespace
{
constexpr const char* kMessageA = "Thirty rounds played! Your upgrades make every craft faster";
constexpr const char* kMessageB = "Seventy rounds! The weekly level has a fresh course";
constexpr const char* kMessageC = "The last level of the world: good luck";
} // namespace

// The course builder's messages come here; its library links apart from
// this one, so the queue installs itself where the builder looks for it.
void GameLinks::LinkPopupsToCourse()
{
    LevelBuilder::queuePopup = [](const PopupRequest& request) { PopupQueue::Instance().Enqueue(request); };
}

// ---- the popup ------------------------------------------------------------------------

namespace
{
// A round in play: the craft is there and no results cover it.
bool InRound()
{
    return Exists(NorvaEngine::FindObjectOfType<PlayerBody>()) && !Exists(NorvaEngine::FindObjectOfType<ResultsScreen>());
}
} // namespace

MessagePopup* MessagePopup::Show(const std::string& text, int32_t style, bool closable)
{
    // The search runs before the new copy exists, so it can't catch and destroy the popup built
    // below.
    trx::Array<MessagePopup*>* shown = NorvaEngine::FindObjectsOfType<MessagePopup>();
    for (int32_t i = 0; shown != nullptr && i < shown->Length(); ++i)
        NorvaEngine::Object::Destroy((*shown)[i]->get_gameObject());
    PopupHost* host = NorvaEngine::FindObjectOfType<PopupHost>();
    if (!Exists(host))
        return nullptr;
    const std::string path = std::string(L::kPopupFolder) + L::kPopupNames[style == 0 ? 0 : 1];
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
    if (!Exists(source))
    {
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("The message can't show: the game's data has no " + path));
        return nullptr;
    }
    auto* copy = NorvaEngine::CastTo<NorvaEngine::GameObject>(NorvaEngine::Object::Instantiate(source));
    copy->get_transform()->SetParentKeeping(host->get_transform(), true);
    MessagePopup* popup = Required(NorvaEngine::GetComponent<MessagePopup>(copy));
    popup->SetText(trx::String::FromUtf8(text));
    PopupCloseControl* close = Required(NorvaEngine::GetComponent<PopupCloseControl>(copy));
    // A disabled control makes both Close and Update return at once, so no key, tap or button can
    // remove a popup that is not closable.
    close->set_enabled(closable);
    if (closable)
        popup->NameCloseKey();
    // Outside a round a closable popup keeps its prefab's place and closes only through Close or
    // the prompt key.
    if (closable && InRound())
    {
        if (NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(copy); Exists(rect))
        {
            // The band covers 0.70 of the parent's width and 0.30 of its height, against 0.22 of
            // the height for a message that can't be closed.
            rect->set_anchorMin(NorvaEngine::Vector2{0.15f, 0.58f});
            rect->set_anchorMax(NorvaEngine::Vector2{0.85f, 0.88f});
        }
        close->CloseOnAnyTap();
    }
    if (!closable)
    {
        // The hint would tell of a tap that does nothing here. The call raises when the copy has
        // no such label, so a prefab needs one to serve for lasting messages.
        popup->ClearNamedLabel();
        // A message that stays while the player flies keeps to the top of
        // the screen, clear of the craft in its middle.
        if (NorvaEngine::RectTransform* rect = NorvaEngine::GetComponent<NorvaEngine::RectTransform>(copy); Exists(rect))
        {
            rect->set_anchorMin(NorvaEngine::Vector2{0.15f, 0.64f});
            rect->set_anchorMax(NorvaEngine::Vector2{0.85f, 0.86f});
        }
    }
    // The round's clock waits while the player reads a popup to tap away.
    GameClock::readingPopup = closable ? popup : nullptr;
    Log().Log("Popup: " + text);
    return popup;
}

MessagePopup* MessagePopup::ShowText(trx::String* text, int32_t style, bool closable)
{
    return Show(text != nullptr ? trx::ToUtf8(text) : std::string(), style, closable);
}

void MessagePopup::SetText(trx::String* text)
{
    Required(NorvaEngine::GetComponentInChildren<NorvaUI::Text>(this))->set_text(text);
}

void MessagePopup::NameCloseKey()
{
    trx::Array<NorvaUI::Text*>* labels = NorvaEngine::GetComponentsInChildren<NorvaUI::Text>(this);
    // Only the first matching label is reworded, and a popup without one is left as it is, where
    // ClearNamedLabel would raise.
    for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
        if (NorvaUI::Text* hint = (*labels)[i]; PopupHelpers::IsNamedLabel(hint))
        {
            trx::String* shown = hint->get_text();
            hint->set_text(trx::String::FromUtf8(PromptKey::Named(shown != nullptr ? trx::ToUtf8(shown) : std::string())));
            return;
        }
}

void MessagePopup::ClearNamedLabel()
{
    trx::Array<NorvaUI::Text*>* labels = NorvaEngine::GetComponentsInChildren<NorvaUI::Text>(this);
    for (int32_t i = 0; labels != nullptr && i < labels->Length(); ++i)
        if (PopupHelpers::IsNamedLabel((*labels)[i]))
        {
            (*labels)[i]->set_text(trx::String::FromUtf8(""));
            return;
        }
    trx::RaiseInvalidOperationException("The popup has no label to clear");
}

void MessagePopup::Start()
{
    SlideIn(NorvaEngine::GetComponent<NorvaEngine::RectTransform>(this), true);
}

void PopupCloseControl::Close()
{
    // m_Closed keeps one popup from advancing the queue twice, should a button and a key or tap
    // both call this before the object is gone.
    if (!get_enabled() || m_Closed)
        return;
    m_Closed = true;
    NorvaEngine::Object::Destroy(get_gameObject());
    // ShowNext builds the next popup without asking IsPopupShowing, so it doesn't matter whether
    // the object just destroyed can still be found.
    PopupQueue::Instance().ShowNext();
}

void PopupCloseControl::CloseOnAnyTap()
{
    m_AnyTap = true;
}

void PopupCloseControl::OnEnable()
{
    // A popup enabled in frame 100 takes the key from frame 101 on.
    m_ShownFrame = NorvaEngine::Time::get_frameCount();
}

bool PopupCloseControl::KeyPressed() const
{
    // The press that closed the popup before this one, in the frame this one
    // came, is not this one's; a panel's selection takes the key where one
    // is selected (the event system presses it with the same key).
    if (NorvaEngine::Time::get_frameCount() <= m_ShownFrame || !PromptKey::Pressed())
        return false;
    NorvaUI::EventSystem* system = NorvaUI::EventSystem::get_current();
    NorvaEngine::GameObject* selected = Exists(system) ? system->get_currentSelectedGameObject() : nullptr;
    // A selected object that is inactive in the hierarchy doesn't count as taking the key, so the
    // popup still closes.
    return !Exists(selected) || !selected->get_activeInHierarchy();
}

void PopupCloseControl::Update()
{
    if (!get_enabled() || m_Closed)
        return;
    if (KeyPressed())
        return Close();
    if (!m_AnyTap)
        return;
    // The tap that closed the popup before this one is not this one's, nor
    // a finger that holds a switch since before: only a press made while
    // this one shows, then let go, closes it.
    constexpr int32_t kBegan = 0, kEnded = 3;
    const int32_t touches = NorvaEngine::Input::get_touchCount();
    // Finger 2 going down stores 2, and its lift closes the popup. A finger 0 held since before
    // lifts without a match, since m_PressedTouch starts at -1. A later press replaces the stored
    // finger.
    for (int32_t i = 0; i < touches; ++i)
    {
        const NorvaEngine::ScriptTouch touch = NorvaEngine::Input::GetTouch(i);
        if (touch.get_phase() == kBegan)
            m_PressedTouch = touch.get_touchId();
        else if (touch.get_phase() == kEnded && touch.get_touchId() == m_PressedTouch)
            return Close();
    }
    // With fingers on the screen the mouse is not read, so one tap can't count both ways in a
    // frame.
    if (touches > 0)
        return;
    if (NorvaEngine::Input::GetMouseButtonDown(0))
        m_MousePressed = true;
    else if (m_MousePressed && NorvaEngine::Input::GetMouseButtonUp(0))
        Close();
}

// ---- the queue --------------------------------------------------------------------------

PopupQueue& PopupQueue::Instance()
{
    static PopupQueue queue;
    return queue;
}

bool PopupQueue::IsPopupShowing()
{
    return Exists(NorvaEngine::FindObjectOfType<MessagePopup>());
}

void PopupQueue::Enqueue(const PopupRequest& request)
{
    // Only a message that finds another on screen waits; pending keeps the order of arrival.
    if (!IsPopupShowing())
        ShowRequest(request);
    else
        pending.push_back(request);
}

void PopupQueue::ShowRequest(const PopupRequest& request)
{
    MessagePopup::Show(request.text, request.style, true);
}

void PopupQueue::ShowNext()
{
    if (pending.empty())
        return;
    // The request is copied out because pop_front destroys the element that front refers to. It
    // leaves the queue before it shows, so a later ShowNext goes on with the one after it.
    const PopupRequest next = pending.front();
    pending.pop_front();
    ShowRequest(next);
}

bool PopupHelpers::IsNamedLabel(NorvaEngine::Component* component)
{
    // The hint is known by its object's name, so renaming it in a prefab breaks both NameCloseKey
    // and ClearNamedLabel.
    return Exists(component) && trx::ToUtf8(component->get_gameObject()->get_name()) == L::kPopupHintLabelName;
}

void PopupHelpers::ShowNext()
{
    PopupQueue::Instance().ShowNext();
}

// ---- milestones -------------------------------------------------------------------------

std::string MilestoneMessages::MessageFor(int32_t plays, int32_t world, int32_t levelNumber, int32_t levelPlays, bool& rate)
{
    rate = false;
    // The checks stand in order of precedence: a first play of the last level that is also the
    // 30th round gives the thirty-round message.
    if (plays == 30)
        return kMessageA;
    // True at 40, 81, 122 and so on. 30 % 41 is 30 and 70 % 41 is 29, so neither message count
    // collides with the prompt.
    if (plays % 41 == 40)
    {
        rate = true;
        return {};
    }
    if (plays == 70)
        return kMessageB;
    if (world == 9 && levelNumber == 10 && levelPlays == 1)
        return kMessageC;
    return {};
}

void MilestoneMessages::Start()
{
    const int32_t world = GameSession::Instance().world;
    // World 3 gets no milestones: the whole object is removed before the play count is read.
    if (world == 3)
    {
        NorvaEngine::Object::Destroy(get_gameObject());
        return;
    }
    bool rate = false;
    const std::string text = RunModel([&] {
        IntPref plays;
        plays.Init(L::kPlaysStartedKey, 0);
        const std::shared_ptr<LevelRecord> level = GameSession::CurrentLevel();
        // Without a level record the level's play count is taken as 0, which can't match the 1
        // that the last level's message needs.
        return MessageFor(plays.Get(), world, GameSession::CurrentLevelNumber(), level ? level->GetPlayCount() : 0, rate);
    });
    if (rate)
        RatePrompt::ShowIfNeeded();
    else if (!text.empty())
        StartCoroutine(ShowLater(trx::String::FromUtf8(text)).Get());
}

trx::Ref<trx::IEnumerator> MilestoneMessages::ShowLater(trx::String* text)
{
    co_yield Seconds(2.0f);
    // This goes past the queue, so it replaces a popup that opened during the two seconds instead
    // of waiting behind it.
    MessagePopup::ShowText(text, 0, true);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::MessagePopup)
TRX_DEFINE_CLASS(Game::PopupCloseControl)
TRX_DEFINE_CLASS(Game::PopupHelpers)
TRX_DEFINE_CLASS(Game::MilestoneMessages)
