/*
 * Runs streamed texture reads through the process-wide upload manager and checks what reaches a
 * mock graphics device. The early tests fill requests by hand through Queue, and the later ones
 * write a texture into a serialized file and load it back, so that the loader queues the read
 * itself. Reads finish in their own time, so the tests alternate waiting with upload steps, at
 * most 1000 rounds, and a stuck request fails instead of hanging. Results are read from the
 * device's recorded calls, which is why calls are cleared just before the part being measured.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/files/AsyncReadManager.h"
#include "Runtime/player/application/PlayerEntryPhases.h"
#include "Runtime/player/loop/PlayerLoop.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/player/loading/LoadOperation.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/textures/AsyncUploadManager.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/TextureServices.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"
#include "Tests/Runtime/textures/TextureTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Adds a read manager and the texture services to the texture fixture, which supplies the device,
// the persistent manager and the test folder. TearDown drains the shared upload manager so that no
// request or buffer reaches the next test.
class AsyncUploadTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Another owner may already have made the read manager. Only one made here is noted, so
        // TearDown destroys nothing it does not own.
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            m_CreatedReads = true;
        }
        InstallTextureServices();
    }
    void TearDown() override
    {
        // The manager is process-wide: it must end every test idle.
        AsyncUploadManager& manager = *GetAsyncUploadManager();
        // An empty queue is not enough to stop: the buffer is freed by an upload step that finds
        // nothing queued, so the loop goes on until the capacity is 0 too.
        for (int i = 0; i < 1000 && (manager.GetQueuedCount() != 0 || manager.GetBufferCapacity() != 0); ++i)
        {
            manager.WaitForCurrentRead();
            manager.ProcessUploads(device.Get(), 1000, 1, TextureID());
        }
        // If the rounds ran out, the failure is reported here, in the test that left the work
        // behind.
        EXPECT_EQ(manager.GetBufferCapacity(), 0u);
        if (m_CreatedReads)
            DestroyAsyncReadManager();
        TextureTest::TearDown();
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before a request can read them.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Queues one square RGBA32 image stored at offset in the file. The path is used as given, so
    // callers pass it through Path first. The request is not touched after queueing; progress is
    // followed through the returned handle.
    AsyncUploadHandle Queue(uint32_t id, const std::string& path, uint32_t offset, int size, const char* name)
    {
        AsyncUploadManager& manager = *GetAsyncUploadManager();
        AsyncUploadRequest* request = manager.AcquireRequest();
        request->textureID = TextureID(id);
        request->path = path;
        request->textureName = name;
        request->fileOffset = offset;
        request->width = request->height = size;
        request->format = kTexFormatRGBA32;
        // Widened before multiplying, so the product is worked out in 64 bits. Size 4 gives 64
        // bytes, and 1024 gives 4194304.
        request->imageSize = uint64_t(size) * size * 4;
        request->imageCount = 1;
        request->settings = AsyncUploadSettings::Make(1, 1, kTexDim2D, 0, 1, 0, 0);
        return manager.QueueRequest(request);
    }

    // Texture IDs in the order the device got their uploads. Each call's arguments start with
    // "id:", so skipping three characters leaves the number, and stoul stops at the comma:
    // "id:101, ..." gives 101.
    std::vector<uint32_t> UploadedIDs() const
    {
        std::vector<uint32_t> ids;
        for (const MockGfxCall& call : Calls("UploadTexture2D"))
            ids.push_back(uint32_t(std::stoul(call.arguments.substr(3))));
        return ids;
    }

    bool m_CreatedReads = false;
};
} // namespace

// Three requests are queued and the middle one names a file that does not exist. With a zero time
// slice the reads still go on and the failure is settled, but no pixels go up; with a real slice
// the two good requests upload in queue order.
TEST_F(AsyncUploadTest, ZeroSliceReadsButUploadsNothingAndResultsKeepSlotOrder)
{
    // Room for three 64-byte images: the first request takes bytes 0 to 63 and the third bytes 128
    // to 191.
    WriteFile("pixels.res", std::vector<uint8_t>(3 * 64, 9));
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    const AsyncUploadHandle first = Queue(101, Path("pixels.res"), 0, 4, "First");
    const AsyncUploadHandle missing = Queue(102, Path("missing.res"), 0, 4, "Missing");
    const AsyncUploadHandle third = Queue(103, Path("pixels.res"), 128, 4, "Third");
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(first));

    ConsoleText console;
    for (int i = 0; i < 1000 && !AsyncUploadManager::IsRequestDone(missing); ++i)
    {
        // The slice of 0 is the point of this loop: it lets requests advance without leaving time
        // for an upload.
        manager.ProcessUploads(device.Get(), 0, 1, TextureID());
        manager.WaitForCurrentRead();
    }
    ASSERT_TRUE(AsyncUploadManager::IsRequestDone(missing));
    EXPECT_NE(console.Text().find("async texture load: failed to load Missing from " + Path("missing.res") + "\n"), std::string::npos) << console.Text();
    EXPECT_EQ(device->CountCalls("UploadTexture2D"), 0u);
    // The failed request is done although it was queued after this one, since it has nothing to
    // upload. The first still waits for its upload.
    EXPECT_FALSE(AsyncUploadManager::IsRequestDone(first));

    // Waits on the last request only; the first must then be done as well, because results keep
    // the order of the queue.
    for (int i = 0; i < 1000 && !AsyncUploadManager::IsRequestDone(third); ++i)
    {
        manager.WaitForCurrentRead();
        manager.ProcessUploads(device.Get(), 1000, 1, TextureID());
    }
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(first));
    // 102 is absent, and its failure neither blocks nor reorders its neighbours.
    EXPECT_EQ(UploadedIDs(), (std::vector<uint32_t>{101, 103}));
    EXPECT_EQ(device->CountCalls("SetTextureName"), 2u);
}

// Waiting for all loads runs the preload manager's steps alone, no frame
// between them: each step advances the streamed uploads too.
TEST_F(AsyncUploadTest, PreloadStepsAdvanceStreamedUploads)
{
    WriteFile("steps.res", std::vector<uint8_t>(64, 5));
    const AsyncUploadHandle handle = Queue(121, Path("steps.res"), 0, 4, "Stepped");
    for (int i = 0; i < 1000 && !AsyncUploadManager::IsRequestDone(handle); ++i)
    {
        // ProcessUploads is not called by this loop, so the upload can only come from the preload
        // step.
        GetPreloadManager().UpdatePreloadingSingleStep(0, 4);
        GetAsyncUploadManager()->WaitForCurrentRead();
    }
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(handle));
    EXPECT_EQ(UploadedIDs(), (std::vector<uint32_t>{121}));
    DestroyPreloadManager();
}

// The image is 1024 * 1024 * 4 bytes, exactly 4 MiB, and the buffer is expected to grow to 8 MiB,
// the next power of two above it.
TEST_F(AsyncUploadTest, ALargeRequestGrowsTheBufferToAPowerOfTwo)
{
    const int size = 1024;
    WriteFile("big.res", std::vector<uint8_t>(size_t(size) * size * 4, 3));
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    const AsyncUploadHandle big = Queue(201, Path("big.res"), 0, size, "Big");
    uint64_t largest = 0;
    for (int i = 0; i < 1000 && !AsyncUploadManager::IsRequestDone(big); ++i)
    {
        manager.ProcessUploads(device.Get(), 1000, 1, TextureID());
        // Sampled after each step and kept as a maximum, because the capacity falls back to 0 once
        // the queue is empty and a reading after the loop could miss the peak.
        largest = std::max(largest, manager.GetBufferCapacity());
        manager.WaitForCurrentRead();
    }
    ASSERT_TRUE(AsyncUploadManager::IsRequestDone(big));
    EXPECT_EQ(largest, uint64_t(8) << 20);
    EXPECT_EQ(UploadedIDs(), (std::vector<uint32_t>{201}));
    // Nothing queued: the next step frees the buffer.
    manager.ProcessUploads(device.Get(), 2, 1, TextureID());
    EXPECT_EQ(manager.GetBufferCapacity(), 0u);
}

// A texture whose pixels lie in a resource file, loaded through the
// persistent manager: the loading step queues the read and awakening waits
// for the upload.
TEST_F(AsyncUploadTest, StreamedTextureLoadsThroughTheUploadManager)
{
    // Sixteen leading bytes come before the 64 bytes of pixels, matching the offset of 16 in the
    // stream data below.
    std::vector<uint8_t> resource(16 + 64, 0);
    for (size_t i = 16; i < resource.size(); ++i)
        resource[i] = uint8_t(i);
    WriteFile("textures.resS", resource);
    struct Case
    {
        const char* path;
        bool uploaded;
    };
    // The second path climbs out of its folder. It must be refused with a message and without an
    // upload, while the texture object itself still loads.
    const Case cases[] = {{"textures.resS", true}, {"../textures.resS", false}};
    int file = 0;
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture();
        texture->SetName("Streamed");
        char json[512];
        std::snprintf(json, sizeof(json),
                      R"({"m_Width": 4, "m_Height": 4, "m_CompleteImageSize": 64, "m_TextureFormat": 4, "m_MipCount": 1, "m_ImageCount": 1,)"
                      R"( "m_IsReadable": false, "m_StreamData": {"offset": 16, "size": 64, "path": "%s"}})",
                      c.path);
        JsonReadTransfer reader(json, 0, kMemBaseObject, false);
        texture->TransferJsonRead(reader);
        ASSERT_NE(texture->GetTextureData(), nullptr);
        // The texture has its description but no pixel storage, since the pixels stay in the
        // resource file. What gets written below is therefore a streamed texture.
        EXPECT_FALSE(texture->GetTextureData()->HasStorage());
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*texture, 1));
        // A file name of its own for each case, so the second load cannot be answered by the file
        // of the first.
        const std::string name = "streamed" + std::to_string(file++);
        ASSERT_TRUE(writer.WriteToFile(Path(name).c_str()));

        device->ClearCalls();
        LogCapture log;
        const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID(name, 1);
        DestroyAfterTest(id);
        // Turning the PPtr into a pointer loads the object. Awakening waits for the upload, so the
        // calls checked below are already recorded when this line is done.
        Texture2D* loaded = PPtr<Texture2D>(id);
        ASSERT_NE(loaded, nullptr);
        if (c.uploaded)
        {
            // The texture is not readable, so no copy of its pixels is kept once they are on the
            // device.
            EXPECT_EQ(loaded->GetTextureData(), nullptr);
            const std::vector<MockGfxCall> uploads = Calls("UploadTexture2D");
            ASSERT_EQ(uploads.size(), 1u);
            EXPECT_EQ(uploads[0].arguments.substr(0, uploads[0].arguments.find(',')), "id:" + std::to_string(loaded->GetTextureID().m_ID));
            EXPECT_EQ(device->CountCalls("WaitForAsyncTextureUpload"), 1u);
        }
        else
        {
            EXPECT_EQ(device->CountCalls("UploadTexture2D"), 0u);
            EXPECT_TRUE(log.Contains("refusing to read its pixels from '../textures.resS'")) << c.path;
        }
    }
}

// A load whose background step has nothing of its own to do: the objects
// it is handed are what it integrates.
class HandedObjectsLoad : public LoadOperation
{
public:
    void Perform() override {}
};

// Load callback: passes each object read on to the load operation for integration. The void
// pointer must come from a LoadOperation pointer, as it does in the test below, where load is
// declared with the base type; the cast back is then exact. A null object is skipped.
void QueueReadObject(Object* object, void* load)
{
    if (object != nullptr)
        static_cast<LoadOperation*>(load)->QueueLoadedObject(*object);
}

// A streamed texture read while a load runs is handed to the main thread
// only once its upload has finished: its awakening then has nothing left
// to wait for.
TEST_F(AsyncUploadTest, ALoadTakesAStreamedTextureOnlyOnceItsUploadIsDone)
{
    std::vector<uint8_t> resource(16 + 64, 9);
    WriteFile("early.resS", resource);
    Texture2D* texture = NewTexture();
    texture->SetName("Early");
    JsonReadTransfer reader(R"({"m_Width": 4, "m_Height": 4, "m_CompleteImageSize": 64, "m_TextureFormat": 4, "m_MipCount": 1, "m_ImageCount": 1,)"
                            R"( "m_IsReadable": false, "m_StreamData": {"offset": 16, "size": 64, "path": "early.resS"}})",
                            0, kMemBaseObject, false);
    texture->TransferJsonRead(reader);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*texture, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("early").c_str()));

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("early", 1);
    DestroyAfterTest(id);
    LoadOperation* load = NORVA_NEW(HandedObjectsLoad, kAsyncOperationLabel)();
    LoadProgress progress;
    progress.callbacks.push_back({&QueueReadObject, load});
    // Reads the object and leaves it queued, not yet registered, so the test can look at it
    // between reading and integration.
    m_Manager->LoadObjects(&id, 1, progress);
    Object* read = m_Manager->GetCompletedQueuedObject(id);
    ASSERT_NE(read, nullptr);
    // The file holds a single object, the Texture2D written above, so the cast is valid.
    const AsyncUploadHandle upload = static_cast<Texture2D*>(read)->GetAsyncUploadHandle();
    ASSERT_NE(upload.value, 0u);
    // No upload step has run since the read, so the request must still be open; otherwise the
    // refusal checked next would prove nothing.
    ASSERT_FALSE(AsyncUploadManager::IsRequestDone(upload));

    device->ClearCalls();
    // The same budget of 1000 succeeds further down, so the unfinished upload is what holds the
    // texture back here, not lack of time.
    EXPECT_FALSE(load->IntegrateTimeSliced(1000));
    EXPECT_FALSE(IsObjectStillRegistered(id, read));
    EXPECT_EQ(load->GetPendingIntegrationCount(), 1u);
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    for (int i = 0; i < 1000 && !AsyncUploadManager::IsRequestDone(upload); ++i)
    {
        manager.ProcessUploads(device.Get(), 1000, 1, TextureID());
        manager.WaitForCurrentRead();
    }
    ASSERT_TRUE(AsyncUploadManager::IsRequestDone(upload));
    EXPECT_TRUE(load->IntegrateTimeSliced(1000));
    EXPECT_TRUE(IsObjectStillRegistered(id, read));
    EXPECT_EQ(load->GetPendingIntegrationCount(), 0u);
    // The one upload came from the loop above; integration added none.
    EXPECT_EQ(device->CountCalls("UploadTexture2D"), 1u);
    load->Release();
}

// A cube map whose six faces lie in a resource file goes up through the
// upload manager as one cube upload of six 64-byte faces, and is sampled
// with clamp whatever it stored.
TEST_F(AsyncUploadTest, StreamedCubemapUploadsItsSixFacesAsOneCube)
{
    // Six faces of 4 * 4 * 4 = 64 bytes each, 384 in all. The JSON gives 64 as the image size and
    // 384 as the stream size.
    std::vector<uint8_t> resource(6 * 64);
    for (size_t i = 0; i < resource.size(); ++i)
        resource[i] = uint8_t(i);
    WriteFile("cube.resS", resource);
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    DestroyAfterTest(cube->GetInstanceID());
    cube->Reset();
    cube->SetName("StreamedCube");
    JsonReadTransfer reader(R"({"m_Width": 4, "m_Height": 4, "m_CompleteImageSize": 64, "m_TextureFormat": 4, "m_MipCount": 1, "m_ImageCount": 6,)"
                            R"( "m_IsReadable": false, "m_TextureSettings": {"m_FilterMode": 1, "m_Aniso": 1, "m_MipBias": 0, "m_WrapMode": 0},)"
                            R"( "m_StreamData": {"offset": 0, "size": 384, "path": "cube.resS"}})",
                            0, kMemBaseObject, false);
    cube->TransferJsonRead(reader);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*cube, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("streamedcube").c_str()));

    device->ClearCalls();
    LogCapture log;
    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("streamedcube", 1);
    DestroyAfterTest(id);
    Cubemap* loaded = PPtr<Cubemap>(id);
    ASSERT_NE(loaded, nullptr);
    // The faces must not go up as separate 2D uploads.
    EXPECT_EQ(device->CountCalls("UploadTexture2D"), 0u);
    const std::vector<MockGfxCall> uploads = Calls("UploadTextureCube");
    ASSERT_EQ(uploads.size(), 1u);
    // Texture ID, data, 6 x 64 bytes, 64 a face, 4 wide.
    const std::string& arguments = uploads[0].arguments;
    EXPECT_EQ(arguments.substr(0, arguments.find(',')), "id:" + std::to_string(loaded->GetTextureID().m_ID));
    EXPECT_NE(arguments.find(", 384, 64, 4, 4,"), std::string::npos) << arguments;
    // The JSON stored wrap mode 0, so the 1 was set by the cube map and not read from the file.
    EXPECT_EQ(loaded->GetSettings().m_WrapMode, 1);
    EXPECT_TRUE(log.Messages().empty());
}

// The player's start-up hands slot 1 to the upload step and the device's
// waiting and frame steps to the upload manager.
TEST(TextureWiring, PlayerStartupInstallsTheUploadServices)
{
    // Zeroed first, so the pointer checked below can only have been set by the install call.
    PlayerLoopServices services = {};
    InstallPlayerLoopPresentationServices(services);
    EXPECT_EQ(services.applyAsyncUploadSettings, &UpdateAsyncUploads);
    // The device services are global. They are saved here and put back at the end, and the checks
    // between are EXPECTs, which do not return early, so the restore is reached even when one
    // fails.
    const GfxDeviceServices saved = GetGfxDeviceServices();
    InstallTextureServices();
    EXPECT_NE(GetGfxDeviceServices().queueAsyncUpload, nullptr);
    EXPECT_NE(GetGfxDeviceServices().processAsyncUploads, nullptr);
    EXPECT_NE(GetQualityLevelTargets().setGlobalTextureMipLimit, nullptr);
    SetGfxDeviceServices(saved);
}
