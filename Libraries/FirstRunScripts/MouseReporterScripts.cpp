/*
 * Turns each mouse message into one log line holding the game object's name, the message and the
 * frame number. The handlers here all go through Report. The count of over messages starts again
 * at an enter and is read at the exit, so it covers one stay of the pointer.
 */
#include "Libraries/FirstRunScripts/MouseReporterScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
void MouseReporter::Report(const char* message)
{
    std::string text = trx::ToUtf8(get_gameObject()->get_name());
    text += " got ";
    text += message;
    text += " in frame " + std::to_string(NorvaEngine::Time::get_frameCount());
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}

void MouseReporter::OnMouseEnter()
{
    // Without this a second stay would add to the first one's count.
    m_Overs = 0;
    Report("OnMouseEnter");
}

void MouseReporter::OnMouseExit()
{
    const std::string message = "OnMouseExit after " + std::to_string(m_Overs) + " over messages";
    Report(message.c_str());
}

void MouseReporter::OnMouseDown()
{
    Report("OnMouseDown");
}

void MouseReporter::OnMouseDrag()
{
    Report("OnMouseDrag");
}

void MouseReporter::OnMouseUp()
{
    Report("OnMouseUp");
}

void MouseReporter::OnMouseUpAsButton()
{
    Report("OnMouseUpAsButton");
}

} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::MouseReporter)
