// "KeyboardScripts.dll": a behaviour that opens the on-screen keyboard with a
// greeting and, once the keyboard is done, logs what was typed or that it
// was cancelled. A test script for typing through the shell's keyboard.
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/TouchScreenKeyboard.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"

namespace KeyboardTyping
{
TRX_MANAGED_IMAGE("KeyboardScripts.dll", "KeyboardTyping");

class Typist : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        m_Keyboard = NorvaEngine::TouchScreenKeyboard::Open(trx::String::FromUtf8("Hi "), 0, false, false, false, false,
                                                           trx::String::FromUtf8("your name"));
        Say(std::string("Typist opened the keyboard, active ") + (m_Keyboard->get_active() ? "yes" : "no"));
    }

    void Update()
    {
        if (m_Keyboard == nullptr || !m_Keyboard->get_done())
            return;
        const std::string text = m_Keyboard->get_text()->ToUtf8();
        if (m_Keyboard->get_wasCanceled())
            Say("Typist's keyboard was cancelled, text '" + text + "'");
        else
            Say("Typist typed '" + text + "'");
        m_Keyboard = nullptr;
        // A second keyboard, cancelled on the tape, keeps its first text.
        if (++m_Rounds < 2)
        {
            m_Keyboard = NorvaEngine::TouchScreenKeyboard::Open(trx::String::FromUtf8("kept"), 3, false, false, false, false,
                                                               trx::String::FromUtf8("address"));
        }
    }

private:
    static void Say(const std::string& text) { NorvaEngine::Debug::Log(trx::String::FromUtf8(text)); }

    NorvaEngine::TouchScreenKeyboard* m_Keyboard = nullptr;
    int m_Rounds = 0;

    TRX_DECLARE_CLASS(Typist, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)
};
} // namespace KeyboardTyping

TRX_DEFINE_CLASS(KeyboardTyping::Typist)
