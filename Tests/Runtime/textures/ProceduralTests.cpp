/*
 * Drives procedural materials from loading to uploaded textures, with the kit's statistics,
 * injected failures and the recorded device calls as evidence. A material that loads or requests
 * generation queues a command with the SubstanceSystem; results come back through Update on the
 * main thread, which fills the textures and then fences the uploads. The system has to be started
 * before a material is made if loading is to generate anything, and Pump has to run before results
 * are checked. Counters and injected failures belong to the kit, not to a test, so they are reset
 * around each test and before each measurement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceCache.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// These identify the two outputs in the package. A texture carries its number in the upper half of
// a 64-bit UID, and the cache uses it as the file name.
constexpr uint32_t kGradientUID = 100;
constexpr uint32_t kFillUID = 101;

// Values fill the scalars from the front and the rest keep their defaults. The length is not
// checked, so a caller passes at most four values.
SubstanceInput MakeInput(const char* name, uint32_t uid, int32_t internalType, std::initializer_list<float> value)
{
    SubstanceInput input;
    input.name = name;
    input.internalIdentifier = uid;
    input.internalType = internalType;
    int i = 0;
    for (float v : value)
        input.value.scalar[i++] = v;
    return input;
}
} // namespace

// Owns the cache and the system for one test and builds the sample package, textures and
// materials. The system holds a plain pointer to the cache, so the cache must be created first and
// destroyed last.
class ProceduralTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        prockit::ClearInjectedFailures();
        prockit::ResetStatistics();
        // The limit is 2^30 bytes, and the eviction test calculates with exactly this number.
        m_Cache = std::make_unique<SubstanceCacheStore>(m_Folder + "/cache", uint64_t(1) << 30);
    }
    void TearDown() override
    {
        // The base class tears down while the system is still installed. The global slot is then
        // emptied before the system goes, so it never points at a deleted object, and the cache
        // goes after the system that uses it.
        TextureTest::TearDown();
        SetSubstanceSystem(nullptr);
        m_System.reset();
        m_Cache.reset();
        prockit::ClearInjectedFailures();
    }

    // Generation has to be enabled explicitly after construction. The raw pointer in the global
    // slot does not own the system; m_System does.
    SubstanceSystem& StartSystem()
    {
        m_System = std::make_unique<SubstanceSystem>(m_Cache.get());
        SetSubstanceSystem(m_System.get());
        m_System->EnableGeneration();
        return *m_System;
    }

    // Produces and resets the object but does not awake it, so the caller sets fields first and
    // then calls AwakeAfterLoad where the test needs it.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        object->Reset();
        DestroyAfterTest(object->GetInstanceID());
        return object;
    }

    // The last number of each output names the input that drives it: tint (3) feeds the gradient
    // and colour (4) the fill. The output size is stored as powers of two, so {3, 2} means 8x4
    // pixels.
    SubstanceArchive* MakePackage()
    {
        SubstanceArchive* package = Make<SubstanceArchive>();
        package->SetAssembly(prockit::BuildAssembly({{1, "$outputsize", prockit::kInputInteger2, {3, 2, 0, 0}},
                                                     {2, "$randomseed", prockit::kInputInteger1, {7, 0, 0, 0}},
                                                     {3, "tint", prockit::kInputFloat1, {0.5f, 0, 0, 0}},
                                                     {4, "colour", prockit::kInputFloat4, {1, 0, 0, 1}}},
                                                    {{kGradientUID, prockit::kGeneratorGradient, 3}, {kFillUID, prockit::kGeneratorFill, 4}}));
        return package;
    }

    // Format 1 lets the baked pixels be read back; the reading test switches it to 0 to get a
    // refusal. After awaking, the texture is still a placeholder until an output is applied.
    ProceduralTexture* MakeTexture(uint32_t packageUID, int32_t format = 1)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->GetOutput().substanceTextureUID = uint64_t(packageUID) << 32;
        texture->GetOutput().format = format;
        texture->AwakeAfterLoad(0);
        return texture;
    }

    // A material over the sample package with one texture per output UID.
    ProceduralMaterial* MakeMaterial(SubstanceArchive* package, int32_t behavior, std::initializer_list<uint32_t> outputs = {kGradientUID, kFillUID},
                                     uint32_t flags = 0, uint8_t hashByte = 1)
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->SetName("Sample");
        material->SetPackage(package);
        for (uint32_t uid : outputs)
            material->GetTextures().push_back(PPtr<ProceduralTexture>(MakeTexture(uid)));
        // The identifiers 1 to 4 must match those in MakePackage, because linking pairs the
        // material's inputs with the package's through them.
        material->GetInputs() = {MakeInput("$outputsize", 1, 8, {3, 2}), MakeInput("$randomseed", 2, 4, {7}), MakeInput("tint", 3, 0, {0.5f}),
                                 MakeInput("colour", 4, 3, {1, 0, 0, 1})};
        // These lists decide what a changed input renders again: tint just the gradient, colour
        // just the fill.
        material->GetInputs()[2].alteredTexturesUID = {kGradientUID};
        material->GetInputs()[3].alteredTexturesUID = {kFillUID};
        material->SetPrototypeName("proto");
        material->SetFlags(flags);
        material->SetLoadingBehavior(behavior);
        // Materials given the same byte get the same hash and so share one cache folder, which the
        // cache test relies on.
        std::memset(material->GetHash().u64, hashByte, sizeof(material->GetHash().u64));
        // Awaking comes last because it acts on the loading behaviour, the package and the
        // textures set above.
        material->AwakeAfterLoad(0);
        return material;
    }

    // Runs frames until the system has nothing left in flight.
    void Pump()
    {
        // The deadline turns a stuck system into a failed assertion instead of an endless test.
        // That assertion leaves only this helper, so the calling test still carries on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
        {
            // Update runs at least once, even if nothing is in flight yet, and the short sleep
            // gives the worker time between frames.
            m_System->Update(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (m_System->IsProcessing() && std::chrono::steady_clock::now() < deadline);
        ASSERT_FALSE(m_System->IsProcessing());
    }

    ProceduralTexture* TextureOf(ProceduralMaterial* material, size_t i) { return material->GetTextures()[i]; }

    std::unique_ptr<SubstanceCacheStore> m_Cache;
    std::unique_ptr<SubstanceSystem> m_System;
};

// ---- the player's state ----

TEST_F(ProceduralTest, NothingCreatesTheSystemAndTheSlotDoesNothing)
{
    EXPECT_EQ(GetSubstanceSystem(), nullptr);
    // This is called each frame whether or not a system exists, so an empty slot must be harmless.
    UpdateProceduralMaterials();
    // Without a system a material that would generate at load is only bound.
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    EXPECT_FALSE(material->IsBroken());
    EXPECT_EQ(TextureOf(material, 0)->GetOutput().uploadState, kUploadPlaceholder);
}

// ---- generation ----

TEST_F(ProceduralTest, LoadingGeneratesTheOutputsUploadsThemAndFencesTheUploads)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1, {kGradientUID, kFillUID}, kProceduralIsReadable);
    // One request covers both outputs, so the material counts as busy once, not once per texture.
    EXPECT_EQ(material->BusyCount(), 1);
    device->ClearCalls();
    Pump();
    EXPECT_EQ(material->BusyCount(), 0);
    EXPECT_FALSE(material->IsBroken());
    ASSERT_TRUE(material->GetData().IsLinked());
    for (size_t i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = TextureOf(material, i);
        EXPECT_EQ(texture->GetOutput().uploadState, kUploadGenerated);
        EXPECT_TRUE(texture->HasData());
        // The size input {3, 2} gives 2^3 by 2^2 pixels.
        EXPECT_EQ(texture->GetTextureParameters(), (TextureParameters{8, 4, 1, kTexFormatRGBA32}));
    }
    EXPECT_EQ(Calls("UploadTexture2D").size(), 2u);
    // Both uploads share a single fence, inserted after the batch.
    EXPECT_EQ(Calls("InsertCPUFence").size(), 1u);
    // Readable outputs keep their pixels: the gradient's last pixel is (255, 255, tint).
    const std::vector<uint8_t>& baked = TextureOf(material, 0)->GetBakedData();
    ASSERT_EQ(baked.size(), 8u * 4u * 4u);
    // Pixel (7, 3) starts at byte (3 * 8 + 7) * 4 = 124; its blue is the tint of 0.5, stored as
    // 128.
    EXPECT_EQ(baked[(3 * 8 + 7) * 4 + 0], 255);
    EXPECT_EQ(baked[(3 * 8 + 7) * 4 + 2], 128);
    EXPECT_EQ(TextureOf(material, 1)->GetBakedData()[0], 255);
    EXPECT_EQ(m_System->GetPendingFences(), 0);
}

// The loading step of every frame (and of a wait for all loads) lets a busy
// system deliver its outputs, with no frame of its own needed.
TEST_F(ProceduralTest, PreloadStepsAdvanceABusySystem)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    ASSERT_EQ(material->BusyCount(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop never calls the system's Update, so the preload step alone has to bring the outputs
    // in.
    while (m_System->IsProcessing() && std::chrono::steady_clock::now() < deadline)
    {
        GetPreloadManager().UpdatePreloadingSingleStep(PreloadManager::kStepIgnoreActivationNoThreadStart, 0x7fffffff);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(m_System->IsProcessing());
    EXPECT_EQ(material->BusyCount(), 0);
    EXPECT_EQ(TextureOf(material, 0)->GetOutput().uploadState, kUploadGenerated);
    DestroyPreloadManager();
}

TEST_F(ProceduralTest, ChangedInputsRegenerateOnlyTheOutputsTheyAlter)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1, {kGradientUID, kFillUID}, kProceduralIsReadable);
    Pump();
    material->ClearFlags(kProceduralIsReadable);
    prockit::ResetStatistics();
    const float green[4] = {0, 1, 0, 1};
    material->SetInputValueByName("colour", green);
    // The new colour differs from the stored red, and colour lists just the fill output, so one of
    // the two outputs is rendered.
    material->RequestGeneration();
    Pump();
    EXPECT_EQ(prockit::GetStatistics().renderedOutputs, 1);
    EXPECT_EQ(material->BusyCount(), 0);
    // Nothing changed since: no render starts and the request is answered as not busy.
    prockit::ResetStatistics();
    material->RequestGeneration();
    Pump();
    EXPECT_EQ(prockit::GetStatistics().renderedOutputs, 0);
    // The busy count has to fall even if nothing was rendered; otherwise anyone waiting on the
    // material would wait forever.
    EXPECT_EQ(material->BusyCount(), 0);
}

TEST_F(ProceduralTest, ASecondRequestMergesWithTheQueuedOne)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    Pump();
    // The load was pumped to its end, so the queue starts empty, and no frame runs between the two
    // requests.
    material->RequestGeneration();
    EXPECT_EQ(m_System->MainToWorkerQueue().size(), 1u);
    material->RequestGeneration();
    EXPECT_EQ(m_System->MainToWorkerQueue().size(), 1u);
    // A merged request must not raise the count again, since one completion will lower it just
    // once.
    EXPECT_EQ(material->BusyCount(), 1);
    Pump();
}

TEST_F(ProceduralTest, TheUpdateAppliesFortyMaterialsAFrameThenFences)
{
    StartSystem();
    std::vector<ProceduralMaterial*> materials;
    // One material more than a single frame applies. Behaviour 2 queues nothing at load, so the
    // results added by hand are the only work.
    for (int i = 0; i < 41; ++i)
    {
        materials.push_back(MakeMaterial(MakePackage(), 2));
        SubstanceTextureData data;
        // Four bytes hold the single RGBA pixel. The system takes over the buffer with AddResult,
        // so the test does not free it.
        data.buffer = OnMalloc(4, 16);
        data.width = data.height = 1;
        data.mipCount = 1;
        m_System->AddResult(materials.back()->GetInstanceID(), TextureOf(materials.back(), 0)->GetInstanceID(), data);
    }
    // Results are applied in ascending material instance ID: the highest waits a frame.
    ProceduralMaterial* last = *std::max_element(materials.begin(), materials.end(),
                                                 [](ProceduralMaterial* a, ProceduralMaterial* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // Counts the fence commands waiting for the worker, without taking them off the queue.
    auto fences = [&] {
        size_t n = 0;
        for (const SubstanceCommand& command : m_System->MainToWorkerQueue())
            n += command.kind == kCommandWaitFence ? 1 : 0;
        return n;
    };
    m_System->Update(true);
    EXPECT_EQ(m_System->GetResultMaterialCount(), 1u);
    EXPECT_EQ(m_System->GetUndeliveredOutputs(), 1);
    // The fence waits until no result is left, so a batch spread over two frames gets one fence at
    // its end and not one per frame.
    EXPECT_EQ(fences(), 0u);
    EXPECT_EQ(TextureOf(last, 0)->GetOutput().uploadState, kUploadPlaceholder);
    m_System->Update(true);
    EXPECT_EQ(m_System->GetResultMaterialCount(), 0u);
    EXPECT_EQ(TextureOf(last, 0)->GetOutput().uploadState, kUploadGenerated);
    EXPECT_EQ(fences(), 1u);
    // The results are applied, but the queued fence still counts as work in flight.
    EXPECT_TRUE(m_System->IsProcessing());
    Pump();
}

TEST_F(ProceduralTest, ResultsForADestroyedMaterialAreDroppedWithTheirBuffers)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    // The ID is copied first because the pointer is dead after DestroyObject, while the results
    // are still filed under that ID.
    const InstanceID id = material->GetInstanceID();
    // Two results for the same texture check that the undelivered count drops by the number of
    // results, not by one per material.
    for (int i = 0; i < 2; ++i)
    {
        SubstanceTextureData data;
        data.buffer = OnMalloc(4, 16);
        data.width = data.height = 1;
        m_System->AddResult(id, TextureOf(material, 0)->GetInstanceID(), data);
    }
    DestroyObject(material);
    m_System->Update(true);
    // Had the count stayed above zero, the system would look busy for good and Pump would hit its
    // deadline.
    EXPECT_EQ(m_System->GetUndeliveredOutputs(), 0);
    Pump();
}

TEST_F(ProceduralTest, MemoryBudgetsFollowTheProcessorUsageMode)
{
    SubstanceSystem& system = StartSystem();
    LinkedSubstancePackage* package = LinkedSubstancePackage::Create(system);
    // Both values are kept at 1 or more, so a single processor still gets work in the half mode.
    const int processors = std::max(1, GetProcessorCount());
    const int half = std::max(1, processors / 2);
    for (int mode : {0, 1, 2})
    {
        system.SetProcessorUsageMode(mode);
        const prockit::HardResources record = system.BuildHardResources(*package, true, false);
        for (int i = 0; i < 32; ++i)
        {
            // Mode 0 uses all slots, mode 1 the first, and mode 2 the lower half: with 8
            // processors, slots 0 to 3 hold 9 and slots 4 to 31 hold 1. All 32 slots are filled
            // however many processors the machine has.
            const bool idle = (mode == 1 && i > 0) || (mode == 2 && i >= half);
            EXPECT_EQ(record.bytes[4 + i], idle ? 1 : 9) << "mode " << mode << " processor " << i;
        }
    }
    uint64_t foreground = 0, background = 0;
    const prockit::HardResources front = system.BuildHardResources(*package, true, false);
    const prockit::HardResources back = system.BuildHardResources(*package, false, false);
    // The memory budget is an 8-byte number at offset 72 of the raw record, so it is copied out
    // instead of read through a cast pointer. A foreground package gets 64 MiB and a background
    // one a single byte.
    std::memcpy(&foreground, front.bytes + 72, 8);
    std::memcpy(&background, back.bytes + 72, 8);
    EXPECT_EQ(foreground, 64u << 20);
    EXPECT_EQ(background, 1u);
    // The returned record is ignored; the call matters for its lasting effect. The package's
    // budget doubles from 64 to 128 MiB, and the next ordinary call still reports the raised
    // value.
    system.BuildHardResources(*package, true, true);
    std::memcpy(&foreground, system.BuildHardResources(*package, true, false).bytes + 72, 8);
    EXPECT_EQ(foreground, 128u << 20);
    package->Release();
}

TEST_F(ProceduralTest, LinkerFailuresBreakTheMaterialWithTheirMessages)
{
    StartSystem();
    struct Case
    {
        prockit::Operation operation;
        const char* message;
    };
    // The cases follow the order in which linking calls the kit, so each failure happens with a
    // different set of handles already open.
    const Case cases[] = {
        {prockit::Operation::kLinkerContextInit, "Failed to initialize substance linker"},
        {prockit::Operation::kPushAssembly, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {prockit::Operation::kCreateOutput, "Failed to pack substance (ShuffleOutputs, 9)"},
        {prockit::Operation::kSelectOutputs, "Failed to pack substances (substanceLinkerHandleSelectOutputs)"},
        {prockit::Operation::kLink, "Failed to pack substances (substanceLinkerHandleLink)"},
        {prockit::Operation::kHandleInit, "Failed to pack substances (substanceHandleInit)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The code 9 comes back in the message of the one case that prints it.
        prockit::InjectFailure(c.operation, 9);
        ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
        Pump();
        // The failure has to be cleared before the next round; otherwise an earlier stage would
        // fail again and hide the one under test.
        prockit::ClearInjectedFailures();
        EXPECT_TRUE(material->IsBroken()) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(TextureOf(material, 0)->GetOutput().uploadState, kUploadPlaceholder) << c.message;
    }
    const prockit::Statistics after = prockit::GetStatistics();
    // Whatever stage failed, the contexts and handles opened before it must have been released.
    EXPECT_EQ(after.liveLinkerContexts, 0);
    EXPECT_EQ(after.liveLinkerHandles, 0);
}

TEST_F(ProceduralTest, AFailedRenderIsReportedThroughTheMainThread)
{
    StartSystem();
    LogCapture log;
    // Linking succeeds here and the render itself fails; code 5 travels to the main thread, which
    // writes the message with the material's name.
    prockit::InjectFailure(prockit::Operation::kStart, 5, 1);
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    Pump();
    EXPECT_TRUE(log.Contains("Failed to start substance computation Material(Sample) Error Code (5)"));
    // A failed render also ends the request, so the material does not stay busy.
    EXPECT_EQ(material->BusyCount(), 0);
}

TEST_F(ProceduralTest, BakedSizeAndSeedBecomeConstantsAndSettingThemUnlinks)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1, {kGradientUID}, kProceduralConstSizeAndSeed);
    Pump();
    ASSERT_FALSE(material->IsBroken());
    ASSERT_TRUE(material->GetData().IsLinked());
    // "$outputsize" has no input after linking, and that is not a fault.
    EXPECT_EQ(material->FindInput("$outputsize")->internalIndex, 0xFFFFFFFFu);
    // These are the values already in place. Setting them still drops the flag and the link,
    // because a constant in the linked data cannot be changed by a render; the package data itself
    // stays attached.
    const float same[4] = {3, 2, 0, 0};
    material->SetInputValueByName("$outputsize", same);
    EXPECT_FALSE(material->HasFlag(kProceduralConstSizeAndSeed));
    EXPECT_FALSE(material->GetData().IsLinked());
    EXPECT_NE(material->GetData().packageData, nullptr);
}

TEST_F(ProceduralTest, ReloadingAllMaterialsUnloadsAndRegeneratesTheirTextures)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    Pump();
    // Device calls and statistics are cleared after the first generation, so the two deletions and
    // two renders counted below belong to the reload.
    device->ClearCalls();
    prockit::ResetStatistics();
    ReloadAllProceduralMaterials(true, true);
    Pump();
    EXPECT_TRUE(material->HasFlag(kProceduralReloaded));
    EXPECT_EQ(Calls("DeleteTexture").size(), 2u);
    EXPECT_EQ(prockit::GetStatistics().renderedOutputs, 2);
    EXPECT_EQ(TextureOf(material, 1)->GetOutput().uploadState, kUploadGenerated);
}

// ---- the output cache ----

TEST_F(ProceduralTest, OutputsRoundTripThroughTheCacheAndADamagedFileIsRegenerated)
{
    StartSystem();
    SubstanceArchive* package = MakePackage();
    // Behaviour 4 generates at load and also writes the outputs to the cache. The hash byte 3
    // names the folder that all three materials share.
    ProceduralMaterial* first = MakeMaterial(package, 4, {kGradientUID, kFillUID}, kProceduralIsReadable, 3);
    Pump();
    const std::string folder = m_Folder + "/cache/" + GetCacheFolderName(first->GetHash());
    const std::string file = folder + "/" + std::to_string(kGradientUID) + ".cache";
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(std::filesystem::exists(folder + "/__info"));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x01, 0x0D, 0x00, 0xF0}));
    uint32_t compressed;
    std::memcpy(&compressed, &bytes[12], 4);
    // The header takes 20 bytes and holds the compressed size at offset 12, so header and payload
    // must add up to the exact file size.
    EXPECT_EQ(bytes.size(), size_t(compressed) + 20);
    EXPECT_TRUE(first->HasFlag(kProceduralCacheWritten));
    const std::vector<uint8_t> pixels = TextureOf(first, 0)->GetBakedData();

    // Another material with the same hash reads the cache without rendering.
    prockit::ResetStatistics();
    ProceduralMaterial* second = MakeMaterial(package, 4, {kGradientUID, kFillUID}, kProceduralIsReadable, 3);
    Pump();
    // No render at all, yet the texture counts as generated and its pixels equal those of the
    // first material.
    EXPECT_EQ(prockit::GetStatistics().renderedOutputs, 0);
    EXPECT_EQ(TextureOf(second, 0)->GetOutput().uploadState, kUploadGenerated);
    EXPECT_EQ(TextureOf(second, 0)->GetBakedData(), pixels);

    // One byte more than the header claims: ignored, deleted and generated again.
    std::ofstream(file, std::ios::binary | std::ios::app).put('x');
    prockit::ResetStatistics();
    ProceduralMaterial* third = MakeMaterial(package, 4, {kGradientUID, kFillUID}, kProceduralIsReadable, 3);
    Pump();
    // Just the gradient's file was damaged; the fill still comes from its own file, so one output
    // is rendered.
    EXPECT_EQ(prockit::GetStatistics().renderedOutputs, 1);
    EXPECT_EQ(TextureOf(third, 0)->GetBakedData(), pixels);
    // The original length shows that the damaged file was replaced, not kept or appended to.
    EXPECT_EQ(std::filesystem::file_size(file), bytes.size());
}

// A tampered "__info" naming files elsewhere is refused, and nothing
// outside the cache can be registered, so eviction never deletes it.
TEST_F(ProceduralTest, AnInfoListNamingOutsidePathsDeletesNothingOutsideTheCache)
{
    const std::string victim = m_Folder + "/outside/victim";
    std::filesystem::create_directories(victim);
    std::ofstream(victim + "/keep.txt") << "keep";
    const std::string folder = m_Cache->GetCacheFolderPath("123", true);
    ASSERT_FALSE(folder.empty());
    // The names are an absolute path, one that climbs out through "..", the parent folder itself,
    // and a file in a subfolder. The last is inside the folder but still refused, since a listed
    // file has to lie directly in it.
    for (const std::string& named : {victim + "/keep.txt", folder + "/../../outside/victim/keep.txt", folder + "/..", folder + "/sub/file"})
    {
        std::ofstream(folder + "/__info", std::ios::trunc) << "-1\n0\n2\n" << folder << "/1.cache\n" << named << "\n";
        std::vector<std::string> paths;
        LogCapture log;
        EXPECT_FALSE(SubstanceCacheStore::ReadInfoFile(folder, nullptr, paths)) << named;
        // A single bad name discards the whole list, including the valid "1.cache" in front of it.
        EXPECT_TRUE(paths.empty()) << named;
        EXPECT_EQ(log.Count("names a file outside its folder"), 1u) << named;
        // Each attempt claims 2^29 bytes, half the limit, so a name that did get in would show up
        // clearly in the used total.
        m_Cache->RegisterFile(named, uint64_t(1) << 29);
    }
    // Registered the way the cache's own writes register: the outside paths add nothing.
    EXPECT_EQ(m_Cache->GetUsedBytes(), 0u);
    m_Cache->RegisterFile(folder + "/1.cache", 100);
    EXPECT_EQ(m_Cache->GetUsedBytes(), 100u);
    m_Cache->GetCacheFolderPath("456", true);
    // The later time makes "123" the oldest entry and therefore the first to be evicted.
    m_Cache->TouchEntry(m_Folder + "/cache/456", time(nullptr) + 10);
    // With 100 bytes in use, a request for the limit less 50 is 50 too many, so one entry has to
    // go. Folder "123" is removed whole, while the file outside must survive.
    EXPECT_TRUE(m_Cache->ReserveSpace((uint64_t(1) << 30) - 50));
    EXPECT_TRUE(std::filesystem::exists(victim + "/keep.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The list the cache writes itself still reads back.
    const std::string own = m_Cache->GetCacheFolderPath("789", true);
    ASSERT_TRUE(SubstanceCacheStore::WriteInfoFile(own, {own + "/7.cache"}, 5));
    std::vector<std::string> paths;
    EXPECT_TRUE(SubstanceCacheStore::ReadInfoFile(own, nullptr, paths));
    EXPECT_EQ(paths, std::vector<std::string>{own + "/7.cache"});
}

TEST_F(ProceduralTest, CacheFolderNamesPrintEachHashByte)
{
    Hash128 hash;
    // Each of the 16 bytes is printed in decimal without leading zeros, so the name is between 16
    // and 48 characters long.
    EXPECT_EQ(GetCacheFolderName(hash), "0000000000000000");
    std::memset(hash.u64, 0xFF, 16);
    std::string all;
    for (int i = 0; i < 16; ++i)
        all += "255";
    EXPECT_EQ(GetCacheFolderName(hash), all);
    hash = Hash128();
    reinterpret_cast<uint8_t*>(hash.u64)[0] = 1;
    reinterpret_cast<uint8_t*>(hash.u64)[1] = 255;
    // The bytes 1, 255 and 0 print as "1", "255" and "0".
    EXPECT_EQ(GetCacheFolderName(hash).substr(0, 5), "12550");
}

TEST_F(ProceduralTest, CacheBytesWithLyingSizesAreRefused)
{
    // A valid 2x2 RGBA32 file made through the writer.
    ProceduralTextureOutput output;
    output.substanceTextureUID = uint64_t(9) << 32;
    std::vector<uint8_t> pixels(16, 0x40);
    SubstanceTextureData data;
    // The writer only borrows this buffer; it still belongs to the vector and is compared again
    // below. The decoder allocates its own, which the caller releases with OnFree.
    data.buffer = pixels.data();
    data.width = data.height = 2;
    data.mipCount = 1;
    std::string path;
    std::filesystem::create_directories(m_Folder + "/files");
    ASSERT_TRUE(WriteCacheFile(*m_Cache, path, m_Folder + "/files", output, data));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SubstanceTextureData decoded;
    ASSERT_TRUE(DecodeCacheFileBytes(good.data(), good.size(), decoded));
    EXPECT_EQ(std::memcmp(decoded.buffer, pixels.data(), 16), 0);
    OnFree(decoded.buffer);

    // Works on a copy, so each damaged file differs from the good one in a single 32-bit field.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // In order: a changed signature, a compressed size that counts the header too, an unpacked
    // size of 15 where 2 * 2 * 4 = 16 is needed, a huge unpacked size, and 4x4 dimensions over 2x2
    // pixels. The file cut short by one byte follows.
    std::vector<std::vector<uint8_t>> bad = {patched(0, 0xF0000D02), patched(12, uint32_t(good.size())), patched(16, 15), patched(16, 0x7FFFFFFF),
                                             patched(4, 0x00040004)};
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));
    for (size_t i = 0; i < bad.size(); ++i)
    {
        EXPECT_FALSE(DecodeCacheFileBytes(bad[i].data(), bad[i].size(), decoded)) << i;
        // A refused file must leave no buffer behind, so that a caller never frees or reads one by
        // mistake.
        EXPECT_EQ(decoded.buffer, nullptr) << i;
    }
}

// ---- materials ----

TEST_F(ProceduralTest, LoadingBehavioursDecideWhatHappensAtLoad)
{
    StartSystem();
    SubstanceArchive* package = MakePackage();
    for (int behavior = 0; behavior <= 5; ++behavior)
    {
        // Nothing is pumped inside the loop, so the queue keeps growing and the difference is what
        // one material added.
        const size_t before = m_System->MainToWorkerQueue().size();
        ProceduralMaterial* material = MakeMaterial(package, behavior);
        // Behaviours 1 and 4 generate at load; the others leave the queue alone and the material
        // idle.
        const bool queued = behavior == 1 || behavior == 4;
        EXPECT_EQ(m_System->MainToWorkerQueue().size() - before, queued ? 1u : 0u) << behavior;
        EXPECT_EQ(material->BusyCount(), queued ? 1 : 0) << behavior;
    }
    // Without textures, or without its package, a material is broken.
    ProceduralMaterial* empty = MakeMaterial(package, 1, {});
    EXPECT_TRUE(empty->IsBroken());
    ProceduralMaterial* orphan = MakeMaterial(nullptr, 1);
    EXPECT_TRUE(orphan->IsBroken());
    // 'BakeAndDiscard' tolerates the missing package.
    EXPECT_FALSE(MakeMaterial(nullptr, 3)->IsBroken());
    // Lets the two queued requests finish before the fixture is torn down.
    Pump();
}

TEST_F(ProceduralTest, InputValuesAreNormalisedByTheirType)
{
    // No system is started: values are normalised and stored without one.
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    SubstanceInput integer = MakeInput("i", 10, 4, {0});
    integer.minimum = 0;
    integer.maximum = 10;
    SubstanceInput enumeration = MakeInput("e", 11, 4, {0});
    enumeration.type = 7;
    // The gap at 3 is deliberate data for the case below that hits no listed value.
    enumeration.enumValues = {{1, "one"}, {2, "two"}, {4, "four"}};
    SubstanceInput floats = MakeInput("f", 12, 1, {0});
    floats.flags |= kInputClamp;
    floats.minimum = -1;
    floats.maximum = 1;
    struct Case
    {
        SubstanceInput input;
        bool clamp;
        float in;
        float out;
    };
    // Integers behave like adding 0.5 and cutting towards zero: 2.5 gives 3, and -0.7 gives 0,
    // where rounding to nearest would give -1. An enumeration compares the whole part: 3.9 becomes
    // 3, which is not listed, so the first value, 1, is used; 2.2 becomes 2, which is listed, and
    // 2.2 is stored as it stands.
    const Case cases[] = {{integer, true, 10.6f, 10}, {integer, true, -0.7f, 0},  {integer, false, -0.7f, 0}, {integer, false, 2.5f, 3},
                          {enumeration, false, 3.9f, 1}, {enumeration, false, 2.2f, 2.2f}, {floats, true, 1.5f, 1}, {floats, true, -0.25f, -0.25f}};
    for (const Case& c : cases)
    {
        // Each case changes its own copy, so the clamp flag set for one does not carry over to the
        // next.
        SubstanceInput input = c.input;
        if (c.clamp)
            input.flags |= kInputClamp;
        const float value[4] = {c.in, c.in, 0, 0};
        material->SetInputValue(input, value, kInstanceIDNone);
        EXPECT_FLOAT_EQ(input.value.scalar[0], c.out) << input.name << " " << c.in;
    }
    // A stored change in a cached behaviour marks the cache out of date.
    material->SetLoadingBehavior(4);
    SubstanceInput input = integer;
    const float value[4] = {5, 0, 0, 0};
    material->SetInputValue(input, value, kInstanceIDNone);
    // Behaviour 4 keeps outputs in the cache, and these no longer match once an input has moved
    // from 0 to 5.
    EXPECT_TRUE(material->HasFlag(kProceduralCacheOutdated));
    EXPECT_NE(input.flags & kInputChanged, 0u);
}

TEST_F(ProceduralTest, InputsAreFoundByNameBeforeLabel)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    // The tint input comes earlier in the list and now has the label "colour", so a search that
    // tested name and label together would return the wrong one.
    material->GetInputs()[2].label = "colour";
    EXPECT_EQ(material->FindInput("colour"), &material->GetInputs()[3]);
    EXPECT_EQ(material->FindInput("missing"), nullptr);
}

TEST_F(ProceduralTest, AnimationStepsAtItsUpdateRate)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    material->GetInputs().push_back(MakeInput("$time", 20, 0, {0}));
    // Points into the vector, so no further input may be added while it is in use.
    SubstanceInput* time = &material->GetInputs().back();
    material->SetLastAnimationTime(1.0f);
    // Only 0.03 seconds have passed, less than one update step, so the input stays at 0. At 1.05
    // the step is due, and the input takes the current time, not a multiple of the step.
    material->AnimateTime(1.03f);
    EXPECT_EQ(time->value.scalar[0], 0.0f);
    material->AnimateTime(1.05f);
    EXPECT_FLOAT_EQ(time->value.scalar[0], 1.05f);
    // Time that runs backwards is applied at once; waiting for the clock to pass 1.05 again would
    // freeze the animation.
    material->AnimateTime(0.5f);
    EXPECT_FLOAT_EQ(time->value.scalar[0], 0.5f);
    material->SetAnimationUpdateRate(0);
    // A rate of 0 stops the animation, however much time has passed.
    material->AnimateTime(9.0f);
    EXPECT_FLOAT_EQ(time->value.scalar[0], 0.5f);
}

TEST_F(ProceduralTest, ClonesShareTexturesUntilTheirFirstGeneration)
{
    StartSystem();
    ProceduralMaterial* source = MakeMaterial(MakePackage(), 1, {kGradientUID}, kProceduralConstSizeAndSeed);
    Pump();
    ProceduralMaterial* clone = CloneProceduralMaterial(*source);
    DestroyAfterTest(clone->GetInstanceID());
    EXPECT_TRUE(clone->HasFlag(kProceduralCloneTextures));
    EXPECT_TRUE(clone->HasFlag(kProceduralSharedByPrototype));
    // The clone starts without constants, so its size and seed can be set without the unlinking
    // that the source would need.
    EXPECT_FALSE(clone->HasFlag(kProceduralConstSizeAndSeed));
    ASSERT_EQ(clone->GetTextures().size(), 1u);
    // Until it generates for itself, the clone refers to the very same texture object as its
    // source.
    EXPECT_EQ(clone->GetTextures()[0].GetInstanceID(), source->GetTextures()[0].GetInstanceID());

    clone->RequestGeneration();
    Pump();
    // The first generation has to give the clone its own texture; writing into the shared one
    // would change the source's picture too.
    ProceduralTexture* own = clone->GetTextures()[0];
    ASSERT_NE(own, nullptr);
    // This texture was made during generation and not by Make, so it has to be registered for
    // clean-up here.
    DestroyAfterTest(own->GetInstanceID());
    EXPECT_NE(own->GetInstanceID(), source->GetTextures()[0].GetInstanceID());
    EXPECT_EQ(std::string(own->GetName()), std::string(TextureOf(source, 0)->GetName()) + " (Clone)");
    EXPECT_EQ(own->GetOutput().uploadState, kUploadGenerated);
    EXPECT_EQ(own->GetMaterialInstanceID(), clone->GetInstanceID());
    // The flag is spent after the first generation, so later ones reuse the clone's textures
    // instead of copying them again.
    EXPECT_FALSE(clone->HasFlag(kProceduralCloneTextures));
}

// ---- textures ----

TEST_F(ProceduralTest, GeneratedOutputsUploadByTheKitFormat)
{
    ProceduralTexture* texture = MakeTexture(1);
    EXPECT_EQ(texture->GetOutput().uploadState, kUploadPlaceholder);
    EXPECT_TRUE(texture->HasMipMap());  // mipLevels 0
    std::vector<uint8_t> pixels(size_t(ComputeMipChainSize(256, 256, kTexFormatRGBA32)));
    SubstanceTextureData data;
    // The buffer stays with the vector and is applied three times, so ApplyGeneratedOutput must
    // not free it.
    data.buffer = pixels.data();
    data.width = data.height = 256;
    // A count of 0 stands for the full chain: 256, 128 and so on down to 1 makes 9 levels.
    data.mipCount = 0;
    texture->ApplyGeneratedOutput(data);
    EXPECT_EQ(texture->GetTextureParameters(), (TextureParameters{256, 256, 9, kTexFormatRGBA32}));
    data.pixelFormat = 7;
    texture->ApplyGeneratedOutput(data);
    EXPECT_EQ(texture->GetTextureParameters().textureFormat, 33);
    LogCapture log;
    // An unexpected kit format is logged and treated as RGBA32, and the output still counts as
    // generated.
    data.pixelFormat = 3;
    texture->ApplyGeneratedOutput(data);
    EXPECT_TRUE(log.Contains("Substance output format 3 is not supposed to be generated by the Substance engine"));
    EXPECT_EQ(texture->GetTextureParameters().textureFormat, kTexFormatRGBA32);
    EXPECT_EQ(texture->GetOutput().uploadState, kUploadGenerated);
}

TEST_F(ProceduralTest, BakedPixelsAreReadOnlyFromReadableRawOutputs)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    ProceduralTexture* texture = TextureOf(material, 0);
    texture->SetBakedData(std::vector<uint8_t>(16, 7), TextureParameters{2, 2, 1, kTexFormatRGBA32});
    uint8_t out[16] = {};
    {
        LogCapture log;
        EXPECT_FALSE(texture->ReadBakedPixels32(out));
        EXPECT_TRUE(log.Contains("The isReadable property of Substance Sample should be set to true"));
    }
    // The flag sits on the material, so the texture has to look its owner up to decide whether
    // reading is allowed.
    material->AddFlags(kProceduralIsReadable);
    EXPECT_TRUE(texture->ReadBakedPixels32(out));
    EXPECT_EQ(out[15], 7);
    texture->GetOutput().format = 0;
    LogCapture log;
    Image image(2, 2, kTexFormatRGBA32);
    // ExtractImage passes through the same check, so its log holds the specific reason followed by
    // the general message.
    EXPECT_FALSE(texture->ExtractImage(image, kBlitCopy, false, 0));
    EXPECT_TRUE(log.Contains("Substance Sample should be set to RAW in order to use GetPixels32 on its texture outputs."));
    EXPECT_TRUE(log.Contains("Texture data not accessible."));
}

// ---- stored forms ----

TEST_F(ProceduralTest, StoredFormsRoundTripThroughEveryReader)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 4, {kGradientUID}, kProceduralIsReadable | kProceduralAnimated);
    // Filling the nested arrays makes the round trip cover them; left empty, they would match
    // without their elements being read.
    material->GetInputs()[3].enumValues = {{2, "two"}};
    material->GetInputs()[3].componentLabels = {"r", "g", "b", "a"};
    ProceduralTexture* texture = TextureOf(material, 0);
    texture->SetBakedData(std::vector<uint8_t>(16, 3), TextureParameters{2, 2, 1, kTexFormatRGBA32});
    // The halves hold different values, 5 and 6, so a reader that swapped or lost one of them
    // would be noticed.
    texture->GetOutput().alphaSourceUID = 0x0000000500000006ull;

    const Bytes materialBytes = WriteObjectBytes(*material);
    const TypeTree materialTree = ObjectTypeTree(*material, sizeof(ProceduralMaterial));
    const Bytes textureBytes = WriteObjectBytes(*texture);
    const TypeTree textureTree = ObjectTypeTree(*texture, sizeof(ProceduralTexture));
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        ProceduralMaterial* readMaterial = Make<ProceduralMaterial>();
        ReadStoredForm(reader, materialBytes, materialTree, *readMaterial);
        // Writing the copy out again compares all the stored fields at once, including those
        // without a getter; the checks that follow pin down a few values directly.
        EXPECT_EQ(WriteObjectBytes(*readMaterial), materialBytes) << int(reader);
        EXPECT_EQ(readMaterial->GetLoadingBehavior(), 4);
        EXPECT_EQ(readMaterial->GetInputs()[3].enumValues[0].text, "two");
        ProceduralTexture* readTexture = Make<ProceduralTexture>();
        ReadStoredForm(reader, textureBytes, textureTree, *readTexture);
        EXPECT_EQ(WriteObjectBytes(*readTexture), textureBytes) << int(reader);
        EXPECT_EQ(readTexture->GetOutput().alphaSourceUID, 0x0000000500000006ull);
        EXPECT_EQ(readTexture->GetBakedData().size(), 16u);
    }
    for (Object* object : {static_cast<Object*>(material), static_cast<Object*>(texture)})
    {
        JsonWriteTransfer writer;
        object->TransferJsonWrite(writer);
        LabelledString text;
        writer.WriteToString(text, false);
        Object* copy = object == material ? static_cast<Object*>(Make<ProceduralMaterial>()) : static_cast<Object*>(Make<ProceduralTexture>());
        JsonReadTransfer reader(text.c_str(), 0, kMemBaseObject, false);
        copy->TransferJsonRead(reader);
        // The JSON copy is compared in binary form, so differences in text formatting do not
        // matter.
        EXPECT_EQ(WriteObjectBytes(*copy), WriteObjectBytes(*object));
    }
}

TEST_F(ProceduralTest, StoredFlagsAndFieldsReadByTheirRules)
{
    ProceduralMaterial* material = Make<ProceduralMaterial>();
    // Bits 0, 5 and 17 are set. Reading keeps bit 5 and drops the other two, which leaves 0x20.
    material->SetFlags(0x20021);
    material->SetLoadingBehavior(4);
    material->GetInputs() = {MakeInput("x", 1, 0, {0})};
    material->GetInputs()[0].flags = 0x1C;
    const Bytes bytes = WriteObjectBytes(*material);
    ProceduralMaterial* read = Make<ProceduralMaterial>();
    ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
    EXPECT_EQ(read->GetFlags(), 0x20u);
    EXPECT_EQ(read->GetLoadingBehavior(), 4);
    // From 0x1C, reading clears the bit of value 4 and keeps 0x18.
    EXPECT_EQ(read->GetInputs()[0].flags, 0x18u);
    // Without a stored behaviour the generate-at-load bit decides it.
    JsonReadTransfer json(R"({"m_Flags": 131105, "m_PrototypeName": ""})", 0, kMemBaseObject, false);
    ProceduralMaterial* old = Make<ProceduralMaterial>();
    // The name must be set before the read, because an empty stored prototype name is replaced by
    // it.
    old->SetName("Named");
    old->TransferJsonRead(json);
    // The decimal 131105 is the same 0x20021 as above, but with no stored behaviour the result is
    // 1 instead of 4.
    EXPECT_EQ(old->GetLoadingBehavior(), 1);
    EXPECT_EQ(old->GetFlags(), 0x20u);
    EXPECT_EQ(old->GetData().prototypeName, "Named");

    JsonReadTransfer format(R"({"Format": 4})", 0, kMemBaseObject, false);
    ProceduralTexture* texture = Make<ProceduralTexture>();
    texture->TransferJsonRead(format);
    // The stored format 4 is turned into 0 while reading.
    EXPECT_EQ(texture->GetOutput().format, 0);
}

TEST_F(ProceduralTest, BakedDataWithLyingSizesIsDropped)
{
    struct Case
    {
        size_t bytes;
        TextureParameters parameters;
    };
    // The entries give one byte too few, a 4x4 size that needs 64 bytes, 5 levels where 2x2 has 2,
    // a negative width, another format number, and a width that needs 280000 bytes.
    const Case cases[] = {{15, {2, 2, 1, kTexFormatRGBA32}}, {16, {4, 4, 1, kTexFormatRGBA32}}, {16, {2, 2, 5, kTexFormatRGBA32}},
                          {16, {-2, 2, 1, kTexFormatRGBA32}}, {16, {2, 2, 1, 28}}, {16, {70000, 1, 1, kTexFormatRGBA32}}};
    for (const Case& c : cases)
    {
        ProceduralTexture* source = Make<ProceduralTexture>();
        source->SetBakedData(std::vector<uint8_t>(c.bytes, 1), c.parameters);
        // The setter and the writer take the mismatched values as they are; the check belongs to
        // reading, where the data arrives from outside.
        const Bytes bytes = WriteObjectBytes(*source);
        ProceduralTexture* read = Make<ProceduralTexture>();
        LogCapture log;
        ReadObjectBytes<BinaryReadTransfer>(bytes, *read);
        EXPECT_TRUE(read->GetBakedData().empty()) << c.bytes << " " << c.parameters.width;
        EXPECT_EQ(read->GetBakedParameters().width, 0);
        EXPECT_TRUE(log.Contains("baked data that do not match")) << c.parameters.width;
        // With the data dropped, awaking must not try to upload it, so the texture remains a
        // placeholder.
        read->AwakeAfterLoad(0);
        EXPECT_EQ(read->GetOutput().uploadState, kUploadPlaceholder);
    }
}

TEST_F(ProceduralTest, ARenderersOwnInstanceOfAProceduralMaterialIsAProceduralClone)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    // A texture serves as the owner here; the call needs an object whose instance ID can be
    // recorded.
    ProceduralTexture* owner = TextureOf(material, 0);
    Material* instance = Material::GetInstantiatedMaterial(material, *owner);
    ASSERT_NE(instance, nullptr);
    DestroyAfterTest(instance->GetInstanceID());
    // The call returns a plain Material pointer, so the cast checks that the copy kept its
    // procedural type.
    ProceduralMaterial* clone = dynamic_cast<ProceduralMaterial*>(instance);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->HasFlag(kProceduralCloneTextures));
    EXPECT_EQ(clone->GetOwner(), owner->GetInstanceID());
    // Asking again for the same owner returns the existing instance; otherwise repeated calls
    // would pile up clones.
    EXPECT_EQ(Material::GetInstantiatedMaterial(clone, *owner), clone);
}

TEST_F(ProceduralTest, ImageInputsAreServedOnTheMainThread)
{
    SubstanceSystem& system = StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 2);
    Texture2D* input = NewTexture();
    ASSERT_TRUE(input->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    // The first column is green in row 0 and blue in row 1. Flipped, the picture begins with blue,
    // hence red 0 and blue 255.
    input->SetPixel(0, 0, 0, ColorRGBAf(0, 1, 0, 1));
    input->SetPixel(0, 0, 1, ColorRGBAf(0, 0, 1, 1));
    struct Case
    {
        InstanceID texture;
        uint8_t firstRed;
        uint8_t firstBlue;
    };
    // The picture arrives flipped: its first row is the texture's last; a missing texture reads as red.
    const Case cases[] = {{input->GetInstanceID(), 0, 255}, {kInstanceIDNone, 255, 0}};
    for (const Case& c : cases)
    {
        Image image(2, 2, kTexFormatRGBA32);
        bool served = false;
        // The request waits on its own thread until the main thread has served it, so the main
        // thread must keep servicing in the loop and cannot make the call itself.
        std::thread worker([&] { served = system.RequestInputImage(material->GetInstanceID(), c.texture, image); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!served && std::chrono::steady_clock::now() < deadline)
        {
            system.ServiceInputImageRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The thread holds references to locals of this round, so it has to finish before they go
        // out of scope.
        worker.join();
        ASSERT_TRUE(served);
        EXPECT_EQ(image.GetImageData()[0], c.firstRed);
        EXPECT_EQ(image.GetImageData()[2], c.firstBlue);
    }
}

TEST_F(ProceduralTest, ErrorsOfAMaterialThatIsGoneNameItInvalid)
{
    SubstanceSystem& system = StartSystem();
    LogCapture log;
    // No object has this ID. The error arrives later than the call that caused it, so its material
    // may be gone by then, and the message must not depend on finding it.
    system.PostError(123456, 7, "Failed to apply substance input");
    Pump();
    EXPECT_TRUE(log.Contains("Failed to apply substance input Material(INVALID) Error Code (7)"));
}

TEST_F(ProceduralTest, TheLastReferencesReleaseEveryKitHandle)
{
    StartSystem();
    ProceduralMaterial* first = MakeMaterial(MakePackage(), 1);
    ProceduralMaterial* second = MakeMaterial(MakePackage(), 1);
    Pump();
    // Two linked materials share one render handle, so destroying the first must leave it open for
    // the second.
    ASSERT_EQ(prockit::GetStatistics().liveRenderHandles, 1);
    DestroyObject(first);
    Pump();
    EXPECT_EQ(prockit::GetStatistics().liveRenderHandles, 1);
    DestroyObject(second);
    // The system can hold references of its own, so the counts are taken after it has gone too.
    m_System.reset();
    SetSubstanceSystem(nullptr);
    const prockit::Statistics after = prockit::GetStatistics();
    EXPECT_EQ(after.liveRenderHandles, 0);
    EXPECT_EQ(after.liveLinkerHandles, 0);
    EXPECT_EQ(after.liveLinkerContexts, 0);
}

TEST_F(ProceduralTest, OldDataReadsItsSizeAndBehaviourByTheOldRules)
{
    ProceduralMaterial* written = Make<ProceduralMaterial>();
    // Two different numbers, so a height of 10 after reading can only come from the single old
    // size and not from the stored 3.
    written->SetSize(10, 3);
    written->SetFlags(0x20021);
    written->SetLoadingBehavior(5);
    const Bytes bytes = WriteObjectBytes(*written);
    // The bytes keep the current layout, and only the description is changed. A field renamed to
    // something unknown looks absent to the reader.
    TypeTree tree = ObjectTypeTree(*written, sizeof(ProceduralMaterial));
    // Version 2 stored one size; neither the mipmap switch nor the behaviour existed.
    RenameStoredField(tree, "m_Width", "m_MaximumSize");
    RenameStoredField(tree, "m_GenerateMipmaps", "m_Unknown");
    RenameStoredField(tree, "m_LoadingBehavior", "m_Unknown2");
    tree.GetNode(0).version = 2;
    ProceduralMaterial* read = Make<ProceduralMaterial>();
    ConvertObjectBytes(bytes, tree, *read);
    EXPECT_EQ(read->GetWidth(), 10);
    EXPECT_EQ(read->GetHeight(), 10);
    EXPECT_TRUE(read->GetGenerateMipmaps());
    // The stored 5 is no longer visible, so the behaviour is derived from the flags instead.
    EXPECT_EQ(read->GetLoadingBehavior(), 1);
    EXPECT_EQ(read->GetFlags(), 0x20u);
}

TEST_F(ProceduralTest, ANewMasterTextureLimitRegeneratesProceduralOutputs)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    Pump();
    // The package went to the background budget once its generation was queued.
    uint64_t budget = 0;
    // The 8 bytes at offset 72 hold the memory budget, and a single byte is the background value.
    std::memcpy(&budget, prockit::GetStatistics().lastHardResources.bytes + 72, 8);
    EXPECT_EQ(budget, 1u);
    prockit::ResetStatistics();
    SetMasterTextureLimit(1, true);
    Pump();
    // Both outputs are rendered again, although no input has changed.
    EXPECT_EQ(prockit::GetStatistics().renderedOutputs, 2);
    EXPECT_EQ(TextureOf(material, 0)->GetOutput().uploadState, kUploadGenerated);
}

TEST_F(ProceduralTest, MaterialsThatOutliveTheSystemReleaseTheirHandlesToTheKit)
{
    StartSystem();
    ProceduralMaterial* material = MakeMaterial(MakePackage(), 1);
    Pump();
    ASSERT_TRUE(material->GetData().IsLinked());
    // Destroying the system also empties the global slot, as the next line checks, so the material
    // finds no system to hand its handle to.
    m_System.reset();
    EXPECT_EQ(GetSubstanceSystem(), nullptr);
    DestroyObject(material);
    // The material has to release the handle to the kit itself; otherwise it would stay open for
    // the rest of the process.
    EXPECT_EQ(prockit::GetStatistics().liveRenderHandles, 0);
}

TEST_F(ProceduralTest, RemappingVisitsEveryReferenceInStoredOrder)
{
    // Notes each ID in the order it is visited and shifts it by 1000, so a reference that was
    // remapped can be told from one that was skipped. An empty reference stays empty.
    struct Recorder : GenerateIDFunctor
    {
        InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id == kInstanceIDNone ? id : id + 1000;
        }
        std::vector<InstanceID> seen;
    };
    SubstanceArchive* package = MakePackage();
    ProceduralMaterial* material = MakeMaterial(package, 2, {kGradientUID});
    Texture2D* image = NewTexture();
    material->GetInputs()[0].value.texture = PPtr<Texture2D>(image);
    const InstanceID texture = material->GetTextures()[0].GetInstanceID();
    Recorder recorder;
    PointerRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&recorder);
    material->TransferRemap(transfer);
    ASSERT_GE(recorder.seen.size(), 6u);
    // The base material may visit references of its own first, so just the last six are compared:
    // the texture, the package, and then one image for each of the four inputs, of which three are
    // empty.
    const std::vector<InstanceID> tail(recorder.seen.end() - 6, recorder.seen.end());
    EXPECT_EQ(tail, (std::vector<InstanceID>{texture, package->GetInstanceID(), image->GetInstanceID(), 0, 0, 0}));
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), texture + 1000);
    EXPECT_EQ(material->GetPackageInstanceID(), package->GetInstanceID() + 1000);

    ProceduralTexture* output = Make<ProceduralTexture>();
    // Remapping applies the same rule as reading, so this format also ends as 0.
    output->GetOutput().format = 6;
    output->SetMaterial(material);
    Recorder second;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&second);
    output->TransferRemap(remap);
    // The recorder saw the old ID, and the texture now holds the shifted one.
    EXPECT_EQ(second.seen.back(), material->GetInstanceID());
    EXPECT_EQ(output->GetMaterialInstanceID(), material->GetInstanceID() + 1000);
    EXPECT_EQ(output->GetOutput().format, 0);
}
