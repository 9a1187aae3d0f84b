/*
 * Checks how command records are laid out and what Prepare and Execute do with them, using fake
 * services over a FakeWorld and a device that shows what reached it. ServicesScope installs the
 * fakes and points gWorld at its world; some tests then replace single services on top. Tests that
 * execute a buffer call Prepare first and read the results from the world, the device, the log or
 * a list of their own. Much of this concerns state that must be put back: render targets, shadow
 * map filters and temporary textures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Small stand-ins for materials, shaders and render textures: objects are
// ints looked up by instance id; a shader's value is its pass count.
struct FakeWorld
{
    // Resolved objects are handed out as pointers to the map's values, which stay put when other
    // entries are added.
    std::map<InstanceID, int> objects;
    std::vector<std::pair<int, int>> drawnPasses; // command type, pass
    std::vector<int> setProperties;               // name ids
    std::vector<void*> activated;
    std::vector<void*> releasedTemporaries;
    int temporaryTexture = 77;
    int shaderPasses = 2;
    int materialData = 5;
    // Bound by the fake setActiveRenderTexture, so that the device's target really changes and a
    // restore can be told from no change.
    RenderSurfaceBase otherSurface{};
    // The setActiveRenderTexture service is given no device, so it binds through this one.
    GfxDevice* device = nullptr;
};
// The services have no captures and find the world here. Set by InstallFakes, cleared by
// ServicesScope.
FakeWorld* gWorld = nullptr;

void InstallFakes(FakeWorld& world)
{
    gWorld = &world;
    CommandBufferServices s = {};
    s.resolveObject = [](InstanceID id) -> void* {
        // An id that was not put in objects resolves to null, and find, unlike operator[], adds no
        // entry for it.
        auto it = gWorld->objects.find(id);
        return it != gWorld->objects.end() ? &it->second : nullptr;
    };
    s.acquireMaterial = [](void*, void** shader, void** data) {
        *shader = &gWorld->shaderPasses;
        *data = &gWorld->materialData;
        return true;
    };
    s.passCount = [](void* shader) { return *static_cast<int*>(shader); };
    // A pass is noted and nothing reaches the device.
    s.drawPass = [](int32_t type, const void*, int pass, void*) { gWorld->drawnPasses.push_back({type, pass}); };
    // The queue is not touched, which is why these tests can call Prepare with a null queue.
    s.fillRenderNode = [](int32_t, void*, void*, int32_t index) { return index; };
    s.getTemporary = [](const RenderCommandAcquireTemporary&, int) -> void* { return &gWorld->temporaryTexture; };
    s.releaseTemporary = [](void* t) { gWorld->releasedTemporaries.push_back(t); };
    s.setActiveRenderTexture = [](void* texture, int, int, int) {
        gWorld->activated.push_back(texture);
        // Stand-in for making a render texture current on the device.
        RenderSurfaceSetup setup;
        setup.colorCount = 1;
        setup.color[0] = &gWorld->otherSurface;
        gWorld->device->SetRenderTargets(setup);
    };
    // Only name ids are kept, in call order; the values are ignored.
    s.setProperty = [](ShaderPropertySheet*, int, int32_t nameID, const void*, int32_t) { gWorld->setProperties.push_back(nameID); };
    SetCommandBufferServices(s);
}

struct ServicesScope
{
    FakeWorld world;
    // The device is borrowed and must outlive the scope, so the tests declare it first.
    explicit ServicesScope(GfxDevice& device)
    {
        ClearLogOnceSet(); // once-only warnings come again in every test
        world.device = &device;
        world.otherSurface.colorSurface = 1;
        InstallFakes(world);
    }
    // Empty services go in before gWorld is cleared, so no installed lambda is left to read a null
    // world. This also removes the command buffer services a test has replaced on top.
    ~ServicesScope() { SetCommandBufferServices(CommandBufferServices{}); gWorld = nullptr; }
};

RenderCommandClearTarget ClearRecord()
{
    RenderCommandClearTarget c = {};
    c.flags = 7;
    c.depth = 1.0f;
    return c;
}

// Callers name the target in one of two ways: a built-in type with name id -1, or type -1 with a
// temporary's name id. The remaining fields stay zero.
RenderCommandSetRenderTarget TargetRecord(int32_t builtinType, int32_t nameID)
{
    RenderCommandSetRenderTarget r = {};
    r.builtinType = builtinType;
    r.nameID = nameID;
    return r;
}
} // namespace

TEST(RenderingCommandBuffer, RecordsAreAlignedInTheCommandBytes)
{
    RenderingCommandBuffer buffer(kMemRenderer, "layout");
    const RenderCommandClearTarget clear = ClearRecord();
    buffer.AddCommand(kRenderCommandClearTarget, &clear, sizeof(clear));
    RenderCommandDrawMesh mesh = {};
    // The id ends at byte 36 and the record is moved up to 40, a multiple of 8, which leaves four
    // bytes of padding between them.
    buffer.AddCommand(kRenderCommandDrawMesh, &mesh, sizeof(mesh));
    // ClearTarget: id at 0, record at 4 (28 bytes); DrawMesh: id at 32, record at 40.
    ASSERT_EQ(buffer.GetCommands().size(), 40u + 104u);
    int32_t id;
    std::memcpy(&id, buffer.GetCommands().data() + 32, 4);
    EXPECT_EQ(id, kRenderCommandDrawMesh);
    // Only the mesh draw needs a node; the clear does not count.
    EXPECT_EQ(buffer.GetRenderNodeCount(), 1u);
    EXPECT_FALSE(buffer.HasGlobalState());

    // Adds 12 bytes: the id at 144 and an 8-byte record right after it at 148, with no padding.
    const RenderCommandSetGlobalFloat f = {3, 1.0f};
    buffer.AddCommand(kRenderCommandSetGlobalFloat, &f, sizeof(f));
    EXPECT_TRUE(buffer.HasGlobalState());

    LogCapture log;
    buffer.AddCommand(kRenderCommandDrawMesh, &f, sizeof(f)); // wrong record size
    // Still the size from before: a refused record leaves neither an id nor padding behind, either
    // of which would throw off the reading of later commands.
    EXPECT_EQ(buffer.GetCommands().size(), 40u + 104u + 12u);
    EXPECT_FALSE(log.Messages().empty());
}

TEST(RenderingCommandBuffer, UnknownCommandStopsAfterRunningEarlierOnesAndRestoresTargets)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    RenderSurfaceHandle original = device.GetActiveRenderColorSurface(0);

    RenderingCommandBuffer buffer(kMemRenderer, "unknown-command buffer");
    const RenderCommandClearTarget clear = ClearRecord();
    buffer.AddCommand(kRenderCommandClearTarget, &clear, sizeof(clear));
    const RenderCommandSetRenderTarget target = TargetRecord(kBuiltinTargetCurrentActive, -1);
    buffer.AddCommand(kRenderCommandSetRenderTarget, &target, sizeof(target));
    // An id that Execute does not know, followed by four more bytes. It is appended to the bytes
    // directly, because AddCommand checks a record's size by its type.
    const int32_t bogus[2] = {25, 0};
    dynamic_array<uint8_t>& bytes = buffer.GetCommandBytes();
    const size_t at = bytes.size();
    bytes.resize_filled(at + sizeof(bogus), 0);
    std::memcpy(bytes.data() + at, bogus, sizeof(bogus));
    buffer.AddCommand(kRenderCommandClearTarget, &clear, sizeof(clear)); // never reached

    int32_t flag = 0;
    ClearLogOnceSet();  // what an earlier run logged once would stay quiet
    LogCapture log;
    int32_t queueSize = 0;
    buffer.Prepare(nullptr, queueSize);
    buffer.Execute(device, nullptr, &flag);
    // 5 is the render target command before it, so the message tells where in the stream reading
    // stopped.
    EXPECT_TRUE(log.Contains("Unknown RenderingCommandBuffer command: 25 (previous command: 5) in unknown-command buffer"));
    // One clear, not two: the length of an unknown record cannot be told, so execution does not go
    // on to the command behind it.
    EXPECT_EQ(device.clears, 1);
    EXPECT_EQ(scope.world.activated.size(), 1u);
    // The fake had bound otherSurface, so getting original back shows that the targets are
    // restored even when execution stops early.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), original);
    EXPECT_EQ(flag, 0);
}

TEST(RenderingCommandBuffer, MissingTemporaryWarnsOnceAndReleaseKeepsTemporaries)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    const int32_t missing = GetShaderPropertyID("_CmdBufNeverAcquired");
    const int32_t temp = GetShaderPropertyID("_CmdBufTemp");

    RenderingCommandBuffer buffer(kMemRenderer, "temporaries");
    RenderCommandAcquireTemporary acquire = {};
    acquire.nameID = temp;
    buffer.AddCommand(kRenderCommandAcquireTemporaryTarget, &acquire, sizeof(acquire));
    // Recorded before the temporary is used, so the use that follows shows that the release
    // command does not free it at once.
    const RenderCommandNameOnly release = {temp};
    buffer.AddCommand(kRenderCommandReleaseTemporaryTarget, &release, sizeof(release));
    const RenderCommandSetRenderTarget toTemp = TargetRecord(-1, temp);
    buffer.AddCommand(kRenderCommandSetRenderTarget, &toTemp, sizeof(toTemp));
    const RenderCommandSetRenderTarget toMissing = TargetRecord(-1, missing);
    buffer.AddCommand(kRenderCommandSetRenderTarget, &toMissing, sizeof(toMissing));
    // The second identical command fails in the same way, yet the warning must be counted once.
    buffer.AddCommand(kRenderCommandSetRenderTarget, &toMissing, sizeof(toMissing));

    ClearLogOnceSet();  // what an earlier run logged once would stay quiet
    LogCapture log;
    int32_t queueSize = 0;
    buffer.Prepare(nullptr, queueSize);
    buffer.Execute(device, nullptr, nullptr);
    // The temporary survived its release command; the missing one was skipped.
    ASSERT_EQ(scope.world.activated.size(), 1u);
    EXPECT_EQ(scope.world.activated[0], &scope.world.temporaryTexture);
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture _CmdBufNeverAcquired not found while executing temporaries (SetRenderTarget)"), 1u);

    // The temporary goes back to the service. A count of one rules out a release from the command
    // on top of the one here.
    buffer.ReleaseResources();
    ASSERT_EQ(scope.world.releasedTemporaries.size(), 1u);
}

TEST(RenderingCommandBuffer, PassIndexIsCheckedAndMinusOneDrawsAllPasses)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    scope.world.objects[10] = 1; // mesh
    scope.world.objects[11] = 2; // material

    RenderingCommandBuffer buffer(kMemRenderer, "passes");
    RenderCommandDrawMesh draw = {};
    draw.matrix.SetIdentity();
    draw.mesh = 10;
    draw.material = 11;
    draw.sheetIndex = -1;
    // The fake shader has two passes, so only 0 and 1 are valid indices.
    draw.pass = 7;
    buffer.AddCommand(kRenderCommandDrawMesh, &draw, sizeof(draw));
    draw.pass = -1;
    buffer.AddCommand(kRenderCommandDrawMesh, &draw, sizeof(draw));

    ClearLogOnceSet();  // what an earlier run logged once would stay quiet
    LogCapture log;
    // Starts above zero to show that Prepare adds to the caller's count: 3 plus two draws is 5.
    // The draw with the bad pass takes a node as well.
    int32_t queueSize = 3;
    buffer.Prepare(nullptr, queueSize);
    EXPECT_EQ(queueSize, 5);
    buffer.Execute(device, nullptr, nullptr);
    EXPECT_TRUE(log.Contains("RenderingCommandBuffer: invalid pass index 7 in DrawMesh"));
    const std::vector<std::pair<int, int>> expected = {{kRenderCommandDrawMesh, 0}, {kRenderCommandDrawMesh, 1}};
    EXPECT_EQ(scope.world.drawnPasses, expected);
    buffer.ReleaseResources();
}

TEST(RenderingCommandBuffer, BuiltinVectorsGoToTheDeviceOthersToTheGlobalSheet)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    RenderingCommandBuffer buffer(kMemRenderer, "globals");
    // Bit 30 marks the id as a built-in and the low bits are its index, so 0x40000000 | 3 is
    // vector 3 of the device.
    RenderCommandSetGlobalVector builtin = {0x40000000 | 3, {1.0f, 2.0f, 3.0f, 4.0f}};
    buffer.AddCommand(kRenderCommandSetGlobalVector, &builtin, sizeof(builtin));
    RenderCommandSetGlobalVector plain = {42, {5.0f, 6.0f, 7.0f, 8.0f}};
    buffer.AddCommand(kRenderCommandSetGlobalVector, &plain, sizeof(plain));
    // An array record is a header with the name id 43 and the count 3, followed directly by the
    // values.
    struct { RenderCommandArrayHeader header; float values[3]; } array = {{43, 3}, {1.0f, 2.0f, 3.0f}};
    buffer.AddCommand(kRenderCommandSetGlobalFloatArray, &array, sizeof(array));

    int32_t queueSize = 0;
    buffer.Prepare(nullptr, queueSize);
    buffer.Execute(device, nullptr, nullptr);
    EXPECT_EQ(device.GetBuiltinVectors()[3].y, 2.0f);
    // The built-in's id is absent, as Execute gave it to the device instead of the setProperty
    // service.
    const std::vector<int> expected = {42, 43};
    EXPECT_EQ(scope.world.setProperties, expected);

    // The shadow passes apply only the property commands, built-ins included.
    scope.world.setProperties.clear();
    buffer.ApplyGlobalState(nullptr);
    // The recorded order is kept, and here the built-in does go through setProperty.
    const std::vector<int> all = {0x40000000 | 3, 42, 43};
    EXPECT_EQ(scope.world.setProperties, all);
}

namespace
{
// Shadow maps of the fake world: filter mode and whether raw sampling is on.
std::map<void*, std::pair<int, int>> gShadowMaps; // texture -> {filter, sampling}

// Adds to the services already installed, so a ServicesScope must exist first; its destructor
// takes these out too.
void InstallShadowMapFakes()
{
    CommandBufferServices s = GetCommandBufferServices();
    s.setShadowMapSampling = [](void* texture, int mode, int* previous) {
        auto& state = gShadowMaps[texture];
        // The old filter is reported before mode 1 forces it to 0, so that the caller can save it.
        // A null previous skips the report.
        if (previous != nullptr)
            *previous = state.first;
        if (mode == 1)
            state.first = 0;
        state.second = mode;
        return true;
    };
    // Changes the filter alone; the sampling mode goes back through setShadowMapSampling.
    s.setFilterMode = [](void* texture, int filter) { gShadowMaps[texture].first = filter; };
    SetCommandBufferServices(s);
}

RenderCommandShadowSampling ShadowRecord(InstanceID texture, int mode)
{
    RenderCommandShadowSampling r = {};
    r.texture = texture;
    // With -1 here and in nameID, the instance id alone names the texture.
    r.builtinType = -1;
    r.nameID = -1;
    r.mode = mode;
    return r;
}

// Colour surface 0 of each setup passed to activateRenderTargetSetup. A global, because the
// service lambda has no captures.
std::vector<RenderSurfaceHandle> gActivatedSetups;
} // namespace

TEST(RenderingCommandBuffer, ShadowMapsGetBackTheFilterEachHadBefore)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    InstallShadowMapFakes();
    // The entries are made first, and pointers to them then serve as the keys of gShadowMaps.
    scope.world.objects[InstanceID(11)] = 0;
    scope.world.objects[InstanceID(12)] = 0;
    void* a = &scope.world.objects[InstanceID(11)];
    void* b = &scope.world.objects[InstanceID(12)];
    struct Case { std::vector<std::pair<InstanceID, int>> commands; };
    // In the third case the first switch saves filter 1 and sets 0, so the second one reports 0.
    // Saving that again would restore 0 and fail the check.
    const Case cases[] = {
        {{{InstanceID(12), 0}}},                     // raw sampling off only: B keeps bilinear
        {{{InstanceID(11), 1}, {InstanceID(12), 0}}}, // A switched, then B: A restored
        {{{InstanceID(11), 1}, {InstanceID(11), 1}}}, // switched twice: the first saved filter holds
    };
    for (const Case& c : cases)
    {
        gShadowMaps.clear();
        gShadowMaps[a] = {1, 0};
        gShadowMaps[b] = {1, 0};
        RenderingCommandBuffer buffer(kMemRenderer, "shadows");
        for (const auto& [texture, mode] : c.commands)
        {
            const RenderCommandShadowSampling r = ShadowRecord(texture, mode);
            buffer.AddCommand(kRenderCommandSetShadowMapSampling, &r, sizeof(r));
        }
        int32_t queueSize = 0;
        buffer.Prepare(nullptr, queueSize);
        buffer.Execute(device, nullptr, nullptr);
        // Execute alone has to put both maps back to filter 1 with raw sampling off;
        // ReleaseResources is not called here.
        EXPECT_EQ((std::pair<int, int>{1, 0}), gShadowMaps[a]);
        EXPECT_EQ((std::pair<int, int>{1, 0}), gShadowMaps[b]);
    }
    // The keys point into scope.world, which dies with the test.
    gShadowMaps.clear();
}

TEST(RenderingCommandBuffer, TargetsComeBackThroughTheRenderTexturesThatOwnThem)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    // Saved and put back by the test, as ServicesScope covers only the command buffer's services.
    const GfxDeviceServices previous = GetGfxDeviceServices();
    GfxDeviceServices services = previous;
    // Records the setup and binds nothing: the test checks that the restore goes through this
    // service, not what the device holds afterwards.
    services.activateRenderTargetSetup = [](const RenderSurfaceSetup& setup, uint32_t) { gActivatedSetups.push_back(setup.color[0]); };
    SetGfxDeviceServices(services);
    gActivatedSetups.clear();
    RenderSurfaceHandle original = device.GetActiveRenderColorSurface(0);
    RenderingCommandBuffer buffer(kMemRenderer, "targets");
    const RenderCommandSetRenderTarget target = TargetRecord(kBuiltinTargetCurrentActive, -1);
    buffer.AddCommand(kRenderCommandSetRenderTarget, &target, sizeof(target));
    int32_t queueSize = 0;
    buffer.Prepare(nullptr, queueSize);
    buffer.Execute(device, nullptr, nullptr);
    // Done before the checks, because a failed ASSERT leaves the test at once and the fake would
    // stay installed.
    SetGfxDeviceServices(previous);
    ASSERT_EQ(1u, gActivatedSetups.size());
    // The surface that was current before Execute, not the otherSurface that the fake had bound.
    EXPECT_EQ(original, gActivatedSetups[0]);
}

// A recorded blit keeps no material name, so a material blit reports an
// invalid pass as "(Unknown material)"; a blit without material copies.
TEST(RenderingCommandBuffer, BlitsNameTheirMaterialUnknown)
{
    DrawingTestDevice device;
    ServicesScope scope(device);
    CommandBufferServices services = GetCommandBufferServices();
    // Static, so that a lambda without captures can use it. It outlives the test and is therefore
    // cleared for repeated runs.
    static std::vector<std::pair<bool, std::string>> blits;
    blits.clear();
    services.blit = [](void*, void*, void* materialData, void*, int, uint32_t, const char* materialName) {
        // A std::string cannot be built from a null pointer, so a null name is stored as text.
        blits.push_back({materialData != nullptr, materialName != nullptr ? materialName : "(null)"});
    };
    // ServicesScope leaves this service and the next two unset.
    services.releaseMaterialData = [](void*) {};
    services.currentCamera = []() -> void* { return nullptr; };
    services.materialHasProperty = [](void*, int32_t) { return false; };
    SetCommandBufferServices(services);
    scope.world.objects[InstanceID(21)] = 0; // source texture
    scope.world.objects[InstanceID(22)] = 0; // destination
    scope.world.objects[InstanceID(23)] = 0; // material

    RenderingCommandBuffer buffer(kMemRenderer, "blits");
    // Id 0 is not in objects, so the second blit has no material.
    for (InstanceID material : {InstanceID(23), InstanceID(0)})
    {
        RenderCommandBlit blit = {};
        blit.source = InstanceID(21);
        // With type and name id at -1, source and destination are given by instance id alone.
        blit.sourceType = -1;
        blit.sourceNameID = -1;
        blit.destination = InstanceID(22);
        blit.destinationType = -1;
        blit.destinationNameID = -1;
        blit.material = material;
        // Out of range for the fake shader's two passes, yet the material blit still has to reach
        // the service.
        blit.pass = 5;
        buffer.AddCommand(kRenderCommandBlit, &blit, sizeof(blit));
    }
    int32_t queueSize = 0;
    int32_t flag = 0;
    buffer.Prepare(nullptr, queueSize);
    buffer.Execute(device, nullptr, &flag);
    buffer.ReleaseResources();
    ASSERT_EQ(2u, blits.size());
    EXPECT_TRUE(blits[0].first);
    EXPECT_EQ("(Unknown material)", blits[0].second);
    EXPECT_FALSE(blits[1].first);
}
