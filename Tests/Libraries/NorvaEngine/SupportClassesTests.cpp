// Script-made yield instructions, pointer-compared native handles, the
// coroutine stepping helper and the value-storing attributes.
#include <gtest/gtest.h>

#include <cstdint>

#include "Libraries/NorvaEngine/SupportClasses.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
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
        SetGameManager(kTimeManagerIndex, m_PreviousTime);
        DestroyObject(m_Time);
        EngineApiTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};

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
    TestScripts::Steps::s_Steps = 0;
    const trx::Method* invoke = trx::FindMethod(EngineClass("SetupCoroutine"), "InvokeMoveNext", 2);
    ASSERT_NE(invoke, nullptr);
    trx::IntPtr address;
    trx::Object* enumerator = steps;
    void* arguments[] = {enumerator, &address};
    trx::Exception* raised = nullptr;
    trx::Invoke(invoke, nullptr, arguments, &raised);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetClass()->FullName(), "System.ArgumentException");
    EXPECT_EQ(TestScripts::Steps::s_Steps, 0);

    uint8_t result = 7;
    address.m_value = reinterpret_cast<intptr_t>(&result);
    trx::Invoke(invoke, nullptr, arguments, &raised);
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(TestScripts::Steps::s_Steps, 1);
}

TEST_F(SupportClassesTest, AttributesKeepWhatTheyWereMadeWith)
{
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
