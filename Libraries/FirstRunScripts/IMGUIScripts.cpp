// The script of the IMGUI-events scene (Content/imgui-events): an OnGUI
// script that logs how often the GUI called it in each frame where that
// differs from a quiet frame's layout and repaint passes, so a tape's
// touches show up as the extra passes of their events. From frame 5 on it
// draws a button and a label with the current skin's styles, and a press
// inside the button is logged.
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
        const NorvaEngine::Rect button{10.0f, 20.0f, 80.0f, 40.0f};
        if (event->get_type() == kRepaint && NorvaEngine::Time::get_frameCount() >= kFirstDrawnFrame)
        {
            NorvaEngine::GUISkin* skin = NorvaEngine::GUI::get_skin();
            skin->get_button()->Draw(button, NorvaEngine::GUIContent::Make(trx::String::FromUtf8("Press")), kButtonID);
            const NorvaEngine::Rect label{10.0f, 70.0f, 120.0f, 20.0f};
            skin->get_label()->DrawText(label, trx::String::FromUtf8("GUI label"), false, false, false, false);
        }
        if (event->get_type() != kMouseDown)
            return;
        const NorvaEngine::Vector2 mouse = event->get_mousePosition();
        if (mouse.x < button.x || mouse.x >= button.get_xMax() || mouse.y < button.y || mouse.y >= button.get_yMax())
            return;
        NorvaEngine::GUIStyle* style = NorvaEngine::GUI::get_skin()->GetStyle(trx::String::FromUtf8("Button"));
        NorvaEngine::Debug::Log(trx::String::FromUtf8("GUILogger's " + style->get_name()->ToUtf8() + " was pressed"));
    }

    static constexpr int32_t kMouseDown = 0;
    static constexpr int32_t kRepaint = 7;
    static constexpr int32_t kFirstDrawnFrame = 5;
    static constexpr int32_t kButtonID = 1;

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

TRX_DEFINE_CLASS(FirstRun::GUILogger)
