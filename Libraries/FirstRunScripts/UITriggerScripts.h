#pragma once
// The script of the UI-trigger scene (Content/ui-trigger): the listener
// whose methods the panel's event trigger entries name, reporting each
// pointer event it hears with the frame and the pointer's position, and the
// chooser of the button label's font.
#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/EventData.h"

namespace FirstRun
{
class PanelPressReporter : public NorvaEngine::ManagedBehaviour
{
public:
    // The event's own record (a pointer record for pointer events).
    void Pressed(NorvaUI::BaseEventData* eventData);
    void Released(NorvaUI::BaseEventData* eventData);
    // No argument.
    void Clicked();
    // A value event's new value (a scrollbar's or a slider's).
    void Scrolled(float value);

    TRX_DECLARE_CLASS(PanelPressReporter, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Pressed, Released, Clicked, Scrolled)
};

// Gives the UI text on its object the built-in default font, which scene
// data cannot name.
class LabelFontChooser : public NorvaEngine::ManagedBehaviour
{
public:
    void Awake();

    TRX_DECLARE_CLASS(LabelFontChooser, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake)
};
} // namespace FirstRun
