// Script-made yield instructions, pointer-compared native handles, the
// coroutine stepping helper and the value-storing attributes.
#include <gtest/gtest.h>

#include <cstdint>

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Misc.h"
#include "Platform/Trevix/corlib/Reflection.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::ComponentMenuAttribute;
using NorvaEngine::MathConstants;
using NorvaEngine::PropertyAttribute;
using NorvaEngine::RealtimeDelay;
using NorvaEngine::ReturnTypeRuleAttribute;
using NorvaEngine::TextAreaRangeAttribute;
using NorvaEngine::TrackedNativeReference;

namespace
{
// Each test runs with a time manager of its own in the global manager table; the one that was
// there is kept and put back afterwards.
class SupportClassesTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        m_PreviousTime = GetGameManager(kTimeManagerIndex);
        m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Time->Reset();
        SetGameManager(kTimeManagerIndex, m_Time);
    }
    void TearDown() override
    {
        // The table gets the previous manager back before m_Time is destroyed, so that it never
        // points to a destroyed object.
        SetGameManager(kTimeManagerIndex, m_PreviousTime);
        DestroyObject(m_Time);
        EngineApiTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};

// The handle is made without a constructor call, and its pointer is a plain number that nothing
// may dereference: the tests only compare and hash it.
TrackedNativeReference* Handle(intptr_t pointer)
{
    auto* handle = trx::New<TrackedNativeReference>();
    handle->m_Ptr.m_value = pointer;
    return handle;
}
} // namespace

TEST_F(SupportClassesTest, ARealtimeDelayOfZeroEndsAtTheNextStepAndALongOneWaits)
{
    auto* now = trx::New<RealtimeDelay>();
    now->Construct(0.0f);
    // A delay of zero is already over at the first step, so MoveNext answers false at once and
    // Current has nothing to wait on.
    EXPECT_FALSE(now->MoveNext());
    EXPECT_EQ(now->get_Current(), nullptr);
    auto* later = trx::New<RealtimeDelay>();
    later->Construct(3600.0f);
    EXPECT_TRUE(later->MoveNext());
}

TEST_F(SupportClassesTest, NativeReferencesCompareByPointerAndZeroEqualsNull)
{
    struct Case
    {
        TrackedNativeReference* x;
        TrackedNativeReference* y;
        bool equal;
    };
    // A null handle and a handle holding zero are equal from either side, while null against 8 is
    // not. Each Handle call makes a new object, so the equal pair of 8s shows that the pointers
    // are compared and not the objects.
    const Case cases[] = {
        {nullptr, nullptr, true}, {Handle(0), nullptr, true},  {nullptr, Handle(0), true},
        {Handle(8), nullptr, false}, {Handle(8), Handle(8), true}, {Handle(8), Handle(16), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackedNativeReference::op_Equality(c.x, c.y), c.equal) << (c.x ? c.x->m_Ptr.m_value : -1) << " " << (c.y ? c.y->m_Ptr.m_value : -1);
    EXPECT_TRUE(Handle(8)->Equals(Handle(8)));
    EXPECT_FALSE(Handle(8)->Equals(trx::String::FromUtf8("8")));
    EXPECT_EQ(Handle(8)->GetHashCode(), 8);
}

TEST_F(SupportClassesTest, InvokeMoveNextWithoutAResultAddressRaisesAndDoesNotStep)
{
    auto* steps = trx::New<TestScripts::Steps>();
    steps->remaining = 2;
    // The counter is static and keeps its value between tests, so it has to start from zero here.
    TestScripts::Steps::s_Steps = 0;
    const trx::Method* invoke = trx::FindMethod(EngineClass("SetupCoroutine"), "InvokeMoveNext", 2);
    ASSERT_NE(invoke, nullptr);
    trx::IntPtr address;
    trx::Object* enumerator = steps;
    // The enumerator is passed as the reference itself and the IntPtr by its address. The second
    // call below can therefore reuse this array: writing address.m_value is enough to change the
    // argument.
    void* arguments[] = {enumerator, &address};
    trx::Exception* raised = nullptr;
    trx::Invoke(invoke, nullptr, arguments, &raised);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetClass()->FullName(), "System.ArgumentException");
    // The address is checked before the enumerator moves: a refused call must not cost the
    // coroutine a step.
    EXPECT_EQ(TestScripts::Steps::s_Steps, 0);

    // 7 is neither false nor true as a stored bool, so a result that was not written would show.
    uint8_t result = 7;
    address.m_value = reinterpret_cast<intptr_t>(&result);
    trx::Invoke(invoke, nullptr, arguments, &raised);
    // raised still held the first exception before this call, so Invoke has to clear it when the
    // method succeeds.
    EXPECT_EQ(raised, nullptr);
    // With two steps remaining MoveNext answers true, stored as the single byte 1.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
}

TEST_F(SupportClassesTest, AttributesKeepWhatTheyWereMadeWith)
{
    // Both limits are exact powers of two: 2^-126 is the smallest normal float and 2^-149 the
    // smallest denormal.
    EXPECT_EQ(MathConstants::s_SmallestNormal, 0x1p-126f);
    EXPECT_EQ(MathConstants::s_SmallestDenormal, 0x1p-149f);
    EXPECT_TRUE(MathConstants::s_FlushToZero);

    auto* menu = trx::New<ComponentMenuAttribute>();
    menu->Construct(trx::String::FromUtf8("UI/Button"));
    EXPECT_EQ(menu->m_AddComponentMenu->ToUtf8(), "UI/Button");
    EXPECT_EQ(menu->m_Ordering, 0);
    auto* rule = trx::New<ReturnTypeRuleAttribute>();
    rule->Construct(trx::String::FromUtf8("SameAsInput"));
    EXPECT_EQ(rule->ToString()->ToUtf8(), "SameAsInput");
    auto* range = trx::New<TextAreaRangeAttribute>();
    range->Construct(3, 8);
    EXPECT_EQ(range->minLines, 3);
    EXPECT_EQ(range->maxLines, 8);
    EXPECT_TRUE(trx::IsSubclassOf(trx::ClassOf<TextAreaRangeAttribute>(), trx::ClassOf<PropertyAttribute>()));
}

TEST_F(SupportClassesTest, FirstAttributeOfTypeFindsInheritedOnesAndNullWithout)
{
    const trx::Class* early = TestClass("", "EarlyChild");
    ASSERT_NE(early, nullptr);
    // EarlyChild takes the attribute from a base class, so the search has to go up the hierarchy.
    auto* order = NorvaEngine::FirstAttributeOfType<NorvaEngine::DefaultExecutionOrder>(early);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->get_order(), -100);
    // A class without the attribute and a null class both give null, so callers need one check for
    // both.
    EXPECT_EQ(NorvaEngine::FirstAttributeOfType<NorvaEngine::DefaultExecutionOrder>(TestClass("", "Mover")), nullptr);
    EXPECT_EQ(NorvaEngine::FirstAttributeOfType<NorvaEngine::DefaultExecutionOrder>(nullptr), nullptr);
}

TEST_F(SupportClassesTest, DelegateHelpersMakeDelegatesAndGiveTheirMethodBack)
{
    // The slash separates the nested delegate type from the class around it.
    const trx::Class* handler = FindManagedClass("NorvaEngine.dll", "NorvaEngine.SceneManagement", "SceneManager/SceneUnloadedHandler");
    ASSERT_NE(handler, nullptr);
    trx::SystemType* handlerType = trx::GetTypeObject(handler);
    // These are the values of Static (8) and NonPublic (32) in the BindingFlags of .NET.
    constexpr int32_t kStaticNonPublic = 8 | 32;
    trx::MethodInfo* unloaded = trx::GetTypeObject(trx::ClassOf<NorvaEngine::SceneManager>())
                                    ->GetMethodWithFlags(trx::String::FromUtf8("Internal_SceneUnloaded"), kStaticNonPublic);
    ASSERT_NE(unloaded, nullptr);

    trx::Delegate* made = NorvaEngine::DelegateHelpers::CreateStaticDelegate(handlerType, unloaded);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), handler);
    EXPECT_EQ(made->get_Target(), nullptr);
    // The comparison goes through the method each MethodInfo describes, so it does not depend on
    // getting the same reflection object back.
    EXPECT_EQ(NorvaEngine::DelegateHelpers::GetDelegateMethod(made)->method, unloaded->method);
    trx::Delegate* viaTarget = NorvaEngine::DelegateHelpers::CreateDelegateForMethod(unloaded, handlerType, nullptr);
    EXPECT_EQ(NorvaEngine::DelegateHelpers::GetDelegateMethod(viaTarget)->method, unloaded->method);

    // A method of another shape does not make a delegate of this type.
    trx::MethodInfo* loaded = trx::GetTypeObject(trx::ClassOf<NorvaEngine::SceneManager>())
                                  ->GetMethodWithFlags(trx::String::FromUtf8("Internal_SceneLoaded"), kStaticNonPublic);
    EXPECT_EQ(RaisedBy([&] { NorvaEngine::DelegateHelpers::CreateStaticDelegate(handlerType, loaded); }).className, "System.ArgumentException");
    EXPECT_EQ(RaisedBy([] { NorvaEngine::DelegateHelpers::GetDelegateMethod(nullptr); }).className, "System.NullReferenceException");
}

TEST_F(SupportClassesTest, SmallClassesStartAsTheirConstructorsSay)
{
    auto* stack = trx::New<NorvaEngine::ObjectStack>();
    stack->Construct();
    auto* first = trx::New<TestScripts::Reporter>();
    stack->Push(first);
    // Null is an element like any other: it is counted, and it comes back first because the last
    // one pushed is the first one popped.
    stack->Push(nullptr);
    EXPECT_EQ(stack->get_Count(), 2);
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->Pop(), first);

    auto* edit = trx::New<NorvaEngine::TextFieldEditState>();
    edit->Construct();
    EXPECT_EQ(edit->cursorIndex, 0);
    EXPECT_EQ(edit->selectIndex, 0);
    EXPECT_EQ(edit->graphicalCursorPosX, -1.0f);
    EXPECT_EQ(edit->scrollOffset.x, 0.0f);
    EXPECT_FALSE(edit->multiline);

    using NorvaEngine::TextSettings;
    const NorvaEngine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    // 1e-7 moves red to the next float above 1 and alpha two floats below 1, so an exact
    // comparison would fail here. The 0.01 in the next check is already too much.
    EXPECT_TRUE(TextSettings::TextSettingsColorsEqual(red, {1.0f + 1e-7f, 0.0f, 0.0f, 1.0f - 1e-7f}));
    EXPECT_FALSE(TextSettings::TextSettingsColorsEqual(red, {1.0f, 0.0f, 0.0f, 0.99f}));
    EXPECT_FALSE(TextSettings::TextSettingsColorsEqual(red, {0.0f, 0.0f, 0.0f, 1.0f}));
}
