// The internal-call binding convention: wrappers resolve their lookup names
// against the registrations, native bodies check the objects they get.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Libraries/NorvaEngine/ApplicationCalls.h"
#include "Libraries/NorvaEngine/AsyncOperationCalls.h"
#include "Libraries/NorvaEngine/AnimationCalls.h"
#include "Libraries/NorvaEngine/AudioCalls.h"
#include "Libraries/NorvaEngine/BehaviourCalls.h"
#include "Libraries/NorvaEngine/CameraCalls.h"
#include "Libraries/NorvaEngine/CanvasCalls.h"
#include "Libraries/NorvaEngine/CoreScriptCalls.h"
#include "Libraries/NorvaEngine/CullingGroupCalls.h"
#include "Libraries/NorvaEngine/DebugCalls.h"
#include "Libraries/NorvaEngine/EventCalls.h"
#include "Libraries/NorvaEngine/IMGUICalls.h"
#include "Libraries/NorvaEngine/GUIStyleCalls.h"
#include "Libraries/NorvaEngine/GameObjectCalls.h"
#include "Libraries/NorvaEngine/InputCalls.h"
#include "Libraries/NorvaEngine/InternalCall.h"
#include "Libraries/NorvaEngine/GameCenterCalls.h"
#include "Libraries/NorvaEngine/KeyboardCalls.h"
#include "Libraries/NorvaEngine/NotificationCalls.h"
#include "Libraries/NorvaEngine/AnalyticsCalls.h"
#include "Libraries/NorvaEngine/MathCalls.h"
#include "Libraries/NorvaEngine/MeshCalls.h"
#include "Libraries/NorvaEngine/SpriteCalls.h"
#include "Libraries/NorvaEngine/TextCalls.h"
#include "Libraries/NorvaEngine/MouseEventCalls.h"
#include "Libraries/NorvaEngine/MasterServerCalls.h"
#include "Libraries/NorvaEngine/PingCalls.h"
#include "Libraries/NorvaEngine/ConnectionTestCalls.h"
#include "Libraries/NorvaEngine/NetworkCalls.h"
#include "Libraries/NorvaEngine/ObjectCalls.h"
#include "Libraries/NorvaEngine/ParticleSystemCalls.h"
#include "Libraries/NorvaEngine/Physics2DCalls.h"
#include "Libraries/NorvaEngine/PhysicsCalls.h"
#include "Libraries/NorvaEngine/PlayerPrefsCalls.h"
#include "Libraries/NorvaEngine/RectTransformCalls.h"
#include "Libraries/NorvaEngine/RenderingCalls.h"
#include "Libraries/NorvaEngine/SceneCalls.h"
#include "Libraries/NorvaEngine/TransformCalls.h"
#include "Libraries/NorvaEngine/WWWCalls.h"
#include "Libraries/NorvaEngine/AssetBundleCalls.h"
#include "Libraries/NorvaEngine/PlayablesCalls.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

// Checks the internal-call tables against the live registry and then calls native bodies with
// objects they have to refuse. The table lists are expanded into name pairs, and their set of
// short names must equal the set of registered names. This row declares a call that has no
// registration, which gives the missing-method test something to fail on. The remaining tests go
// through script wrappers, or through function pointers resolved by name where a wrapper's types
// would not allow the argument.
#define NORVA_UNBOUND_TEST_CALLS(X) X(Nowhere, Missing, "(System.Int32)", int32_t, int32_t)
NORVA_DECLARE_INTERNAL_CALLS(NORVA_UNBOUND_TEST_CALLS)

namespace
{
// Goes through the checked wrapper, which looks the body up by name when it runs. The lookup
// fails, so the value is never used and nothing is returned.
int32_t CallUnregistered(int32_t value)
{
    return NORVA_CHECKED_CALL(Nowhere, Missing)(value);
}

// One table entry in both spellings: the short "NorvaEngine.Class::Method" and the lookup form,
// which adds the parameter list in parentheses.
struct TableRow
{
    const char* name;
    const char* lookupName;
};

// Applied by each group's list to its rows. It keeps class and method, drops the signature and
// types through the variadic part, and ends in a comma so that the rows and groups can follow one
// another inside a single initialiser. A row (Nowhere, Missing, ...) would read the two names from
// Nowhere_Missing.
#define NORVA_TEST_TABLE_ROW(Class, Method, ...) \
    TableRow{::NorvaEngine::InternalCalls::Class##_##Method::kName, ::NorvaEngine::InternalCalls::Class##_##Method::kLookupName},

// Every group's checked table, row by row.
const TableRow kTableRows[] = {
    NORVA_APPLICATION_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_ASYNC_OPERATION_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_AUDIO_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_BEHAVIOUR_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_CAMERA_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_CANVAS_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_CORE_SCRIPT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_CULLING_GROUP_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_DEBUG_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_EVENT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_IMGUI_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_GUI_STYLE_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_GAME_OBJECT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_INPUT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_KEYBOARD_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_MATH_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_MESH_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_MOUSE_EVENT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_OBJECT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_PHYSICS2D_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_PARTICLESYSTEM_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_PHYSICS_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_NETWORK_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_MASTER_SERVER_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_PING_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_CONNECTION_TEST_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_PLAYER_PREFS_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_RECT_TRANSFORM_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_RENDERING_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_SCENE_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_SCENE_MANAGEMENT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_GAME_CENTER_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_NOTIFICATION_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_ANALYTICS_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_ANIMATION_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_SPRITE_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_SPRITE_DATA_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_TEXT_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_TRANSFORM_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_WWW_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_ASSET_BUNDLE_CALLS(NORVA_TEST_TABLE_ROW)
    NORVA_PLAYABLE_CALLS(NORVA_TEST_TABLE_ROW)
};
#undef NORVA_TEST_TABLE_ROW
} // namespace

TEST_F(EngineApiTest, AWrapperWithoutARegistrationRaisesMissingMethodWithItsLookupNameEveryTime)
{
    // The second round shows that a failed lookup is not remembered as something that can be
    // called.
    for (int call = 0; call < 2; ++call)
    {
        const Raised raised = RaisedBy([] { CallUnregistered(1); });
        EXPECT_EQ(raised.className, "System.MissingMethodException") << call;
        EXPECT_EQ(raised.message, "NorvaEngine.Nowhere::Missing(System.Int32)") << call;
    }
}

TEST_F(EngineApiTest, EveryRegistrationIsOneShortNameAndResolvesFromItsLookupForm)
{
    // Covers an empty parameter list, a long one, and parameters whose own types contain dots.
    const char* const lookups[] = {
        "NorvaEngine.Object::get_name()",
        "NorvaEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)",
        "NorvaEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
        "NorvaEngine.DebugLogHandler::Internal_Log(NorvaEngine.LogType,System.String,NorvaEngine.Object)",
    };
    for (const char* lookup : lookups)
    {
        // Cuts the lookup form at the parenthesis: "NorvaEngine.Object::get_name()" becomes
        // "NorvaEngine.Object::get_name".
        const std::string shortName = std::string(lookup).substr(0, std::string(lookup).find('('));
        EXPECT_EQ(ResolveManagedInternalCall(lookup), ResolveManagedInternalCall(shortName.c_str())) << lookup;
        // Needed beside the comparison above, which would also hold if both lookups gave null.
        EXPECT_NE(ResolveManagedInternalCall(lookup), nullptr) << lookup;
    }
    for (int i = 0; i < GetInternalCallRegistrationCount(); ++i)
    {
        // Starting at i + 1 compares each pair once and no name with itself. EXPECT_STRNE compares
        // the characters, so equal text at two addresses is still found.
        for (int j = i + 1; j < GetInternalCallRegistrationCount(); ++j)
            EXPECT_STRNE(GetInternalCallRegistrationName(i), GetInternalCallRegistrationName(j));
    }
}

// Every registration comes from a row of a checked table, so no body is bound
// with a signature the compiler did not compare with its script-side call.
TEST_F(EngineApiTest, EveryRegistrationIsOneRowOfAGroupsCheckedTableAndItsLookupNameResolvesToIt)
{
    std::set<std::string> rowNames;
    for (const TableRow& row : kTableRows)
    {
        // insert reports false for a name already present, which catches a row repeated within a
        // group or shared by two groups.
        EXPECT_TRUE(rowNames.insert(row.name).second) << row.name;
        const std::string lookup = row.lookupName;
        // The two names of a row have to agree up to the parameter list, since a wrapper looks up
        // one form and the registration uses the other.
        EXPECT_EQ(lookup.substr(0, lookup.find('(')), row.name) << lookup;
        EXPECT_EQ(lookup.back(), ')') << lookup;
        EXPECT_NE(ResolveManagedInternalCall(row.lookupName), nullptr) << lookup;
        EXPECT_EQ(ResolveManagedInternalCall(row.lookupName), ResolveManagedInternalCall(row.name)) << lookup;
    }
    std::set<std::string> registered;
    for (int i = 0; i < GetInternalCallRegistrationCount(); ++i)
        registered.insert(GetInternalCallRegistrationName(i));
    // Equality works in both directions: it fails for a registration without a row and for a row
    // whose body was never registered. Duplicate registrations would vanish in the set; the
    // pairwise test above finds those.
    EXPECT_EQ(registered, rowNames);
}

// A body taking an engine struct is reached through the row's adapter; the
// trace of what it raises names the script side's call, not the adapter.
TEST_F(EngineApiTest, ABodyTakingAnEngineStructRaisesWithoutItsAdapterInTheTrace)
{
    NorvaEngine::Transform* transform = NewGameObject("Moved")->get_transform();
    transform->set_position(NorvaEngine::Vector3{1.0f, 2.0f, 3.0f});
    // Shows first that the struct passes correctly both ways while the object is alive, so the
    // failure below comes from the destruction.
    EXPECT_EQ(transform->get_position().y, 2.0f);
    // Destroys the engine object but leaves the script transform in hand, which is now a wrapper
    // with nothing behind it.
    DestroyObjectChecked(FindObjectByInstanceID(transform->get_gameObject()->GetInstanceID()));
    // The exception object itself is needed here for its stack trace, which the class and message
    // from RaisedBy would not give.
    trx::Exception* raised = trx::CatchAsManaged([&] { transform->get_position(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetClass()->FullName(), "System.NullReferenceException");
    trx::String* trace = raised->get_StackTrace();
    ASSERT_NE(trace, nullptr);
    // The adapter's name must be absent and the script call's name present; checking only the
    // first would let an empty trace pass.
    EXPECT_EQ(trace->ToUtf8().find("CheckedBody"), std::string::npos) << trace->ToUtf8();
    EXPECT_NE(trace->ToUtf8().find("get_position"), std::string::npos) << trace->ToUtf8();
}

TEST_F(EngineApiTest, NativeBodiesRefuseNullDestroyedAndWrongClassObjects)
{
    // The wrapper is kept after its engine object is gone. The unlinked one below differs in that
    // it never had an engine object.
    NorvaEngine::GameObject* destroyed = NewGameObject("Gone");
    DestroyObjectChecked(FindObjectByInstanceID(destroyed->GetInstanceID()));
    NorvaEngine::GameObject* live = NewGameObject("Live");
    // A script object never linked to an engine object.
    auto* unlinked = trx::New<NorvaEngine::GameObject>();
    using Getter = trx::Object*(trx::Object*);
    // Resolved to raw pointers because the typed wrappers would not let a game object pass as a
    // component, or take a null this. The cast is unchecked, so the signature written here has to
    // match the body's.
    auto componentGameObject = reinterpret_cast<Getter*>(ResolveManagedInternalCall("NorvaEngine.Component::get_gameObject()"));
    auto activeSelf = reinterpret_cast<bool (*)(trx::Object*)>(ResolveManagedInternalCall("NorvaEngine.GameObject::get_activeSelf()"));
    ASSERT_NE(componentGameObject, nullptr);
    ASSERT_NE(activeSelf, nullptr);

    struct Case
    {
        const char* what;
        Raised raised;
        const char* className;
        const char* message;
    };
    // The calls run while this array is being built, so all of them have been made before the
    // first check. A string passed as a type gets the same answer as a null type: the body looks
    // at the object's class and does not trust the pointer's static type.
    const Case cases[] = {
        {"name of destroyed", RaisedBy([&] { destroyed->get_name(); }), "System.NullReferenceException", ""},
        {"layer of unlinked", RaisedBy([&] { unlinked->get_layer(); }), "System.NullReferenceException", ""},
        {"null this", RaisedBy([&] { activeSelf(nullptr); }), "System.NullReferenceException", ""},
        {"game object as a component", RaisedBy([&] { componentGameObject(live); }), "System.InvalidCastException",
         "Cannot cast from source type NorvaEngine.GameObject to destination type NorvaEngine.Component."},
        {"null type", RaisedBy([&] { live->GetComponent(nullptr); }), "System.ArgumentException", "Type cannot be null."},
        {"string as a type", RaisedBy([&] { live->GetComponent(reinterpret_cast<trx::SystemType*>(trx::String::FromUtf8("Transform"))); }),
         "System.ArgumentException", "Type cannot be null."},
        {"null list", RaisedBy([&] { live->get_transform()->GetComponentsIntoList(TypeOfClass("Transform"), nullptr); }),
         "System.NullReferenceException", "(null)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.raised.className, c.className) << c.what;
        // Only the beginning is compared, up to the length of the expected text. An empty
        // expectation therefore matches any message and leaves the class name as the check.
        EXPECT_EQ(c.raised.message.substr(0, std::string(c.message).size()), c.message) << c.what;
    }
}
