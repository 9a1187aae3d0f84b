#include <gtest/gtest.h>

#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Tests/Runtime/core/object/ComponentTestClasses.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The caller has to destroy the result: the table does not do it, and no TestScene tracks it.
TestManager* NewTestManager()
{
    return static_cast<TestManager*>(Object::Produce(TypeOf<TestManager>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}

TEST(GameManagerTable, DestroyedManagerIsClearedFromEveryIndex)
{
    TestManager* manager = NewTestManager();
    SetGameManager(kAudioManagerIndex, manager);
    // The same manager sits at two indices, so clearing only the first match would leave a
    // dangling pointer here.
    SetGameManager(kCloudWebServicesManagerIndex, manager);

    DestroyObject(manager);

    EXPECT_EQ(GetGameManager(kAudioManagerIndex), nullptr);
    EXPECT_EQ(GetGameManager(kCloudWebServicesManagerIndex), nullptr);
}

TEST(GameManagerTable, IndicesWithoutARegisteredClassHaveNoType)
{
    const GameManagerTable& table = GetGameManagerTable();
    EXPECT_EQ(GetGameManager(kNavMeshProjectSettingsIndex), nullptr);
    EXPECT_EQ(table.types[kNavMeshProjectSettingsIndex], nullptr);
    EXPECT_EQ(table.types[kCrashReportManagerIndex], nullptr);
    EXPECT_EQ(table.types[kTimeManagerIndex], FindTypeByClassID(ClassID::TimeManager));
    EXPECT_EQ(table.types[kRenderSettingsIndex], FindTypeByClassID(ClassID::RenderSettings));
}

TEST(GameManagerTable, IndexOutsideTheTableIsRefused)
{
    TestManager* manager = NewTestManager();
    LogCapture log;

    // The count is 28, one past the last valid index 27. The call logs an error and stores
    // nothing, while the getter answers null for this index and for -1.
    SetGameManager(kGameManagerCount, manager);

    EXPECT_TRUE(log.Contains("Game manager index 28 is out of range [0...27]."));
    EXPECT_EQ(GetGameManager(kGameManagerCount), nullptr);
    EXPECT_EQ(GetGameManager(-1), nullptr);
    DestroyObject(manager);
}

TEST(GameManager, NameIsTheClassName)
{
    TestManager* manager = NewTestManager();
    manager->SetName("Stored");
    // The stored name is ignored: GetName still gives the class name after SetName.
    EXPECT_STREQ(manager->GetName(), "TestManager");
    DestroyObject(manager);
}
}
