// The script of the IMGUI-events scene (Content/imgui-events): an OnGUI
// script that logs how often the GUI called it in each frame where that
// differs from a quiet frame's layout and repaint passes, so a tape's
// touches show up as the extra passes of their events. A press on its
// button, a rectangle of the current skin's button style, is logged.
#include <string>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/IMGUI.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
class GUILogger : public NorvaEngine::ManagedBehaviour
{
public:
    void OnGUI()
    {
        const int32_t frame = NorvaEngine::Time::get_frameCount();
        if (frame != m_Frame)
        {
            Report();
            m_Frame = frame;
            m_Calls = 0;
        }
        ++m_Calls;
        DrawControls();
    }

    void OnDisable() { Report(); }

private:
    // A quiet frame: one layout pass and the repaint.
    static constexpr int32_t kQuietCalls = 2;

    // The button is the current skin's "button" style at a fixed place;
    // a press inside it names the style it found.
    void DrawControls()
    {
        NorvaEngine::Event* event = NorvaEngine::Event::get_current();
        if (event->get_type() != kMouseDown)
            return;
        const NorvaEngine::Rect button{10.0f, 20.0f, 80.0f, 40.0f};
        const NorvaEngine::Vector2 mouse = event->get_mousePosition();
        if (mouse.x < button.x || mouse.x >= button.get_xMax() || mouse.y < button.y || mouse.y >= button.get_yMax())
            return;
        NorvaEngine::GUIStyle* style = NorvaEngine::GUI::get_skin()->GetStyle(trx::String::FromUtf8("Button"));
        NorvaEngine::Debug::Log(trx::String::FromUtf8("GUILogger's " + style->get_name()->ToUtf8() + " was pressed"));
    }

    static constexpr int32_t kMouseDown = 0;

    void Report()
    {
        if (m_Frame < 0 || m_Calls == kQuietCalls)
            return;
        const std::string line =
            "GUILogger's OnGUI ran " + std::to_string(m_Calls) + " times in frame " + std::to_string(m_Frame);
        NorvaEngine::Debug::Log(trx::String::FromUtf8(line));
    }

    int32_t m_Frame = -1;
    int32_t m_Calls = 0;

public:
    TRX_DECLARE_CLASS(GUILogger, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(OnGUI, OnDisable)
};
} // namespace FirstRun
