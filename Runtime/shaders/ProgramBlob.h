#pragma once
// The compiled programs of one platform: a count N, N {offset, length}
// pairs, then the sub-program records they point at. Each record holds one
// variant's keywords, program text, vertex channels, parameters and
// bindings. Everything read here comes from a file: every offset, length and
// count is checked against the bytes that are there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class IDecompressor;
struct SerializedSubProgram;

constexpr uint32_t kSubProgramRecordVersion = 201608170u;

enum ShaderCompilerPlatform : uint32_t
{
    kShaderCompilerPlatformGLES20 = 5,
    kShaderCompilerPlatformGLES3x = 9,
    kShaderCompilerPlatformMetal = 14,
    kShaderCompilerPlatformGLCore = 15,
    kShaderCompilerPlatformNone = 19
};

// What one record may hold. Programs carry a handful of keywords and at
// most a few hundred parameters and bindings; counts far beyond these are
// damage, and would fill the process-wide keyword registry or allocate per
// entry what a few compressed bytes ask for.
constexpr uint32_t kMaxRecordKeywords = 64;
constexpr uint32_t kMaxRecordChannels = 64;
constexpr uint32_t kMaxRecordParameters = 4096;
constexpr uint32_t kMaxRecordBindings = 1024;
constexpr size_t kMaxKeywordNameLength = 64;

// A keyword name as shaders are built with: 1 to 64 letters, digits and underscores.
bool IsShaderKeywordName(const std::string& name);

// The platform whose programs a renderer type runs (19 for none).
uint32_t GetShaderCompilerPlatformForRenderer(int rendererType);

// The position in platforms to decompress for the resource device: its own
// platform, or 0 (with a message) when the shader was not built for it.
uint32_t FindShaderCompilerPlatformIndex(const std::vector<uint32_t>& platforms);

// The largest decompressed size any compressed range can stand for: LZ4
// expands at most about 255 times, and no shader's programs come near the
// absolute cap.
constexpr uint32_t kMaxProgramBlobSize = 256u * 1024u * 1024u;

// Fills blob with one platform's programs. A range outside compressedBlob,
// an empty one, or a decompressed size its compressed size cannot stand for
// leaves blob as it was; data that does not decode empties it.
void DecompressPlatformBlob(IDecompressor& decompressor, const std::vector<uint8_t>& compressedBlob, dynamic_array<uint8_t>& blob,
                            uint32_t decompressedLength, uint32_t compressedLength, uint32_t offset);

// The byte range of entry index, when the blob has that entry and its range
// lies inside the blob.
bool GetProgramBlobRecord(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t*& begin, const uint8_t*& end);
// The entry count, 0 for a blob too short to hold its table.
uint32_t GetProgramBlobRecordCount(const uint8_t* blob, size_t blobSize);

// The record's GPU program type; 0 for a range shorter than 8 bytes or one
// that does not start with the record version.
uint32_t GetSubProgramRecordGpuProgramType(const uint8_t* begin, const uint8_t* end);
// A new sub-program (the caller deletes it with kMemShader) or null for a
// malformed or truncated record.
SerializedSubProgram* ParseSubProgramRecord(const uint8_t* begin, const uint8_t* end);

// ---- Writing (the content builder's shader step and tests) ----------------------------------

struct SubProgramRecordParameter
{
    std::string name;
    uint32_t baseType = 0;
    uint32_t rowCount = 1;
    uint32_t columnCount = 4;
    uint32_t isMatrix = 0;
    uint32_t arraySize = 0;
    uint32_t index = 0;
};

struct SubProgramRecordGroup
{
    std::string name;
    uint32_t size = 0;
    std::vector<SubProgramRecordParameter> parameters;
};

struct SubProgramRecordBinding
{
    std::string name;
    uint32_t kind = 0;
    uint32_t index = 0;
    uint32_t extra = 0;
};

struct SubProgramRecordDesc
{
    uint32_t gpuProgramType = 0;
    std::vector<std::string> keywords;
    std::string program;
    uint32_t sourceMap = 0;
    std::vector<std::pair<uint32_t, uint32_t>> channels;
    std::vector<SubProgramRecordGroup> groups;
    std::vector<SubProgramRecordBinding> bindings;
};

void WriteSubProgramRecord(const SubProgramRecordDesc& record, std::vector<uint8_t>& out);
// A blob of the records, in order.
std::vector<uint8_t> WriteProgramBlob(const std::vector<std::vector<uint8_t>>& records);
