#pragma once
// A managed class declared once, in the class itself: its fields and methods
// are named there, and the registration, the stored order of its fields and
// the methods the engine finds by name (its messages) all come from that
// list. Nothing else names them; one line in the class's source compiles
// the registration there (and only there, however many files include the
// header):
//
//   namespace Game
//   {
//   TRX_MANAGED_IMAGE("Game.dll", "Game"); // once per C++ namespace: the image and managed namespace
//
//   class Mover : public NorvaEngine::ManagedBehaviour
//   {
//   public:
//       float speed = 1.0f;
//       void Update();
//
//   private:
//       int32_t m_Steps = 0;
//
//       TRX_DECLARE_CLASS(Mover, NorvaEngine::ManagedBehaviour)
//       TRX_FIELDS(speed)
//       TRX_PRIVATE_FIELDS(m_Steps)
//       TRX_METHODS(Update)
//   };
//   }
//
//   TRX_DEFINE_CLASS(Game::Mover) // in Mover.cpp, at file scope
//
// Put the declaration last in the class: its macros open a public section.
// The class registers itself when the program starts, through a static
// member every file that includes the header shares; the image's folder is
// linked whole (norva_add_managed_image in Libraries/CMakeLists.txt), so no
// list of images or classes names it. A serializable value struct uses
// TRX_DECLARE_STRUCT(Name) and TRX_FIELDS; TRX_CONSTRUCTORS names the
// member functions that are the managed constructors. Fields are stored in the order
// they sit in the class, whatever order the list gives. What the lists
// can't say (an overloaded method, an attribute, a static field) goes in a
// function of the class the registration calls last:
//
//   static void TrxMore(trx::ClassBuilder<Mover> builder) { builder.Method("Hit", &Mover::Hit, trx::kMethodPublic, {...}); }
//
// Classes whose managed name differs from their C++ name, generic
// instances and enums are registered with trx::RegisterClass
// (ClassBuilder.h) from a registration function the image adds with
// trx::AddKeyedRegistration.

#include <algorithm>
#include <string>
#include <type_traits>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"

// ---- applying a macro to each name of a list -----------------------------
#define TRX_PARENS ()
#define TRX_EXPAND(...) TRX_EXPAND4(TRX_EXPAND4(TRX_EXPAND4(TRX_EXPAND4(__VA_ARGS__))))
#define TRX_EXPAND4(...) TRX_EXPAND3(TRX_EXPAND3(TRX_EXPAND3(TRX_EXPAND3(__VA_ARGS__))))
#define TRX_EXPAND3(...) TRX_EXPAND2(TRX_EXPAND2(TRX_EXPAND2(TRX_EXPAND2(__VA_ARGS__))))
#define TRX_EXPAND2(...) TRX_EXPAND1(TRX_EXPAND1(TRX_EXPAND1(TRX_EXPAND1(__VA_ARGS__))))
#define TRX_EXPAND1(...) __VA_ARGS__
#define TRX_FOR_EACH(macro, ...) __VA_OPT__(TRX_EXPAND(TRX_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define TRX_FOR_EACH_STEP(macro, first, ...) macro(first) __VA_OPT__(TRX_FOR_EACH_AGAIN TRX_PARENS(macro, __VA_ARGS__))
#define TRX_FOR_EACH_AGAIN() TRX_FOR_EACH_STEP

// ---- the declaration -------------------------------------------------------

// The image and managed namespace of the classes declared in this C++
// namespace (found from inside each class by ordinary name lookup).
#define TRX_MANAGED_IMAGE(imageName, managedNamespace)          \
    struct TrxManagedImage                                     \
    {                                                          \
        static constexpr const char* kImage = imageName;       \
        static constexpr const char* kNamespace = managedNamespace; \
    }

// The registration itself (every field and method builder of the class) is
// compiled once, where TRX_DEFINE_CLASS names the class; each file that
// includes the header only adds its key. A class declared without its
// TRX_DEFINE_CLASS fails to link.
#define TRX_DECLARE_CLASS_NAMED(Name, Base, ManagedName)                                                                                 \
public:                                                                                                                               \
    using TrxSelf = Name;                                                                                                             \
    using TrxBase = Base;                                                                                                             \
    static constexpr const char* trxName = ManagedName;                                                                               \
    static void TrxRegister();                                                                                                        \
    inline static const bool trxDeclared = ::trx::AddKeyedRegistration(::trx::DeclarationKey(TrxManagedImage::kImage, TrxManagedImage::kNamespace, ManagedName), \
                                                                       &Name::TrxRegister);
#define TRX_DECLARE_CLASS_WITH(Name, Base) TRX_DECLARE_CLASS_NAMED(Name, Base, #Name)

// Once per declared class, at file scope in one source of the class's image
// (its own .cpp), with the class's qualified name. Names in the body are
// found from the class, so its image is the one it was declared under.
#define TRX_DEFINE_CLASS(QualifiedName)                                                                                                 \
    void QualifiedName::TrxRegister() { ::trx::RegisterDeclaredClass<TrxSelf, TrxBase, TrxManagedImage>(trxName); }

// A reference class derived from Base (a registered managed class).
#define TRX_DECLARE_CLASS(Name, Base) TRX_DECLARE_CLASS_WITH(Name, Base)
// A serializable value struct: plain data, copied bytewise.
#define TRX_DECLARE_STRUCT(Name) TRX_DECLARE_CLASS_WITH(Name, ::trx::SerializableValue)
// A value struct that is not serialized as a struct of its fields (one the
// engine hands scripts, or stores in a form of its own).
#define TRX_DECLARE_VALUE(Name) TRX_DECLARE_CLASS_WITH(Name, void)

#define TRX_FIELD_PUBLIC(name) builder.Field(#name, &TrxSelf::name);
#define TRX_FIELD_PRIVATE(name) builder.Field(#name, &TrxSelf::name, ::trx::kFieldPrivate);
#define TRX_METHOD_PUBLIC(name) builder.Method(#name, &TrxSelf::name);
#define TRX_METHOD_PRIVATE(name) builder.Method(#name, &TrxSelf::name, ::trx::kMethodPrivate);
#define TRX_CONSTRUCTOR_EACH(name) builder.Constructor(&TrxSelf::name);

#define TRX_FIELDS(...)                                                                                \
public:                                                                                                \
    static void TrxFields(::trx::ClassBuilder<TrxSelf> builder) { TRX_FOR_EACH(TRX_FIELD_PUBLIC, __VA_ARGS__) }
#define TRX_PRIVATE_FIELDS(...)                                                                        \
public:                                                                                                \
    static void TrxPrivateFields(::trx::ClassBuilder<TrxSelf> builder) { TRX_FOR_EACH(TRX_FIELD_PRIVATE, __VA_ARGS__) }
// Instance and static methods alike; the engine finds messages (Update,
// Start, OnDestroy, ...) and methods sent by name among them.
#define TRX_METHODS(...)                                                                               \
public:                                                                                                \
    static void TrxMethods(::trx::ClassBuilder<TrxSelf> builder) { TRX_FOR_EACH(TRX_METHOD_PUBLIC, __VA_ARGS__) }
#define TRX_PRIVATE_METHODS(...)                                                                       \
public:                                                                                                \
    static void TrxPrivateMethods(::trx::ClassBuilder<TrxSelf> builder) { TRX_FOR_EACH(TRX_METHOD_PRIVATE, __VA_ARGS__) }

// The managed constructors (".ctor"), member functions that initialise the
// object made beforehand.
#define TRX_CONSTRUCTORS(...)                                                                          \
public:                                                                                                \
    static void TrxConstructors(::trx::ClassBuilder<TrxSelf> builder) { TRX_FOR_EACH(TRX_CONSTRUCTOR_EACH, __VA_ARGS__) }

namespace trx
{
// The base TRX_DECLARE_STRUCT names: a value class flagged serializable.
struct SerializableValue;

// Image first, so an image's classes register together; the managed name
// next, so the order is the same in every program.
inline std::string DeclarationKey(const char* image, const char* nameSpace, const char* name)
{
    return std::string(image) + '\n' + nameSpace + '.' + name;
}

// The lists take a ClassBuilder of the class itself: a base's lists, found
// through the class by name, take its own builder and are not called here.
template<class T, class Base, class ImageTag>
void RegisterDeclaredClass(const char* name)
{
    ClassBuilder<T> builder = RegisterClass<T>(ImageTag::kImage, ImageTag::kNamespace, name);
    if constexpr (std::is_same_v<Base, SerializableValue>)
        builder.Flags(kTypeSerializable);
    else if constexpr (!std::is_void_v<Base>)
        builder.template Parent<Base>();
    const size_t inherited = builder.GetClass()->fields.size();
    if constexpr (requires { T::TrxFields(builder); })
        T::TrxFields(builder);
    if constexpr (requires { T::TrxPrivateFields(builder); })
        T::TrxPrivateFields(builder);
    // Stored data is read back in field order: the class's own order holds,
    // so listing the fields differently can't reorder what was stored.
    std::vector<Field*>& fields = builder.GetClass()->fields;
    std::stable_sort(fields.begin() + std::ptrdiff_t(inherited), fields.end(), [](const Field* a, const Field* b) { return a->offset < b->offset; });
    if constexpr (requires { T::TrxConstructors(builder); })
        T::TrxConstructors(builder);
    if constexpr (requires { T::TrxMethods(builder); })
        T::TrxMethods(builder);
    if constexpr (requires { T::TrxPrivateMethods(builder); })
        T::TrxPrivateMethods(builder);
    if constexpr (requires { T::TrxMore(builder); })
        T::TrxMore(builder);
}
} // namespace trx
