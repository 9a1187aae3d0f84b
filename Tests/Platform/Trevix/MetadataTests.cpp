/*
 * Checks what the engine can learn from the registered metadata: finding classes, fields and
 * methods by name, and reading their types, offsets, signatures and attributes. Lookups start from
 * an Image or from ClassOf<T>(), and the two routes must lead to the same Class objects, which is
 * why pointers are compared. Field offsets count from the start of a managed object, header
 * included, even for members of value types. The metadata is already sealed when these tests run,
 * so they read shared state and don't extend it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Tests/Platform/Trevix/StaticImage/StaticImage.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"

using namespace trx;
using namespace trxtest;

namespace
{
Image* TestImage()
{
    return FindImage(kImage);
}

// Returns the names in the order GetManagedClassFields delivers them, without sorting, because
// that order is what the caller checks.
std::vector<std::string> FieldNames(const Class* klass)
{
    std::vector<Field*> fields;
    GetManagedClassFields(klass, fields);
    std::vector<std::string> names;
    for (const Field* field : fields)
        names.push_back(field->name);
    return names;
}
} // namespace

TEST(TrxMetadata, FindsClassByImageNamespaceAndName)
{
    ASSERT_NE(TestImage(), nullptr);
    Class* object = FindManagedClassInImage(TestImage(), "NorvaEngine", "Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, ClassOf<EngineObject>());
    EXPECT_STREQ(GetManagedClassName(object), "Object");
    EXPECT_STREQ(GetManagedClassNamespace(object), "NorvaEngine");
    EXPECT_STREQ(GetManagedClassAssemblyName(object), "TrevixTest");
    EXPECT_EQ(GetManagedClassParent(object), ClassOf<Object>());
    // System.Object ends the parent chain, so code that walks upwards stops at null.
    EXPECT_EQ(GetManagedClassParent(ClassOf<Object>()), nullptr);
    EXPECT_EQ(FindManagedClassInImage(TestImage(), "NorvaEngine", "Missing"), nullptr);
    EXPECT_EQ(FindManagedClassInImage(TestImage(), "Other", "Object"), nullptr);
    EXPECT_EQ(FindManagedClassInImage(GetCoreLibraryImage(), "System", "String"), ClassOf<String>());
}

TEST(TrxMetadata, NestedClassesResolveThroughSlash)
{
    Class* inner = FindManagedClassInImage(TestImage(), "NorvaEngine", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner, ClassOf<Inner>());
    EXPECT_EQ(GetManagedClassDeclaringType(inner), ClassOf<Outer>());
    EXPECT_EQ(inner->FullName(), "NorvaEngine.Outer/Inner");
    EXPECT_EQ(FindManagedClassInImage(TestImage(), "NorvaEngine", "Outer/Missing"), nullptr);
    // Outer/Inner exists but has no nested class of that name. The lookup must fail as a whole and
    // not return the deepest class it did find.
    EXPECT_EQ(FindManagedClassInImage(TestImage(), "NorvaEngine", "Outer/Inner/Deeper"), nullptr);
    // A nested class is not a top-level class of its image.
    EXPECT_EQ(FindManagedClassInImage(TestImage(), "", "Inner"), nullptr);
    std::vector<Class*> nested;
    GetManagedNestedClasses(ClassOf<Outer>(), nested);
    EXPECT_EQ(nested, std::vector<Class*>{inner});
}

TEST(TrxMetadata, FieldsIterateInRegistrationOrderWithStatics)
{
    // The static s_Counter is listed along with the instance fields, so code that reads object
    // memory has to check the flags first.
    EXPECT_EQ(FieldNames(ClassOf<Sample>()), (std::vector<std::string>{"s_Counter", "count", "ratio", "position", "label", "next", "mode"}));
    Field* counter = FindManagedField(ClassOf<Sample>(), "s_Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_NE(GetManagedFieldFlags(counter) & kFieldStatic, 0u);
    // Inherited fields are found through the derived class.
    EXPECT_EQ(FindManagedField(ClassOf<DerivedSample>(), "count"), FindManagedField(ClassOf<Sample>(), "count"));
}

TEST(TrxMetadata, FieldTypesAndOffsetsCountTheHeader)
{
    struct Case
    {
        const char* name;
        ElementType kind;
        const Class* klass;
    };
    const Case cases[] = {
        {"count", ElementType::I4, ClassOf<int32_t>()},
        {"ratio", ElementType::R4, ClassOf<float>()},
        {"position", ElementType::ValueType, ClassOf<Vec3>()},
        {"label", ElementType::String, ClassOf<String>()},
        {"next", ElementType::Class, ClassOf<Sample>()},
        {"mode", ElementType::ValueType, ClassOf<Mode>()},
    };
    // A plain local object used only to measure the C++ layout; it is never handed to the runtime.
    Sample probe;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Field* field = FindManagedField(ClassOf<Sample>(), c.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(GetManagedTypeKind(GetManagedFieldType(field)), int(c.kind));
        EXPECT_EQ(GetManagedTypeClassOrElementClass(GetManagedFieldType(field)), c.klass);
        EXPECT_GE(GetManagedFieldOffset(field), kHeaderSize);
    }
    // The distance is taken from the Object part of the probe because offsets are applied to
    // Object pointers. It holds even if that base does not sit at the start of the C++ class.
    EXPECT_EQ(GetManagedFieldOffset(FindManagedField(ClassOf<Sample>(), "count")),
              reinterpret_cast<const char*>(&probe.count) - reinterpret_cast<const char*>(static_cast<Object*>(&probe)));
    // The first field of a class directly below Object starts right after the header.
    EXPECT_EQ(GetManagedFieldOffset(FindManagedField(ClassOf<EngineObject>(), "m_CachedPtr")), kHeaderSize);
}

TEST(TrxMetadata, ValueStructFieldReadsAsIfBoxed)
{
    Class* vec = FindManagedClassInImage(TestImage(), "NorvaEngine", "Vector3");
    ASSERT_EQ(vec, ClassOf<Vec3>());
    EXPECT_TRUE(IsManagedValueType(vec));
    // The instance size is that of the boxed form, header plus payload. Storage inside a field or
    // an array takes sizeof(Vec3) only.
    EXPECT_EQ(GetManagedClassInstanceSize(vec), kHeaderSize + int32_t(sizeof(Vec3)));
    Field* y = FindManagedField(vec, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(GetManagedFieldOffset(y), kHeaderSize + 4);

    // A struct stored inside an object: the struct field's offset plus the
    // member's offset minus the header lands on the member.
    Sample* sample = New<Sample>();
    sample->position = {1.0f, 2.0f, 3.0f};
    // Both offsets include a header, but the memory holds just one, so one is taken off. If
    // position is at P and y at header + 4, the sum comes to P + 4, where y lies inside the
    // Sample.
    const int32_t at = GetManagedFieldOffset(FindManagedField(ClassOf<Sample>(), "position")) + GetManagedFieldOffset(y) - kHeaderSize;
    float read = 0;
    std::memcpy(&read, reinterpret_cast<const char*>(sample) + at, sizeof(read));
    EXPECT_EQ(read, 2.0f);

    // And boxed, the same offset reads the member from the box.
    Object* box = BoxManagedValue(vec, &sample->position);
    // A box has its own header in front of the value, so here the member's offset is used
    // unchanged.
    std::memcpy(&read, reinterpret_cast<const char*>(box) + GetManagedFieldOffset(y), sizeof(read));
    EXPECT_EQ(read, 2.0f);
}

TEST(TrxMetadata, ClassTestsAndKinds)
{
    EXPECT_TRUE(IsManagedEnum(ClassOf<Mode>()));
    EXPECT_EQ(GetManagedEnumBaseType(ClassOf<Mode>()), &ClassOf<int32_t>()->byValue);
    EXPECT_TRUE(IsManagedInterface(ClassOf<IGreeter>()));
    EXPECT_TRUE(IsManagedClassAbstract(ClassOf<IGreeter>()));
    EXPECT_FALSE(IsManagedClassAbstract(ClassOf<Sample>()));
    EXPECT_TRUE(IsManagedSubclassOf(ClassOf<DerivedSample>(), ClassOf<IGreeter>()));
    // The two tests differ on interfaces: IsManagedSubclassOf counts them, and also counts the
    // class itself, while ManagedClassHasParent follows parent classes and says no to IGreeter.
    EXPECT_FALSE(ManagedClassHasParent(ClassOf<DerivedSample>(), ClassOf<IGreeter>()));
    EXPECT_TRUE(ManagedClassHasParent(ClassOf<DerivedSample>(), ClassOf<Sample>()));
    EXPECT_TRUE(IsManagedSubclassOf(ClassOf<Sample>(), ClassOf<Sample>()));
    EXPECT_FALSE(IsManagedSubclassOf(ClassOf<Sample>(), ClassOf<DerivedSample>()));
    EXPECT_FALSE(ManagedClassHasAttribute(ClassOf<Sample>(), nullptr));
    EXPECT_EQ(GetManagedClassParent(ClassOf<Mode>())->name, "Enum");
    EXPECT_EQ(GetManagedClassParent(ClassOf<Vec3>())->name, "ValueType");

    Class* arrayClass = GetManagedArrayClass(ClassOf<Vec3>(), 1);
    EXPECT_EQ(arrayClass, ClassOf<Array<Vec3>>());
    EXPECT_STREQ(GetManagedClassName(arrayClass), "Vector3[]");
    EXPECT_EQ(GetManagedTypeKind(GetManagedClassType(arrayClass)), int(ElementType::SzArray));
    EXPECT_EQ(GetManagedArrayClassElementSize(arrayClass), int32_t(sizeof(Vec3)));
    // Arrays of a reference class store pointers, so the element size is that of a pointer and not
    // of a Sample.
    EXPECT_EQ(GetManagedArrayElementSize(ClassOf<Sample>()), int32_t(sizeof(void*)));

    struct NameCase
    {
        const Type* type;
        const char* expected;
    };
    // The rows cover the decorations a name can carry: "&" for by reference, "/" before a nested
    // class and "[]" for an array.
    const NameCase names[] = {
        {GetManagedMethodParamType(FindMethod(ClassOf<Sample>(), "Scale", 2), 1), "NorvaEngine.Vector3&"},
        {GetManagedClassType(ClassOf<Inner>()), "NorvaEngine.Outer/Inner"},
        {GetManagedClassType(ClassOf<Array<String*>>()), "System.String[]"},
        {GetManagedClassType(ClassOf<int32_t>()), "System.Int32"},
    };
    for (const NameCase& c : names)
    {
        char* name = GetManagedTypeName(c.type);
        EXPECT_STREQ(name, c.expected);
        // The caller owns the returned name and has to release it. The comparison above is an
        // EXPECT, so a mismatch still reaches this line.
        FreeManagedMemory(name);
    }
}

TEST(TrxMetadata, MethodsCarrySignatures)
{
    const Method* scale = FindMethod(ClassOf<Sample>(), "Scale", -1);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(GetManagedMethodParamCount(scale), 2);
    EXPECT_EQ(GetManagedTypeKind(GetManagedMethodParamType(scale, 0)), int(ElementType::R4));
    // By reference is a flag on the type, separate from its kind, and has to be asked for on its
    // own.
    EXPECT_TRUE(GetManagedMethodParamType(scale, 1)->byRef);
    // Index 2 is one past the last of the two parameters and gives null, not a read beyond the
    // list.
    EXPECT_EQ(GetManagedMethodParamType(scale, 2), nullptr);
    EXPECT_EQ(GetManagedTypeKind(GetManagedMethodReturnType(scale)), int(ElementType::R4));
    EXPECT_TRUE(IsManagedMethodInstance(scale));
    EXPECT_FALSE(IsManagedMethodInstance(FindMethod(ClassOf<Sample>(), "Twice", 1)));
    EXPECT_EQ(GetManagedTypeKind(GetManagedMethodReturnType(FindMethod(ClassOf<Sample>(), "Throw", 0))), int(ElementType::Void));
}

// Stored managed data follows field registration order; a registration that
// doesn't follow the C++ layout would silently change what is stored.
TEST(TrxMetadata, EveryImageRegistersFieldsInAscendingOffsetOrder)
{
    for (const Image* image : GetImages())
    {
        SCOPED_TRACE(image->name);
        // Worklist of classes still to visit, seeded with the top-level ones. Nested classes are
        // not in the image's own list, so they are added as their declaring class is reached.
        std::vector<const Class*> pending(image->classes.begin(), image->classes.end());
        while (!pending.empty())
        {
            const Class* klass = pending.back();
            // Must come before the insert below: afterwards the last entry could be a nested
            // class, which would be dropped unvisited.
            pending.pop_back();
            pending.insert(pending.end(), klass->nestedClasses.begin(), klass->nestedClasses.end());
            SCOPED_TRACE(klass->FullName());
            // Starts below zero so that the first instance field passes whatever its offset, and
            // starts anew for each class because every field list is checked by itself.
            int32_t previous = -1;
            for (const Field* field : klass->fields)
            {
                // Static fields don't live inside the object, so their offsets say nothing about
                // the instance layout and must not move the running value.
                if (field->flags & kFieldStatic)
                    continue;
                // Strictly greater, so two fields registered at the same offset fail as well as
                // two in the wrong order.
                EXPECT_GT(field->offset, previous) << field->name;
                previous = field->offset;
            }
        }
    }
}

TEST(TrxMetadata, AttributesOnClassesFieldsAndMethods)
{
    const Class* mark = ClassOf<MarkAttribute>();
    const Class* other = ClassOf<OtherAttribute>();
    EXPECT_TRUE(ManagedClassHasAttribute(ClassOf<Sample>(), mark));
    EXPECT_FALSE(ManagedClassHasAttribute(ClassOf<Sample>(), other));
    // The base attribute class matches its subclasses; null never matches.
    EXPECT_TRUE(ManagedClassHasAttribute(ClassOf<Sample>(), ClassOf<Attribute>()));
    EXPECT_FALSE(ManagedClassHasAttribute(ClassOf<Sample>(), nullptr));
    // The mark sits on label and not on count, so a lookup that answered for the whole class
    // instead of the single field would fail one of these two lines.
    EXPECT_TRUE(ManagedFieldHasAttribute(FindManagedField(ClassOf<Sample>(), "label"), mark));
    EXPECT_FALSE(ManagedFieldHasAttribute(FindManagedField(ClassOf<Sample>(), "count"), mark));
    EXPECT_TRUE(ManagedMethodHasAttribute(FindMethod(ClassOf<Sample>(), "Add", 1), mark));
    EXPECT_FALSE(ManagedMethodHasAttribute(FindMethod(ClassOf<Sample>(), "Scale", 2), mark));
}

TEST(TrxMetadata, ClassesOfAStaticLibraryImageAreFoundByName)
{
    // Linked from a static library that nothing else references: only the
    // image's registration function, named by the program, keeps them.
    Image* image = FindImage(kStaticImage);
    // Stops here if the image is absent, since the lookups below need it.
    ASSERT_NE(image, nullptr);
    Class* linked = FindManagedClassInImage(image, "Game", "Linked");
    ASSERT_NE(linked, nullptr);
    EXPECT_NE(FindManagedField(linked, "value"), nullptr);
    Object* instance = NewManagedObject(linked);
    Exception* failure = nullptr;
    // Going through a call, and not just a name lookup, shows that the method's code was linked in
    // along with its metadata.
    Object* value = InvokeManagedMethod(FindMethod(linked, "Value", 0), instance, nullptr, 0, &failure, false);
    ASSERT_EQ(failure, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxManagedValue(value)), 3);
    // Too late once sealed: refused, not silently lost.
    LogCapture capture;
    EXPECT_FALSE(AddImageRegistration([]() {}));
    // The refusal is reported twice, by the false result and by this message, so a registration
    // that ignores the result still leaves a trace in the log.
    EXPECT_TRUE(capture.Contains("added after the metadata was sealed"));
}
