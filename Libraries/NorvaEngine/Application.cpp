/*
 * Carries script calls on Application, Time and Screen to the engine through checked internal
 * calls, and registers these classes with the runtime. Log entries travel the other way:
 * CallLogCallback hands them to delegates held in two static fields. The delegate's asynchronous
 * pair works without a thread, since BeginInvoke runs the handlers at once and leaves any
 * exception in the handle for EndInvoke. The scene helpers go through SceneManager instead of
 * calls of their own.
 */
#include "Libraries/NorvaEngine/Application.h"

#include "Libraries/NorvaEngine/ApplicationCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace NorvaEngine
{

// By the time this returns, the handlers and the completion callback have both run. The callback
// therefore sees the handle before the caller does. It is invoked outside CatchAsManaged, so an
// exception of its own is not kept for EndInvoke.
LogMessageHandlerAsyncResult* LogMessageHandler::BeginInvoke(trx::String* message, trx::String* stackTrace, int32_t type, trx::Delegate* callback,
                                                            trx::Object* state)
{
    // The slots follow the parameter order of Invoke. The strings go in as references, while type
    // is a plain int32_t and has to be boxed to sit in an array of objects.
    auto* arguments = trx::Array<trx::Object*>::New(3);
    (*arguments)[0] = message;
    (*arguments)[1] = stackTrace;
    (*arguments)[2] = trx::BoxValue(trx::ClassOf<int32_t>(), &type);
    // The handle is filled completely before the callback gets it, so the callback can read the
    // state and may call EndInvoke itself.
    auto* result = trx::New<LogMessageHandlerAsyncResult>();
    result->m_AsyncState = state;
    // A null result here is what EndInvoke reads as success.
    result->m_Exception = trx::CatchAsManaged([&] { DynamicInvoke(arguments); });
    result->m_IsCompleted = true;
    if (callback != nullptr)
        callback->Invoke<trx::Object*>(result);
    return result;
}

// There is nothing to wait for, as BeginInvoke has already run the handlers. The stored exception
// is not cleared, so a second call with the same handle raises it again.
void LogMessageHandler::EndInvoke(LogMessageHandlerAsyncResult* result)
{
    if (result == nullptr)
        trx::RaiseArgumentNullException("result");
    if (result->m_Exception != nullptr)
        trx::Raise(result->m_Exception);
}

// Null means that no handler is set, and CallLogCallback tests for it. The fields are typed as
// plain delegates but are cast without a check there, so whatever is stored must be a
// LogMessageHandler.
trx::Delegate* Application::s_LogCallbackHandler = nullptr;
trx::Delegate* Application::s_LogCallbackHandlerThreaded = nullptr;

void Application::Quit()
{
    // The macro picks the call by class and name, and the second pair of parentheses invokes it
    // with the arguments of its row in ApplicationCalls.h.
    NORVA_CHECKED_CALL(Application, Quit)();
}

bool Application::get_isPlaying()
{
    return NORVA_CHECKED_CALL(Application, get_isPlaying)();
}

bool Application::get_isEditor()
{
    return NORVA_CHECKED_CALL(Application, get_isEditor)();
}

int32_t Application::get_platform()
{
    return NORVA_CHECKED_CALL(Application, get_platform)();
}

// Scripts see this as the two-argument overload of CaptureScreenshot; the one-argument form
// arrives here with a superSize of 0.
void Application::CaptureScreenshotScaled(trx::String* filename, int32_t superSize)
{
    NORVA_CHECKED_CALL(Application, CaptureScreenshot)(filename, superSize);
}

void Application::OpenURL(trx::String* url)
{
    NORVA_CHECKED_CALL(Application, OpenURL)(url);
}

// An entry from the main thread reaches both handlers, the plain one first. With
// invokedOnMainThread false only the threaded handler runs, so that one must cope with being
// called from other threads.
void Application::CallLogCallback(trx::String* message, trx::String* stackTrace, int32_t type, bool invokedOnMainThread)
{
    if (invokedOnMainThread && s_LogCallbackHandler != nullptr)
        static_cast<LogMessageHandler*>(s_LogCallbackHandler)->Invoke(message, stackTrace, type);
    if (s_LogCallbackHandlerThreaded != nullptr)
        static_cast<LogMessageHandler*>(s_LogCallbackHandlerThreaded)->Invoke(message, stackTrace, type);
}

// The active scene is looked up on each call, so the answer follows scene changes.
trx::String* Application::get_activeSceneName()
{
    return SceneManager::GetActiveScene().get_name();
}

// The scene is chosen by name, with -1 passed in place of an index. Unlike LoadSceneAsync, this
// passes true as the last argument and drops the returned operation, so the caller gets no handle
// to poll.
void Application::LoadSceneByName(trx::String* name)
{
    SceneManager::LoadSceneAsyncNameIndexInternal(name, -1, false, true);
}

float Time::get_time()
{
    return NORVA_CHECKED_CALL(Time, get_time)();
}

float Time::get_timeSinceLevelLoad()
{
    return NORVA_CHECKED_CALL(Time, get_timeSinceLevelLoad)();
}

float Time::get_deltaTime()
{
    return NORVA_CHECKED_CALL(Time, get_deltaTime)();
}

float Time::get_unscaledTime()
{
    return NORVA_CHECKED_CALL(Time, get_unscaledTime)();
}

float Time::get_unscaledDeltaTime()
{
    return NORVA_CHECKED_CALL(Time, get_unscaledDeltaTime)();
}

float Time::get_timeScale()
{
    return NORVA_CHECKED_CALL(Time, get_timeScale)();
}

// The value goes to the engine as given; no range is applied on this side.
void Time::set_timeScale(float value)
{
    NORVA_CHECKED_CALL(Time, set_timeScale)(value);
}

int32_t Time::get_frameCount()
{
    return NORVA_CHECKED_CALL(Time, get_frameCount)();
}

float Time::get_realtimeSinceStartup()
{
    return NORVA_CHECKED_CALL(Time, get_realtimeSinceStartup)();
}

int32_t Screen::get_width()
{
    return NORVA_CHECKED_CALL(Screen, get_width)();
}

int32_t Screen::get_height()
{
    return NORVA_CHECKED_CALL(Screen, get_height)();
}

float Screen::get_dpi()
{
    return NORVA_CHECKED_CALL(Screen, get_dpi)();
}

// The names given here are the ones the runtime knows the members by, so they must stay in step
// with what scripts call, whatever the C++ functions are named.
void RegisterApplicationApi()
{
    const char* image = kNorvaEngineImageName;
    // Sealed and abstract together are how the runtime describes a static class. The two
    // CaptureScreenshot entries share a name and differ in their parameters, which makes them
    // overloads.
    trx::RegisterClass<Application>(image, "NorvaEngine", "Application")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .StaticField("s_LogCallbackHandler", &Application::s_LogCallbackHandler, trx::kFieldPrivate)
        .StaticField("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded, trx::kFieldPrivate)
        .Method("Quit", &Application::Quit)
        .Method("get_isPlaying", &Application::get_isPlaying)
        .Method("get_isEditor", &Application::get_isEditor)
        .Method("get_platform", &Application::get_platform)
        .Method("CaptureScreenshot", &Application::CaptureScreenshot)
        .Method("CaptureScreenshot", &Application::CaptureScreenshotScaled)
        .Method("OpenURL", &Application::OpenURL)
        .Method("CallLogCallback", &Application::CallLogCallback, trx::kMethodPrivate)
        .Method("get_activeSceneName", &Application::get_activeSceneName)
        .Method("LoadSceneByName", &Application::LoadSceneByName);
    // The namespace is empty because a nested type takes that of its outer class, Application,
    // which is registered just above.
    trx::RegisterClass<LogMessageHandler>(image, "", "LogMessageHandler")
        .NestedIn<Application>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &LogMessageHandler::Invoke, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("BeginInvoke", &LogMessageHandler::BeginInvoke, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("EndInvoke", &LogMessageHandler::EndInvoke, trx::kMethodPublic | trx::kMethodVirtual);
    trx::RegisterClass<LogMessageHandlerAsyncResult>(image, "", "LogMessageHandlerAsyncResult")
        .NestedIn<Application>()
        .Field("m_AsyncState", &LogMessageHandlerAsyncResult::m_AsyncState, trx::kFieldPrivate)
        .Field("m_Exception", &LogMessageHandlerAsyncResult::m_Exception, trx::kFieldPrivate)
        .Field("m_IsCompleted", &LogMessageHandlerAsyncResult::m_IsCompleted, trx::kFieldPrivate)
        .Method("get_AsyncState", &LogMessageHandlerAsyncResult::get_AsyncState)
        .Method("get_IsCompleted", &LogMessageHandlerAsyncResult::get_IsCompleted)
        .Method("get_CompletedSynchronously", &LogMessageHandlerAsyncResult::get_CompletedSynchronously);
    trx::RegisterClass<Time>(image, "NorvaEngine", "Time")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("get_time", &Time::get_time)
        .Method("get_timeSinceLevelLoad", &Time::get_timeSinceLevelLoad)
        .Method("get_deltaTime", &Time::get_deltaTime)
        .Method("get_unscaledTime", &Time::get_unscaledTime)
        .Method("get_unscaledDeltaTime", &Time::get_unscaledDeltaTime)
        .Method("get_timeScale", &Time::get_timeScale)
        .Method("set_timeScale", &Time::set_timeScale)
        .Method("get_frameCount", &Time::get_frameCount)
        .Method("get_realtimeSinceStartup", &Time::get_realtimeSinceStartup);
    trx::RegisterClass<Screen>(image, "NorvaEngine", "Screen")
        .Flags(trx::kTypeSealed | trx::kTypeAbstract)
        .Method("get_width", &Screen::get_width)
        .Method("get_height", &Screen::get_height)
        .Method("get_dpi", &Screen::get_dpi);
}
} // namespace NorvaEngine
