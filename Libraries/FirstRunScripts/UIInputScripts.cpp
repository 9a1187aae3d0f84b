// The script of the UI-input scene (Content/ui-input): the listener whose
// methods the input field's value-changed and end-edit events name, logging
// each text it is handed with the frame.
#include <string>

#include "Libraries/FirstRunScripts/FirstRunImage.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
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
} // namespace FirstRun
