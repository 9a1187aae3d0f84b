#pragma once
// The procedural texture kit: a linker that merges package assemblies into
// linked data with re-shuffled outputs, and an engine that renders the
// outputs of linked data from pushed input values into RGBA32 buffers.
// Packages are our own small format (BuildAssembly): inputs with defaults,
// and source outputs computed by a generator (gradient, value noise, solid
// fill) from those inputs. Every operation answers 0 or an error code, and
// tests can make any operation fail with a code of their choice.
//
// Thread use: a linker context and its handles, and a render handle, are
// used by one thread at a time; different ones may run in parallel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace prockit
{
enum ErrorCode : uint32_t
{
    kOk = 0,
    kErrorInvalidArgument = 1,
    kErrorBadData = 2,
    kErrorOutOfRange = 3,
    kErrorOutOfMemory = 4,
    kErrorUnknownUID = 5,
    kErrorVersion = 6,
};

constexpr uint32_t kApiVersion = 0x10001;
constexpr uint32_t kCallbackUIDCollision = 4;
constexpr uint32_t kSelectOne = 1;
constexpr uint32_t kSelectNone = 2;
constexpr uint32_t kPushInputHint = 0x800;
constexpr uint32_t kPushOutputList = 2;
constexpr uint32_t kPushOutputHints = 0x802;
// Collision kinds handed to the callback.
constexpr uint32_t kCollisionOutput = 0;
constexpr uint32_t kCollisionInput = 1;

// Input types: 0-3 one to four floats, 4 one integer, 5 image, 8-10 two to four integers.
enum InputType : uint32_t
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInteger1 = 4,
    kInputImage = 5,
    kInputInteger2 = 8,
    kInputInteger3 = 9,
    kInputInteger4 = 10,
};

struct LinkerContext;
struct LinkerHandle;
struct EngineContext;
struct RenderHandle;

// One destination channel of a created output: which source output and
// channel (0 red .. 3 alpha) it takes, remapped from [0,1] to [levelAt0, levelAt1].
struct ShuffleChannel
{
    uint32_t sourceUID;
    uint32_t sourceChannel;
    float levelAt0;
    float levelAt1;
};
// The destination channels in buffer byte order, then whether levels apply.
struct ShuffleRecord
{
    ShuffleChannel channels[4];
    uint32_t levels;
};
static_assert(sizeof(ShuffleRecord) == 68, "shuffle record layout");

struct HardResources
{
    uint8_t bytes[112];
};

struct InputDesc
{
    uint32_t uid;
    uint32_t type;
    // Floats for float types; integers (as int32) for integer types.
    union
    {
        float f[4];
        int32_t i[4];
    } defaultValue;
};

// A finished output: an RGBA32 buffer allocated through the engine's allocator.
struct OutputResult
{
    void* buffer;
    uint16_t width;
    uint16_t height;
    uint8_t format;        // 0: RGBA32
    uint8_t channelOrder;  // 0: bytes in record order
    uint8_t mipCount;
};

typedef void* (*UIDCollisionCallback)(void* userData, uint32_t kind, uint32_t oldUID, uint32_t newUID);
typedef void* (*AllocateCallback)(size_t size, size_t alignment);
typedef void (*OutputCallback)(void* userData, uint32_t outputUID, const OutputResult& result);

// ---- linker ----
uint32_t LinkerContextInit(LinkerContext** context, uint32_t apiVersion, uint32_t engineIdentifier);
uint32_t LinkerContextSetCallback(LinkerContext* context, uint32_t kind, UIDCollisionCallback callback, void* userData);
uint32_t LinkerContextRelease(LinkerContext* context);
uint32_t LinkerHandleInit(LinkerHandle** handle, LinkerContext* context);
uint32_t LinkerHandleRelease(LinkerHandle* handle);
uint32_t substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* data, uint32_t size);
uint32_t substanceLinkerHandleSelectOutputs(LinkerHandle* handle, uint32_t kind, uint32_t uid);
uint32_t LinkerHandleCreateOutput(LinkerHandle* handle, uint32_t* newUID, uint32_t format, uint32_t mipCount, uint32_t mode,
                                  const ShuffleRecord* shuffle);
uint32_t LinkerHandleSetInputConstant(LinkerHandle* handle, uint32_t inputUID, const int32_t values[4]);
// The data stays valid until the handle is released.
uint32_t substanceLinkerHandleLink(LinkerHandle* handle, const uint8_t** data, uint32_t* size);

// ---- engine ----
uint32_t EngineContextInit(EngineContext** context, AllocateCallback allocate, OutputCallback output, void* userData);
uint32_t EngineContextRelease(EngineContext* context);
uint32_t substanceHandleInit(RenderHandle** handle, EngineContext* context, const void* data, uint32_t size, void* memory);
uint32_t RenderHandleRelease(RenderHandle* handle);
uint32_t RenderHandleGetInputDesc(RenderHandle* handle, uint32_t index, InputDesc* desc);
// value: four floats or four int32 by type, an image pointer for images, or null for a hint.
uint32_t RenderHandlePushInput(RenderHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value);
uint32_t RenderHandlePushOutputs(RenderHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, uintptr_t userValue);
// Renders the pushed outputs in the calling thread and delivers each before returning.
uint32_t RenderHandleStart(RenderHandle* handle, uint32_t flags);
uint32_t RenderHandleFlush(RenderHandle* handle);
uint32_t RenderHandleSwitchHard(RenderHandle* handle, uint32_t flags, const HardResources* hard, const void* soft, uint32_t delay);

// ---- packages ----
enum Generator : uint32_t
{
    // r, g across the image, b from the first component of the parameter input.
    kGeneratorGradient = 0,
    // Grey value noise seeded by the "$randomseed" input, cell size from the parameter input.
    kGeneratorNoise = 1,
    // Every pixel the four components of the parameter input.
    kGeneratorFill = 2,
};

struct AssemblyInput
{
    uint32_t uid;
    std::string name;  // "$outputsize" (two integers: log2 of width and height) and "$randomseed" are understood
    uint32_t type;
    float defaults[4];
};
struct AssemblyOutput
{
    uint32_t uid;
    Generator generator;
    uint32_t parameterInputUID;  // 0: none
};
std::vector<uint8_t> BuildAssembly(const std::vector<AssemblyInput>& inputs, const std::vector<AssemblyOutput>& outputs);

// ---- test controls ----
enum class Operation
{
    kLinkerContextInit,
    kLinkerHandleInit,
    kPushAssembly,
    kSelectOutputs,
    kCreateOutput,
    kSetInputConstant,
    kLink,
    kHandleInit,
    kPushInput,
    kPushOutputs,
    kStart,
    kSwitchHard,
    kCount
};
// The operation's next calls fail with code, after skip successful calls; count 0 means every call.
void InjectFailure(Operation operation, uint32_t code, int skip = 0, int count = 0);
void ClearInjectedFailures();

struct Statistics
{
    int starts = 0;
    int pushedAssemblies = 0;
    int renderedOutputs = 0;
    int liveLinkerContexts = 0;
    int liveLinkerHandles = 0;
    int liveRenderHandles = 0;
    HardResources lastHardResources = {};
};
Statistics GetStatistics();
void ResetStatistics();
} // namespace prockit
