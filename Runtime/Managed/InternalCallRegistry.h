#pragma once
// The one list that binds the native bodies of the script API's internal
// calls, run before the managed runtime starts. Each registration binds
// "Namespace.Class::Method" (no parameter list); managed wrappers resolve
// their lookup names against it.
//
// A group of API classes keeps its native bodies in one bindings file
// (ObjectBindings.cpp, ...) that binds them through the group's checked table
// (Libraries/NorvaEngine/<Group>Calls.h); a table row is the one registration
// of one internal call. The list below runs the tables in a fixed order.
#include <bit>
#include <cstddef>
#include <type_traits>

#include "Platform/Trevix/ScriptingApi.h"

struct InternalCallBinding
{
    const char* name;
    ManagedInternalCall function;
};

namespace NorvaEngine::InternalCalls
{
// The engine's type a body takes for a script-side type of its row. Script
// value structs pair with the engine struct of the same layout (specialised
// beside the bodies that take them; ToNative checks that the two agree in
// size and alignment); every other type crosses as itself.
template<class T>
struct NativeOf
{
    using type = T;
};

template<class T>
struct NativeParameter
{
    using type = typename NativeOf<T>::type;
};
template<class T>
struct NativeParameter<T&>
{
    using type = typename NativeOf<T>::type&;
};
template<class T>
struct NativeParameter<const T&>
{
    using type = const typename NativeOf<T>::type&;
};
template<class T>
using NativeParameterOf = typename NativeParameter<T>::type;

template<class Native, class Managed>
Native ToNative(Managed&& value)
{
    if constexpr (std::is_reference_v<Native>)
    {
        using Target = std::remove_reference_t<Native>;
        using Source = std::remove_reference_t<Managed>;
        static_assert(sizeof(Target) == sizeof(Source) && alignof(Target) == alignof(Source),
                      "a script value struct and its engine struct differ in layout");
        return reinterpret_cast<Native>(value);
    }
    else if constexpr (std::is_same_v<Native, std::remove_cvref_t<Managed>>)
        return value;
    else
        return std::bit_cast<Native>(value);
}

template<class Call, auto Body, class Signature = typename Call::Signature>
struct CheckedBody;

template<class Call, auto Body, class Result, class... Parameters>
struct CheckedBody<Call, Body, Result(Parameters...)>
{
    using NativeSignature = Result(NativeParameterOf<Parameters>...);
    static_assert(std::is_same_v<decltype(Body), NativeSignature*>,
                  "the native body's signature differs from its internal-call table row");

    // The row's signature in the script side's types, so the script side
    // calls a function of exactly the type it was given.
    static Result Invoke(Parameters... arguments)
    {
        return Body(ToNative<NativeParameterOf<Parameters>>(static_cast<Parameters&&>(arguments))...);
    }

    static typename Call::Signature* Function()
    {
        if constexpr (std::is_same_v<NativeSignature, typename Call::Signature>)
            return Body;
        else
            return &Invoke;
    }
};
} // namespace NorvaEngine::InternalCalls

// A row of a checked table (Libraries/NorvaEngine/InternalCall.h): the body
// must have exactly the signature the table gives the call, in the engine's
// types.
template<class Call, auto Body>
InternalCallBinding BindCheckedInternalCall()
{
    return {Call::kName,
            reinterpret_cast<ManagedInternalCall>(::NorvaEngine::InternalCalls::CheckedBody<Call, Body>::Function())};
}

#define NORVA_BIND_INTERNAL_CALL(Class, Method, ...) \
    BindCheckedInternalCall<::NorvaEngine::InternalCalls::Class##_##Method, &Class##_CUSTOM_##Method>(),
// The rows of a checked table, each binding its body Class_CUSTOM_Method.
#define NORVA_BIND_INTERNAL_CALLS(Table) Table(NORVA_BIND_INTERNAL_CALL)

struct InternalCallBindingTable
{
    const InternalCallBinding* bindings;
    size_t count;
};

// The tables of the bindings files, in registration order.
InternalCallBindingTable GetGUIStyleBindings();
InternalCallBindingTable GetEventBindings();
InternalCallBindingTable GetIMGUIBindings();
// Drops the immediate-mode GUI's script statics before scripting shuts down.
void ReleaseIMGUIScriptStatics();
InternalCallBindingTable GetCoreScriptBindings();
InternalCallBindingTable GetObjectBindings();
InternalCallBindingTable GetGameObjectBindings();
// Delivery of the queued SendMessage requests to scripts; installed while
// scripting runs.
void InstallQueuedSendMessageSeam();
void RemoveQueuedSendMessageSeam();
InternalCallBindingTable GetCullingGroupBindings();
InternalCallBindingTable GetDebugBindings();
InternalCallBindingTable GetBehaviourBindings();
InternalCallBindingTable GetAsyncOperationBindings();
InternalCallBindingTable GetMouseEventBindings();
InternalCallBindingTable GetPhysics2DBindings();
InternalCallBindingTable GetParticleSystemBindings();
InternalCallBindingTable GetPhysicsBindings();
InternalCallBindingTable GetAudioBindings();
InternalCallBindingTable GetAnimationBindings();
InternalCallBindingTable GetNetworkBindings();
InternalCallBindingTable GetMasterServerBindings();
InternalCallBindingTable GetPingBindings();
InternalCallBindingTable GetMathBindings();
InternalCallBindingTable GetTransformBindings();
InternalCallBindingTable GetRectTransformBindings();
InternalCallBindingTable GetCanvasBindings();
InternalCallBindingTable GetCameraBindings();
InternalCallBindingTable GetSceneBindings();
InternalCallBindingTable GetApplicationBindings();
InternalCallBindingTable GetInputBindings();
InternalCallBindingTable GetKeyboardBindings();
InternalCallBindingTable GetMeshBindings();
InternalCallBindingTable GetRenderingBindings();
InternalCallBindingTable GetSpriteBindings();
InternalCallBindingTable GetTextBindings();
InternalCallBindingTable GetPlayerPrefsBindings();
InternalCallBindingTable GetWWWBindings();
InternalCallBindingTable GetGameCenterBindings();
InternalCallBindingTable GetNotificationBindings();
InternalCallBindingTable GetAnalyticsBindings();
// The delivery of game-service results to the social platform's script class.
class GameCenterDelivery;
GameCenterDelivery& GetManagedGameCenterDelivery();
InternalCallBindingTable GetAssetBundleBindings();
InternalCallBindingTable GetPlayableBindings();

// Registers every internal call in its fixed order (a name registered again
// keeps the later body).
void RegisterInternalCalls();
// The registration names of the list, in order (tests check that each
// resolves once the list has run); null outside 0..count-1.
int GetInternalCallRegistrationCount();
const char* GetInternalCallRegistrationName(int index);
