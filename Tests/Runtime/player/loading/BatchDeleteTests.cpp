#include <gtest/gtest.h>

#include <pthread.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/loading/BatchDelete.h"

namespace
{
std::mutex s_ProbeMutex;
std::vector<int32_t> s_Messages;
std::vector<int32_t> s_Filled;
std::vector<std::string> s_DestructorThreads;
std::vector<InstanceID> s_IDsAtDestruction;

void RecordMessage(int32_t count, int32_t filled, void*)
{
    std::lock_guard<std::mutex> lock(s_ProbeMutex);
    s_Messages.push_back(count);
    s_Filled.push_back(filled);
}
}

// Records where and in which state its destructor runs.
class DeleteProbe : public Norva::Component
{
    NORVA_DECLARE_OBJECT(DeleteProbe, Norva::Component)
public:
    DeleteProbe(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    ~DeleteProbe() override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(s_ProbeMutex);
        s_DestructorThreads.push_back(name);
        s_IDsAtDestruction.push_back(GetInstanceID());
    }
};

NORVA_IMPLEMENT_OBJECT(DeleteProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(DeleteProbe)

namespace
{
void RegisterDeleteProbe()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<DeleteProbe>(2102, "DeleteProbe", ""));
}
NativeClassRegistrar s_DeleteProbeRegistrar(&RegisterDeleteProbe);

class BatchDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Messages.clear();
        s_Filled.clear();
        s_DestructorThreads.clear();
        s_IDsAtDestruction.clear();
        SetBatchDeleteMessageHook(&RecordMessage, nullptr);
        ASSERT_TRUE(CreateBatchDeleteThread());
    }
    void TearDown() override
    {
        ShutdownBatchDeleteThread();
        SetBatchDeleteMessageHook(nullptr, nullptr);
    }
    static Object* NewProbe() { return Object::Produce(TypeOf<DeleteProbe>(), 0, kMemBaseObject, kCreateOnMainThread); }
};
}

TEST_F(BatchDeleteTest, SixHundredIDsGoInBatchesOf256_256_88AndDieOnTheThreadAfterUnregistering)
{
    const size_t liveBefore = GetLiveObjectCount();
    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(NewProbe()->GetInstanceID());
    // A dead ID and a duplicate: both must yield nothing to delete.
    Object* gone = NewProbe();
    const InstanceID goneID = gone->GetInstanceID();
    DeleteObjectsByInstanceID(&goneID, 1);
    const InstanceID replaced[2] = {ids[5], ids[300]};
    ids[5] = goneID;
    ids[300] = ids[299];

    DeleteObjectsByInstanceID(ids.data(), static_cast<int>(ids.size()));
    EXPECT_EQ(liveBefore + 2, GetLiveObjectCount());
    DeleteObjectsByInstanceID(replaced, 2);
    EXPECT_EQ(liveBefore, GetLiveObjectCount());
    ShutdownBatchDeleteThread();

    EXPECT_EQ((std::vector<int32_t>{1, 256, 256, 88, 2, 0}), s_Messages);
    // The dead ID and the second copy of the duplicate leave null slots.
    EXPECT_EQ((std::vector<int32_t>{1, 255, 255, 88, 2, 0}), s_Filled);
    ASSERT_EQ(601u, s_DestructorThreads.size());
    for (size_t i = 0; i < s_DestructorThreads.size(); ++i)
    {
        // The OS keeps the first 15 characters of a thread name.
        EXPECT_EQ(std::string("BatchDeleteObjects").substr(0, 15), s_DestructorThreads[i]);
        EXPECT_EQ(kInstanceIDNone, s_IDsAtDestruction[i]);
    }
}

TEST_F(BatchDeleteTest, PartlyFilledBatchLeavesNullSlotsAndOverflowStartsANewBatch)
{
    BatchDelete batch;
    BeginBatchDelete(batch, 3);
    AddToBatchDelete(NewProbe(), batch);
    CommitBatchDelete(batch);

    BeginBatchDelete(batch, 2);
    for (int i = 0; i < 5; ++i)
        AddToBatchDelete(NewProbe(), batch);
    CommitBatchDelete(batch);
    ShutdownBatchDeleteThread();

    EXPECT_EQ((std::vector<int32_t>{3, 2, 256, 0}), s_Messages);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 0}), s_Filled);
    EXPECT_EQ(6u, s_DestructorThreads.size());
}

TEST(BatchDelete, WithoutTheThreadObjectsAreDeletedAtCommit)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    s_DestructorThreads.clear();
    Object* probe = Object::Produce(TypeOf<DeleteProbe>(), 0, kMemBaseObject, kCreateOnMainThread);
    const InstanceID id = probe->GetInstanceID();
    DeleteObjectsByInstanceID(&id, 1);
    EXPECT_EQ(1u, s_DestructorThreads.size());
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(id));
}
