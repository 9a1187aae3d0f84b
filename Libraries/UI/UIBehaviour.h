#pragma once
// BaseUIBehaviour: the root of the UI library's components. It turns the
// engine's component messages into overridable operations with empty
// bodies, so the engine's message by name reaches the most derived
// override, and adds the two state tests every component uses.
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/RectTransform.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Libraries/UI/UILibrary.h"
#include <type_traits>

namespace NorvaUI
{
class BaseUIBehaviour : public NorvaEngine::ManagedBehaviour
{
public:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Enabled, and its game object active in the hierarchy.
    virtual bool IsActive() { return get_isActiveAndEnabled(); }
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}
    // Its engine object is gone.
    virtual bool IsDestroyed() { return !NorvaEngine::Object::op_Implicit(this); }

    TRX_DECLARE_CLASS(BaseUIBehaviour, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Awake, OnEnable, Start, OnDisable, OnDestroy, IsActive, OnRectTransformDimensionsChange, OnBeforeTransformParentChanged,
                OnTransformParentChanged, OnDidApplyAnimationProperties, OnCanvasGroupChanged, OnCanvasHierarchyChanged, IsDestroyed)
};

// Component look-ups by class, as scripts write GetComponent<T>().
template<class T>
trx::SystemType* TypeOf()
{
    return trx::GetTypeObject(trx::ClassOf<T>());
}
template<class T>
T* GetComponentOf(NorvaEngine::Component* component)
{
    NorvaEngine::Component* found = component->GetComponent(TypeOf<T>());
    if constexpr (std::is_base_of_v<NorvaEngine::Component, T>)
        return static_cast<T*>(found);
    else
        return found != nullptr ? dynamic_cast<T*>(found) : nullptr;
}
// The transform as a rectangle transform; null when it is a plain one.
inline NorvaEngine::RectTransform* AsRectTransform(NorvaEngine::Transform* transform)
{
    return transform != nullptr && trx::IsInstanceOf(transform, trx::ClassOf<NorvaEngine::RectTransform>())
               ? static_cast<NorvaEngine::RectTransform*>(transform)
               : nullptr;
}
// The required-components attribute of a component that needs a rectangle
// transform on its object.
trx::Object* RequiresRectTransform();
// The object of a component or game object, null when it is gone.
inline bool Alive(NorvaEngine::Object* object)
{
    return NorvaEngine::Object::op_Implicit(object);
}
} // namespace NorvaUI
