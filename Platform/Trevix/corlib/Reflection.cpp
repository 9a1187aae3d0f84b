/*
 * Answers run-time questions about classes, methods, fields and properties, and calls or changes
 * them by name, working from the metadata of compiled classes. Type names are parsed recursively
 * down to a lookup in an image, and generic instances are searched for rather than built. Method
 * lookups share one path: Candidates gathers by name and flags, the caller filters by types or
 * arguments, and Choose picks one or reports ambiguity. The result is wrapped in an info object,
 * cached on the metadata for methods and fields, whose Invoke, GetValue and SetValue do the work
 * on a target. RegisterReflectionClasses publishes all this to the class system.
 */
#include "Platform/Trevix/corlib/Reflection.h"

#include <cctype>
#include <cstring>
#include <string>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"

namespace trx
{
namespace
{
constexpr const char* kReflection = "System.Reflection";

// Compares byte by byte, so with ignoreCase the lengths in bytes must match first.
bool NameEquals(std::string_view a, std::string_view b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // The casts matter: std::tolower is undefined for negative values other than EOF, which a
        // plain char holding a UTF-8 byte may give.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Access is one value held in the low three bits, not a set of bits, so it is masked and compared
// whole; testing a single bit would let other access levels through.
bool IsPublicMethod(const Method* method)
{
    return (method->flags & 0x7) == kMethodPublic;
}

// Flags must name something from both pairs, instance or static and public or non-public.
// kBindingPublic alone admits nothing; kBindingPublic | kBindingStatic admits public static
// methods and no others.
bool FlagsAdmit(const Method* method, int32_t flags)
{
    const bool wantsInstance = (flags & kBindingInstance) != 0;
    const bool wantsStatic = (flags & kBindingStatic) != 0;
    if (method->IsInstance() ? !wantsInstance : !wantsStatic)
        return false;
    return IsPublicMethod(method) ? (flags & kBindingPublic) != 0 : (flags & kBindingNonPublic) != 0;
}

// An argument of class from fits a parameter of class to.
bool Assignable(const Class* to, const Class* from)
{
    if (to == from)
        return true;
    if (to == nullptr || from == nullptr)
        return false;
    // A value type fits its own class, handled above, or Object, where it is boxed. There is no
    // widening here and no match with an interface parameter; a reference type never fits a value
    // type parameter.
    if (to->isValueType || from->isValueType)
        return to == ClassOf<Object>() && from->isValueType;
    return IsSubclassOf(from, to);
}

// Equality covers the number of parameters as well as each entry in order. The return type plays
// no part.
bool SameParameters(const Method* a, const Method* b)
{
    return a->parameters == b->parameters;
}

// Each parameter of a is assignable to the one of b: a is at least as
// specific.
bool AtLeastAsSpecific(const Method* a, const Method* b)
{
    // Indexes b by a's count, so both methods must take the same number of parameters. Callers
    // ensure this by filtering on the count before they compare.
    for (size_t i = 0; i < a->parameters.size(); ++i)
    {
        if (!Assignable(b->parameters[i]->klass, a->parameters[i]->klass))
            return false;
    }
    return true;
}

// The methods named name that flags admit, most derived declaration first,
// leaving out those hidden by an equal derived one.
std::vector<const Method*> Candidates(const Class* klass, std::string_view name, int32_t flags)
{
    // The order of found carries meaning: the walk goes from klass up through its parents, so a
    // derived method is in the list before the parent's method it hides. Accessor relies on this
    // when it takes the first that fits.
    std::vector<const Method*> found;
    const bool ignoreCase = (flags & kBindingIgnoreCase) != 0;
    // With kBindingDeclaredOnly the walk ends after klass itself. A null klass gives an empty
    // list.
    for (const Class* c = klass; c != nullptr; c = (flags & kBindingDeclaredOnly) ? nullptr : c->parent)
    {
        for (const Method* method : c->methods)
        {
            if (!NameEquals(method->name, name, ignoreCase) || !FlagsAdmit(method, flags))
                continue;
            // A parent's private members are not members of the child.
            if (c != klass && (method->flags & 0x7) == kMethodPrivate)
                continue;
            // Only methods already in found can hide another. A derived method that the flags did
            // not admit was never added, so an equal one of a parent still comes through.
            bool hidden = false;
            for (const Method* seen : found)
                hidden = hidden || SameParameters(seen, method);
            if (!hidden)
                found.push_back(method);
        }
    }
    return found;
}

// The default binder's choice among applicable methods: the exact match,
// else the one at least as specific as all others.
const Method* Choose(const std::vector<const Method*>& applicable, const std::vector<const Class*>* types, bool* ambiguous)
{
    // Returns null both for no applicable method and for an undecided choice; only the latter sets
    // *ambiguous, so callers test that flag before they treat null as not found.
    if (applicable.empty())
        return nullptr;
    if (applicable.size() == 1)
        return applicable[0];
    // An exact match is looked for first, since specificity alone can fail to decide. Here types
    // has as many entries as each method has parameters. Without types, as from InvokeMember, this
    // step is skipped.
    if (types != nullptr)
    {
        const Method* exact = nullptr;
        int exactCount = 0;
        for (const Method* method : applicable)
        {
            bool same = true;
            for (size_t i = 0; i < method->parameters.size(); ++i)
                same = same && method->parameters[i]->klass == (*types)[i];
            if (same)
            {
                exact = method;
                ++exactCount;
            }
        }
        // Unless exactly one method matches, the specificity test below decides.
        if (exactCount == 1)
            return exact;
    }
    const Method* best = nullptr;
    for (const Method* candidate : applicable)
    {
        bool beatsAll = true;
        // The win must be strict in one direction, so at most one candidate can beat all others.
        // Of M(Object) and M(String), M(String) wins. Of M(Object, String) and M(String, Object),
        // neither does, and the choice is ambiguous.
        for (const Method* other : applicable)
            beatsAll = beatsAll && (other == candidate || (AtLeastAsSpecific(candidate, other) && !AtLeastAsSpecific(other, candidate)));
        if (beatsAll)
        {
            best = candidate;
            break;
        }
    }
    if (best == nullptr && ambiguous != nullptr)
        *ambiguous = true;
    return best;
}

[[noreturn]] void RaiseAmbiguous(std::string_view name)
{
    RaiseException("System.Reflection", "AmbiguousMatchException", ("Ambiguous match found for '" + std::string(name) + "'.").c_str());
}

// A null array and an empty one both give an empty list, so a caller to whom the difference
// matters must test the array itself, as GetMethodWithTypes does. A null element raises.
std::vector<const Class*> ClassesOf(Array<SystemType*>* types)
{
    std::vector<const Class*> classes;
    if (types == nullptr)
        return classes;
    for (SystemType* type : *types)
    {
        if (type == nullptr)
            RaiseArgumentNullException("types");
        classes.push_back(type->klass);
    }
    return classes;
}

// Strips spaces only, not tabs or line ends. The result is a view into the same text and lives no
// longer than it.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Nested types are written with "+" in the text but looked up with "/", hence the copy that is
// rewritten before the search.
Class* FindInImage(const Image* image, std::string_view typeName)
{
    // "Namespace.Outer+Inner": the namespace ends at the last "." before
    // the first nested part.
    std::string name(typeName);
    for (char& c : name)
    {
        if (c == '+')
            c = '/';
    }
    const size_t nested = name.find('/');
    // Searching backwards from the first "/" keeps a dot inside a nested part from being taken as
    // the namespace's end. "A.B.Outer+Inner" has "/" at 9 and the dot at 3, giving namespace "A.B"
    // and name "Outer/Inner". Without a "/", nested is npos and the whole name is searched.
    const size_t dot = name.rfind('.', nested);
    if (dot == std::string::npos)
        return FindClass(image, "", name);
    return FindClass(image, std::string_view(name).substr(0, dot), std::string_view(name).substr(dot + 1));
}

SystemType* TypeOrNull(const Class* klass)
{
    return klass != nullptr ? GetTypeObject(klass) : nullptr;
}

// Finds a property's get_ or set_ method by its composed name. The parameter count tells a plain
// property's accessor from an indexed one, and a more derived accessor is met first.
const Method* Accessor(const Class* klass, std::string_view prefix, std::string_view name, int32_t flags, size_t parameters)
{
    const std::string wanted = std::string(prefix) + std::string(name);
    for (const Method* method : Candidates(klass, wanted, flags))
    {
        if (method->parameters.size() == parameters)
            return method;
    }
    return nullptr;
}

// Gives each method or field one info object, made on first request and kept in its metadata, so
// repeated lookups return the same reference. A null member gives null, which lets lookups pass on
// "not found" without a test.
template<class Info, class Member>
Info* CachedInfo(const Member* member, Info* (*make)(const Member*))
{
    if (member == nullptr)
        return nullptr;
    if (Object* made = member->reflectionObject.load(std::memory_order_acquire))
        return static_cast<Info*>(made);
    // Two threads may both get here and each make an object. The exchange below lets one of them
    // publish; the other drops its own and returns the winner's.
    Info* info = make(member);
    Object* expected = nullptr;
    if (member->reflectionObject.compare_exchange_strong(expected, info))
    {
        // Metadata lives outside collector memory: a handle keeps it.
        NewStrongHandle(info);
        return info;
    }
    // The failed exchange has written the stored object into expected, so this is the one that
    // other callers see.
    return static_cast<Info*>(expected);
}

MethodInfo* MakeMethodInfo(const Method* method)
{
    MethodInfo* info = New<MethodInfo>();
    info->method = method;
    return info;
}

FieldInfo* MakeFieldInfo(const Field* field)
{
    FieldInfo* info = New<FieldInfo>();
    info->field = field;
    return info;
}

// The address of the field's storage, shared by reading and writing. A static field ignores target
// altogether. For an instance field the target is checked for null and for class before the offset
// is applied, as the offset means nothing in an unrelated object. Literals must be handled by the
// caller first.
void* FieldAddress(const Field* field, Object* target)
{
    if (field->flags & kFieldStatic)
        return field->staticAddress;
    if (target == nullptr)
        RaiseException("System.Reflection", "TargetException", "Non-static field requires a target.");
    if (!IsInstanceOf(target, field->parent))
        RaiseArgumentException("The target is not an instance of the field's class.");
    // Fields of value classes are offset as if boxed, so a box serves too.
    return reinterpret_cast<uint8_t*>(target) + field->offset;
}
} // namespace

MethodInfo* GetMethodInfo(const Method* method)
{
    return CachedInfo<MethodInfo, Method>(method, &MakeMethodInfo);
}

FieldInfo* GetFieldInfo(const Field* field)
{
    return CachedInfo<FieldInfo, Field>(field, &MakeFieldInfo);
}

namespace
{
// Generic arguments nest no deeper than this in a type name; deeper text is
// refused rather than followed.
constexpr int kMaxGenericNesting = 16;

// Declared ahead because a generic argument is itself a full type name: this function and
// FindGenericInstanceByName call each other, with depth counting the levels.
Class* FindByName(std::string_view name, int depth);

// The class "typeName" (no brackets) of the assembly named after the first
// comma of rest, or of any image when rest names none.
Class* FindInAssembly(std::string_view typeName, std::string_view rest)
{
    typeName = Trim(typeName);
    if (typeName.empty())
        return nullptr;
    rest = Trim(rest);
    if (!rest.empty())
    {
        // After a generic name, rest is whatever follows the closing bracket; anything but a comma
        // there makes the name malformed.
        if (rest.front() != ',')
            return nullptr;
        std::string_view assembly = rest.substr(1);
        assembly = Trim(assembly.substr(0, assembly.find(',')));
        const Image* image = FindImage(assembly);
        // A named assembly is binding: if it is unknown or lacks the type, no other image is
        // tried.
        return image != nullptr ? FindInImage(image, typeName) : nullptr;
    }
    // The core image comes first, so its type wins when another image has one of the same name.
    if (Class* klass = FindInImage(GetCoreImage(), typeName))
        return klass;
    for (const Image* image : GetImages())
    {
        if (Class* klass = FindInImage(image, typeName))
            return klass;
    }
    return nullptr;
}

// "Name`2[[A, Asm],[B, Asm]], Asm" or "Name`2[A,B]": the definition, then
// each argument, then the compiled instance over them.
Class* FindGenericInstanceByName(std::string_view name, size_t open, int depth)
{
    if (depth >= kMaxGenericNesting)
        return nullptr;
    std::vector<const Class*> arguments;
    // For "P`2[[A, X],[B, X]], Y", open is 3. The first argument runs from 4 to its bracket at 9,
    // giving "A, X"; the second from 11 to 16, giving "B, X". The bracket at 17 closes the list,
    // at becomes 18, and ", Y" is left as the assembly part.
    size_t at = open + 1;
    while (true)
    {
        while (at < name.size() && name[at] == ' ')
            ++at;
        if (at >= name.size())
            return nullptr;
        size_t end;
        std::string_view argument;
        if (name[at] == '[')
        {
            // A bracketed, assembly-qualified argument: up to its matching "]".
            int level = 0;
            end = at;
            for (; end < name.size(); ++end)
            {
                if (name[end] == '[')
                    ++level;
                else if (name[end] == ']' && --level == 0)
                    break;
            }
            if (end >= name.size())
                return nullptr;
            argument = name.substr(at + 1, end - at - 1);
            // Steps over the closing bracket, so that both forms of argument leave end at what
            // follows: spaces, a comma or the list's closing bracket.
            ++end;
        }
        else
        {
            // A bare argument ends at the first comma or bracket, so it can't name its assembly
            // and is searched for in all images.
            end = name.find_first_of(",]", at);
            if (end == std::string_view::npos)
                return nullptr;
            argument = name.substr(at, end - at);
        }
        const Class* klass = FindByName(argument, depth + 1);
        // One argument that can't be resolved fails the whole name, since the instance is matched
        // on every argument.
        if (klass == nullptr)
            return nullptr;
        arguments.push_back(klass);
        while (end < name.size() && name[end] == ' ')
            ++end;
        if (end >= name.size())
            return nullptr;
        if (name[end] == ']')
        {
            at = end + 1;
            break;
        }
        if (name[end] != ',')
            return nullptr;
        at = end + 1;
    }
    // The definition's name is the text before the first bracket and its assembly the text after
    // the list, so the two are cut from different places. substr with at equal to the size gives
    // an empty rest, meaning any image.
    const Class* definition = FindInAssembly(name.substr(0, open), name.substr(at));
    if (definition == nullptr || !definition->isGenericDefinition)
        return nullptr;
    return FindGenericInstance(definition, arguments);
}

Class* FindByName(std::string_view name, int depth)
{
    // The bracket is looked for before the comma because a generic name has commas inside its
    // brackets; splitting at the first comma would cut "P`2[A,B]" apart.
    const size_t open = name.find('[');
    if (open != std::string_view::npos)
    {
        // Array suffixes ("[]", "[,]") are not resolved from text.
        const size_t next = name.find_first_not_of(' ', open + 1);
        if (next == std::string_view::npos || name[next] == ']' || name[next] == ',')
            return nullptr;
        return FindGenericInstanceByName(name, open, depth);
    }
    const size_t comma = name.find(',');
    // The comma stays at the front of rest, where FindInAssembly expects it. If there is none,
    // substr with npos takes the whole name.
    return FindInAssembly(name.substr(0, comma), comma != std::string_view::npos ? name.substr(comma) : std::string_view());
}
} // namespace

// Entry point for type names from text. An unknown, malformed or too deeply nested name gives
// null; nothing is raised here.
Class* FindClassByQualifiedName(std::string_view name)
{
    return FindByName(name, 0);
}

// Writes the form that FindClassByQualifiedName reads. For N.P`1 over N.A, both in X, the name is
// "N.P`1[[N.A, X, ...]], X, ...", where "..." is the fixed version, culture and key text. A null
// class gives an empty string.
std::string AssemblyQualifiedName(const Class* klass)
{
    if (klass == nullptr)
        return std::string();
    std::string name = klass->FullName();
    for (char& c : name)
    {
        if (c == '/')
            c = '+';
    }
    // An instance shares its definition's name; its arguments follow it.
    if (!klass->genericArguments.empty())
    {
        name += '[';
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            name += i == 0 ? "[" : ",[";
            // Each argument carries its own assembly and thus commas, which is why it gets
            // brackets of its own inside the list's.
            name += AssemblyQualifiedName(klass->genericArguments[i]);
            name += ']';
        }
        name += ']';
    }
    const std::string assembly = klass->image != nullptr ? klass->image->assemblyName : std::string();
    return name + ", " + assembly + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

// A null types means that the name alone must single out a method; an empty types asks for one
// without parameters. Null is returned both when nothing fits and when the choice is ambiguous,
// with *ambiguous telling them apart for callers that pass it.
const Method* FindMethodByBinding(const Class* klass, std::string_view name, int32_t flags, const std::vector<const Class*>* types, bool* ambiguous)
{
    if (ambiguous != nullptr)
        *ambiguous = false;
    if (klass == nullptr)
        return nullptr;
    std::vector<const Method*> applicable;
    for (const Method* method : Candidates(klass, name, flags))
    {
        if (types != nullptr)
        {
            if (method->parameters.size() != types->size())
                continue;
            bool fits = true;
            // By-reference parameters never fit here, even when the class is the same.
            for (size_t i = 0; i < types->size() && fits; ++i)
                fits = !method->parameters[i]->byRef && Assignable(method->parameters[i]->klass, (*types)[i]);
            if (!fits)
                continue;
        }
        applicable.push_back(method);
    }
    // Without types there is nothing to choose by, so two overloads are ambiguous even if one is
    // more specific. Returning here also means Choose never compares methods with different
    // parameter counts.
    if (types == nullptr && applicable.size() > 1)
    {
        if (ambiguous != nullptr)
            *ambiguous = true;
        return nullptr;
    }
    return Choose(applicable, types, ambiguous);
}

// Searches all classes for an instance whose definition and arguments are the very same class
// objects, in the same order. It never creates one, so null means that the combination does not
// exist or is refused. The cost grows with the number of classes on each call.
Class* FindGenericInstance(const Class* definition, const std::vector<const Class*>& arguments)
{
    if (definition == nullptr)
        return nullptr;
    for (Class* klass : GetAllClasses())
    {
        if (klass->genericDefinition != definition || klass->refused || klass->genericArguments.size() != arguments.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < arguments.size(); ++i)
            same = same && klass->genericArguments[i] == arguments[i];
        if (same)
            return klass;
    }
    return nullptr;
}

// ---- System.Type ----------------------------------------------------------

bool SystemType::get_IsPrimitive()
{
    // Enums and structs are value types too; the enum test and the ElementType::ValueType test
    // leave them out, and void is excluded by its own kind.
    return klass != nullptr && klass->isValueType && !klass->isEnum && klass->byValue.kind != ElementType::ValueType &&
           klass->byValue.kind != ElementType::Void;
}
bool SystemType::get_IsInterface() { return klass != nullptr && klass->isInterface; }
bool SystemType::get_IsAbstract() { return klass != nullptr && (klass->flags & kTypeAbstract) != 0; }
// True for the open definition as well as for an instance made over it;
// get_IsGenericTypeDefinition tells the two apart.
bool SystemType::get_IsGenericType() { return klass != nullptr && (klass->isGenericDefinition || klass->genericDefinition != nullptr); }
bool SystemType::get_IsGenericTypeDefinition() { return klass != nullptr && klass->isGenericDefinition; }
String* SystemType::get_AssemblyQualifiedName() { return String::FromUtf8(AssemblyQualifiedName(klass)); }
bool SystemType::IsInstanceOfType(Object* object) { return object != nullptr && IsInstanceOf(object, klass); }

SystemType* SystemType::GetType(String* name)
{
    if (name == nullptr)
        RaiseArgumentNullException("typeName");
    // A name that can't be resolved gives null rather than an exception; only a null name raises.
    return TypeOrNull(FindClassByQualifiedName(name->ToUtf8()));
}

SystemType* SystemType::GetGenericTypeDefinition()
{
    // A definition is its own definition, so it returns itself.
    if (klass == nullptr || klass->isGenericDefinition)
        return this;
    if (klass->genericDefinition == nullptr)
        RaiseInvalidOperationException("This operation is only valid on generic types.");
    return GetTypeObject(klass->genericDefinition);
}

Array<SystemType*>* SystemType::GetGenericArguments()
{
    // A class without arguments gives an empty array, never null.
    const size_t count = klass != nullptr ? klass->genericArguments.size() : 0;
    Array<SystemType*>* arguments = Array<SystemType*>::New(int64_t(count));
    for (size_t i = 0; i < count; ++i)
        arguments->Data()[i] = GetTypeObject(klass->genericArguments[i]);
    return arguments;
}

SystemType* SystemType::MakeGenericType(Array<SystemType*>* arguments)
{
    if (arguments == nullptr)
        RaiseArgumentNullException("typeArguments");
    if (klass == nullptr || !klass->isGenericDefinition)
        RaiseInvalidOperationException("MakeGenericType may only be called on a generic type definition.");
    // A wrong number of arguments ends in the same exception as an instance that doesn't exist,
    // because the search also compares the counts.
    Class* instance = FindGenericInstance(klass, ClassesOf(arguments));
    if (instance == nullptr)
    {
        // Instances are compiled, never made from data.
        RaiseArgumentException(("No instance of " + klass->FullName() + " over these type arguments is compiled in.").c_str());
    }
    return GetTypeObject(instance);
}

MethodInfo* SystemType::GetMethod(String* name)
{
    // Without flags from the caller, public methods are searched, both instance and static,
    // including those of parent classes.
    return GetMethodWithFlags(name, kBindingPublic | kBindingInstance | kBindingStatic);
}

MethodInfo* SystemType::GetMethodWithFlags(String* name, int32_t flags)
{
    // A null types array leaves overloads undecided, so a name with several admitted overloads
    // raises an ambiguity exception.
    return GetMethodWithTypes(name, flags, nullptr, nullptr, nullptr);
}

MethodInfo* SystemType::GetMethodWithTypes(String* name, int32_t flags, Object* binder, Array<SystemType*>* types, Array<Object*>* modifiers)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    if (binder != nullptr || modifiers != nullptr)
        RaiseException("System", "NotSupportedException", "Only the default binder, without parameter modifiers, is supported.");
    const std::vector<const Class*> classes = ClassesOf(types);
    bool ambiguous = false;
    const std::string text = name->ToUtf8();
    // The array's nullness is passed on as a null pointer, because classes is empty both for no
    // array and for an empty one, and FindMethodByBinding treats the two differently.
    const Method* method = FindMethodByBinding(klass, text, flags, types != nullptr ? &classes : nullptr, &ambiguous);
    if (ambiguous)
        RaiseAmbiguous(text);
    // No match gives null, as GetMethodInfo passes null through.
    return GetMethodInfo(method);
}

// Returns the first field that passes all tests, from klass upwards, so a derived field hides a
// parent's of the same name. A field the flags reject does not stop the search, and a parent's
// private fields are skipped.
FieldInfo* SystemType::GetField(String* name, int32_t flags)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    const std::string text = name->ToUtf8();
    for (const Class* c = klass; c != nullptr; c = (flags & kBindingDeclaredOnly) ? nullptr : c->parent)
    {
        for (const Field* field : c->fields)
        {
            if (!NameEquals(field->name, text, (flags & kBindingIgnoreCase) != 0))
                continue;
            const bool isStatic = (field->flags & kFieldStatic) != 0;
            const bool isPublic = (field->flags & kFieldAccessMask) == kFieldPublic;
            if ((isStatic ? flags & kBindingStatic : flags & kBindingInstance) == 0)
                continue;
            if ((isPublic ? flags & kBindingPublic : flags & kBindingNonPublic) == 0)
                continue;
            if (c != klass && (field->flags & kFieldAccessMask) == kFieldPrivate)
                continue;
            return GetFieldInfo(field);
        }
    }
    return nullptr;
}

PropertyInfo* SystemType::GetProperty(String* name, int32_t flags)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    const std::string text = name->ToUtf8();
    // Properties have no metadata of their own here: they are recognised by accessor methods.
    // "Count" is found through "get_Count" without parameters or "set_Count" with one. Each is
    // searched separately under the same flags, so a non-public setter is left null in a public
    // search.
    const Method* getter = Accessor(klass, "get_", text, flags, 0);
    const Method* setter = Accessor(klass, "set_", text, flags, 1);
    if (getter == nullptr && setter == nullptr)
        return nullptr;
    // Unlike methods and fields, a new object is made on every call, so two lookups of one
    // property give different references.
    PropertyInfo* property = New<PropertyInfo>();
    property->getter = getter;
    property->setter = setter;
    return property;
}

// Calls a method by name, choosing the overload from the arguments passed. Instance or static,
// public or non-public must be given in flags alongside kBindingInvokeMethod, or no candidate is
// admitted.
Object* SystemType::InvokeMember(String* name, int32_t flags, Object* binder, Object* target, Array<Object*>* args)
{
    if (name == nullptr)
        RaiseArgumentNullException("name");
    if (binder != nullptr)
        RaiseException("System", "NotSupportedException", "Only the default binder is supported.");
    if ((flags & kBindingInvokeMethod) == 0)
        RaiseArgumentException("InvokeMember supports method calls only.");
    const std::string text = name->ToUtf8();
    const int32_t count = args != nullptr ? args->Length() : 0;
    // The arguments' own classes choose the method; null fits any reference.
    std::vector<const Method*> applicable;
    for (const Method* method : Candidates(klass, text, flags))
    {
        if (int32_t(method->parameters.size()) != count)
            continue;
        bool fits = true;
        for (int32_t i = 0; i < count && fits; ++i)
        {
            Object* argument = args->Data()[i];
            const Class* parameter = method->parameters[size_t(i)]->klass;
            // Null has no class to compare, so it rules out value type parameters and nothing
            // else.
            if (argument == nullptr)
                fits = !parameter->isValueType;
            else if (parameter->isValueType)
                fits = argument->GetClass()->isValueType; // converted, or refused, by the call
            else
                fits = Assignable(parameter, argument->GetClass());
        }
        if (fits)
            applicable.push_back(method);
    }
    bool ambiguous = false;
    // No types are passed, so the parameters alone decide. A null argument fits both M(Object) and
    // M(String), and the more specific M(String) is called.
    const Method* method = Choose(applicable, nullptr, &ambiguous);
    if (ambiguous)
        RaiseAmbiguous(text);
    if (method == nullptr)
        RaiseException("System", "MissingMethodException", ("Method '" + (klass ? klass->FullName() : std::string()) + "." + text + "' not found.").c_str());
    // Invoke makes the remaining checks, such as refusing a null target for an instance method.
    return GetMethodInfo(method)->Invoke(target, args);
}

// ---- members --------------------------------------------------------------

String* MethodInfo::get_Name() { return String::FromUtf8(method->name); }
SystemType* MethodInfo::get_DeclaringType() { return GetTypeObject(method->klass); }
SystemType* MethodInfo::get_ReturnType() { return TypeOrNull(method->returnType ? method->returnType->klass : nullptr); }
bool MethodInfo::get_IsStatic() { return !method->IsInstance(); }

// Builds a new array with new ParameterInfo objects on each call, so a caller may change the array
// without affecting others.
Array<ParameterInfo*>* MethodInfo::GetParameters()
{
    Array<ParameterInfo*>* parameters = Array<ParameterInfo*>::New(int64_t(method->parameters.size()));
    for (size_t i = 0; i < method->parameters.size(); ++i)
    {
        ParameterInfo* parameter = New<ParameterInfo>();
        parameter->_parameterType = GetTypeObject(method->parameters[i]->klass);
        parameter->_position = int32_t(i);
        parameters->Data()[i] = parameter;
    }
    return parameters;
}

// Runs the method on target with boxed arguments. A null args counts as none, which suits a method
// without parameters. The count is checked before anything runs, and target is ignored for a
// static method.
Object* MethodInfo::Invoke(Object* target, Array<Object*>* args)
{
    const int32_t count = args != nullptr ? args->Length() : 0;
    if (count != int32_t(method->parameters.size()))
        RaiseException("System.Reflection", "TargetParameterCountException", "Parameter count mismatch.");
    if (method->IsInstance() && target == nullptr)
        RaiseException("System.Reflection", "TargetException", "Non-static method requires a target.");
    // An instance call dispatches as a call in code would.
    const Method* called = method->IsInstance() ? GetVirtualMethod(target, method) : method;
    // InvokeBoxed hands an exception back through failure instead of a result; it is raised again
    // here, as it is, so the caller sees it as from a direct call.
    Exception* failure = nullptr;
    Object* result = InvokeBoxed(called, method->IsInstance() ? target : nullptr, args != nullptr ? args->Data() : nullptr, count, &failure);
    if (failure != nullptr)
        Raise(failure);
    return result;
}

String* FieldInfo::get_Name() { return String::FromUtf8(field->name); }
SystemType* FieldInfo::get_FieldType() { return TypeOrNull(field->type ? field->type->klass : nullptr); }
bool FieldInfo::get_IsStatic() { return (field->flags & kFieldStatic) != 0; }

Object* FieldInfo::GetValue(Object* target)
{
    // A literal's value is kept in the metadata, so it is read from there and target is not looked
    // at.
    if (field->flags & kFieldLiteral)
        return BoxValue(field->type->klass, &field->literalValue);
    return BoxValue(field->type->klass, FieldAddress(field, target));
}

void FieldInfo::SetValue(Object* target, Object* value)
{
    // Refused before any address is worked out: literals and init-only fields can't be changed
    // this way.
    if (field->flags & (kFieldLiteral | kFieldInitOnly))
        RaiseException("System", "FieldAccessException", "The field can't be set.");
    const Class* type = field->type->klass;
    void* address = FieldAddress(field, target);
    // A reference field stores the pointer itself, so the address of value is copied from, not the
    // object it points to.
    if (!type->isValueType)
    {
        if (!IsInstanceOf(value, type))
            RaiseArgumentException("The value does not fit the field's type.");
        std::memcpy(address, &value, sizeof(Object*));
        return;
    }
    // The box must be of exactly the field's class, since valueSize bytes are copied as they are.
    // A boxed int does not fit a long field, and null fits no value field.
    if (value == nullptr || value->GetClass() != type)
        RaiseArgumentException("The value does not fit the field's type.");
    std::memcpy(address, UnboxValue(value), size_t(type->valueSize));
}

String* PropertyInfo::get_Name()
{
    // GetProperty never makes an object without at least one accessor, so the setter is there
    // whenever the getter is not.
    const Method* accessor = getter != nullptr ? getter : setter;
    // Cuts the four characters of "get_" or "set_": "get_Count" gives "Count". After a search that
    // ignores case, this is the declared spelling, not the one asked for.
    return String::FromUtf8(accessor->name.substr(4));
}

SystemType* PropertyInfo::get_PropertyType()
{
    if (getter != nullptr)
        return TypeOrNull(getter->returnType ? getter->returnType->klass : nullptr);
    // The setter was picked for having exactly one parameter, so index 0 exists.
    return TypeOrNull(setter->parameters[0]->klass);
}

Object* PropertyInfo::GetValue(Object* target, Array<Object*>* index)
{
    if (getter == nullptr)
        RaiseArgumentException("The property has no getter.");
    // The index values go on as the call's arguments. GetProperty picks getters without
    // parameters, so a non-empty index ends in a parameter count exception.
    return GetMethodInfo(getter)->Invoke(target, index);
}

void PropertyInfo::SetValue(Object* target, Object* value, Array<Object*>* index)
{
    if (setter == nullptr)
        RaiseArgumentException("The property has no setter.");
    if (index != nullptr && index->Length() != 0)
        RaiseException("System", "NotSupportedException", "Indexed properties are not supported.");
    // The value becomes the setter's single argument; Invoke then checks the target and calls an
    // override if there is one.
    Array<Object*>* args = Array<Object*>::New(1);
    args->Data()[0] = value;
    GetMethodInfo(setter)->Invoke(target, args);
}

namespace
{
// These three add no members; they give the exceptions raised above a class of their own to be
// registered under. The names are repeated as text in the raising code, so a rename has to be made
// in both places.
class TargetException : public SystemException
{
};
class TargetParameterCountException : public SystemException
{
};
class FieldAccessException : public SystemException
{
};
} // namespace

// Makes the exception and info classes known by name and adds the reflection methods to
// SystemType. A method not listed here is not registered by this function, so a new one needs its
// own entry.
void RegisterReflectionClasses()
{
    const char* core = kCoreLibraryImageName;
    RegisterClass<AmbiguousMatchException>(core, kReflection, "AmbiguousMatchException").Parent<SystemException>().Flags(kTypePublic | kTypeSerializable);
    RegisterClass<TargetException>(core, kReflection, "TargetException").Parent<SystemException>().Flags(kTypePublic | kTypeSerializable);
    RegisterClass<TargetParameterCountException>(core, kReflection, "TargetParameterCountException").Parent<SystemException>().Flags(kTypePublic | kTypeSerializable);
    RegisterClass<FieldAccessException>(core, "System", "FieldAccessException").Parent<SystemException>().Flags(kTypePublic | kTypeSerializable);
    RegisterClass<ParameterInfo>(core, kReflection, "ParameterInfo")
        .Field("_parameterType", &ParameterInfo::_parameterType, kFieldPrivate)
        .Field("_position", &ParameterInfo::_position, kFieldPrivate)
        .Method("get_ParameterType", &ParameterInfo::get_ParameterType)
        .Method("get_Position", &ParameterInfo::get_Position);
    // Registered ahead of MethodInfo, FieldInfo and PropertyInfo, which name it as their parent.
    // It is abstract, and its construct entry is cleared to match.
    RegisterClass<MemberInfo>(core, kReflection, "MemberInfo").Flags(kTypePublic | kTypeAbstract);
    ClassOf<MemberInfo>()->construct = nullptr;
    RegisterClass<MethodInfo>(core, kReflection, "MethodInfo")
        .Parent<MemberInfo>()
        .Method("get_Name", &MethodInfo::get_Name)
        .Method("get_DeclaringType", &MethodInfo::get_DeclaringType)
        .Method("get_ReturnType", &MethodInfo::get_ReturnType)
        .Method("get_IsStatic", &MethodInfo::get_IsStatic)
        .Method("GetParameters", &MethodInfo::GetParameters)
        .Method("Invoke", &MethodInfo::Invoke);
    RegisterClass<FieldInfo>(core, kReflection, "FieldInfo")
        .Parent<MemberInfo>()
        .Method("get_Name", &FieldInfo::get_Name)
        .Method("get_FieldType", &FieldInfo::get_FieldType)
        .Method("get_IsStatic", &FieldInfo::get_IsStatic)
        .Method("GetValue", &FieldInfo::GetValue)
        .Method("SetValue", &FieldInfo::SetValue);
    RegisterClass<PropertyInfo>(core, kReflection, "PropertyInfo")
        .Parent<MemberInfo>()
        .Method("get_Name", &PropertyInfo::get_Name)
        .Method("get_PropertyType", &PropertyInfo::get_PropertyType)
        .Method("GetValue", &PropertyInfo::GetValue)
        .Method("SetValue", &PropertyInfo::SetValue);

    // SystemType's class is taken as it exists and extended, not registered anew. The three
    // GetMethod entries share one name and are told apart by their parameters: one, two and five.
    ClassBuilder<SystemType>(ClassOf<SystemType>())
        .Method("get_IsPrimitive", &SystemType::get_IsPrimitive)
        .Method("get_IsInterface", &SystemType::get_IsInterface)
        .Method("get_IsAbstract", &SystemType::get_IsAbstract)
        .Method("get_IsGenericType", &SystemType::get_IsGenericType)
        .Method("get_IsGenericTypeDefinition", &SystemType::get_IsGenericTypeDefinition)
        .Method("get_AssemblyQualifiedName", &SystemType::get_AssemblyQualifiedName)
        .Method("IsInstanceOfType", &SystemType::IsInstanceOfType)
        .Method("GetType", &SystemType::GetType)
        .Method("GetGenericTypeDefinition", &SystemType::GetGenericTypeDefinition)
        .Method("GetGenericArguments", &SystemType::GetGenericArguments)
        .Method("MakeGenericType", &SystemType::MakeGenericType)
        .Method("GetMethod", &SystemType::GetMethod)
        .Method("GetMethod", &SystemType::GetMethodWithFlags)
        .Method("GetMethod", &SystemType::GetMethodWithTypes)
        .Method("GetField", &SystemType::GetField)
        .Method("GetProperty", &SystemType::GetProperty)
        .Method("InvokeMember", &SystemType::InvokeMember);
}
} // namespace trx
