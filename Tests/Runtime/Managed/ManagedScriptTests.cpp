// Script assets: their stored form, finding their class and shared record,
// the scripting manager's list, and script components bound through the
// stored script reference.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Managed/AwakeOrderTable.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/ManagedScript.h"
#include "Runtime/Managed/ManagedScriptCache.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace Misnamed
{
// Spelt is registered in TestScripts.dll under the managed namespace Misnamed, the pair NewScript
// must be given to find it.
TRX_MANAGED_IMAGE("TestScripts.dll", "Misnamed");

// Methods that mean messages and miss them: by case, a letter left out, two
// letters swapped, one letter added; and names that are not near any.
class Spelt : public NorvaEngine::ManagedBehaviour
{
public:
    void update() {}
    void Updte() {}
    void Upadte() {}
    void Startt() {}
    void Start() {}
    void Jump() {}
    void OnDestroyed2() {}

    TRX_DECLARE_CLASS(Spelt, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(update, Updte, Upadte, Startt, Start, Jump, OnDestroyed2)
};
} // namespace Misnamed

namespace
{
template<class T>
T* ScriptProduce()
{
    // No instance ID is asked for, yet the object receives a real one, which lets a PPtr made from
    // it resolve later. Nothing is awake at this point, and the caller must end the object with
    // DestroyObject.
    return static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}

class ManagedScriptTest : public ScriptingTest
{
protected:
    // Fills in the names and the order before AwakeAfterLoad, the sequence a loaded asset goes
    // through: fields first, then awake. A script that has had neither step still reports type -1.
    // The caller owns the result and destroys it.
    ManagedScript* NewScript(const char* className, const char* nameSpace = "", const char* assembly = "TestScripts.dll", int32_t order = 0)
    {
        ManagedScript* script = ScriptProduce<ManagedScript>();
        script->Init("", className, nameSpace, assembly, false);
        script->SetExecutionOrder(order);
        script->AwakeAfterLoad(4);
        return script;
    }
};
} // namespace

TEST_F(ManagedScriptTest, StoredFormHoldsTheNamesAfterOrderAndHashWithoutTheText)
{
    ManagedScript* script = ScriptProduce<ManagedScript>();
    script->SetName("M");
    script->Init("text that is not stored", "Mover", "AB", "X.dll", true);
    script->SetExecutionOrder(-3);
    const Bytes bytes = WriteValue(*script);
    // m_Name "M" (8), order (4), hash (16), "Mover" (4+5+3), "AB" (4+2+2), "X.dll" (4+5+3), flag (1).
    ASSERT_EQ(bytes.size(), 8u + 4u + 16u + 12u + 8u + 12u + 1u);
    // The name takes 8 bytes: 4 for its length, 1 for the letter and 3 of padding up to the next
    // multiple of four. The order follows at once, with -3 compared as its unsigned bit pattern.
    EXPECT_EQ(ReadU32(bytes, 8), uint32_t(-3));
    // 8 + 4 + 16 = 28 is where the class name's length stands. Its letters fill bytes 32 to 36,
    // and three padding bytes bring the next string to 40.
    EXPECT_EQ(ReadU32(bytes, 28), 5u);
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 37), "Mover");
    // The flag is the last of the 61 bytes and has no padding after it, so back() reaches it
    // directly.
    EXPECT_EQ(bytes.back(), 1);

    ManagedScript* read = ScriptProduce<ManagedScript>();
    ReadValueWith<BinaryReadTransfer>(bytes, *read);
    EXPECT_EQ(read->GetScriptClassName(), "Mover");
    EXPECT_EQ(read->GetNamespace(), "AB");
    EXPECT_EQ(read->GetAssemblyName(), "X.dll");
    EXPECT_EQ(read->GetExecutionOrder(), -3);
    EXPECT_TRUE(read->IsEditorScript());
    EXPECT_EQ(read->GetScriptFullClassName(), "AB.Mover");
    EXPECT_EQ(read->GetScriptText(), "");

    const TypeTree tree = BuildTypeTree(*script, "ManagedScript");
    EXPECT_EQ(tree.GetNode(0).version, 4);
    // The type tree must describe the same layout as the bytes. A node for the text here would
    // make a reader that follows the tree expect data that was not written.
    EXPECT_TRUE(TypeTree::FindNodeByPath(tree.Root(), "m_Script").IsNull());
    const TypeTreeIterator hash = TypeTree::FindNodeByPath(tree.Root(), "m_PropertiesHash");
    ASSERT_FALSE(hash.IsNull());
    EXPECT_STREQ(hash.Type(), "Hash128");
    DestroyObject(read);
    DestroyObject(script);
}

TEST_F(ManagedScriptTest, AnOldScriptNamesItsAssemblyByTheStoredIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* nameSpace;
        const char* assembly;
        const char* expectedNamespace;
    };
    // The special identifier stands for the engine's assembly and also replaces the stored
    // namespace, Old becoming NorvaEngine. The ordinary one is wrapped, MyScripts becoming
    // "Assembly - MyScripts.dll", and its namespace stays Old.
    const Case cases[] = {{"Norva Engine Special", "Old", "NorvaEngine.dll", "NorvaEngine"}, {"MyScripts", "Old", "Assembly - MyScripts.dll", "Old"}};
    for (const Case& c : cases)
    {
        // A version-1 layout: the identifier where the assembly name is now.
        ManagedScript* source = ScriptProduce<ManagedScript>();
        source->Init("", "Mover", c.nameSpace, c.identifier, false);
        const Bytes bytes = WriteValue(*source);
        TypeTree current = BuildTypeTree(*source, "ManagedScript");
        // The bytes are in today's form; what makes them pass for old data is the altered tree.
        // That works because the identifier and the assembly name are both strings at the same
        // place, so relabelling the version and one node is enough.
        current.GetNode(0).version = 1;
        // The index has to be found before the rename below, since the path lookup goes by the
        // node's present name.
        const size_t assembly = TypeTree::FindNodeByPath(current.Root(), "m_AssemblyName").GetNodeIndex();
        current.InternString("m_AssemblyIdentifier", current.GetNode(assembly).nameOffset);

        ManagedScript* read = ScriptProduce<ManagedScript>();
        // Conversion is driven by the altered tree, not by the fixed current layout, which is what
        // brings the version-1 handling into play.
        ConvertValue(bytes, current, *read, "ManagedScript");
        EXPECT_EQ(read->GetAssemblyName(), c.assembly) << c.identifier;
        EXPECT_EQ(read->GetNamespace(), c.expectedNamespace) << c.identifier;
        DestroyObject(read);
        DestroyObject(source);
    }
}

TEST_F(ManagedScriptTest, AScriptFindsItsClassAndAMissingClassSharesTheNullRecord)
{
    ManagedScript* found = NewScript("Mover");
    EXPECT_EQ(found->GetClass(), TestClass("", "Mover"));
    EXPECT_EQ(found->GetScriptType(), 0);
    ManagedScript* missing = NewScript("NoSuchClass", "Nowhere");
    EXPECT_EQ(missing->GetClass(), nullptr);
    // A lookup that failed gives -7, which is distinct from the -1 of the script below that was
    // given no names and not woken.
    EXPECT_EQ(missing->GetScriptType(), -7);
    ManagedScript* unresolved = ScriptProduce<ManagedScript>();
    EXPECT_EQ(unresolved->GetScriptType(), -1);
    DestroyObject(unresolved);

    EXPECT_EQ(FindScriptForClass(TestClass("", "Mover")), found);
    // This search goes by the name stored in the script, so it finds a script even when that name
    // leads to no class.
    EXPECT_EQ(FindScriptByClassName("NoSuchClass"), missing);
    // No script asset names Receiver in this test, and the search covers script assets rather than
    // managed classes, hence null.
    EXPECT_EQ(FindScriptByClassName("Receiver"), nullptr);
    DestroyObject(missing);
    DestroyObject(found);
    // A listed script that is gone is skipped.
    EXPECT_EQ(FindScriptForClass(TestClass("", "Mover")), nullptr);
}

TEST_F(ManagedScriptTest, ANonZeroOrderOfAnyScriptOfTheClassWins)
{
    // The script with order 0 comes first and the one with 100 second, so the shared record has to
    // take up the later value. Zero counts as no order given and does not compete with it.
    ManagedScript* first = NewScript("Receiver", "", "TestScripts.dll", 0);
    ManagedScript* second = NewScript("Receiver", "", "TestScripts.dll", 100);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(first->GetScriptCache()->GetExecutionOrder(), 100);
    DestroyObject(second);
    DestroyObject(first);
}

TEST(ManagedScriptTypes, WarningsNameTheClass)
{
    // An empty class name is printed as 'Unknown'. The text for -7 further down does not use the
    // name it is given.
    EXPECT_EQ(GetScriptTypeWarning(-4, ""), "The class named 'Unknown' is abstract. The script class can't be abstract!");
    EXPECT_EQ(GetScriptTypeWarning(-2, "Foo"), "The class named 'Foo' is not derived from ManagedBehaviour or ScriptableObject!");
    EXPECT_EQ(GetScriptTypeWarning(-7, "Foo"), "The referenced script on this Behaviour is missing!");
    // Codes without a warning give an empty string, so a caller can test for emptiness before
    // logging.
    EXPECT_EQ(GetScriptTypeWarning(5, "Foo"), "");
    EXPECT_EQ(GetScriptTypeWarning(0, "Foo"), "");
    EXPECT_TRUE(IsValidScriptType(2));
    EXPECT_FALSE(IsValidScriptType(-1));
}

TEST_F(ManagedScriptTest, AStoredScriptReferenceBindsTheComponentToItsClass)
{
    ManagedScript* script = NewScript("Mover");
    ManagedBehaviour* source = ScriptProduce<ManagedBehaviour>();
    source->SetScript(PPtr<ManagedScript>(script), nullptr);
    ASSERT_NE(source->GetInstance(), nullptr);
    const Bytes bytes = WriteValue(*source);

    ManagedBehaviour* read = ScriptProduce<ManagedBehaviour>();
    // The script has to be alive here: the bytes carry a reference to it, and the class is reached
    // through that reference.
    ReadValueWith<BinaryReadTransfer>(bytes, *read);
    EXPECT_EQ(read->GetScript(), PPtr<ManagedScript>(script));
    EXPECT_EQ(read->GetClass(), TestClass("", "Mover"));
    // Reading alone has made the instance; neither SetScript nor AwakeAfterLoad was called on this
    // component.
    EXPECT_NE(read->GetInstance(), nullptr);
    // With an empty namespace the display name is the bare class name, without a leading dot.
    EXPECT_EQ(read->GetScriptDisplayName(), "Mover");
    DestroyObject(read);
    DestroyObject(source);
    DestroyObject(script);
}

TEST_F(ManagedScriptTest, AComponentWhoseScriptClassIsMissingIsKeptWithoutAnInstance)
{
    ManagedScript* script = NewScript("Gone", "Nowhere");
    ManagedBehaviour* behaviour = ScriptProduce<ManagedBehaviour>();
    // Capture starts before SetScript because binding is the step that logs the warning.
    LogCapture log;
    behaviour->SetScript(PPtr<ManagedScript>(script), nullptr);
    EXPECT_TRUE(log.Contains("The referenced script on this Behaviour is missing!"));
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptType(), -7);
    // There is no class to ask, so the name comes from what the script asset stores, namespace
    // included.
    EXPECT_EQ(behaviour->GetScriptDisplayName(), "Nowhere.Gone");
    // Nothing runs, nothing fails.
    behaviour->AwakeAfterLoad(3);
    behaviour->Update();
    DestroyObject(behaviour);
    DestroyObject(script);
}

TEST_F(ManagedScriptTest, AScriptedAssetScriptIsRefusedByAScriptComponentOnAGameObject)
{
    ManagedScript* settings = NewScript("Settings");
    // Type 1 marks a scripted-asset class, where Mover's is 0. The refusal below depends on that
    // difference, so the test stops here if it does not hold.
    ASSERT_EQ(settings->GetScriptType(), 1);
    ManagedBehaviour* loose = ScriptProduce<ManagedBehaviour>();
    // Without a game object (a scripted asset) the script is accepted.
    EXPECT_TRUE(loose->CanAssignScript(PPtr<ManagedScript>(settings)));
    loose->SetScript(PPtr<ManagedScript>(settings), nullptr);
    EXPECT_NE(loose->GetInstance(), nullptr);
    // Once it runs a scripted-asset script, a script component's is refused.
    ManagedScript* mover = NewScript("Mover");
    EXPECT_FALSE(loose->CanAssignScript(PPtr<ManagedScript>(mover)));
    DestroyObject(loose);
    DestroyObject(mover);
    DestroyObject(settings);
}

TEST_F(ManagedScriptTest, TheAwakeOrderTableOrdersScriptComponentsByTheirScript)
{
    // The table is a global that must be absent at the start; the test creates it and has to
    // remove it again.
    ASSERT_EQ(GetAwakeOrderTable(), nullptr);
    CreateAwakeOrderTable();
    const AwakeOrderTable* table = GetAwakeOrderTable();
    ASSERT_NE(table, nullptr);
    // There is one entry for each registered runtime type, so the size follows the type registry.
    EXPECT_EQ(table->GetEntryCount(), GetRuntimeTypeCount());
    EXPECT_EQ(table->GetBucketOverride(TypeOf<ManagedBehaviour>()), 14);
    // A null type is answered with the same bucket as ManagedBehaviour.
    EXPECT_EQ(table->GetBucketOverride(nullptr), 14);

    ManagedScript* script = NewScript("Mover", "", "TestScripts.dll", 7);
    ManagedBehaviour* bound = ScriptProduce<ManagedBehaviour>();
    bound->SetScript(PPtr<ManagedScript>(script), nullptr);
    ManagedBehaviour* loose = ScriptProduce<ManagedBehaviour>();
    ManagedScript* other = ScriptProduce<ManagedScript>();
    // The order comes from the script bound to the component, here 7. A component without a
    // script, an object that is not a script component and a null object all give 0.
    EXPECT_EQ(table->GetOrder(bound, TypeOf<ManagedBehaviour>()), 7);
    EXPECT_EQ(table->GetOrder(loose, TypeOf<ManagedBehaviour>()), 0);
    EXPECT_EQ(table->GetOrder(other, TypeOf<ManagedScript>()), 0);
    EXPECT_EQ(table->GetOrder(nullptr, TypeOf<ManagedBehaviour>()), 0);

    // The table pointer held above is dead after this call, so nothing below may use it.
    DestroyAwakeOrderTable();
    EXPECT_EQ(GetAwakeOrderTable(), nullptr);
    DestroyObject(other);
    DestroyObject(loose);
    DestroyObject(bound);
    DestroyObject(script);
}

TEST_F(ManagedScriptTest, AMethodNamedLikeAMessageIsReportedOnceWhenItsClassIsBuilt)
{
    // The warnings come while the class's record is built, which NewScript sets off, so the
    // capture must already be in place.
    LogCapture log;
    ManagedScript* script = NewScript("Spelt", "Misnamed");
    ASSERT_NE(script->GetClass(), nullptr);
    const char* const expected[][2] = {{"update", "Update"}, {"Updte", "Update"}, {"Upadte", "Update"}, {"Startt", "Start"}};
    for (const auto& pair : expected)
        EXPECT_EQ(log.Count(std::string("The script Misnamed.Spelt has a method ") + pair[0] + ", named like the message " + pair[1] +
                            " but not it: it is never called as that message."),
                  1u)
            << pair[0];
    // The loop would not notice surplus warnings. A total of four also shows that Start, which is
    // spelled correctly, and Jump and OnDestroyed2, which are too far from any message, stay
    // silent.
    EXPECT_EQ(log.Count("named like the message"), 4u);
    // A second script of the class shares the record and says nothing new.
    ManagedScript* again = NewScript("Spelt", "Misnamed");
    EXPECT_EQ(log.Count("named like the message"), 4u);
    DestroyObject(again);
    DestroyObject(script);
}

TRX_DEFINE_CLASS(Misnamed::Spelt)
