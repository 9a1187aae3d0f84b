#pragma once
// The dispatcher: Execute runs an event on the handlers of one object,
// ExecuteHierarchy on the first object from a root upward that has one,
// GetEventHandler answers which object that would be. The handler list of
// a call is fixed before its first handler runs, and each handler runs
// guarded: what it throws is logged and the next one still runs. Every
// call takes its lists from the pools, so a handler may dispatch again.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/UI/Containers.h"
#include "Libraries/UI/EventHandlers.h"
#include "Libraries/UI/UIBehaviour.h"

namespace NorvaUI
{
namespace detail
{
// Logs what a handler raised, with the handler as context.
void LogHandlerException(trx::Exception* exception, NorvaEngine::Object* context);
} // namespace detail

class EventDispatch
{
public:
    template<class T>
    static bool ShouldSendToComponent(NorvaEngine::Component* component)
    {
        if (component == nullptr || dynamic_cast<T*>(component) == nullptr)
            return false;
        if (auto* behaviour = dynamic_cast<NorvaEngine::Behaviour*>(component))
            return behaviour->get_isActiveAndEnabled();
        return true;
    }

    // The handler components of go in component order; nothing for a
    // missing or inactive object.
    template<class T>
    static void GetEventList(NorvaEngine::GameObject* go, trx::List<NorvaEngine::Component*>* results)
    {
        if (results == nullptr)
            trx::RaiseArgumentNullException("results");
        if (!Alive(go) || !go->get_activeInHierarchy())
            return;
        PooledList<NorvaEngine::Component*> components;
        go->get_transform()->GetComponentsIntoList(TypeOf<NorvaEngine::Component>(), components.Get());
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            NorvaEngine::Component* component = components->get_Item(i);
            if (ShouldSendToComponent<T>(component))
                results->Add(component);
        }
    }

    template<class T>
    static bool Execute(NorvaEngine::GameObject* target, BaseEventData* eventData, EventFunction<T> function)
    {
        PooledList<NorvaEngine::Component*> handlers;
        GetEventList<T>(target, handlers.Get());
        const int32_t count = handlers->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            NorvaEngine::Component* component = handlers->get_Item(i);
            T* handler = dynamic_cast<T*>(component);
            if (trx::Exception* exception = trx::CatchAsManaged([&]() { function(handler, eventData); }))
                detail::LogHandlerException(exception, component);
        }
        return count > 0;
    }

    // The transform of root and each of its parents, into chain.
    static void GetEventChain(NorvaEngine::GameObject* root, trx::List<NorvaEngine::Transform*>* chain);

    template<class T>
    static NorvaEngine::GameObject* ExecuteHierarchy(NorvaEngine::GameObject* root, BaseEventData* eventData, EventFunction<T> function)
    {
        PooledList<NorvaEngine::Transform*> chain;
        GetEventChain(root, chain.Get());
        for (int32_t i = 0; i < chain->get_Count(); ++i)
        {
            NorvaEngine::GameObject* go = chain->get_Item(i)->get_gameObject();
            if (Execute<T>(go, eventData, function))
                return go;
        }
        return nullptr;
    }

    template<class T>
    static bool CanHandleEvent(NorvaEngine::GameObject* go)
    {
        PooledList<NorvaEngine::Component*> handlers;
        GetEventList<T>(go, handlers.Get());
        return handlers->get_Count() != 0;
    }

    template<class T>
    static NorvaEngine::GameObject* GetEventHandler(NorvaEngine::GameObject* root)
    {
        if (!Alive(root))
            return nullptr;
        for (NorvaEngine::Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
        {
            if (CanHandleEvent<T>(t->get_gameObject()))
                return t->get_gameObject();
        }
        return nullptr;
    }
};
} // namespace NorvaUI
