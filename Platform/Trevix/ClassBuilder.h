#pragma once
// Registration of managed classes by hand. A script class is declared in
// the class itself instead (ClassDeclaration.h); this form is for what a
// declaration can't say (generic instances, enums, classes whose managed
// name differs from their C++ name). An image registers such classes from
// one function, added by a static object of the image's own code:
//
//   void RegisterGameImage()
//   {
//       trx::RegisterClass<Game::Player>("Game.dll", "Game", "Player")
//           .Parent<NorvaEngine::ManagedBehaviour>()
//           .Field("speed", &Game::Player::speed)
//           .Field("body", &Game::Player::body, trx::kFieldPrivate, {trx::ClassOf<SerializeField>()})
//           .Method("Update", &Game::Player::Update);
//   }
//   const bool kGameImageAdded = trx::AddKeyedRegistration("Game.dll", &RegisterGameImage);
//
// The image's folder is linked whole (norva_add_managed_image), so the
// linker keeps that object although nothing references it.
//
// Fields must be registered in declaration order: that order is the stored
// order of serialized data. Element type codes, parameter types and invoke
// thunks are derived from the C++ types.

#include <bit>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Object.h"
#include "Platform/Trevix/Ref.h"

namespace trx
{
class String;

[[noreturn]] void RaiseArgumentException(const char* message);
Object* BoxValue(const Class* klass, const void* value);

// System.IntPtr: a pointer-sized integer with a class of its own.
struct IntPtr
{
    intptr_t m_value = 0;
};

// ---- mapping C++ types to classes ----------------------------------------

template<class T> struct StripManagedPointer { using type = T; };
template<class T> struct StripManagedPointer<T*> { using type = T; };
template<class T> struct StripManagedPointer<Ref<T>> { using type = T; };
template<class T> using ManagedOf = typename StripManagedPointer<std::remove_cvref_t<T>>::type;

template<class T> struct IsRefType : std::false_type {};
template<class T> struct IsRefType<Ref<T>> : std::true_type {};

template<class T>
concept ArrayLike = requires { typename T::TrxArrayElement; };
template<class T>
concept GenericInstanceLike = requires { typename T::TrxGenericSelf; } && std::is_same_v<typename T::TrxGenericSelf, T>;
template<class T>
concept ReferenceLike = std::is_base_of_v<Object, T> || std::is_base_of_v<InterfaceBase, T>;

template<class T>
constexpr ElementType KindOf()
{
    if constexpr (std::is_void_v<T>) return ElementType::Void;
    else if constexpr (std::is_same_v<T, bool>) return ElementType::Boolean;
    else if constexpr (std::is_same_v<T, char16_t>) return ElementType::Char;
    else if constexpr (std::is_same_v<T, int8_t>) return ElementType::I1;
    else if constexpr (std::is_same_v<T, uint8_t>) return ElementType::U1;
    else if constexpr (std::is_same_v<T, int16_t>) return ElementType::I2;
    else if constexpr (std::is_same_v<T, uint16_t>) return ElementType::U2;
    else if constexpr (std::is_same_v<T, int32_t>) return ElementType::I4;
    else if constexpr (std::is_same_v<T, uint32_t>) return ElementType::U4;
    else if constexpr (std::is_same_v<T, int64_t>) return ElementType::I8;
    else if constexpr (std::is_same_v<T, uint64_t>) return ElementType::U8;
    else if constexpr (std::is_same_v<T, float>) return ElementType::R4;
    else if constexpr (std::is_same_v<T, double>) return ElementType::R8;
    else if constexpr (std::is_same_v<T, IntPtr>) return ElementType::I;
    else if constexpr (std::is_same_v<T, String>) return ElementType::String;
    else if constexpr (std::is_same_v<T, Object>) return ElementType::Object;
    else if constexpr (ArrayLike<T>) return ElementType::SzArray;
    else if constexpr (GenericInstanceLike<T>) return ElementType::GenericInst;
    else if constexpr (ReferenceLike<T>) return ElementType::Class;
    else return ElementType::ValueType;
}

template<class T> Class* ClassOf();

// Where trx::Object sits inside T: the header is read through Object*, the
// fields through offsets from T*, so the two must coincide.
template<class T>
int32_t ObjectBaseOffset()
{
    constexpr uintptr_t kProbe = 4096;
    T* probe = reinterpret_cast<T*>(kProbe);
    return int32_t(reinterpret_cast<uintptr_t>(static_cast<Object*>(probe)) - kProbe);
}

// Records what the seal checks of a reference class's C++ type.
template<class T>
void NoteCppType(Class* klass)
{
    if constexpr (std::is_base_of_v<Object, T>)
    {
        klass->objectBaseOffset = ObjectBaseOffset<T>();
        klass->declaresFinalize = !std::is_same_v<decltype(&T::Finalize), void (Object::*)()>;
    }
}

template<class T>
Object* ConstructManaged(void* memory)
{
    return static_cast<Object*>(new (memory) T());
}

template<class T>
concept DescribedInstance = requires(Class* c) { T::TrxDescribeInstance(c); };

template<class T>
struct ClassSlot
{
    static Class* Make()
    {
        if constexpr (ArrayLike<T>)
        {
            // Arrays are made with their C++ type so that code holding an
            // Array<T>* points at an object of that dynamic type.
            Class* klass = NewArrayClassSlot(&ClassOf<ManagedOf<typename T::TrxArrayElement>>);
            klass->construct = &ConstructManaged<T>;
            return klass;
        }
        else
            return NewClassSlot(KindOf<T>());
    }
};

// The class of a C++ managed type. The slot exists from the first call on, so
// registrations may name classes registered later in the static start-up.
// Generic instances describe themselves on first use, so every instance that
// code names exists without a list of them; a description may name its own
// class (List<T>.AddRange takes a List<T>), which then answers the slot
// being described.
template<class T>
Class* ClassOf()
{
    if constexpr (DescribedInstance<std::remove_cv_t<T>>)
    {
        using Plain = std::remove_cv_t<T>;
        static DescribedSlot slot;
        if (slot.ready.load(std::memory_order_acquire))
            return slot.klass.load(std::memory_order_relaxed);
        return DescribeClassSlot(slot, KindOf<Plain>(), [](Class* klass) {
            NoteCppType<Plain>(klass);
            Plain::TrxDescribeInstance(klass);
        });
    }
    else
    {
        static Class* const klass = ClassSlot<std::remove_cv_t<T>>::Make();
        return klass;
    }
}

template<class T>
const Type* TypeOf()
{
    if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>)
        return &ClassOf<ManagedOf<std::remove_reference_t<T>>>()->byReference;
    else
        return &ClassOf<ManagedOf<T>>()->byValue;
}

// ---- argument and result conversion for invoke thunks --------------------

template<class U>
U* ManagedArgument(void* pointer)
{
    Object* object = static_cast<Object*>(pointer);
    if (object == nullptr)
        return nullptr;
    if constexpr (std::is_same_v<U, Object>)
        return object;
    else if constexpr (std::is_base_of_v<Object, U>)
    {
        if (!IsSubclassOf(object->GetClass(), ClassOf<U>()))
            RaiseArgumentException("Object of the wrong type passed as a managed argument.");
        return static_cast<U*>(object);
    }
    else
    {
        U* result = IsSubclassOf(object->GetClass(), ClassOf<U>()) ? dynamic_cast<U*>(object) : nullptr;
        if (result == nullptr)
            RaiseArgumentException("Object passed as a managed argument does not implement the interface.");
        return result;
    }
}

template<class A>
struct ArgumentFrom
{
    static decltype(auto) Get(void* pointer)
    {
        using Plain = std::remove_cvref_t<A>;
        if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
        {
            if (pointer == nullptr)
                RaiseArgumentException("Missing address for a by-reference managed argument.");
            return *static_cast<Plain*>(pointer);
        }
        else if constexpr (std::is_pointer_v<Plain>)
            return ManagedArgument<std::remove_pointer_t<Plain>>(pointer);
        else if constexpr (IsRefType<Plain>::value)
            return Plain(ManagedArgument<typename Plain::ElementType>(pointer));
        else
        {
            if (pointer == nullptr)
                RaiseArgumentException("Missing value for a managed argument.");
            return static_cast<const Plain&>(*static_cast<Plain*>(pointer));
        }
    }
};

template<class R>
Object* ResultObject(R&& result)
{
    using Plain = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<Plain>)
    {
        if constexpr (std::is_base_of_v<Object, std::remove_pointer_t<Plain>>)
            return result;
        else
            return result == nullptr ? nullptr : dynamic_cast<Object*>(result);
    }
    else if constexpr (IsRefType<Plain>::value)
        return ResultObject(result.Get());
    else
        return BoxValue(ClassOf<Plain>(), &result);
}

// Runs the call and hands its result back: values into the caller's storage
// when it gave some (no box is made), everything else as an object through
// returned. A void call comes last, so it can be the thunk's tail call.
template<class R, class Call>
void CallAndWrap(Call&& call, void* into, Object** returned)
{
    using Plain = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>)
    {
        call();
    }
    else if constexpr (!std::is_pointer_v<Plain> && !IsRefType<Plain>::value)
    {
        if (into != nullptr)
        {
            Plain value = call();
            std::memcpy(into, &value, sizeof(Plain));
            return;
        }
        Plain value = call();
        *returned = ResultObject<Plain>(std::move(value));
    }
    else
    {
        R value = call();
        *returned = ResultObject<R>(std::move(value));
    }
}

template<class Fn>
Fn LoadFunction(const Method* method)
{
    Fn fn;
    std::memcpy(&fn, method->function, sizeof(Fn));
    return fn;
}

// The object a method of klass runs on. For a value class the target is its
// box, and the method works on the value inside. The method's own class is
// the common case and needs no walk.
template<class T>
[[gnu::always_inline]] inline T* ThunkTarget(const Class* klass, Object* target)
{
    if (target == nullptr) [[unlikely]]
        RaiseNullReferenceException();
    if constexpr (!ReferenceLike<T>)
    {
        if (target->GetClass() != klass) [[unlikely]]
            RaiseArgumentException("A method of a value class was called on an object that is not a box of that class.");
        return static_cast<T*>(static_cast<void*>(reinterpret_cast<uint8_t*>(target) + kHeaderSize));
    }
    else
    {
        if constexpr (std::is_base_of_v<Object, T>)
        {
            if (target->GetClass() == klass) [[likely]]
                return static_cast<T*>(target);
        }
        return ManagedArgument<T>(target);
    }
}

// A thunk ends in a jump to its method, which then returns straight to the
// caller. The build keeps calls in tail position for the stack traces' sake,
// but a thunk is glue no trace names: its method's frame stays. (Only GCC
// takes the option a function at a time; clang builds keep the call.)
#if defined(__GNUC__) && !defined(__clang__)
#define TRX_THUNK_ENTRY __attribute__((optimize("optimize-sibling-calls")))
#else
#define TRX_THUNK_ENTRY
#endif

template<class T, class Fn, class R, class... A>
struct InstanceThunk
{
    template<size_t... I>
    static void Call(const Method* method, T* self, void** args, void* into, Object** returned, std::index_sequence<I...>)
    {
        Fn fn = LoadFunction<Fn>(method);
        CallAndWrap<R>([&]() -> R { return (self->*fn)(ArgumentFrom<A>::Get(args[I])...); }, into, returned);
    }
    // Anything but the method's own class: a subclass, a box, null.
    [[gnu::noinline]] static void CallChecked(const Method* method, Object* target, void** args, void* into, Object** returned)
    {
        Call(method, ThunkTarget<T>(method->klass, target), args, into, returned, std::index_sequence_for<A...>());
    }
    TRX_THUNK_ENTRY static void Invoke(const Method* method, Object* target, void** args, void* into, Object** returned)
    {
        if constexpr (std::is_base_of_v<Object, T>)
        {
            if (target != nullptr && target->GetClass() == method->klass) [[likely]]
                return Call(method, static_cast<T*>(target), args, into, returned, std::index_sequence_for<A...>());
        }
        CallChecked(method, target, args, into, returned);
    }
};

template<class Fn, class R, class... A>
struct StaticThunk
{
    template<size_t... I>
    static void Call(const Method* method, void** args, void* into, Object** returned, std::index_sequence<I...>)
    {
        Fn fn = LoadFunction<Fn>(method);
        CallAndWrap<R>([&]() -> R { return fn(ArgumentFrom<A>::Get(args[I])...); }, into, returned);
    }
    TRX_THUNK_ENTRY static void Invoke(const Method* method, Object*, void** args, void* into, Object** returned)
    {
        Call(method, args, into, returned, std::index_sequence_for<A...>());
    }
};

// An instance method written as a free function taking the object first.
template<class Self, class Fn, class R, class... A>
struct SelfThunk
{
    template<size_t... I>
    static void Call(const Method* method, Object* target, void** args, void* into, Object** returned, std::index_sequence<I...>)
    {
        Self* self = ThunkTarget<Self>(method->klass, target);
        Fn fn = LoadFunction<Fn>(method);
        CallAndWrap<R>([&]() -> R { return fn(self, ArgumentFrom<A>::Get(args[I])...); }, into, returned);
    }
    TRX_THUNK_ENTRY static void Invoke(const Method* method, Object* target, void** args, void* into, Object** returned)
    {
        Call(method, target, args, into, returned, std::index_sequence_for<A...>());
    }
};

// ---- the builder -----------------------------------------------------------

// One attribute of a field or method: its class, and the maker of its object
// when the attribute carries values.
struct AttributeUse
{
    AttributeUse(Class* attributeClass) : klass(attributeClass) {}
    AttributeUse(Class* attributeClass, AttributeFactory make) : klass(attributeClass), factory(make) {}
    Class* klass;
    AttributeFactory factory = nullptr;
};

// An attribute whose object is made by factory, which returns an A:
//   .Field("speed", &Player::speed, kFieldPublic,
//          {trx::AttributeWith<FormerlySerializedAs>([]() -> trx::Object* { ... })})
template<class A>
AttributeUse AttributeWith(AttributeFactory factory)
{
    return AttributeUse(ClassOf<A>(), factory);
}

inline void AddAttributes(std::vector<Class*>& classes, AttributeObjects& objects, std::initializer_list<AttributeUse> uses)
{
    for (const AttributeUse& use : uses)
    {
        if (use.factory != nullptr)
            objects.factories.resize(classes.size(), nullptr);
        classes.push_back(use.klass);
        if (use.factory != nullptr)
            objects.factories.push_back(use.factory);
    }
}

template<class Fn, class R, class... A>
Method* MakeMethod(const char* name, Fn fn, InvokeThunk thunk, uint32_t flags, std::initializer_list<AttributeUse> attributes)
{
    static_assert(sizeof(Fn) <= sizeof(Method::function), "function pointer too large");
    Method* method = new Method();
    method->name = name;
    method->flags = flags;
    method->parameters = {TypeOf<A>()...};
    method->returnType = TypeOf<R>();
    method->thunk = thunk;
    method->memberFunction = std::is_member_function_pointer_v<Fn>;
    std::memcpy(method->function, &fn, sizeof(Fn));
    AddAttributes(method->attributes, method->attributeObjects, attributes);
    return method;
}

template<class T>
class ClassBuilder
{
public:
    explicit ClassBuilder(Class* klass) : m_Class(klass) {}
    Class* GetClass() const { return m_Class; }

    template<class B>
    ClassBuilder Parent() const
    {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "a parent must be a C++ base");
        m_Class->parent = ClassOf<B>();
        return *this;
    }
    // A parent that has no C++ type of its own (an open generic's instance).
    ClassBuilder Parent(Class* parent) const
    {
        m_Class->parent = parent;
        return *this;
    }

    template<class I>
    ClassBuilder Implements() const
    {
        static_assert(std::is_base_of_v<I, T>, "an implemented interface must be a C++ base");
        m_Class->interfaces.push_back(ClassOf<I>());
        return *this;
    }

    template<class Outer>
    ClassBuilder NestedIn() const
    {
        SetDeclaringType(m_Class, ClassOf<Outer>());
        return *this;
    }

    // Adds TypeAttributes bits to those registration set (abstract,
    // interface, sealed stay). The visibility is a value, not a bit: a
    // non-zero visibility given here replaces the class's; Visibility() sets
    // any, "not public" included.
    ClassBuilder Flags(uint32_t flags) const
    {
        constexpr uint32_t kVisibilityMask = 0x7;
        const uint32_t visibility = (flags & kVisibilityMask) != 0 ? (flags & kVisibilityMask) : (m_Class->flags & kVisibilityMask);
        m_Class->flags = (m_Class->flags & ~kVisibilityMask) | (flags & ~kVisibilityMask) | visibility;
        return *this;
    }
    ClassBuilder Visibility(uint32_t visibility) const
    {
        m_Class->flags = (m_Class->flags & ~uint32_t(0x7)) | (visibility & 0x7);
        return *this;
    }
    // A value class whose bytes outside its registered fields hold no
    // managed reference (padding, native handles): boxes and arrays of it
    // need not be scanned. Without this every pointer-sized word must lie
    // under a registered field.
    ClassBuilder PointerFree() const
    {
        static_assert(!std::is_base_of_v<Object, T> && !std::is_base_of_v<InterfaceBase, T>, "only value classes are declared pointer-free");
        m_Class->declaredPointerFree = true;
        return *this;
    }
    ClassBuilder Attribute(Class* attribute, AttributeFactory factory = nullptr) const
    {
        AddAttributes(m_Class->attributes, m_Class->attributeObjects, {AttributeUse(attribute, factory)});
        return *this;
    }
    // Instances are handed to the finaliser thread when they become unreachable.
    ClassBuilder Finalizer() const
    {
        m_Class->hasFinalizer = true;
        return *this;
    }
    ClassBuilder GenericInstanceOf(Class* definition, std::initializer_list<Class*> arguments) const
    {
        m_Class->genericDefinition = definition;
        m_Class->genericArguments.assign(arguments.begin(), arguments.end());
        return *this;
    }

    template<class F, class Owner>
    ClassBuilder Field(const char* name, F Owner::*member, uint32_t flags = kFieldPublic, std::initializer_list<AttributeUse> attributes = {}) const
    {
        static_assert(std::is_same_v<Owner, T>, "register only the class's own fields");
        static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "data member pointers are offsets");
        trx::Field* field = new trx::Field();
        field->name = name;
        field->type = TypeOf<F>();
        field->flags = flags & ~kFieldStatic;
        // A data member pointer holds the member's offset in the object.
        field->offset = static_cast<int32_t>(std::bit_cast<std::ptrdiff_t>(member)) + (std::is_base_of_v<Object, T> ? 0 : kHeaderSize);
        AddAttributes(field->attributes, field->attributeObjects, attributes);
        AddField(m_Class, field);
        return *this;
    }

    template<class F>
    ClassBuilder StaticField(const char* name, F* address, uint32_t flags = kFieldPublic, std::initializer_list<AttributeUse> attributes = {}) const
    {
        trx::Field* field = new trx::Field();
        field->name = name;
        field->type = TypeOf<F>();
        field->flags = flags | kFieldStatic;
        field->staticAddress = address;
        AddAttributes(field->attributes, field->attributeObjects, attributes);
        AddField(m_Class, field);
        return *this;
    }

    template<class E = T>
    ClassBuilder EnumValue(const char* name, E value) const
    {
        static_assert(std::is_enum_v<E>, "enum values belong to enums");
        trx::Field* field = new trx::Field();
        field->name = name;
        field->type = &m_Class->byValue;
        field->flags = kFieldPublic | kFieldStatic | kFieldLiteral | kFieldHasDefault;
        field->literalValue = static_cast<int64_t>(value);
        AddField(m_Class, field);
        return *this;
    }

    template<class R, class Owner, class... A>
    ClassBuilder Method(const char* name, R (Owner::*fn)(A...), uint32_t flags = kMethodPublic, std::initializer_list<AttributeUse> attributes = {}) const
    {
        static_assert(std::is_base_of_v<Owner, T>, "a method of the class or its bases");
        using Fn = R (Owner::*)(A...);
        // The target is checked against this class (Owner may be a C++ base
        // that is not registered).
        AddMethod(m_Class, MakeMethod<Fn, R, A...>(name, fn, &InstanceThunk<T, Fn, R, A...>::Invoke, flags & ~kMethodStatic, attributes));
        return *this;
    }
    template<class R, class Owner, class... A>
    ClassBuilder Method(const char* name, R (Owner::*fn)(A...) const, uint32_t flags = kMethodPublic, std::initializer_list<AttributeUse> attributes = {}) const
    {
        static_assert(std::is_base_of_v<Owner, T>, "a method of the class or its bases");
        using Fn = R (Owner::*)(A...) const;
        AddMethod(m_Class, MakeMethod<Fn, R, A...>(name, fn, &InstanceThunk<T, Fn, R, A...>::Invoke, flags & ~kMethodStatic, attributes));
        return *this;
    }
    template<class R, class... A>
    ClassBuilder Method(const char* name, R (*fn)(A...), uint32_t flags = kMethodPublic, std::initializer_list<AttributeUse> attributes = {}) const
    {
        using Fn = R (*)(A...);
        AddMethod(m_Class, MakeMethod<Fn, R, A...>(name, fn, &StaticThunk<Fn, R, A...>::Invoke, flags | kMethodStatic, attributes));
        return *this;
    }
    template<class R, class Self, class... A>
    ClassBuilder InstanceFunction(const char* name, R (*fn)(Self*, A...), uint32_t flags = kMethodPublic, std::initializer_list<AttributeUse> attributes = {}) const
    {
        static_assert(std::is_base_of_v<Self, T>, "the object parameter takes the class");
        using Fn = R (*)(Self*, A...);
        AddMethod(m_Class, MakeMethod<Fn, R, A...>(name, fn, &SelfThunk<T, Fn, R, A...>::Invoke, flags & ~kMethodStatic, attributes));
        return *this;
    }
    // The managed constructor, run by RunObjectConstructor after allocation.
    template<class Owner, class... A>
    ClassBuilder Constructor(void (Owner::*fn)(A...)) const
    {
        return Method(".ctor", fn, kMethodPublic | kMethodSpecialName);
    }

private:
    Class* m_Class;
};

// Registers T under its image, namespace and name. Reference classes must
// derive from trx::Object (first base) and be default-constructible with a
// constructor that does nothing but initialise members; value classes are
// plain structs, enums or primitives; interfaces derive from InterfaceBase.
template<class T>
ClassBuilder<T> RegisterClass(const char* image, const char* nameSpace, const char* name)
{
    // Destructors never run on collector memory: a member that needs one
    // (a std::string, a std::vector) would leak or dangle.
    static_assert(std::is_void_v<T> || std::is_same_v<T, Object> || std::is_trivially_destructible_v<T>,
                  "managed classes hold only primitives, value structs and managed references");
    Class* klass = ClassOf<T>();
    if constexpr (std::is_base_of_v<Object, T>)
    {
        NoteCppType<T>(klass);
        klass->instanceSize = static_cast<int32_t>(sizeof(T));
        if constexpr (std::is_abstract_v<T>)
            klass->flags |= kTypeAbstract;
        else if constexpr (std::is_default_constructible_v<T>)
            klass->construct = &ConstructManaged<T>;
    }
    else if constexpr (std::is_base_of_v<InterfaceBase, T>)
    {
        klass->isInterface = true;
        klass->flags |= kTypeInterface | kTypeAbstract;
    }
    else if constexpr (!std::is_void_v<T>)
    {
        static_assert(std::is_trivially_copyable_v<T>, "value classes are copied bytewise");
        klass->isValueType = true;
        klass->flags |= kTypeSealed;
        klass->valueSize = static_cast<int32_t>(sizeof(T));
        klass->instanceSize = static_cast<int32_t>(sizeof(T)) + kHeaderSize;
        klass->pointerFree = std::is_arithmetic_v<T> || std::is_enum_v<T>;
        if constexpr (std::is_enum_v<T>)
        {
            using Underlying = std::underlying_type_t<T>;
            klass->isEnum = true;
            klass->elementClass = ClassOf<Underlying>();
            Field* value = new Field();
            value->name = "value__";
            value->type = TypeOf<Underlying>();
            value->flags = kFieldPublic | kFieldSpecialName | kFieldRTSpecialName;
            value->offset = kHeaderSize;
            AddField(klass, value);
        }
    }
    RegisterClassName(klass, image, nameSpace, name);
    return ClassBuilder<T>(klass);
}

// A class with no C++ type of its own: an open generic definition.
Class* RegisterGenericDefinition(const char* image, const char* nameSpace, const char* name, Class* slot);
} // namespace trx
