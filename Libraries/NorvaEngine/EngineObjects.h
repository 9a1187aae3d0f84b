#pragma once
// The managed classes that mirror engine objects. A wrapper's first field,
// right after the runtime's object header, holds the address of its engine
// object (0 when there is none or it was destroyed); a wrapper whose engine
// object is gone compares equal to null.
#include <cstdint>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
class String;
class IEnumerator;
class SystemType;
class ArrayBase;
template<class T> class Array;
template<class T> class List;
} // namespace trx

namespace NorvaEngine
{
class Transform;
class Component;
class GameObject;
struct Vector3;
struct Quaternion;
struct Matrix4x4;

class Object : public trx::Object
{
public:
    trx::IntPtr m_CachedPtr;
    // Where engine objects keep their instance ID; -1 until first asked.
    static int32_t s_OffsetOfInstanceIDInCPlusPlusObject;

    bool TrxIsDestroyed() const { return m_CachedPtr.m_value == 0; }

    // --- identity: no internal call, cheap enough for every frame ---
    // Call through a Ref: a null reference raises NullReferenceException.
    bool HasNativeObject() const { return m_CachedPtr.m_value != 0; }
    // Reference identity; null equals an object without an engine object.
    static bool CompareObjects(Object* x, Object* y);
    static bool op_Equality(Object* x, Object* y) { return CompareObjects(x, y); }
    static bool op_Inequality(Object* x, Object* y) { return !CompareObjects(x, y); }
    static bool op_Implicit(Object* x) { return !CompareObjects(x, nullptr); }
    bool Equals(trx::Object* other);
    int32_t GetHashCode();
    // 0 without an engine object; read straight from engine memory.
    int32_t GetInstanceID();

    // --- over internal calls ---
    trx::String* get_name();
    void set_name(trx::String* name);
    int32_t get_hideFlags();
    void set_hideFlags(int32_t flags);
    trx::String* ToString();

    static void Destroy(Object* target) { DestroyAfter(target, 0.0f); }
    static void DestroyAfter(Object* target, float delay);
    static void DestroyObject(Object* target) { DestroyObjectAfter(target, 0.0f); }
    static void DestroyObjectAfter(Object* target, float delay);
    static void DestroyImmediate(Object* target) { DestroyImmediateAllowingAssets(target, false); }
    static void DestroyImmediateAllowingAssets(Object* target, bool allowDestroyingAssets);
    static void DontDestroyOnLoad(Object* target);
    static trx::ArrayBase* FindObjectsOfType(trx::SystemType* type);
    static trx::ArrayBase* FindObjectsOfTypeIncludingAssets(trx::SystemType* type);
    // The same search as FindObjectsOfType.
    static trx::ArrayBase* FindSceneObjectsOfType(trx::SystemType* type);
    static Object* FindObjectOfType(trx::SystemType* type);
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID);
    static void EnsureRunningOnMainThread();
    static Object* Instantiate(Object* original);
    static Object* InstantiateUnder(Object* original, Transform* parent) { return InstantiateUnderKeeping(original, parent, false); }
    static Object* InstantiateUnderKeeping(Object* original, Transform* parent, bool worldPositionStays);
    static Object* InstantiateAt(Object* original, Vector3 position, Quaternion rotation);
    static Object* InstantiateAtUnder(Object* original, Vector3 position, Quaternion rotation, Transform* parent);
};

class Component : public Object
{
public:
    Transform* get_transform();
    GameObject* get_gameObject();
    Component* GetComponent(trx::SystemType* type);
    // By the name of an engine component class or of a script class.
    Component* GetComponentByName(trx::String* name);
    Component* GetComponentInChildren(trx::SystemType* type) { return GetComponentInChildrenIncluding(type, false); }
    Component* GetComponentInChildrenIncluding(trx::SystemType* type, bool includeInactive);
    Component* GetComponentInParent(trx::SystemType* type);
    trx::Array<Component*>* GetComponents(trx::SystemType* type);
    void GetComponentsIntoList(trx::SystemType* type, trx::List<Component*>* results);
    trx::Array<Component*>* GetComponentsInChildren(trx::SystemType* type) { return GetComponentsInChildrenIncluding(type, false); }
    trx::Array<Component*>* GetComponentsInChildrenIncluding(trx::SystemType* type, bool includeInactive);
    trx::Array<Component*>* GetComponentsInParent(trx::SystemType* type) { return GetComponentsInParentIncluding(type, false); }
    trx::Array<Component*>* GetComponentsInParentIncluding(trx::SystemType* type, bool includeInactive);
    trx::String* get_tag();
    void set_tag(trx::String* tag);
    bool CompareTag(trx::String* tag);
    // Options (SendMessageOptions) default to RequireReceiver (0); they do
    // not change what is delivered.
    void SendMessage(trx::String* name) { SendMessageWithOptions(name, nullptr, 0); }
    void SendMessageWithValue(trx::String* name, trx::Object* value) { SendMessageWithOptions(name, value, 0); }
    void SendMessageWithOptions(trx::String* name, trx::Object* value, int32_t options);
    void SendMessageUpwards(trx::String* name) { SendMessageUpwardsWithOptions(name, nullptr, 0); }
    void SendMessageUpwardsWithValue(trx::String* name, trx::Object* value) { SendMessageUpwardsWithOptions(name, value, 0); }
    void SendMessageUpwardsWithOptions(trx::String* name, trx::Object* value, int32_t options);
    void BroadcastMessage(trx::String* name) { BroadcastMessageWithOptions(name, nullptr, 0); }
    void BroadcastMessageWithValue(trx::String* name, trx::Object* value) { BroadcastMessageWithOptions(name, value, 0); }
    void BroadcastMessageWithOptions(trx::String* name, trx::Object* value, int32_t options);
};
class Behaviour : public Component
{
public:
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};
class Coroutine;
// The base of script components.
class ManagedBehaviour : public Behaviour
{
public:
    void Invoke(trx::String* methodName, float time);
    void InvokeRepeating(trx::String* methodName, float time, float repeatRate);
    void CancelInvoke() { Internal_CancelInvokeAll(); }
    void CancelInvokeNamed(trx::String* methodName);
    bool IsInvoking() { return Internal_IsInvokingAll(); }
    bool IsInvokingNamed(trx::String* methodName);
    Coroutine* StartCoroutine(trx::IEnumerator* routine) { return StartCoroutine_Auto_Internal(routine); }
    Coroutine* StartCoroutineNamed(trx::String* methodName) { return StartCoroutineNamedWithValue(methodName, nullptr); }
    Coroutine* StartCoroutineNamedWithValue(trx::String* methodName, trx::Object* value);
    void StopCoroutine(trx::IEnumerator* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutineNamed(trx::String* methodName);
    void StopCoroutineHandle(Coroutine* routine) { StopCoroutine_Auto(routine); }
    void StopAllCoroutines();
    static void print(trx::Object* message);
    bool get_useGUILayout();
    void set_useGUILayout(bool value);

private:
    void Internal_CancelInvokeAll();
    bool Internal_IsInvokingAll();
    Coroutine* StartCoroutine_Auto_Internal(trx::IEnumerator* routine);
    void StopCoroutineViaEnumerator_Auto(trx::IEnumerator* routine);
    void StopCoroutine_Auto(Coroutine* routine);

    friend void RegisterBehaviourApi();
};
// The base of script data objects (hosted by a ManagedBehaviour without a game object).
class ScriptableObject : public Object
{
public:
    // `new` of a script data class: works, with a warning to use CreateInstance.
    void Construct();
    static ScriptableObject* CreateInstanceFromType(trx::SystemType* type);
    // By the script's class name; null (with the reason logged) when there is none.
    static ScriptableObject* CreateInstance(trx::String* className);
};
class StateMachineBehaviour : public ScriptableObject
{
};
class GameObject : public Object
{
public:
    // new GameObject(), new GameObject(name), new GameObject(name, types).
    void Construct();
    void ConstructWithName(trx::String* name);
    void ConstructWithComponents(trx::String* name, trx::Array<trx::SystemType*>* components);

    Component* AddComponent(trx::SystemType* type);
    Component* GetComponent(trx::SystemType* type);
    Component* GetComponentInChildren(trx::SystemType* type) { return GetComponentInChildrenIncluding(type, false); }
    Component* GetComponentInChildrenIncluding(trx::SystemType* type, bool includeInactive);
    Component* GetComponentInParent(trx::SystemType* type);
    trx::Array<Component*>* GetComponents(trx::SystemType* type);
    trx::Array<Component*>* GetComponentsInChildren(trx::SystemType* type) { return GetComponentsInChildrenIncluding(type, false); }
    trx::Array<Component*>* GetComponentsInChildrenIncluding(trx::SystemType* type, bool includeInactive);
    trx::Array<Component*>* GetComponentsInParent(trx::SystemType* type) { return GetComponentsInParentIncluding(type, false); }
    trx::Array<Component*>* GetComponentsInParentIncluding(trx::SystemType* type, bool includeInactive);

    Transform* get_transform();
    int32_t get_layer();
    void set_layer(int32_t layer);
    void SetActive(bool active);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    trx::String* get_tag();
    void set_tag(trx::String* tag);
    void SendMessage(trx::String* name, trx::Object* value, int32_t options);
    static GameObject* Find(trx::String* name);
    static trx::Array<GameObject*>* FindGameObjectsWithTag(trx::String* tag);
};
// Members in Libraries/NorvaEngine/Transform.cpp.
class Transform : public Component
{
public:
    // The relative space of Translate and Rotate: Self, else world.
    static constexpr int32_t kSpaceSelf = 1;

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_eulerDegrees();
    void set_eulerDegrees(Vector3 value);
    void set_localEulerDegrees(Vector3 value);
    Vector3 get_right();
    Vector3 get_up();
    Vector3 get_forward();
    Transform* get_parent();
    void set_parent(Transform* parent);
    void SetParent(Transform* parent);
    void SetParentKeeping(Transform* parent, bool worldPositionStays);
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    void Translate(Vector3 translation, int32_t relativeTo);
    void Rotate(Vector3 eulerAngles, int32_t relativeTo);
    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    bool IsChildOf(Transform* parent);
    trx::Object* GetEnumerator();
};
class TextAsset : public Object
{
public:
    // The stored text up to its first zero byte.
    trx::String* get_text();
    trx::String* ToString() { return get_text(); }
};

// The base of what a coroutine may yield.
class YieldInstruction : public trx::Object
{
};
// A running coroutine: its first field is the native record.
class Coroutine : public YieldInstruction
{
public:
    trx::IntPtr m_Ptr;
    // Hands the native record back when the handle is finalised.
    void ReleaseCoroutine();
    void Finalize() override { ReleaseCoroutine(); }
};
class WaitForSeconds : public YieldInstruction
{
public:
    float m_Seconds = 0.0f;
    void Construct(float seconds) { m_Seconds = seconds; }
};
class WaitForFixedUpdate : public YieldInstruction
{
};
class WaitForEndOfFrame : public YieldInstruction
{
};
} // namespace NorvaEngine
