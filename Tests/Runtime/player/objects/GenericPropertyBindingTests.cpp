/*
 * Exercises a table of named float properties from registration to use. A name registered with a
 * getter and setter is turned into a binding that carries the name's checksum, the binding is
 * resolved against a game object into a bound curve, and the curve then reads and writes the
 * value. The accessors ignore their object and share one static float, so the tests see the
 * routing and no real component.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/GenericPropertyBinding.h"
#include "Tests/common/LogCapture.h"

namespace
{
float s_Stored = 0.0f;
float GetStored(Object*) { return s_Stored; }
void SetStored(Object*, float value) { s_Stored = value; }
}

TEST(GenericPropertyBinding, Crc32MatchesTheStandardCheckValue)
{
    EXPECT_EQ(0xCBF43926u, ComputeCRC32("123456789", 9));
}

TEST(GenericPropertyBinding, ReceiveShadowsBindsToEntryZeroWithItsTypeCode)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.Register("m_ReceiveShadows", 100001, &GetStored, &SetStored));

    GenericBinding generated;
    ASSERT_TRUE(binding.GenerateBinding("m_ReceiveShadows", false, generated));
    EXPECT_EQ(ComputeCRC32("m_ReceiveShadows", std::strlen("m_ReceiveShadows")), generated.attribute);
    GameObject* target = CreateGameObject("Bound", "Transform", nullptr);
    BoundCurve bound;
    EXPECT_EQ(100001, binding.BindValue(*target, generated, bound));
    // The payload is the entry's place in the table, 0 for the single property registered here.
    EXPECT_EQ(0, bound.GetPayload());

    binding.SetFloatValue(bound, 1.0f);
    EXPECT_EQ(1.0f, binding.GetFloatValue(bound));

    GenericBinding other;
    EXPECT_FALSE(binding.GenerateBinding("m_CastShadows", false, other));
    EXPECT_FALSE(binding.GenerateBinding("m_ReceiveShadows", true, other));
    // Flagging the same binding as an object reference makes BindValue answer -1 in place of the
    // registered code.
    generated.isPPtrCurve = 1;
    EXPECT_EQ(-1, binding.BindValue(*target, generated, bound));
    DestroyObjectChecked(target);
}

TEST(GenericPropertyBinding, SeventeenthPropertyIsRefused)
{
    GenericPropertyBinding binding;
    // The same name is accepted each time, so the capacity counts registrations and not distinct
    // names.
    for (int i = 0; i < GenericPropertyBinding::kMaxProperties; ++i)
        ASSERT_TRUE(binding.Register("p", 1, &GetStored, &SetStored));
    LogCapture log;
    EXPECT_FALSE(binding.Register("q", 1, &GetStored, &SetStored));
    EXPECT_EQ(GenericPropertyBinding::kMaxProperties, binding.GetCount());
}
