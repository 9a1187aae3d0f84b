/*
 * Checks the type registry that the test program has already built and numbered: the numbering of
 * the class tree, lookups by name and class ID, and the callbacks that classes supply. Types are
 * numbered depth first, so a class and its descendants fill one unbroken index range, and several
 * tests rest on that. Most tests just read the shared registry; the one that must register a
 * conflicting class rebuilds it in a child process. The last test registers the static modules and
 * runs their initialise and cleanup steps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/player/application/StaticModules.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Tests/Runtime/core/object/ObjectTestClasses.h"
#include "Tests/common/LogCapture.h"

namespace
{
std::vector<std::string> NamesOf(const dynamic_array<const TypeRecord*>& types)
{
    std::vector<std::string> names;
    for (const TypeRecord* type : types)
        names.push_back(type->name);
    return names;
}

// Walks the parent's index range and keeps its direct children, so the result shows the order in
// which siblings were numbered.
std::vector<std::string> ChildrenInIndexOrder(const TypeRecord* parent)
{
    std::vector<std::string> names;
    // descendantCount includes the type itself, so the range ends at index + count, exclusive. A
    // parent at index 10 with a count of 4 has its descendants at 11 to 13; starting one past the
    // parent skips the parent itself.
    for (uint32_t i = parent->runtimeTypeIndex + 1; i < parent->runtimeTypeIndex + parent->descendantCount; ++i)
    {
        const TypeRecord* type = GetTypeByRuntimeTypeIndex(i);
        // Grandchildren lie in the same range and are dropped here.
        if (type->base == parent)
            names.push_back(type->name);
    }
    return names;
}
} // namespace

TEST(TypeRegistry, ObjectIsTheFirstTypeAndItsSubtreeHoldsEveryNativeClass)
{
    const TypeRecord* object = FindTypeByClassID(ClassID::Object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->runtimeTypeIndex, 0u);
    EXPECT_EQ(GetTypeByRuntimeTypeIndex(0), object);
    // The engineClasses total below is one higher, because the light-probe object is registered
    // without being in this list.
    EXPECT_EQ(GetNativeClassCount(), 88);

    int engineClasses = 0;
    int pseudoTypes = 0;
    for (uint32_t i = 0; i < GetRuntimeTypeCount(); ++i)
    {
        const TypeRecord* type = GetTypeByRuntimeTypeIndex(i);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->runtimeTypeIndex, i);
        // Splits the types by class ID: pseudo types must lie outside Object's range, and the rest
        // must derive from Object.
        if (type->classID >= ClassID::kFirstPseudoClassID && type->classID <= ClassID::kLastPseudoClassID)
        {
            // Each pseudo type is a root of its own, after the Object tree.
            ++pseudoTypes;
            EXPECT_EQ(type->descendantCount, 1u);
            EXPECT_GE(i, object->descendantCount);
        }
        else
        {
            EXPECT_TRUE(type->IsDerivedFrom(object)) << type->name;
            // Types whose ID is negative or above the direct limit still have to derive from
            // Object, but are left out of the engine total.
            if (type->classID >= 0 && type->classID <= ClassID::kLargestDirectClassID)
                ++engineClasses;
        }
    }
    // The list's classes and the scene data's light-probe object.
    EXPECT_EQ(engineClasses, 89);
    EXPECT_EQ(pseudoTypes, 12);
    // Object is at index 0 and its count includes itself, so its range ends exactly where the 12
    // pseudo types begin.
    EXPECT_EQ(object->descendantCount, GetRuntimeTypeCount() - 12);
}

TEST(TypeRegistry, ChildrenAreNumberedInByteWiseNameOrder)
{
    EXPECT_EQ(ChildrenInIndexOrder(FindTypeByClassID(ClassID::Collider2D)),
              (std::vector<std::string>{"BoxCollider2D", "CircleCollider2D", "PolygonCollider2D"}));
    // Registered as Zeta, beta, Beta, Alpha; upper case sorts before lower case.
    EXPECT_EQ(ChildrenInIndexOrder(FindTypeByClassID(TestClassID::TestSortBase)),
              (std::vector<std::string>{"TestSortAlpha", "TestSortBeta", "TestSortZeta", "TestSortbeta"}));
}

TEST(TypeRegistry, DerivedTypesComeDepthFirstAndCanSkipAbstractOnes)
{
    dynamic_array<const TypeRecord*> types;
    // The last argument leaves out abstract types, here Texture itself. Siblings follow name
    // order, yet Cubemap comes after Texture2D because it is numbered as a child of it, before the
    // next sibling, Texture2DArray.
    FindAllDerivedTypes(FindTypeByClassID(ClassID::Texture), types, true);
    EXPECT_EQ(NamesOf(types), (std::vector<std::string>{"CubemapArray", "LowerResBlitTexture", "ProceduralTexture", "RenderTexture", "Texture2D", "Cubemap",
                                        "Texture2DArray", "Texture3D"}));

    types.clear();
    FindAllDerivedTypes(FindTypeByClassID(ClassID::Texture), types, false);
    // The eight concrete types above plus the abstract Texture, which comes first because a parent
    // is numbered before its children.
    ASSERT_EQ(types.size(), 9u);
    EXPECT_STREQ(types[0]->name, "Texture");

    dynamic_array<int32_t> ids;
    TypeRegistry::FindAllDerivedClassIDs(ClassID::Collider2D, ids, true);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()),
              (std::vector<int32_t>{ClassID::BoxCollider2D, ClassID::CircleCollider2D, ClassID::PolygonCollider2D}));

    ids.clear();
    // An ID that no class has gives an empty list rather than a failure.
    TypeRegistry::FindAllDerivedClassIDs(99999, ids, false);
    EXPECT_TRUE(ids.empty());
}

TEST(TypeRegistry, LookupsByNameAndClassID)
{
    struct Case
    {
        const char* name;
        // The ID expected for the name, or -1 where the lookup must find nothing. Matching is
        // case-sensitive, so "component" fails while "Component" succeeds.
        int32_t classID;
    };
    const Case cases[] = {
        {"Component", ClassID::Component},
        {"component", -1},
        {"GameObject", ClassID::GameObject},
        {"RectTransform", ClassID::RectTransform},
        {"int", ClassID::PseudoInt},
        {"TestObject", TestClassID::TestObject},
        {"", -1},
        {"NoSuchClass", -1},
        // Made from code only: numbered under Texture, but no name or class ID reaches it.
        {"CubemapArray", -1},
        {"ProceduralMaterial", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassNameToClassID(c.name), c.classID) << c.name;
    EXPECT_EQ(ClassNameToClassID(nullptr), -1);

    // The second argument ignores case when true; with false the same spelling finds nothing.
    EXPECT_EQ(TypeRegistry::FindByName("component", true), FindTypeByClassID(ClassID::Component));
    EXPECT_EQ(TypeRegistry::FindByName("component", false), nullptr);
    // Ignoring case does not help here, as the type is not reachable by name at all.
    EXPECT_EQ(TypeRegistry::FindByName("cubemaparray", true), nullptr);

    EXPECT_STREQ(ClassIDToName(ClassID::Component), "Component");
    EXPECT_STREQ(FindTypeByClassID(ClassID::Component)->nameSpace, "Norva");
    EXPECT_STREQ(FindTypeByClassID(ClassID::Canvas)->nameSpace, "UI");
    // An unknown ID gives an empty string, not null, so the result can be printed or compared
    // directly.
    EXPECT_STREQ(ClassIDToName(99999), "");
    EXPECT_EQ(FindTypeByClassID(-1), nullptr);

    // The range turns a derived-from test into an index comparison: Camera, under Behaviour, falls
    // inside it and Transform falls outside.
    RuntimeTypeIndexRange range = GetRuntimeTypeIndexRange(ClassID::Behaviour);
    EXPECT_EQ(range.first, FindTypeByClassID(ClassID::Behaviour)->runtimeTypeIndex);
    EXPECT_TRUE(range.Contains(FindTypeByClassID(ClassID::Camera)->runtimeTypeIndex));
    EXPECT_FALSE(range.Contains(FindTypeByClassID(ClassID::Transform)->runtimeTypeIndex));
}

TEST(TypeRegistry, UnknownClassIDGetsOneSharedPlaceholder)
{
    const TypeRecord* first = FindTypeByClassIDOrUnregistered(99999);
    ASSERT_NE(first, nullptr);
    // The same pointer comes back for the same ID, so callers can compare records by address;
    // another unknown ID gets a record of its own.
    EXPECT_EQ(FindTypeByClassIDOrUnregistered(99999), first);
    EXPECT_STREQ(first->name, "[UNREGISTERED]");
    EXPECT_EQ(first->classID, 99999);
    EXPECT_EQ(first->size, -1);
    EXPECT_EQ(first->runtimeTypeIndex, kInvalidRuntimeTypeIndex);
    EXPECT_EQ(first->factory, nullptr);
    EXPECT_NE(FindTypeByClassIDOrUnregistered(99998), first);
    // -1 is the maps' reserved key but may still come out of a damaged file.
    const TypeRecord* minusOne = FindTypeByClassIDOrUnregistered(-1);
    ASSERT_NE(minusOne, nullptr);
    EXPECT_EQ(minusOne->classID, -1);
    EXPECT_EQ(FindTypeByClassIDOrUnregistered(-1), minusOne);
}

TEST(TypeRegistry, ClassCallbacksRunInClassIDOrder)
{
    // The list was filled as the classes initialised, before this test ran, so the test reads it
    // and triggers nothing itself.
    EXPECT_EQ(GetTestClassInitializeOrder(),
              (std::vector<int32_t>{TestClassID::TestObject, TestClassID::TestDerivedObject, TestClassID::TestNamedObject}));
}

// The callbacks column of the engine's class list, row by row. Three rows
// supply more than the column gives them, for steps other parts of the
// engine ask of them: ParticleSystem's post step registers its animation
// binding once the animation module's interface exists, and LightmapSettings
// and DirectorPlayer keep the hooks their own subsystems install.
TEST(TypeRegistry, EachClassSuppliesTheCallbacksOfItsRow)
{
    // Bit flags that a row combines with |, so {25, I | P | C} expects all three callbacks, {23,
    // I} just the first, and 0 none.
    const uint32_t I = TypeRegistry::kClassInitialize, P = TypeRegistry::kClassPostInitialize, C = TypeRegistry::kClassCleanup;
    const struct
    {
        int32_t classID;
        uint32_t kinds;
    } rows[] = {
        {1, I | C},   {2, 0},       {3, 0},       {4, I | C},   {5, 0},       {6, 0},       {8, I | C},   {9, 0},
        {11, I | C},  {13, I | C},  {18, 0},      {19, I | C},  {20, I | C},  {21, I | C},  {23, I},      {25, I | P | C},
        {27, I | C},  {28, I | C},  {30, I | C},  {33, I | C},  {43, 0},      {47, I | C},  {48, 0},      {49, 0},
        {50, I | C},  {53, I | C},  {55, I | C},  {56, I | C},  {58, 0},      {60, I | C},  {61, 0},      {62, 0},
        {74, I | C},  {78, 0},      {81, I | C},  {82, I | C},  {83, I | C},  {84, 0},      {89, 0},      {91, I | C},
        {92, I | C},  {93, 0},      {94, 0},      {95, I | C},  {98, 0},      {102, I | C}, {104, I | P | C}, {111, I | C},
        {114, I | C}, {115, 0},     {116, 0},     {117, 0},     {124, 0},     {128, I | C}, {129, I | P | C}, {130, 0},
        {141, 0},     {147, 0},     {148, I | C}, {149, I | C}, {150, 0},     {155, 0},     {157, I | C}, {180, 0},
        {187, 0},     {198, I | P | C}, {199, I}, {207, 0},     {212, I | C}, {213, 0},     {222, I | C}, {223, I | C},
        {224, I | C}, {225, I | C}, {248, 0},     {249, I | C}, {250, 0},     {271, I | C}, {300, I | C}, {301, 0},
        {303, 0},     {310, 0},     {320, I | C},
    };
    // Every row of the list but Object's.
    EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 83u);
    // Uses EXPECT rather than ASSERT, so one run reports every row that differs, each with its
    // class name.
    for (const auto& row : rows)
        EXPECT_EQ(TypeRegistry::GetClassCallbackKinds(row.classID), row.kinds) << ClassIDToName(row.classID);
    // IDs outside the table, below zero or far above the largest row, must give no callbacks.
    EXPECT_EQ(TypeRegistry::GetClassCallbackKinds(-1), 0u);
    EXPECT_EQ(TypeRegistry::GetClassCallbackKinds(1 << 30), 0u);
}

TEST(TypeRegistry, AComponentIsMadeAsItsOwnClassUnderItsRowsBase)
{
    // Known by name and place, and a stored one is made by the class's own
    // factory, its record the class's own.
    const TypeRecord* animator = FindTypeByClassID(ClassID::Animator);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->base, FindTypeByClassID(ClassID::DirectorPlayer));
    // Production goes through the record, so a wrong factory would show up as an object with
    // another class ID or record.
    Object* made = Object::Produce(animator, kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), int32_t(ClassID::Animator));
    EXPECT_EQ(made->GetTypeRecord(), animator);
    // The test holds the raw pointer and must release the object, or it would outlive the test.
    DestroyObject(made);
}

TEST(TypeRegistry, RegistrationAfterNumberingIsRefused)
{
    // Static because the registry works with the address it is given rather than a copy, so the
    // record must not vanish when the test returns.
    static TypeRecord late = {};
    TypeRegistrationDescriptor d = {};
    d.base = TypeOf<Object>();
    d.name = "LateClass";
    d.classID = 5000;
    d.record = &late;
    // Must exist before RegisterType is called, or the message would be logged with nothing
    // capturing it.
    LogCapture capture;
    TypeRegistry::RegisterType(d);
    EXPECT_TRUE(capture.Contains("registered after the types were numbered"));
    EXPECT_EQ(FindTypeByClassID(5000), nullptr);
}

// The conflict check only runs before numbering, so it is exercised on a
// fresh registry in a child process.
TEST(TypeRegistryDeathTest, ConflictingClassIDIsReportedAndTheLaterClassWins)
{
    // In this style the child runs the test program afresh instead of continuing from a fork. It
    // then replaces its own registry, so the parent's numbered one stays intact for the other
    // tests. The child leaves through _Exit, which skips static destructors and exit handlers, and
    // returns 0 just when the message was logged and the second record won.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DestroyTypeRegistry();
            CreateTypeRegistry();
            static TypeRecord first = {};
            static TypeRecord second = {};
            TypeRegistrationDescriptor d = {};
            d.name = "FirstClass";
            d.classID = 7;
            d.record = &first;
            LogCapture capture;
            TypeRegistry::RegisterType(d);
            d.name = "SecondClass";
            d.record = &second;
            TypeRegistry::RegisterType(d);
            bool logged = capture.Contains("ClassID 7 (SecondClass) conflicts with that of another class (FirstClass). Please resolve the conflict.");
            bool laterWins = FindTypeByClassID(7) == &second;
            std::_Exit(logged && laterWins ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StaticModules, EachModuleAddsOneStepToTheFirstThreeLists)
{
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    // Counts are taken first and compared as differences, because the lists may already hold steps
    // from elsewhere.
    uint32_t initialize = callbacks.initialize.GetCount();
    uint32_t secondPhase = callbacks.secondPhase.GetCount();
    uint32_t cleanup = callbacks.cleanup.GetCount();
    uint32_t afterRegistration = callbacks.afterRegistration.GetCount();
    RegisterStaticModules();
    // The realtime GI manager's start-up and shutdown come after the modules.
    EXPECT_EQ(callbacks.initialize.GetCount(), initialize + kStaticModuleCount + 1);
    EXPECT_EQ(callbacks.secondPhase.GetCount(), secondPhase + kStaticModuleCount);
    EXPECT_EQ(callbacks.cleanup.GetCount(), cleanup + kStaticModuleCount + 1);
    EXPECT_EQ(callbacks.afterRegistration.GetCount(), afterRegistration);
    // The JSON-serialization module's builders come from its initialise
    // step, not from being linked in, and leave with its cleanup.
    EXPECT_EQ(GetManagedFieldCommandBuilderCount(), 0u);
    // Registration alone added no builders; running the steps brings the count from 0 to 2, and
    // the cleanup below returns it to 0.
    callbacks.initialize.Invoke();
    EXPECT_EQ(GetManagedFieldCommandBuilderCount(), 2u);
    // Modules that install themselves must not outlive the test.
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetManagedFieldCommandBuilderCount(), 0u);
}
