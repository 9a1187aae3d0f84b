#pragma once
// Toggle: an on/off selectable that flips on a left click or a submit,
// fades its check graphic in or out and raises onValueChanged with the new
// state. ToggleGroup makes its registered toggles exclusive: turning one on
// turns the others off, and unless switching off is allowed the last one on
// stays on.
#include <cstdint>

#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Graphic.h"
#include "Libraries/UI/Selectable.h"

namespace NorvaUI
{
class ToggleGroup;

enum ToggleTransition : int32_t
{
    kToggleNone = 0,
    kToggleFade = 1,
};

class ToggleValueEvent : public NorvaEngine::ScriptEventOf<bool>
{
public:
    static void TrxDescribeInstance(trx::Class* klass);
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICanvasElement
{
public:
    int32_t toggleTransition = kToggleFade;
    Graphic* graphic = nullptr;
    ToggleGroup* m_Group = nullptr;
    ToggleValueEvent* onValueChanged = nullptr;
    bool m_IsOn = false;

    ToggleGroup* get_group() { return m_Group; }
    void set_group(ToggleGroup* value);
    bool get_isOn() { return m_IsOn; }
    void set_isOn(bool value) { Set(value, true); }
    ToggleValueEvent* get_onValueChanged();
    void OnPointerClick(PointerEventData* eventData) override;
    void OnSubmit(BaseEventData* eventData) override;

    void Rebuild(int32_t) override {}
    NorvaEngine::Transform* get_transform() override { return NorvaEngine::Component::get_transform(); }
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() override { return Selectable::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayEffect(true); }
    void OnDidApplyAnimationProperties() override;

private:
    void Set(bool value, bool sendCallback);
    void SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue);
    void PlayEffect(bool instant);
    void InternalToggle();

public:
    TRX_DECLARE_CLASS(Toggle, Selectable)
    UI_LATE_METHODS()
    static void TrxMore(trx::ClassBuilder<Toggle> builder);
};

class ToggleGroup;

// The toggles of a group that are on, found while it is walked: a toggle
// switched on or off before the walk reaches it counts as it is then.
class ActiveToggleSequence : public trx::Object, public trx::IEnumerable
{
public:
    ToggleGroup* m_Group = nullptr;

    trx::IEnumerator* GetEnumerator() override;

    TRX_DECLARE_CLASS(ActiveToggleSequence, trx::Object)
    TRX_PRIVATE_FIELDS(m_Group)
    TRX_METHODS(GetEnumerator)
    static void TrxMore(trx::ClassBuilder<ActiveToggleSequence> builder) { builder.Implements<trx::IEnumerable>(); }
};

class ToggleGroup : public BaseUIBehaviour
{
public:
    bool m_AllowSwitchOff = false;
    trx::List<Toggle*>* m_Toggles = nullptr;

    bool get_allowSwitchOff() { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool value) { m_AllowSwitchOff = value; }
    trx::List<Toggle*>* Toggles();
    void NotifyToggleOn(Toggle* toggle);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn();
    // The registered toggles that are on, in registration order, looked at
    // as the sequence is walked.
    ActiveToggleSequence* ActiveToggles();
    void SetAllTogglesOff();

    TRX_DECLARE_CLASS(ToggleGroup, BaseUIBehaviour)
    TRX_PRIVATE_FIELDS(m_Toggles)
    TRX_METHODS(get_allowSwitchOff, set_allowSwitchOff, NotifyToggleOn, RegisterToggle, UnregisterToggle, AnyTogglesOn, ActiveToggles,
                SetAllTogglesOff)
    static void TrxMore(trx::ClassBuilder<ToggleGroup> builder);
};
} // namespace NorvaUI
