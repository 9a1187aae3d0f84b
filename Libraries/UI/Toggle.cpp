#include "Libraries/UI/Toggle.h"

#include <string>

#include "Libraries/NorvaEngine/ComponentMenu.h"
#include "Platform/Trevix/String.h"

namespace NorvaUI
{
namespace
{
constexpr char kFormerIsOn[] = "m_IsActive";
constexpr float kFadeDuration = 0.1f;
} // namespace

void ToggleValueEvent::TrxDescribeInstance(trx::Class* klass)
{
    DescribeNamedSubclass<ToggleValueEvent, NorvaEngine::ScriptEventOf<bool>>(klass, "ToggleEvent");
}

// ---- Toggle ---------------------------------------------------------------------

void Toggle::TrxMore(trx::ClassBuilder<Toggle> builder)
{
    static constexpr char kMenuEntry[] = "UI/Toggle";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    static constexpr char kIsOn[] = "Is the toggle currently on or off?";
    builder.Field("toggleTransition", &Toggle::toggleTransition)
        .Field("graphic", &Toggle::graphic)
        .Field("m_Group", &Toggle::m_Group, trx::kFieldPrivate, {Stored()})
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("m_IsOn", &Toggle::m_IsOn, trx::kFieldPrivate, {Stored(), FormerName<kFormerIsOn>(), Tooltip<kIsOn>()})
        .Implements<IPointerClickHandler>()
        .Implements<ISubmitHandler>()
        .Implements<ICanvasElement>();
}

UI_METHODS_OF(Toggle, get_group, set_group, get_isOn, set_isOn, get_onValueChanged, OnPointerClick, OnSubmit)

ToggleValueEvent* Toggle::get_onValueChanged()
{
    if (onValueChanged == nullptr)
    {
        onValueChanged = trx::New<ToggleValueEvent>();
        onValueChanged->Construct();
    }
    return onValueChanged;
}

void Toggle::set_group(ToggleGroup* value)
{
    SetToggleGroup(value, true);
    PlayEffect(true);
}

void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    ToggleGroup* oldGroup = m_Group;
    if (Alive(m_Group))
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        m_Group = newGroup;
    if (Alive(newGroup) && IsActive())
        newGroup->RegisterToggle(this);
    if (Alive(newGroup) && NorvaEngine::Object::op_Inequality(newGroup, oldGroup) && m_IsOn && IsActive())
        newGroup->NotifyToggleOn(this);
}

void Toggle::Set(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    m_IsOn = value;
    if (Alive(m_Group) && IsActive() && (m_IsOn || (!m_Group->AnyTogglesOn() && !m_Group->get_allowSwitchOff())))
    {
        m_IsOn = true;
        m_Group->NotifyToggleOn(this);
    }
    PlayEffect(toggleTransition == kToggleNone);
    if (sendCallback)
        get_onValueChanged()->Invoke(m_IsOn);
}

void Toggle::PlayEffect(bool instant)
{
    if (graphic == nullptr)
        return;
    graphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : kFadeDuration, true);
}

void Toggle::InternalToggle()
{
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!m_IsOn);
}

void Toggle::OnPointerClick(PointerEventData* eventData)
{
    if (eventData == nullptr)
        trx::RaiseNullReferenceException();
    if (eventData->button != kPointerLeft)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData*)
{
    InternalToggle();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (graphic != nullptr)
    {
        NorvaEngine::CanvasRenderer* renderer = graphic->get_canvasRenderer();
        const bool visible = Alive(renderer) && !NorvaEngine::Mathf::Approximately(renderer->GetColor().a, 0.0f);
        if (m_IsOn != visible)
        {
            m_IsOn = visible;
            Set(!visible, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

// ---- ToggleGroup ---------------------------------------------------------------------

void ToggleGroup::TrxMore(trx::ClassBuilder<ToggleGroup> builder)
{
    static constexpr char kMenuEntry[] = "UI/Toggle Group";
    builder.Attribute(trx::ClassOf<NorvaEngine::ComponentMenuAttribute>(), &NorvaEngine::ComponentMenu<kMenuEntry>);
    builder.Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff, trx::kFieldPrivate, {Stored()});
}

trx::List<Toggle*>* ToggleGroup::Toggles()
{
    if (m_Toggles == nullptr)
        m_Toggles = trx::List<Toggle*>::New();
    return m_Toggles;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle)
{
    if (!Alive(toggle) || !Toggles()->Contains(toggle))
    {
        const std::string name = Alive(toggle) ? trx::ToUtf8(toggle->get_name()) : std::string("null");
        trx::RaiseArgumentException(("Toggle " + name + " is not part of ToggleGroup " + trx::ToUtf8(get_name())).c_str());
    }
    trx::List<Toggle*>* toggles = Toggles();
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
    {
        Toggle* other = toggles->get_Item(i);
        if (other != toggle)
            other->set_isOn(false);
    }
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    if (!Toggles()->Contains(toggle))
        Toggles()->Add(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    Toggles()->Remove(toggle);
}

bool ToggleGroup::AnyTogglesOn()
{
    trx::List<Toggle*>* toggles = Toggles();
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
        if (toggles->get_Item(i)->get_isOn())
            return true;
    return false;
}

namespace
{
trx::Ref<trx::IEnumerator> WalkActiveToggles(ToggleGroup* group)
{
    trx::List<Toggle*>* toggles = group->Toggles();
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
        if (Toggle* toggle = toggles->get_Item(i); toggle->get_isOn())
            co_yield toggle;
}
} // namespace

trx::IEnumerator* ActiveToggleSequence::GetEnumerator()
{
    if (m_Group == nullptr)
        trx::RaiseNullReferenceException();
    return WalkActiveToggles(m_Group).Get();
}

ActiveToggleSequence* ToggleGroup::ActiveToggles()
{
    auto* sequence = trx::New<ActiveToggleSequence>();
    sequence->m_Group = this;
    return sequence;
}

void ToggleGroup::SetAllTogglesOff()
{
    const bool oldAllowSwitchOff = m_AllowSwitchOff;
    m_AllowSwitchOff = true;
    trx::List<Toggle*>* toggles = Toggles();
    for (int32_t i = 0; i < toggles->get_Count(); ++i)
        toggles->get_Item(i)->set_isOn(false);
    m_AllowSwitchOff = oldAllowSwitchOff;
}
} // namespace NorvaUI

TRX_DEFINE_CLASS(NorvaUI::Toggle)
TRX_DEFINE_CLASS(NorvaUI::ActiveToggleSequence)
TRX_DEFINE_CLASS(NorvaUI::ToggleGroup)
