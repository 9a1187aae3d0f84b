/*
 * Carries out the lessons' steps on the live play scene. One static stage object finds the pad,
 * the popups and the HUD panels through the engine, and GameLinks::LinkLessonStage hands it to the
 * lessons. Prepare must run before any call that touches the pad, since those go through the
 * pointer it stores. Two engine components report back into the same stage: the counter through
 * the callbacks in Count, the pump through Look. The popup host and the key hint stand apart and
 * decide in Start whether they stay.
 */
#include "Libraries/Game/lessons/LessonStage.h"

#include <string>

#include "Libraries/Game/GameLinks.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/lessons/ConditionCounter.h"
#include "Libraries/Game/lessons/LessonCourses.h"
#include "Libraries/Game/lessons/LessonRound.h"
#include "Libraries/Game/lessons/LessonScene.h"
#include "Libraries/Game/menu/PanelVariants.h"
#include "Libraries/Game/panels/Popups.h"
#include "Libraries/Game/play/ControlPad.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/String.h"

namespace Game
{
using Play::Exists;
using Play::Required;

namespace
{
NorvaEngine::GameObject* NewObject(const char* name)
{
    auto* holder = trx::New<NorvaEngine::GameObject>();
    holder->ConstructWithName(trx::String::FromUtf8(name));
    return holder;
}

class EngineLessonStage final : public LessonStage
{
public:
    // The stage is static and outlives a scene, so the pad is looked up anew here and the counter
    // of an earlier walk is forgotten: IsCounterRunning then answers false until the next
    // StartCounter. The popup host is only checked for, not kept.
    void Prepare() override
    {
        m_Pad = Required(NorvaEngine::FindObjectOfType<ControlPad>());
        Required(NorvaEngine::FindObjectOfType<PopupHost>());
        m_Counter = nullptr;
    }

    bool IsPopupShowing() override { return PopupQueue::IsPopupShowing(); }
    void ShowMessage(const std::string& text) override { PopupQueue::Instance().ShowRequest(PopupRequest(Shown(text))); }
    void EnqueueMessage(const std::string& text) override { PopupQueue::Instance().Enqueue(Shown(text)); }
    void ShowFixedMessage(const std::string& text) override { MessagePopup::Show(Shown(text), 0, false); }
    void ShowNextMessage() override { PopupQueue::Instance().ShowNext(); }

    void HideHudPanels() override
    {
        for (HudPanel* panel : Panels())
            panel->Hide();
    }

    void ShowHudPanels() override
    {
        for (HudPanel* panel : Panels())
            panel->Show();
    }

    void SetSwitchShown(int32_t index, bool shown) override { ControlPad::SetShown(Switch(index), shown); }
    // A button the pad lacks reads as not held, while a number outside 0..3 raises in Switch.
    bool IsSwitchHeld(int32_t index) override
    {
        SwitchButton* button = Switch(index);
        return Exists(button) && button->pressed;
    }

    // Pair 0 is the left one; every other number goes to the right.
    void AddBlink(int32_t pair) override { pair == 0 ? Pad()->BlinkLeft() : Pad()->BlinkRight(); }
    void RemoveBlink(int32_t pair) override { pair == 0 ? Pad()->StopBlinkLeft() : Pad()->StopBlinkRight(); }

    void StartCounter(std::function<bool()> condition, std::function<void()> onDone, std::function<void()> onCount, int32_t target,
                      float interval) override
    {
        // There is one m_Count for all counters, so a new start replaces the callbacks of the one
        // before. It is filled before Begin receives its address, and the address stays valid
        // because the stage is static.
        m_Count.condition = std::move(condition);
        m_Count.onDone = std::move(onDone);
        m_Count.onCount = std::move(onCount);
        m_Counter = NorvaEngine::AddComponent<ConditionCounter>(NewObject("LessonCounter"));
        Required(m_Counter)->Begin(&m_Count, target, interval);
    }

    // Exists comes first, so a counter that was never started or is already gone reads as not
    // running and is not dereferenced.
    bool IsCounterRunning() override { return Exists(m_Counter) && m_Counter->running; }
    int32_t CountedSoFar() override { return ConditionCounter::GetCounter(); }

    void ShowCountdownTick(int32_t remaining) override { LessonRound::ShowCount(remaining); }
    void Shake() override { LessonRound::Shake(); }
    void Burst(float duration) override { LessonRound::Burst(duration); }
    void EndRound() override { LessonRound::End(); }

    // The latest walk is the one watched: a scene holds one lesson.
    void Watch(std::function<void()> advance) override
    {
        // Stored before the pump is added, so the pump's first Update finds it. The pump keeps
        // nothing itself and comes back through Look.
        m_Watched = std::move(advance);
        NorvaEngine::AddComponent<LessonPump>(NewObject("LessonPump"));
    }

    void Look()
    {
        if (m_Watched)
            m_Watched();
    }

private:
    ControlPad* Pad() { return Required(m_Pad); }

    // On a desktop the texts name the keys beside the switches.
    static std::string Shown(const std::string& text)
    {
        // The mouse is asked about at each message, so the wording follows what is reported at
        // that moment.
        return NorvaEngine::Input::get_mousePresent() ? LessonTexts::ForDesktop(text) : text;
    }

    // Turns a lesson's switch number into the pad's button: 2 gives switchC, while -1 or 4 raises
    // before the array is read. The button itself is not checked, so the answer may be null.
    SwitchButton* Switch(int32_t index)
    {
        ControlPad* pad = Pad();
        SwitchButton* switches[4] = {pad->switchA, pad->switchB, pad->switchC, pad->switchD};
        if (index < 0 || index > 3)
            trx::RaiseException("System", "IndexOutOfRangeException", ("There is no switch " + std::to_string(index)).c_str());
        return switches[index];
    }

    // The panels are looked up at each call and the list is complete before a caller loops over
    // it, so a missing panel raises before any other has been hidden or shown.
    static std::vector<HudPanel*> Panels()
    {
        return {Required<HudPanel>(NorvaEngine::FindObjectOfType<HudPanelA>()), Required<HudPanel>(NorvaEngine::FindObjectOfType<HudPanelB>()),
                Required<HudPanel>(NorvaEngine::FindObjectOfType<HudPanelC>())};
    }

    // Joins the lesson's plain functions to the interface the counter calls. An empty condition
    // counts as not holding, and an empty onDone or onCount is skipped.
    struct Count final : CountCallbacks
    {
        std::function<bool()> condition;
        std::function<void()> onDone, onCount;
        bool Holds() override { return condition && condition(); }
        void Counted() override
        {
            if (onCount)
                onCount();
        }
        void Done() override
        {
            if (onDone)
                onDone();
        }
    };

    ControlPad* m_Pad = nullptr;
    ConditionCounter* m_Counter = nullptr;
    Count m_Count;
    // Stays set until the next Watch replaces it, so whatever the callback captures must remain
    // usable for as long as a pump can run.
    std::function<void()> m_Watched;
};

EngineLessonStage g_Stage;
} // namespace

// The lessons' model acts through a stage; this library's, over the play
// scene's pad and counter, is the game's.
void GameLinks::LinkLessonStage()
{
    InstallLessonStage(&g_Stage);
}

// The world is read once, here, so the session must already name the right world when this object
// starts.
void LessonPopupHost::Start()
{
    if (GameSession::Instance().world != 3)
        NorvaEngine::Object::Destroy(get_gameObject());
}

void LessonPump::Update()
{
    // A lesson's error ends this frame's look as any script's error would;
    // the next frame looks again.
    RunModel([] { g_Stage.Look(); });
}

// Depends on its two arguments alone: only a desktop (true) with no earlier showing (false) gives
// true.
bool KeyHint::ShouldShow(bool desktop, bool shownBefore)
{
    return desktop && !shownBefore;
}

void KeyHint::Start()
{
    // A key that was never written reads as 0, which means not shown yet.
    const bool shownBefore = RunModel([] { return Prefs().GetInt(GameLiterals::kKeyHintShownKey, 0) != 0; });
    // A touch screen leaves through this branch without setting the mark, so the hint can still
    // appear the first time a mouse is reported.
    if (!ShouldShow(NorvaEngine::Input::get_mousePresent(), shownBefore))
    {
        NorvaEngine::Object::Destroy(get_gameObject());
        return;
    }
    // Marked at once: a lesson left early has shown the keys all the same.
    RunModel([] { Prefs().SetInt(GameLiterals::kKeyHintShownKey, 1); });
    Required(NorvaEngine::GetComponentInChildren<NorvaUI::Text>(this))->set_text(trx::String::FromUtf8(GameLiterals::kKeyHintText));
    Log().Log(std::string("The keys are shown: ") + GameLiterals::kKeyHintText);
}
} // namespace Game

TRX_DEFINE_CLASS(Game::LessonPump)
TRX_DEFINE_CLASS(Game::LessonPopupHost)
TRX_DEFINE_CLASS(Game::KeyHint)
