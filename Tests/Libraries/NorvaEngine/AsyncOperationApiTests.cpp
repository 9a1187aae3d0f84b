// NorvaEngine.AsyncOperation over the engine's operations: done, progress,
// priority and scene activation, and resource loads through the queue.
#include <gtest/gtest.h>

#include <vector>

#include "Libraries/NorvaEngine/AsyncOperation.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/settings/ResourceManager.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Starts asynchronous operations from the script side and follows them through their handles while
// the preload queue is run by hand. Starting a load only queues it;
// WaitForAllAsyncOperationsToComplete carries it out, so a test can look at a handle before and
// after. The fixture installs its own ResourceManager, whose container decides which paths can be
// found. Handles are released with InternalDestroy after the queue has been emptied.
trx::String* AsyncText(const char* text)
{
    return trx::String::FromUtf8(text);
}

class AsyncOperationApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // Kept so that TearDown can put the table back as it was.
        m_PreviousResources = GetGameManager(kResourceManagerIndex);
        m_Resources = static_cast<ResourceManager*>(Object::Produce(TypeOf<ResourceManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
        m_Resources->Reset();
        SetGameManager(kResourceManagerIndex, m_Resources);
    }
    void TearDown() override
    {
        // The queue is emptied first, because a waiting load could still look into the manager
        // that is about to go.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        SetGameManager(kResourceManagerIndex, m_PreviousResources);
        LogCapture quiet;
        DestroyObject(m_Resources);
        // Assets go after the manager whose container refers to them.
        for (Object* object : m_Objects)
            DestroyObject(object);
        EngineApiTest::TearDown();
    }

    ResourceManager* m_Resources = nullptr;
    Object* m_PreviousResources = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(AsyncOperationApiTest, AResourceLoadIsDoneOnceTheQueueReachesItAndAnswersItsAsset)
{
    auto* asset = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), kInstanceIDNone, kMemDefault, kCreateOnMainThread));
    m_Objects.push_back(asset);
    // The key is lower case with forward slashes. The request below asks for "Texts\Intro", which
    // has to be brought to "texts/intro" before it can match.
    m_Resources->GetContainer().insert({"texts/intro", PPtr<Object>(asset)});
    NorvaEngine::ResourceRequest* request = nullptr;
    // Run inside RaisedBy so that a managed exception is reported with its class and message at
    // the end. An ASSERT in here leaves only the lambda.
    const Raised raised = RaisedBy([&] {
        request = NorvaEngine::LoadResourceAsyncOfType(AsyncText("Texts\\Intro"), TypeOfClass("TextAsset"));
        ASSERT_NE(request, nullptr);
        // The load is queued but the queue has not run yet, so the handle reports no progress.
        EXPECT_FALSE(request->get_isDone());
        EXPECT_EQ(request->get_progress(), 0.0f);
        // A resource load has no scene to hold back.
        request->set_allowSceneActivation(false);
        EXPECT_TRUE(request->get_allowSceneActivation());
        request->set_priority(3);
        EXPECT_EQ(request->get_priority(), 3);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(request->get_isDone());
        EXPECT_EQ(request->get_progress(), 1.0f);
        // The asset is answered as the very wrapper the engine object already has, not a second
        // one.
        EXPECT_EQ(request->get_asset(), GetManagedWrapper(asset));
        // A path without an entry still gives a handle; its asset is null. The queue is run once
        // more so that this load is finished before its handle is destroyed.
        NorvaEngine::ResourceRequest* none = NorvaEngine::LoadResourceAsync(AsyncText("texts/none"));
        EXPECT_EQ(none->get_asset(), nullptr);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        // As the handles' finalisers do.
        none->InternalDestroy();
        request->InternalDestroy();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
}

TEST_F(AsyncOperationApiTest, ANegativePriorityIsReportedOnceAndBecomesZero)
{
    LogCapture log;
    const Raised raised = RaisedBy([&] {
        auto* operation = static_cast<NorvaEngine::AsyncOperation*>(NorvaEngine::Resources::UnloadUnusedAssets());
        ASSERT_NE(operation, nullptr);
        operation->set_priority(5);
        // The earlier 5 shows that a negative value sets the priority to 0 and does not just leave
        // the old one in place.
        operation->set_priority(-3);
        EXPECT_EQ(operation->get_priority(), 0);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        operation->InternalDestroy();
    });
    EXPECT_EQ(raised.className, "(nothing)") << raised.message;
    EXPECT_EQ(log.Count("Priority can't be set to negative value"), 1u);
    // The total is checked too, so neither the valid priority nor the operation itself may log
    // anything.
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(AsyncOperationApiTest, AHandleWithoutAnOperationAndALoadWithoutATypeRaise)
{
    // Made directly and not by a load, so the handle has no engine operation behind it.
    auto* empty = trx::New<NorvaEngine::AsyncOperation>();
    const Raised noOperation = RaisedBy([&] { empty->get_progress(); });
    EXPECT_EQ(noOperation.className, "System.NullReferenceException");
    EXPECT_EQ(noOperation.message, "GetRef");
    // The missing type raises from the load call itself, before there is a handle to wait for.
    const Raised noType = RaisedBy([&] { NorvaEngine::LoadResourceAsyncOfType(AsyncText("texts/intro"), nullptr); });
    EXPECT_EQ(noType.className, "System.NullReferenceException");
    EXPECT_EQ(noType.message, "(null)");
}
} // namespace
