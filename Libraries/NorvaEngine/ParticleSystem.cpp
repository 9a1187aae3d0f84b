// NorvaEngine.ParticleSystem over its internal calls, with the walk over
// the child systems written over them.
#include "Libraries/NorvaEngine/ParticleSystem.h"

#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/ParticleSystemCalls.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace NorvaEngine
{
// One delegate shared by the PlayWithChildren calls of all systems; null until the first of them.
ParticleSystemVisitor* ParticleSystem::s_PlayVisitor = nullptr;

float ParticleSystem::get_startSpeed()
{
    // The receiver is passed explicitly, as the row in ParticleSystemCalls.h lists a trx::Object*
    // first although its managed text is "()".
    return NORVA_CHECKED_CALL(ParticleSystem, get_startSpeed)(this);
}

void ParticleSystem::set_startSpeed(float value)
{
    NORVA_CHECKED_CALL(ParticleSystem, set_startSpeed)(this, value);
}

bool ParticleSystem::Internal_Play(ParticleSystem* self)
{
    return NORVA_CHECKED_CALL(ParticleSystem, Internal_Play)(self);
}

bool ParticleSystem::Internal_Stop(ParticleSystem* self, int32_t stopBehavior)
{
    // The stop behaviour crosses as a plain int32_t, one of the two kParticleStop values; no range
    // check is made here.
    return NORVA_CHECKED_CALL(ParticleSystem, Internal_Stop)(self, stopBehavior);
}

void ParticleSystem::INTERNAL_CALL_Emit(ParticleSystem* self, int32_t count)
{
    NORVA_CHECKED_CALL(ParticleSystem, INTERNAL_CALL_Emit)(self, count);
}

void ParticleSystem::Emit(int32_t count)
{
    INTERNAL_CALL_Emit(this, count);
}

// Visits this system first and then, if asked, those below it. The answer is true when this system
// or the walk below it answered true.
bool ParticleSystem::Iterate(bool withChildren, ParticleSystemVisitor* visitor)
{
    if (visitor == nullptr)
        trx::RaiseNullReferenceException();
    bool answer = visitor->Invoke(this);
    // The walk stands on the left of the ||, so it runs even when this system has already answered
    // true. With the operands swapped, a true from the root would short-circuit and leave the
    // children unvisited.
    if (withChildren)
        answer = VisitChildSystems(get_transform(), visitor) || answer;
    return answer;
}

void ParticleSystem::PlayWithChildren(bool withChildren)
{
    // The lambda captures nothing, so the delegate holds no state of a particular system and can
    // be kept for later calls.
    if (s_PlayVisitor == nullptr)
        s_PlayVisitor = trx::MakeClosureDelegate<ParticleSystemVisitor>([](ParticleSystem* system) { return Internal_Play(system); });
    Iterate(withChildren, s_PlayVisitor);
}

void ParticleSystem::StopWithChildren(bool withChildren, int32_t stopBehavior)
{
    // Made anew for each call because it captures stopBehavior; a cached delegate would go on
    // using the value of the first call.
    ParticleSystemVisitor* visitor =
        trx::MakeClosureDelegate<ParticleSystemVisitor>([stopBehavior](ParticleSystem* system) { return Internal_Stop(system, stopBehavior); });
    Iterate(withChildren, visitor);
}

// Looks at the direct children of the transform and calls itself for each child whose system was
// visited without a true answer. The system on the transform itself is not visited; Iterate does
// that beforehand.
bool ParticleSystem::VisitChildSystems(Transform* transform, ParticleSystemVisitor* visitor)
{
    if (transform == nullptr)
        trx::RaiseNullReferenceException();
    // Read once before the loop, so children added by a visitor during the walk do not lengthen
    // it.
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = transform->GetChild(i);
        if (child == nullptr)
            trx::RaiseNullReferenceException();
        GameObject* gameObject = child->get_gameObject();
        if (gameObject == nullptr)
            trx::RaiseNullReferenceException();
        ParticleSystem* system = NorvaEngine::GetComponent<ParticleSystem>(gameObject);
        // Tested through Object's own inequality operator and not as a raw pointer, so that
        // operator decides what counts as null. The continue also skips the recursion below: with
        // A (system) over B (no system) over C (system), C is not reached through B.
        if (!Object::op_Inequality(system, nullptr))
            continue;
        // Tested only once there is a system to visit: a null visitor over a transform whose
        // children have no systems gives false and raises nothing. Iterate has made its own test
        // before it calls in here.
        if (visitor == nullptr)
            trx::RaiseNullReferenceException();
        if (visitor->Invoke(system))
            return true;
        VisitChildSystems(child, visitor);
    }
    return false;
}

void RegisterParticleSystemApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    // Play and Stop are overloads to scripts, but each has its own C++ name, so that taking a
    // member's address is unambiguous. Iterate is not registered and stays internal to C++.
    RegisterClass<ParticleSystem>(image, "NorvaEngine", "ParticleSystem")
        .Parent<Component>()
        .Flags(trx::kTypeSealed)
        .StaticField("s_PlayVisitor", &ParticleSystem::s_PlayVisitor, trx::kFieldPrivate)
        .Method("get_startSpeed", &ParticleSystem::get_startSpeed)
        .Method("set_startSpeed", &ParticleSystem::set_startSpeed)
        .Method("Play", &ParticleSystem::Play)
        .Method("Play", &ParticleSystem::PlayWithChildren)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Stop", &ParticleSystem::StopChildren)
        .Method("Stop", &ParticleSystem::StopWithChildren)
        .Method("Emit", &ParticleSystem::Emit)
        .Method("VisitChildSystems", &ParticleSystem::VisitChildSystems, trx::kMethodPublic | trx::kMethodStatic)
        .Method("Internal_Play", &ParticleSystem::Internal_Play, trx::kMethodPrivate | trx::kMethodStatic)
        .Method("Internal_Stop", &ParticleSystem::Internal_Stop, trx::kMethodPrivate | trx::kMethodStatic)
        .Method("INTERNAL_CALL_Emit", &ParticleSystem::INTERNAL_CALL_Emit, trx::kMethodPrivate | trx::kMethodStatic);
    // Scripts know the visitor type as IteratorDelegate, nested in ParticleSystem; the C++ name
    // does not appear on their side.
    RegisterClass<ParticleSystemVisitor>(image, "", "IteratorDelegate")
        .NestedIn<ParticleSystem>()
        .Parent<trx::MulticastDelegate>()
        .Method("Invoke", &ParticleSystemVisitor::Invoke, trx::kMethodPublic | trx::kMethodVirtual);
}
} // namespace NorvaEngine
