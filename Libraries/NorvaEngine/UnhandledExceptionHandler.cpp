// NorvaEngine.UnhandledExceptionHandler: the last line of defence. An
// exception that escapes every managed handler is logged, outermost first,
// and on the main thread the process ends.
#include "Libraries/NorvaEngine/CoreScriptCalls.h"
#include "Libraries/NorvaEngine/DebugCalls.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{
namespace
{
class UnhandledExceptionHandler : public trx::Object
{
public:
    // Made at the first registration and reused.
    static trx::Delegate* s_Handler;

    static void RegisterUECatcher();
    static void HandleUnhandledException(trx::Object* sender, trx::UnhandledExceptionEventArgs* arguments);
};

trx::Delegate* UnhandledExceptionHandler::s_Handler = nullptr;

void InternalLogException(trx::Exception* exception, Object* context)
{
    NORVA_CHECKED_CALL(DebugLogHandler, Internal_LogException)(
        exception, context);
}

void NativeUnhandledExceptionHandler()
{
    NORVA_CHECKED_CALL(UnhandledExceptionHandler, NativeUnhandledExceptionHandler)();
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    if (s_Handler == nullptr)
    {
        const trx::Class* handlerClass = trx::FindClass(trx::GetCoreImage(), "System", "UnhandledExceptionEventHandler");
        const trx::Method* handler = trx::FindMethod(trx::ClassOf<UnhandledExceptionHandler>(), "HandleUnhandledException", 2);
        s_Handler = trx::CreateDelegate(handlerClass, nullptr, handler);
    }
    // Registered once per domain, however often the engine asks.
    trx::AppDomain* domain = trx::AppDomain::get_CurrentDomain();
    domain->remove_UnhandledException(s_Handler);
    domain->add_UnhandledException(s_Handler);
}

void UnhandledExceptionHandler::HandleUnhandledException(trx::Object*, trx::UnhandledExceptionEventArgs* arguments)
{
    trx::Object* thrown = arguments != nullptr ? arguments->_exception : nullptr;
    if (thrown != nullptr && trx::HasParent(thrown->GetClass(), trx::ClassOf<trx::Exception>()))
    {
        for (auto* exception = static_cast<trx::Exception*>(thrown); exception != nullptr; exception = exception->_innerException)
            InternalLogException(exception, nullptr);
    }
    NativeUnhandledExceptionHandler();
}
} // namespace

void RegisterUnhandledExceptionHandler()
{
    trx::RegisterClass<UnhandledExceptionHandler>(kNorvaEngineImageName, "NorvaEngine", "UnhandledExceptionHandler")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("s_Handler", &UnhandledExceptionHandler::s_Handler, trx::kFieldPrivate)
        .Method("RegisterUECatcher", &UnhandledExceptionHandler::RegisterUECatcher)
        .Method("HandleUnhandledException", &UnhandledExceptionHandler::HandleUnhandledException, trx::kMethodPrivate);
}
} // namespace NorvaEngine
