/*
 * Checks how shader property names become integer identifiers: built-in names give fixed values in
 * three high ranges, ordinary names are numbered from 0 as they are first registered, and -1
 * stands for no name. Both fixtures set the process-wide registry aside before a test and bring it
 * back afterwards, so numbers and counts start afresh. One creates an empty registry at once,
 * while the other leaves none, so Init calls queue until the test itself calls Create. The last
 * test uses no fixture, because it looks at the registry that start-up filled.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/common/LogCapture.h"

namespace
{
// A registry of its own for the test; the process registry comes back after.
class FreshRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        FastPropertyNameRegistry::SetAsideForTests();
        FastPropertyNameRegistry::Create();
    }
    void TearDown() override { FastPropertyNameRegistry::RestoreForTests(); }
};

// No registry yet, as during static initialisation.
class BeforeRegistry : public testing::Test
{
protected:
    void SetUp() override { FastPropertyNameRegistry::SetAsideForTests(); }
    void TearDown() override { FastPropertyNameRegistry::RestoreForTests(); }
};
} // namespace

TEST_F(FreshRegistry, BuiltinNamesMapToFixedIdentifiers)
{
    // The expected identifier is the base of a table plus a position in it, for example 0x40000000
    // + 109 = 0x4000006D for norva_StereoEyeIndex.
    const struct
    {
        const char* name;
        uint32_t id;
    } kCases[] = {
        {"norva_LightColor0", 0x40000000u},
        {"norva_StereoEyeIndex", 0x40000000u + 109},
        {"glstate_matrix_projection", 0x80000000u},
        {"norva_ProbeVolumeWorldToObject", 0x80000000u + 18},
        {"white", 0xC0000000u},
        {"norva_ProbeVolumeSH", 0xC0000000u + 21},
        {"glstate_light1_diffuse", 0x40000000u + 1}, // an alias names its parameter
    };
    for (const auto& c : kCases)
    {
        const FastPropertyName id = MakeFastPropertyName(c.name);
        // The index is signed, so identifiers from 0x80000000 up are negative numbers; the cast
        // compares them as bit patterns.
        EXPECT_EQ(static_cast<uint32_t>(id.index), c.id) << c.name;
        EXPECT_TRUE(id.IsBuiltin()) << c.name;
        EXPECT_FALSE(id.IsRegistered()) << c.name;
        EXPECT_EQ(MakeFastPropertyName(c.name), id) << c.name;
    }
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0x40000000u)).GetName(), "norva_LightColor0");
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0x80000000u)).GetName(), "glstate_matrix_projection");
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0xC0000000u)).GetName(), "white");
    // Built-in names take no slot of their own in the registry, so the lookups above leave the
    // count at 0.
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredNameCount(), 0);
}

TEST_F(FreshRegistry, OrdinaryNamesAreNumberedInOrderOfFirstRegistration)
{
    // The reserved text takes no number either, which is why _Color still gets 0 after it.
    EXPECT_EQ(MakeFastPropertyName("<noninit>").index, -1);
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    EXPECT_EQ(MakeFastPropertyName("_Color").index, 0);
    EXPECT_EQ(MakeFastPropertyName("_MainTex").index, 1);
    EXPECT_EQ(MakeFastPropertyName("_Color").index, 0);
    EXPECT_EQ(MakeFastPropertyName("_COLOR").index, 2); // case matters
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredNameCount(), 3);
    EXPECT_STREQ(FastPropertyName(1).GetName(), "_MainTex");
    // The per-draw matrix names are not among the three tables.
    EXPECT_EQ(MakeFastPropertyName("glstate_matrix_mvp").index, 3);
}

TEST_F(FreshRegistry, IdentifiersThatNameNothingAnswerNoninit)
{
    MakeFastPropertyName("_One");
    // These are one past the highest position tested in each table (109, 18 and 21), the first
    // number after _One's 0, the value just below the first table, and -2 as an unsigned number.
    const uint32_t kCases[] = {0x40000000u + 110, 0x80000000u + 19, 0xC0000000u + 22, 1, 0x3FFFFFFFu, 0xFFFFFFFEu};
    for (uint32_t id : kCases)
        EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(id)).GetName(), "<noninit>") << std::hex << id;
}

TEST_F(FreshRegistry, NameHashFindsTheRegisteredName)
{
    // The lookups below take their hashes from this same function, so a fixed value is what pins
    // the algorithm itself.
    EXPECT_EQ(ComputePropertyNameHash("abc"), 0x052441C2u);
    const FastPropertyName mainTex = MakeFastPropertyName("_MainTex");
    FastPropertyName found;
    found.InitFromNameHash(ComputePropertyNameHash("_MainTex"));
    EXPECT_EQ(found, mainTex);
    MakeFastPropertyName("white");
    found.InitFromNameHash(ComputePropertyNameHash("white"));
    EXPECT_EQ(static_cast<uint32_t>(found.index), 0xC0000000u);
    // The variable still holds the identifier of "white" here; an unknown hash must reset it to
    // -1, not leave the old value.
    found.InitFromNameHash(ComputePropertyNameHash("_NeverRegistered"));
    EXPECT_EQ(found.index, -1);
}

TEST_F(FreshRegistry, ThreadsRegisteringTheSameNamesShareOneEntryEach)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 200;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Shared" + std::to_string(i));
    // Each thread writes only its own inner vector, so the results need no lock.
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i)
            {
                FastPropertyName id;
                // Thread t starts t * 7 names further on and wraps at 200, so thread 3 begins with
                // _Shared21. The threads thus meet at the same names at different moments, and
                // each still visits every name once.
                id.Init(names[(i + t * 7) % kNames].c_str());
                ids[t][(i + t * 7) % kNames] = id.index;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredNameCount(), kNames);
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][i], ids[0][i]) << names[i];
        EXPECT_EQ(names[i], FastPropertyName(ids[0][i]).GetName());
    }
}

TEST_F(BeforeRegistry, RegistrationsQueueUntilTheRegistryExists)
{
    FastPropertyName first, second, builtin, again;
    // 77 is a marker: a queued Init must not touch the index before the registry exists.
    first.index = 77;
    first.Init("_QueuedFirst");
    second.Init("_QueuedSecond");
    builtin.Init("white");
    again.Init("_QueuedFirst");
    EXPECT_EQ(first.index, 77); // unchanged until then
    EXPECT_EQ(second.index, -1);

    LogCapture log;
    // This call returns a value, so there is no object to fill in later; it answers -1, and the
    // name is missing from the count of 2 below.
    EXPECT_EQ(MakeFastPropertyName("_TooEarly").index, -1);
    EXPECT_EQ(log.Count("Shader property name '_TooEarly' asked for before the property-name registry exists"), 1u);

    FastPropertyNameRegistry::Create();
    // Create writes into the queued objects themselves, so they have to stay in place until then.
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(static_cast<uint32_t>(builtin.index), 0xC0000000u);
    EXPECT_EQ(again.index, 0);
    EXPECT_EQ(FastPropertyNameRegistry::GetRegisteredNameCount(), 2);
}

TEST_F(BeforeRegistry, QueueBeyondItsRoomLeavesTheRestUnnamed)
{
    // Both vectors reach their full size before the first Init, so neither the objects nor their
    // texts move while they are queued.
    std::vector<FastPropertyName> ids(501);
    std::vector<std::string> names;
    for (size_t i = 0; i < ids.size(); ++i)
        names.push_back("_Early" + std::to_string(i));
    testing::internal::CaptureStderr();
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i].Init(names[i].c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    // The queue has room for 500 entries, _Early0 to _Early499; the 501st is refused and keeps -1
    // even after Create.
    EXPECT_NE(err.find("Property name '_Early500' cannot be queued"), std::string::npos);
    FastPropertyNameRegistry::Create();
    EXPECT_EQ(ids[499].index, 499);
    EXPECT_EQ(ids[500].index, -1);
}

TEST_F(FreshRegistry, DeviceLayerNamesGoThroughTheRegistry)
{
    // A built-in name keeps one identifier whoever asks first.
    EXPECT_EQ(static_cast<uint32_t>(GetShaderPropertyID("norva_LightColor0")), 0x40000000u);
    const int32_t id = GetShaderPropertyID("_DeviceName");
    EXPECT_EQ(MakeFastPropertyName("_DeviceName").index, id);
    EXPECT_STREQ(GetShaderPropertyName(id), "_DeviceName");
    // A null name and the reserved text both answer -1.
    EXPECT_EQ(GetShaderPropertyID(nullptr), -1);
    EXPECT_EQ(GetShaderPropertyID("<noninit>"), -1);
}

TEST(FastPropertyNameStartup, NamesQueuedByStaticInitialisersAreRegistered)
{
    // Queued before the registry existed; start-up filled them in.
    EXPECT_TRUE(FastPropertyNameRegistry::Exists());
    EXPECT_TRUE(gDrawCallInfoName.IsRegistered());
    EXPECT_EQ(gDrawCallInfoName, MakeFastPropertyName("NorvaDrawCallInfo"));
    EXPECT_STREQ(gStereoEyeIndexName.GetName(), "NorvaStereoEyeIndex");
}
