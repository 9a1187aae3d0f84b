/*
 * Builds a small package in memory, links it and renders the linked data, checking pixels, renamed
 * UIDs and error codes. The fixture sets up one linker context, linker handle and engine for each
 * test, and Link takes the sample package through push, output creation, selection and link to a
 * render handle. Results come back through callbacks: Deliver files each rendered image under its
 * output UID, and Collide notes each UID clash the linker reports. Outputs and input values have
 * to be pushed before the start that renders them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"

using namespace prockit;

namespace
{
std::vector<uint8_t> SamplePackage()
{
    // The output size is stored as powers of two: {3, 2} gives 2^3 by 2^2, an image 8 wide and 4
    // high. The last number of an output is the UID of the input it draws with, so the gradient
    // uses "tint" (3) and the fill uses "colour" (4); the noise passes 0, which is no input's UID.
    return BuildAssembly({{1, "$outputsize", kInputInteger2, {3, 2, 0, 0}}, {2, "$randomseed", kInputInteger1, {7, 0, 0, 0}},
                          {3, "tint", kInputFloat1, {0.5f, 0, 0, 0}}, {4, "colour", kInputFloat4, {1, 0, 0, 1}}},
                         {{100, kGeneratorGradient, 3}, {101, kGeneratorFill, 4}, {102, kGeneratorNoise, 0}});
}

// Memory must come from malloc because Delivered gives each result buffer back with free.
void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}

// Owns the pixel buffers of the results it holds. As a fixture member it is destroyed after
// TearDown, so the buffers are freed only once the engine has been released.
struct Delivered
{
    std::map<uint32_t, OutputResult> outputs;
    ~Delivered()
    {
        for (auto& [uid, result] : outputs)
            std::free(result.buffer);
    }
};

void Deliver(void* user, uint32_t uid, const OutputResult& result)
{
    // Copies the struct with its buffer pointer, not the pixels, so from here on the map is
    // responsible for the buffer.
    static_cast<Delivered*>(user)->outputs[uid] = result;
}

struct Collisions
{
    std::vector<std::vector<uint32_t>> calls;
};

void* Collide(void* user, uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    // The order kind, old UID, new UID is what the tests index as 0, 1 and 2.
    static_cast<Collisions*>(user)->calls.push_back({kind, oldUID, newUID});
    return user;
}

ShuffleRecord Plain(uint32_t uid)
{
    // Each entry names a source UID, a source channel and the levels that 0 and 1 map to. Channels
    // 0 to 3 in order with levels 0 and 1 pass the source through unchanged.
    return ShuffleRecord{{{uid, 0, 0, 1}, {uid, 1, 0, 1}, {uid, 2, 0, 1}, {uid, 3, 0, 1}}, 0};
}

class ProceduralKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Injected failures are not tied to any handle, so leftovers from another test could fail
        // the set-up below; TearDown clears them again for the next test.
        ClearInjectedFailures();
        ASSERT_EQ(LinkerContextInit(&context, kApiVersion, 27), kOk);
        ASSERT_EQ(LinkerContextSetCallback(context, kCallbackUIDCollision, &Collide, &collisions), kOk);
        ASSERT_EQ(LinkerHandleInit(&linker, context), kOk);
        ASSERT_EQ(EngineContextInit(&engine, &Allocate, &Deliver, &delivered), kOk);
    }
    void TearDown() override
    {
        // The handle stays null in tests that never get as far as creating one. It goes first
        // because it was made from the engine released below.
        if (render != nullptr)
            RenderHandleRelease(render);
        LinkerHandleRelease(linker);
        LinkerContextRelease(context);
        EngineContextRelease(engine);
        ClearInjectedFailures();
    }

    // Links the sample package with one created output per source UID given.
    std::vector<uint32_t> Link(const std::vector<uint32_t>& sources)
    {
        const std::vector<uint8_t> package = SamplePackage();
        EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), kOk);
        std::vector<uint32_t> created;
        for (uint32_t source : sources)
        {
            uint32_t uid = 0;
            const ShuffleRecord record = Plain(source);
            EXPECT_EQ(LinkerHandleCreateOutput(linker, &uid, 0, 1, 2, &record), kOk);
            // The UID the linker handed out is the one to select and later to push, not the
            // source's UID.
            EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, kSelectOne, uid), kOk);
            created.push_back(uid);
        }
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(substanceLinkerHandleLink(linker, &data, &size), kOk);
        EXPECT_EQ(substanceHandleInit(&render, engine, data, size, nullptr), kOk);
        return created;
    }

    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    EngineContext* engine = nullptr;
    RenderHandle* render = nullptr;
    Delivered delivered;
    Collisions collisions;
};
} // namespace

TEST_F(ProceduralKitTest, RendersPushedOutputsFromInputsAtTheOutputSize)
{
    const std::vector<uint32_t> created = Link({100, 101});
    ASSERT_EQ(RenderHandlePushOutputs(render, kPushOutputList, created.data(), 2, 0), kOk);
    const float colour[4] = {0, 1, 0, 0.5f};
    // Inputs are addressed by position, not by UID: index 3 is the fourth input, "colour".
    ASSERT_EQ(RenderHandlePushInput(render, 0, 3, kInputFloat4, colour), kOk);
    ASSERT_EQ(RenderHandleStart(render, 0), kOk);
    ASSERT_EQ(delivered.outputs.size(), 2u);
    const OutputResult& gradient = delivered.outputs[created[0]];
    EXPECT_EQ(gradient.width, 8);
    EXPECT_EQ(gradient.height, 4);
    // The image is 8 pixels wide with 4 bytes each and no row padding, so the pixel in row 3,
    // column 7 starts at byte (3 * 8 + 7) * 4 = 124, the last of 128 bytes. Red and green both
    // reach their maximum in that corner.
    const uint8_t* last = static_cast<uint8_t*>(gradient.buffer) + (3 * 8 + 7) * 4;
    EXPECT_EQ(last[0], 255);
    EXPECT_EQ(last[1], 255);
    EXPECT_EQ(last[2], 128);  // the "tint" default 0.5
    const uint8_t* fill = static_cast<uint8_t*>(delivered.outputs[created[1]].buffer);
    // The pushed colour {0, 1, 0, 0.5} shows here, not the package default {1, 0, 0, 1}; alpha 0.5
    // * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(fill[0], 0);
    EXPECT_EQ(fill[1], 255);
    EXPECT_EQ(fill[3], 128);
}

TEST_F(ProceduralKitTest, ShuffleLevelsAndConstantsShapeTheOutput)
{
    const std::vector<uint8_t> package = SamplePackage();
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), kOk);
    // Alpha takes the gradient's red channel inverted.
    const ShuffleRecord record{{{101, 0, 0, 1}, {101, 1, 0, 1}, {101, 2, 0, 1}, {100, 0, 1, 0}}, 1};
    uint32_t uid = 0;
    ASSERT_EQ(LinkerHandleCreateOutput(linker, &uid, 0, 1, 2, &record), kOk);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, kSelectOne, uid), kOk);
    // UID 1 is the output size, so {1, 0} fixes the image at 2 by 1. The constant has to be set
    // before the link, which bakes it into the data.
    const int32_t size[4] = {1, 0, 0, 0};
    ASSERT_EQ(LinkerHandleSetInputConstant(linker, 1, size), kOk);
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &data, &bytes), kOk);
    ASSERT_EQ(substanceHandleInit(&render, engine, data, bytes, nullptr), kOk);
    // The constant is no longer an input: three remain.
    InputDesc desc;
    EXPECT_EQ(RenderHandleGetInputDesc(render, 0, &desc), kOk);
    // The positions close up when an input is removed: UID 2 moves from index 1 to index 0, and
    // index 3 no longer exists.
    EXPECT_EQ(desc.uid, 2u);
    EXPECT_EQ(RenderHandleGetInputDesc(render, 3, &desc), kErrorOutOfRange);
    ASSERT_EQ(RenderHandlePushOutputs(render, kPushOutputList, &uid, 1, 0), kOk);
    ASSERT_EQ(RenderHandleStart(render, 0), kOk);
    const OutputResult& out = delivered.outputs[uid];
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    // With two pixels of 4 bytes, p[3] is the left pixel's alpha and p[7] the right one's. The
    // levels 1 and 0 in the record swap the ends of the range, which turns the gradient's 0 and
    // 255 around.
    const uint8_t* p = static_cast<uint8_t*>(out.buffer);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[3], 255);  // red 0 inverted
    EXPECT_EQ(p[7], 0);    // red 255 inverted
}

TEST_F(ProceduralKitTest, ASecondCopyOfAPackageIsRenamedAndReported)
{
    const std::vector<uint8_t> package = SamplePackage();
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), kOk);
    EXPECT_TRUE(collisions.calls.empty());
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), kOk);
    // One call for each of the 4 inputs and 3 outputs. Inputs are reported first, so call 4 is the
    // first output, UID 100.
    ASSERT_EQ(collisions.calls.size(), 7u);
    EXPECT_EQ(collisions.calls[0][0], kCollisionInput);
    EXPECT_EQ(collisions.calls[0][1], 1u);
    EXPECT_EQ(collisions.calls[4][0], kCollisionOutput);
    EXPECT_EQ(collisions.calls[4][1], 100u);
    EXPECT_NE(collisions.calls[4][2], 100u);
}

TEST_F(ProceduralKitTest, DamagedPackagesAndLinkedDataAreRefused)
{
    std::vector<uint8_t> package = SamplePackage();
    // The cuts are an empty package, one that ends before the input count at byte 4, one broken
    // off in the middle and one that lacks just its last byte.
    for (size_t cut : {size_t(0), size_t(3), package.size() / 2, package.size() - 1})
        EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(cut)), kErrorBadData) << cut;
    std::vector<uint8_t> lying = package;
    // Raising both end bytes of the count makes it far larger than the package could hold, so the
    // reader has to compare it with the bytes present.
    lying[4] = 0xFF;  // input count
    lying[7] = 0x7F;
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, lying.data(), uint32_t(lying.size())), kErrorBadData);
    // A correct tag followed by a huge number and then nothing, so the tag alone must not be
    // enough.
    const uint8_t junk[] = {'P', 'K', 'L', '1', 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(substanceHandleInit(&render, engine, junk, sizeof(junk), nullptr), kErrorBadData);
    EXPECT_EQ(render, nullptr);
}

TEST_F(ProceduralKitTest, InjectedFailuresAnswerTheirCodeForTheChosenCalls)
{
    // The last two arguments let one call through and then fail one: the pushes answer kOk, 77 and
    // kOk.
    InjectFailure(Operation::kPushAssembly, 77, 1, 1);
    const std::vector<uint8_t> package = SamplePackage();
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), kOk);
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), 77u);
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), uint32_t(package.size())), kOk);
}

TEST_F(ProceduralKitTest, HintsAndFlushRenderNothing)
{
    const std::vector<uint32_t> created = Link({102});
    ASSERT_EQ(RenderHandlePushOutputs(render, kPushOutputHints, created.data(), 1, 0), kOk);
    ASSERT_EQ(RenderHandleStart(render, 0), kOk);
    EXPECT_TRUE(delivered.outputs.empty());
    ASSERT_EQ(RenderHandlePushOutputs(render, kPushOutputList, created.data(), 1, 0), kOk);
    // The flush drops the output list queued just before it, so the next start finds nothing to
    // render.
    ASSERT_EQ(RenderHandleFlush(render), kOk);
    ASSERT_EQ(RenderHandleStart(render, 0), kOk);
    EXPECT_TRUE(delivered.outputs.empty());
    // No created output has this UID, and the push itself refuses it without waiting for a start.
    const uint32_t unknown = 5;
    EXPECT_EQ(RenderHandlePushOutputs(render, kPushOutputList, &unknown, 1, 0), kErrorUnknownUID);
}
