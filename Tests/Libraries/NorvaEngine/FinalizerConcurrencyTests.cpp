// Script API objects with native records are finalised on the runtime's
// finaliser thread while the main thread goes on allocating, so collections
// start while that thread waits for the collector's lock between two
// finalisers. The collector must still stop it (under ThreadSanitizer such a
// wait once held the stop signal back and the collection aborted).
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/Event.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Object.h"
#include "Runtime/Managed/MainThreadReleases.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

TEST_F(EngineApiTest, CollectionsWhileTheFinaliserThreadRunsStopItAndFinish)
{
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 10000; ++i)
        {
            trx::New<NorvaEngine::Event>()->ConstructWithDisplay(0);
            trx::New<NorvaEngine::GUIStyle>()->Construct();
        }
        RunQueuedNativeReleases();
    }
    trx::CollectGarbage();
    trx::WaitForPendingFinalizers();
    RunQueuedNativeReleases();
    EXPECT_EQ(GetQueuedNativeReleaseCount(), 0u);
}
