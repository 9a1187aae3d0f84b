// The scripts of the UI-input and UI-dropdown scenes (Content/ui-input,
// Content/ui-dropdown): listeners whose methods the input field's and the
// dropdown's events name, logging what they are handed with the frame; the
// dropdown's listener also logs when its list opens and when it is gone.
#include <string>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/Dropdown.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
// Both handlers share one formatter, so their lines differ only in the event they name. A null
// text is logged as empty quotes, just like an empty string.
class InputReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void Changed(trx::String* text) { Report("value", text); }
    void Ended(trx::String* text) { Report("end of editing", text); }

private:
    static void Report(const char* what, trx::String* text)
    {
        const std::string line = std::string("InputReporter heard the ") + what + " '" + (text != nullptr ? text->ToUtf8() : "") +
                                 "' in frame " + std::to_string(NorvaEngine::Time::get_frameCount());
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }

public:
    TRX_DECLARE_CLASS(InputReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Changed, Ended)
};

// Choices arrive through the dropdown's event, while opening and closing are found by polling in
// Update.
class DropdownReporter : public NorvaEngine::ManagedBehaviour
{
public:
    void Chose(int32_t value)
    {
        NorvaUI::Dropdown* dropdown = NorvaUI::GetComponentOf<NorvaUI::Dropdown>(this);
        // Read during the event, so the line shows the caption as it stands at that moment.
        // Without a dropdown or caption the quotes stay empty.
        NorvaUI::Text* caption = dropdown != nullptr ? dropdown->get_captionText() : nullptr;
        Say("DropdownReporter heard option " + std::to_string(value) + ", caption '" +
            (caption != nullptr ? caption->get_text()->ToUtf8() : std::string()) + "'");
    }

    void Update()
    {
        NorvaUI::Dropdown* dropdown = NorvaUI::GetComponentOf<NorvaUI::Dropdown>(this);
        // A missing dropdown counts as closed, so losing it while the list is open is logged as
        // gone.
        const bool open = dropdown != nullptr && dropdown->IsExpanded();
        // Only a change is logged: a list open for ten updates gives one line when it opens and
        // one when it goes.
        if (open != m_Open)
            Say(std::string("DropdownReporter saw the list ") + (open ? "open" : "gone"));
        m_Open = open;
    }

private:
    static void Say(const std::string& text)
    {
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text + " in frame " + std::to_string(NorvaEngine::Time::get_frameCount())));
    }

    // What the previous Update saw. It starts false, so a list that is closed at first logs
    // nothing.
    bool m_Open = false;

public:
    TRX_DECLARE_CLASS(DropdownReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Chose, Update)
};
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::InputReporter)
TRX_DEFINE_CLASS(FirstRun::DropdownReporter)
