/*
 * Turns each UI event it hears into one log line with the object's name and the frame. Press,
 * release and click share a helper that adds a position when the event carries one, while the
 * value handler formats its own line. The second script acts once, as it wakes, on the text beside
 * it.
 */
#include "Libraries/FirstRunScripts/UITriggerScripts.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/UI/Text.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
namespace
{
void Report(NorvaEngine::ManagedBehaviour* self, const char* what, NorvaUI::BaseEventData* eventData)
{
    std::string text = std::string("PanelPressReporter heard ") + what + " on " + trx::ToUtf8(self->get_gameObject()->get_name());
    // The class is checked before the cast below, which does no check of its own. A click passes
    // null and so gets no position.
    if (eventData != nullptr && trx::IsInstanceOf(eventData, trx::ClassOf<NorvaUI::PointerEventData>()))
    {
        const NorvaEngine::Vector2 position = static_cast<NorvaUI::PointerEventData*>(eventData)->position;
        char at[64];
        // Rounded to whole numbers, so 12.6 is logged as 13.
        std::snprintf(at, sizeof(at), " at (%.0f, %.0f)", double(position.x), double(position.y));
        text += at;
    }
    text += " in frame " + std::to_string(NorvaEngine::Time::get_frameCount());
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}
} // namespace

void PanelPressReporter::Pressed(NorvaUI::BaseEventData* eventData)
{
    Report(this, "pointer down", eventData);
}

void PanelPressReporter::Released(NorvaUI::BaseEventData* eventData)
{
    Report(this, "pointer up", eventData);
}

void PanelPressReporter::Clicked()
{
    Report(this, "a click", nullptr);
}

void PanelPressReporter::Scrolled(float value)
{
    char text[160];
    // The converted name is a temporary that lives until this call ends, so its c_str pointer must
    // not be kept beyond it.
    std::snprintf(text, sizeof(text), "PanelPressReporter heard the value %.3f on %s in frame %d", double(value),
                  trx::ToUtf8(get_gameObject()->get_name()).c_str(), int(NorvaEngine::Time::get_frameCount()));
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}

void LabelFontChooser::Awake()
{
    if (auto* text = NorvaUI::GetComponentOf<NorvaUI::Text>(this))
        text->UseDefaultFont();
    else
        NorvaEngine::Debug::LogError(trx::String::FromUtf8("LabelFontChooser needs a UI text on its object"));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::PanelPressReporter)
TRX_DEFINE_CLASS(FirstRun::LabelFontChooser)
