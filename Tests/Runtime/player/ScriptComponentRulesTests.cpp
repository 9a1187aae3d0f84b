/*
 * Checks the rules for adding, finding, cloning and destroying objects and components, with fakes
 * answering in place of a scripting host. Each managed test class has a record of what the host
 * would say about it; a test edits a record, then calls the engine, whose questions reach the
 * fakes through the installed seam. The fixture blanks the records before each test and afterwards
 * destroys the tracked objects before it takes the seam away. Refusals to add a component are
 * compared by their full text, so the wording and the order of the checks are both fixed here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Runtime.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/Managed/UserAuthorizationDialog.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/ObjectCloning.h"
#include "Runtime/player/application/PlatformIdentity.h"
#include "Runtime/web/WWW.h"
#include "Tests/common/LogCapture.h"

// A concrete 3D collider (the engine has none yet): registered under the
// collider class ID that the conflict rules name, below Collider.
class TestBoxCollider : public Norva::Component
{
    NORVA_DECLARE_OBJECT(TestBoxCollider, Norva::Component)
public:
    TestBoxCollider(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
};
NORVA_IMPLEMENT_OBJECT(TestBoxCollider)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestBoxCollider)

namespace
{
constexpr int32_t kTestBoxColliderClassID = 65;

// Registration happens during static initialization, so the type is known before the first test
// runs.
NativeClassRegistrar s_TestBoxColliderRegistrar([] {
    TypeRegistrationDescriptor d = MakeTypeDescriptor<TestBoxCollider>(kTestBoxColliderClassID, "TestBoxCollider", "");
    // The base is looked up by class ID and makes this type count as a Collider; a rule written
    // against Collider reaches it only through this link.
    d.base = FindTypeByClassIDAny(ClassID::Collider);
    TypeRegistry::RegisterType(d);
});
}

// The managed classes of these tests, registered with the runtime in an image
// of their own; a script record per class says what the host would answer.
namespace
{
class TestManagedBehaviour : public trx::Object {};
class TestRigidbody2D : public trx::Object {};
class TestBoxColliderScriptType : public trx::Object {};
class TestPlayer : public TestManagedBehaviour {};
class TestFastPlayer : public TestPlayer {};
class TestHelper : public TestManagedBehaviour {};
class TestDialog : public TestManagedBehaviour {};

constexpr const char* kTestImage = "ScriptRulesTests.dll";
const auto kBaseClass = trx::RegisterClass<TestManagedBehaviour>(kTestImage, "NorvaEngine", "ManagedBehaviour");
const auto kRigidbodyClass = trx::RegisterClass<TestRigidbody2D>(kTestImage, "NorvaEngine", "Rigidbody2D");
// Carries the same name as the native collider registered above, so a script that requires this
// class leads to that native type and its conflict rules.
const auto kBoxColliderClass = trx::RegisterClass<TestBoxColliderScriptType>(kTestImage, "NorvaEngine", "TestBoxCollider");
const auto kPlayerClass = trx::RegisterClass<TestPlayer>(kTestImage, "", "Player").Parent<TestManagedBehaviour>();
const auto kFastPlayerClass = trx::RegisterClass<TestFastPlayer>(kTestImage, "", "FastPlayer").Parent<TestPlayer>();
const auto kHelperClass = trx::RegisterClass<TestHelper>(kTestImage, "", "Helper").Parent<TestManagedBehaviour>();
const auto kDialogClass = trx::RegisterClass<TestDialog>(kTestImage, "", "UserAuthorizationDialog").Parent<TestManagedBehaviour>();

// What the fake host knows about one class. With hasScript false the class counts as a built-in
// type: it has no script info and cannot be found by name, whatever info holds.
struct ScriptRecord
{
    ScriptingClassPtr klass;
    bool hasScript;
    ManagedScriptInfo info;
};

// The records read the class handles made above. Statics of one source file are initialized in the
// order they are defined, so the registrations have to stay before the records.
ScriptRecord s_MonoBase = {kBaseClass.GetClass(), false, {}};
ScriptRecord s_Rigidbody2DType = {kRigidbodyClass.GetClass(), false, {}};
ScriptRecord s_BoxColliderType = {kBoxColliderClass.GetClass(), false, {}};
ScriptRecord s_Player = {kPlayerClass.GetClass(), true, {}};
ScriptRecord s_FastPlayer = {kFastPlayerClass.GetClass(), true, {}};
ScriptRecord s_Helper = {kHelperClass.GetClass(), true, {}};
ScriptRecord s_Dialog = {kDialogClass.GetClass(), true, {}};
// The fakes search this list and SetUp resets through it. A record left out would be unknown to
// the engine and would carry its edits into the next test.
ScriptRecord* const s_All[] = {&s_MonoBase, &s_Rigidbody2DType, &s_BoxColliderType, &s_Player, &s_FastPlayer, &s_Helper, &s_Dialog};

// Answers from the record of exactly this class, without walking up to a base class. An unknown
// class and a class without a script both give false and leave out untouched.
bool FakeGetScriptInfo(ScriptingClassPtr klass, ManagedScriptInfo& out)
{
    for (const ScriptRecord* record : s_All)
    {
        if (record->klass != klass)
            continue;
        if (!record->hasScript)
            return false;
        out = record->info;
        // The name is filled in after the copy, because the copy would overwrite it; tests
        // therefore never need to set scriptName in a record.
        out.scriptName = GetManagedClassName(klass);
        return true;
    }
    return false;
}

// Compares the bare class name, without a namespace, and passes over the built-in types, so
// "Rigidbody2D" gives null here and has to be resolved as a native component.
ScriptingClassPtr FakeFindByName(const char* name)
{
    for (const ScriptRecord* record : s_All)
    {
        if (record->hasScript && std::strcmp(GetManagedClassName(record->klass), name) == 0)
            return record->klass;
    }
    return nullptr;
}

// Only Rigidbody2D has a managed counterpart in these tests; every other class ID gets null.
ScriptingClassPtr FakeNativeType(int32_t classID)
{
    return classID == ClassID::Rigidbody2D ? s_Rigidbody2DType.klass : nullptr;
}

const ManagedScriptSeam kFakeSeam = {&FakeGetScriptInfo, &FakeFindByName, &FakeNativeType};

// Fixture that owns the seam and the cleanup. Objects made through NewGameObject or passed to
// Track are destroyed after the test, even when an ASSERT leaves it early.
class ScriptRulesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Binding lookups take real managed objects.
        trx::Initialize("Script Rules Test Domain");
    }
    void SetUp() override
    {
        SetManagedScriptSeam(&kFakeSeam);
        // Tests store pointers to their own local arrays in requiredTypes. Blanking the records
        // here keeps a later test from following a pointer to an array that has gone.
        for (ScriptRecord* record : s_All)
            record->info = ManagedScriptInfo();
    }
    void TearDown() override
    {
        // Withdrawing the request and then asking for the dialog leaves none behind, in case a
        // test stopped while one was open. The dialog is not in m_Objects, so the loop below would
        // miss it.
        SetUserAuthorizationRequestPending(false);
        GetUserAuthorizationDialog();
        // Goes from newest to oldest, so children created after their parents go first. The lookup
        // by ID skips whatever the test, or the destruction of another object, has already
        // removed.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceID(*it, true))
            {
                // The checked destroy refuses asset bundles, so going through it would leave the
                // bundle alive after the test.
                if (object->Is<AssetBundle>())
                    DestroyObjectInternal(object);
                else
                    DestroyObjectChecked(object);
            }
        }
        SetManagedScriptSeam(nullptr);
        ShutdownBatchDeleteThread();
    }
    GameObject* NewGameObject(const char* name = "Obj")
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        Track(gameObject);
        return gameObject;
    }
    template<class T>
    T* Track(T* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // Holds IDs and not pointers, because an object may be destroyed before TearDown; an ID can be
    // looked up again, a stale pointer cannot be tested.
    std::vector<InstanceID> m_Objects;
};
}

TEST_F(ScriptRulesTest, ScriptStateRefusalsInTheirOrder)
{
    struct Case
    {
        int32_t state;
        bool editor;
        const char* message;
    };
    // The first three rows fix the order of the checks. A file name mismatch wins over the editor
    // flag, and the editor flag wins over the interface state: the same state gives the 'Editor'
    // folder message with the flag set and the interface message without it. The last row uses a
    // state with no message of its own and falls through to the base class complaint.
    const Case cases[] = {
        {kScriptStateFileNameMismatch, true, "Can't add script behaviour Player. The scripts file name does not match the name of the class defined in the script!"},
        {kScriptStateInterface, true, "Can't add script behaviour Player because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
        {kScriptStateInterface, false, "Can't add script behaviour Player. The script can't be an interface!"},
        {kScriptStateAbstract, false, "Can't add script behaviour Player. The script class can't be abstract!"},
        {kScriptStateCompiling, false, "Script Player has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {kScriptStateGeneric, false, "Can't add script behaviour Player. Generic ManagedBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour Player. The script needs to derive from ManagedBehaviour!"},
    };
    GameObject* gameObject = NewGameObject();
    for (const Case& c : cases)
    {
        s_Player.info.state = c.state;
        s_Player.info.isEditorScript = c.editor;
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(*gameObject, "Player", &error));
        EXPECT_EQ(c.message, error);
    }
    // Only the Transform is left, so none of the refusals left a half-added script behind.
    EXPECT_EQ(1u, gameObject->GetComponentCount());
}

TEST_F(ScriptRulesTest, ScriptByNameAddsItsRequiredComponentsFirst)
{
    const ScriptingClassPtr required[] = {s_Rigidbody2DType.klass, s_Helper.klass};
    s_Player.info.requiredTypes = required;
    s_Player.info.requiredTypeCount = 2;
    GameObject* gameObject = NewGameObject("Hero");
    std::string error;
    // The class is registered without a namespace and the fake compares bare names, so this
    // succeeds only if the "NorvaEngine." prefix is dropped before the lookup.
    Norva::Component* added = AddComponent(*gameObject, "NorvaEngine.Player", &error);
    ASSERT_NE(nullptr, added) << error;
    ASSERT_TRUE(added->Is<ManagedBehaviour>());
    EXPECT_EQ(s_Player.klass, static_cast<ManagedBehaviour*>(added)->GetClass());
    // Transform, Rigidbody2D, Helper and Player make four. Requirements are added in the order
    // they are listed and before the script that asks for them, which gives the indices checked
    // below.
    ASSERT_EQ(4u, gameObject->GetComponentCount());
    EXPECT_STREQ("Rigidbody2D", gameObject->GetComponentAtIndex(1).GetClassName());
    EXPECT_EQ(s_Helper.klass, static_cast<ManagedBehaviour&>(gameObject->GetComponentAtIndex(2)).GetClass());
    EXPECT_EQ("Hero (Player)", GetObjectDisplayName(added));

    // The only Helper cannot go while Player requires it... through native
    // rules only; scripts' requirements are checked when adding.
    std::string removeError;
    EXPECT_TRUE(CanRemoveComponent(gameObject->GetComponentAtIndex(2), &removeError));

    // Binding lookups find a script by its class or a base class of it.
    EXPECT_EQ(added, FindComponentForBinding(*gameObject, ClassID::ManagedBehaviour, trx::New<TestPlayer>()));
    EXPECT_EQ(nullptr, FindComponentForBinding(*gameObject, ClassID::ManagedBehaviour, trx::New<TestFastPlayer>()));
    // With no managed object to compare, the class ID alone decides, and a class the object lacks
    // gives null.
    EXPECT_EQ(&gameObject->GetComponentAtIndex(1), FindComponentForBinding(*gameObject, ClassID::Rigidbody2D, nullptr));
    EXPECT_EQ(nullptr, FindComponentForBinding(*gameObject, ClassID::Camera, nullptr));
}

// Rigidbody2D is accepted first; the collider then conflicts both with it
// (pending) and with the existing 2D collider: the existing one is named.
TEST_F(ScriptRulesTest, ConflictWithAnExistingComponentIsReportedBeforeOneWithAPendingComponent)
{
    // The order matters: Rigidbody2D has to be accepted first so that the collider has a pending
    // component to conflict with as well as an existing one.
    const ScriptingClassPtr required[] = {s_Rigidbody2DType.klass, s_BoxColliderType.klass};
    s_Player.info.requiredTypes = required;
    s_Player.info.requiredTypeCount = 2;
    GameObject* gameObject = NewGameObject("Hero");
    ASSERT_NE(nullptr, AddComponent(*gameObject, "CircleCollider2D", nullptr));
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(*gameObject, "Player", &error));
    EXPECT_EQ("Can't add component 'TestBoxCollider' to Hero because it conflicts with the existing 'CircleCollider2D' derived component!", error);
    // Transform and CircleCollider2D only. Rigidbody2D had already passed its own check but was
    // not added, so a refused requirement leaves the object as it was.
    EXPECT_EQ(2u, gameObject->GetComponentCount());
}

TEST_F(ScriptRulesTest, SingleInstanceScriptsAreRefusedOnce)
{
    s_Player.info.singleInstanceClass = s_Player.klass;
    // FastPlayer names Player as its single-instance class, so the two exclude each other in
    // either order, not just two of the same kind.
    s_FastPlayer.info.singleInstanceClass = s_Player.klass;
    GameObject* gameObject = NewGameObject("Hero");
    ASSERT_NE(nullptr, AddComponent(*gameObject, "Player", nullptr));
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(*gameObject, "Player", &error));
    EXPECT_EQ("Can't add 'Player' to Hero because a 'Player' is already added to the game object!", error);
    EXPECT_EQ(nullptr, AddComponent(*gameObject, "FastPlayer", &error));
    EXPECT_EQ("Can't add 'FastPlayer' to Hero because a 'Player' is already added to the game object!", error);

    GameObject* other = NewGameObject("Other");
    ASSERT_NE(nullptr, AddComponent(*other, "FastPlayer", nullptr));
    EXPECT_EQ(nullptr, AddComponent(*other, "Player", &error));
    // The second line appears here because the component in the way is a FastPlayer, while the
    // limit is on Player. In the cases above the existing component is a Player itself and the
    // first line says enough.
    EXPECT_EQ("Can't add 'Player' to Other because a 'FastPlayer' is already added to the game object!\nA GameObject can only contain one 'Player' component.", error);
}

TEST_F(ScriptRulesTest, DestroyRefusesAssetBundlesAndScriptsBeingDestroyed)
{
    AssetBundle* bundle = Track(static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread)));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(61u, bundle->GetHideFlags());
    GameObject* gameObject = NewGameObject();
    auto* script = static_cast<ManagedBehaviour*>(AddComponent(*gameObject, "Helper", nullptr));
    ASSERT_NE(nullptr, script);
    {
        LogCapture log;
        DestroyObjectChecked(bundle);
        // Puts the script in the state it would have during its own destruction, without starting
        // one, so that the next call counts as a second destroy.
        script->SetBeingDestroyed();
        DestroyObjectChecked(script);
        EXPECT_TRUE(log.Contains("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle."));
        EXPECT_TRUE(log.Contains("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy."));
    }
    // Both refusals are only logged, so the survivors are checked too: the bundle can still be
    // found, and the object still has its Transform and Helper.
    EXPECT_EQ(bundle, FindObjectByInstanceID(bundle->GetInstanceID(), true));
    EXPECT_EQ(2u, gameObject->GetComponentCount());
}

TEST_F(ScriptRulesTest, TagsFromScriptNames)
{
    // The tag manager is a global entry in the manager table. The old one is kept, possibly null,
    // and put back at the end so that other tests see no change.
    Object* previous = GetGameManagerPtr(kTagManagerIndex);
    auto* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    ASSERT_NE(nullptr, tags);
    tags->Reset();
    SetGameManager(kTagManagerIndex, tags);
    EXPECT_EQ(5, TagFromScriptName("MainCamera"));
    {
        LogCapture log;
        // A null name and an undefined one both give -1 but log different messages.
        EXPECT_EQ(-1, TagFromScriptName(nullptr));
        EXPECT_EQ(-1, TagFromScriptName("NoSuchTag"));
        EXPECT_TRUE(log.Contains("Tag: tag name is null."));
        EXPECT_TRUE(log.Contains("Tag: NoSuchTag is not defined."));
    }
    // The table is restored before the temporary manager is destroyed; in the other order it would
    // for a moment point to a dead object.
    SetGameManager(kTagManagerIndex, previous);
    DestroyObjectInternal(tags);
}

TEST_F(ScriptRulesTest, ComponentsInChildrenSkipInactiveOnesUnlessAsked)
{
    GameObject* root = NewGameObject("Root");
    GameObject* hidden = NewGameObject("Hidden");
    GameObject* below = NewGameObject("Below");
    hidden->GetTransform()->SetParent(root->GetTransform());
    below->GetTransform()->SetParent(hidden->GetTransform());
    // Hides Below as well, although its own active flag is not touched: a search that skips
    // inactive objects ends with Root alone.
    hidden->SetActive(false);
    dynamic_array<Norva::Component*> found(kMemTempAlloc);
    GetComponentsInChildren(*root, false, TypeOf<Transform>(), found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(root->GetTransform(), found[0]);
    found.clear();
    GetComponentsInChildren(*root, true, TypeOf<Transform>(), found);
    ASSERT_EQ(3u, found.size());
    // Root, Hidden, Below: a parent comes before its children in the result.
    EXPECT_EQ(below->GetTransform(), found[2]);
}

TEST_F(ScriptRulesTest, HiddenInactiveGameObjectAndTheAuthorizationDialog)
{
    GameObject* gameObject = Track(CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", nullptr));
    ASSERT_NE(nullptr, gameObject);
    EXPECT_EQ(1u, gameObject->GetHideFlags());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_NE(nullptr, gameObject->GetTransform());

    EXPECT_EQ(nullptr, GetUserAuthorizationDialog());
    SetUserAuthorizationRequestPending(true);
    Norva::Component* dialog = GetUserAuthorizationDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(s_Dialog.klass, static_cast<ManagedBehaviour*>(dialog)->GetClass());
    EXPECT_EQ(1u, dialog->GetGameObject().GetHideFlags());
    // Asking again while the request is pending returns the same dialog and does not create a
    // second one.
    EXPECT_EQ(dialog, GetUserAuthorizationDialog());
    // The ID is taken while the dialog is alive, since the pointer must not be used once the
    // request is withdrawn.
    const InstanceID dialogObject = dialog->GetGameObjectInstanceID();
    SetUserAuthorizationRequestPending(false);
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog());
    EXPECT_EQ(nullptr, FindObjectByInstanceID(dialogObject, true));
}

TEST_F(ScriptRulesTest, InstantiatePlacesTheCloneAndNamesIt)
{
    GameObject* source = NewGameObject("Ship");
    GameObject* parent = NewGameObject("Fleet");
    parent->GetTransform()->SetPosition(Vector3f(10, 0, 0));
    // A quarter turn about the y axis: the sine and cosine of 45 degrees are both 0.7071.
    const Quaternionf rotation(0, 0.70710677f, 0, 0.70710677f);
    Object* clone = Track(InstantiateObjectWithParent(*source, parent->GetTransform(), Vector3f(1, 2, 3), rotation));
    ASSERT_NE(nullptr, clone);
    ASSERT_TRUE(clone->Is<GameObject>());
    GameObject& copy = *static_cast<GameObject*>(clone);
    EXPECT_STREQ("Ship(Clone)", copy.GetName());
    EXPECT_EQ(parent->GetTransform(), copy.GetTransform()->GetParent());
    const Vector3f position = copy.GetTransform()->GetPosition();
    // The position is a world position. The parent stands at x = 10, so reading it as an offset
    // from the parent would give 11 and not 1.
    EXPECT_NEAR(1.0f, position.x, 1e-4f);
    EXPECT_NEAR(3.0f, position.z, 1e-4f);
    EXPECT_NEAR(rotation.y, copy.GetTransform()->GetRotation().y, 1e-4f);
}

// Bits 2 and 4 are set even with all three flags off, which gives 6; all flags on add 1, 16 and
// 64, which makes 87.
TEST(PlayerUtilities, CapabilityBitsAndWebRequestBase)
{
    EXPECT_EQ(6u, GetDeviceCapabilityBits(false, false, false));
    EXPECT_EQ(1u | 6u | 16u | 64u, GetDeviceCapabilityBits(true, true, true));

    // A request that cannot be sent still ends, with its error, and lives by its references.
    WWW* request = CreateWWW("unknown-scheme://x", nullptr, -1, {}, false, 0, 0, 0);
    EXPECT_EQ(1, request->GetRefCount());
    EXPECT_EQ(2, request->GetPriority());
    request->BlockUntilDone();
    // The count goes from 1 to 2, so the first Release returns false. The second drops the last
    // reference and returns true, and request must not be used after it.
    request->Retain();
    EXPECT_FALSE(request->Release());
    EXPECT_TRUE(request->Release());
}
