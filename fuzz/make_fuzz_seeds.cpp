// Writes the seed inputs of the fuzz targets through the engine's own write
// paths: the content builder (serialized files and the bundle's property
// list, and its descriptions and dumps as the builder's own inputs), the serialized-file writer (one object of each class), the archive
// writer and the archive test fixtures (every block kind and signature), the
// PNG writer and the texture's stored form (a JPEG through libjpeg, since the
// engine writes none), the mesh's stored forms, the JSON writer, the metadata writer and the
// preferences store. Seeds go to <corpus>/<target>/seed-*; other files there
// (inputs that once crashed a target) are left alone.
//
//   make_fuzz_seeds CORPUS_DIR CONTENT_DIR
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "Libraries/Game/json/JsonTree.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"
#include "Platform/Trevix/MetadataFile.h"
#include "Runtime/Managed/TextAsset.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/ArchiveStorageWriter.h"
#include "Runtime/files/Compression.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Platform/NetworkKit/Handshake.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/services/CloudServiceEvent.h"
#include "Runtime/services/EventBlock.h"
#include "Platform/LightingKit/GeoMemoryStream.h"
#include "Platform/LightingKit/GeoPayloads.h"
#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/text/Font.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderVariantCollection.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/shaders/ProgramBlob.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture2DArray.h"
#include "Runtime/textures/Texture3D.h"
#include "Runtime/textures/image/ImageFiles.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Tools/content/ContentAnimationClip.h"
#include "Tools/content/ContentAnimatorController.h"
#include "Runtime/textures/procedural/SubstanceCache.h"
#include "Runtime/web/WWWHeaders.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/shell/VideoFixture.h"
#include "Tools/content/ContentTools.h"
#include "Libraries/VectorGraphics/SVGXmlParser.h"
#include "fuzz/JsonFuzzRecord.h"
#include "Platform/Trevix/Metadata.h"
#include "fuzz/ManagedFieldFuzzScripts.h"

namespace fs = std::filesystem;

namespace
{
// Larger seeds slow every mutation; the fuzzer grows what it needs.
constexpr size_t kMaximumSeedSize = 16384;

// Root of the seeds, taken from the first argument. WriteSeed makes one folder per target under
// it.
fs::path s_Corpus;
// Temporary folder that main creates and removes. Steps share it: BuildBundleSeeds leaves the
// built bundle here and WriteArchiveSeeds later reads that bundle's level0.
fs::path s_Scratch;
// Number of Fail calls so far. main turns any value above 0 into exit code 1.
int s_Failures = 0;

// Reports a problem and carries on, so one seed that can't be made doesn't hold back the rest.
// Callers have to return or skip the seed themselves.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", what.c_str());
    ++s_Failures;
}

// Returns the whole file as raw bytes. A file that can't be opened gives an empty string and no
// failure is counted, so a caller that must tell the two apart has to test for empty, as
// WriteMetalTextSeeds does.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes one seed, replacing a seed of the same name from an earlier run. It doesn't apply
// kMaximumSeedSize: callers that collect files of unknown size check the limit before they call,
// and "stacked-squares" goes past it on purpose.
void WriteSeed(const char* target, const std::string& name, const std::string& bytes)
{
    const fs::path folder = s_Corpus / target;
    fs::create_directories(folder);
    std::ofstream out(folder / ("seed-" + name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A folder that can't be written is noticed here as well, because writing to a stream that
    // never opened leaves it in a failed state.
    if (!out)
        Fail("could not write " + (folder / ("seed-" + name)).string());
}

// The first-run content, built as norva-content builds it.
void BuildBundleSeeds(const std::string& contentDir)
{
    // The bundle stays in the scratch folder after this function returns, since WriteArchiveSeeds
    // takes Bundle/Data/level0 from it. This function therefore has to run first.
    const fs::path bundle = s_Scratch / "Bundle";
    std::string error;
    // Without a bundle nothing below is written, not even the description seeds, which need only
    // contentDir.
    if (!BuildContent(contentDir, bundle.string(), error))
    {
        Fail("building " + contentDir + ": " + error);
        return;
    }
    // Each file directly inside Data becomes a seed under its own file name. A file above the size
    // limit is left out without counting as a failure.
    for (const auto& entry : fs::directory_iterator(bundle / "Data"))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = ReadFile(entry.path());
        if (bytes.size() <= kMaximumSeedSize)
            WriteSeed("serialized_file_fuzz", "bundle-" + entry.path().filename().string(), bytes);
    }
    WriteSeed("property_list_fuzz", "info-plist", ReadFile(bundle / "Info.plist"));

    // The dump of a scene, the JSON shape the builder reads.
    std::string json;
    // The dump is given to two targets because both take JSON text: one reads it through
    // JsonReadTransfer, the other hands it to the content builder as a description.
    if (DumpSerializedFile((bundle / "Data" / "level0").string(), false, json, error))
    {
        WriteSeed("json_read_fuzz", "dump-level0", json);
        WriteSeed("content_description_fuzz", "dump-level0", json);
    }
    else
    {
        Fail("dumping level0: " + error);
    }
    // The descriptions themselves.
    for (const auto& entry : fs::directory_iterator(contentDir))
    {
        // Only .json files directly in contentDir count, as the iterator doesn't enter subfolders.
        // The seed is named after the file without its extension, so level0.json becomes
        // seed-firstrun-level0.
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        const std::string text = ReadFile(entry.path());
        if (text.size() <= kMaximumSeedSize)
            WriteSeed("content_description_fuzz", "firstrun-" + entry.path().stem().string(), text);
    }
}

// One object of every class this build can produce, each in a file of its own.
void WriteClassSeeds()
{
    // Walks the type registry by index instead of a list of names, so a newly registered class
    // gets its seed without a change here. Abstract types and types without a factory can't be
    // produced and are passed over.
    for (uint32_t index = 0; index < GetRuntimeTypeCount(); ++index)
    {
        const TypeRecord* type = GetTypeByRuntimeTypeIndex(index);
        if (type == nullptr || type->isAbstract || type->factory == nullptr)
            continue;
        Object* object = Object::Produce(type, 0, kMemBaseObject, kCreateOnMainThread);
        if (object == nullptr)
            continue;
        object->Reset();
        SerializedFileWriter writer;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // The steps run left to right and stop at the first that fails. A class that can't be
        // written, or whose file is larger than the limit, gets no seed and isn't reported as a
        // failure.
        if (writer.AddObject(*object, 1) && writer.WriteToMemory(bytes) && bytes.size() <= kMaximumSeedSize)
            WriteSeed("serialized_file_fuzz", std::string("class-") + type->name, std::string(bytes.begin(), bytes.end()));
        // The bytes are already copied into the seed, so the object can go before the next class
        // is produced.
        DestroyObject(object);
    }
}

// Writes two contained files as one run of data and returns the finished archive's bytes, or an
// empty string after reporting a failure. The nodes carry offsets into the unpacked data: with a
// first file of 5000 bytes and a second of 700, they cover 0 to 5000 and 5000 to 5700. AddData
// must therefore be called in the same order as the nodes assume.
std::string WriteArchive(const std::string& name, bool streamed, uint32_t kind, uint32_t chunkSize, const std::string& first,
                         const std::string& second)
{
    const fs::path path = s_Scratch / name;
    ArchiveStorageWriter writer;
    if (!writer.Open(path.c_str()) || !writer.BeginBlock(streamed, kind, 1, chunkSize) || !writer.AddData(first.data(), first.size()) ||
        !writer.AddData(second.data(), second.size()) || !writer.AddNode("CAB-first", kNodeSerializedFile, 0, first.size()) ||
        !writer.AddNode("second.resS", 0, first.size(), second.size()) || !writer.Finish(nullptr))
    {
        Fail("writing archive " + name);
        return std::string();
    }
    // Read back from disk after Finish has succeeded, so the seed is the complete archive.
    return ReadFile(path);
}

// Archives go to both archive targets; the converter's inputs start with the
// byte choosing piece size and output kind, varied over the seeds.
void WriteArchiveSeed(const std::string& name, const std::string& bytes)
{
    // The leading bytes given to the converter target, used in turn.
    static const char kChoices[] = {0x00, 0x07, 0x40, 0x4D};
    // Counts calls over the whole run, so the byte a seed gets depends on its place in the order:
    // the first and the fifth both get 0x00. Inserting or moving a call changes the converter
    // seeds after it, but not the archive_fuzz ones.
    static size_t s_Next = 0;
    WriteSeed("archive_fuzz", name, bytes);
    // A char plus a string puts that one byte in front of the archive. The archive_fuzz copy above
    // stays without it.
    WriteSeed("archive_converter_fuzz", name, kChoices[s_Next++ % sizeof(kChoices)] + bytes);
}

void WriteArchiveSeeds()
{
    // Comes from the bundle built earlier in the run. If that build failed, this is empty and the
    // archives below are still made, with a first file of no bytes.
    const std::string scene = ReadFile(s_Scratch / "Bundle" / "Data" / "level0");
    const std::string text = archive_fixtures::CompressibleBytes(700, 1);
    // The layouts the engine's own writer can make. The second file alone, at 700 bytes, is longer
    // than a 512-byte chunk, so the LZ4 layout is cut into several blocks and a file doesn't have
    // to end where a block does.
    const struct
    {
        const char* name;
        bool streamed;
        uint32_t kind;
        uint32_t chunkSize;
    } layouts[] = {
        {"chunks-none", false, kCompressionNone, 1024},
        {"chunks-lz4", false, kCompressionLz4, 512},
        {"stream-none", true, kCompressionNone, 0xFFFFFFFFu},
    };
    for (const auto& layout : layouts)
    {
        const std::string bytes = WriteArchive(layout.name, layout.streamed, layout.kind, layout.chunkSize, scene, text);
        if (!bytes.empty())
            WriteArchiveSeed(layout.name, bytes);
    }

    // What the writer does not make: LZMA and LZ4HC blocks, the blocks info
    // at the end, the older signatures and layouts.
    using namespace archive_fixtures;
    // Offsets into the unpacked data, so the blocks below must unpack to the scene followed
    // directly by the text. The first archive ends a block exactly between the two files, while
    // the single-block ones leave that boundary inside a block.
    const std::vector<Node> nodes = {{"CAB-first", 0, scene.size(), kNodeSerializedFile}, {"second.resS", scene.size(), text.size(), 0}};
    WriteArchiveSeed("chunks-lzma-lz4hc", BuildArchive({Block(scene, kCompressionLzma), Block(text, kCompressionLz4HC)}, nodes));
    WriteArchiveSeed("stream-lzma", BuildArchive({Block(scene + text, kCompressionLzma, true)}, nodes));
    ArchiveOptions atEnd;
    atEnd.flags = 0xC0;
    atEnd.blocksInfoKind = 2;
    WriteArchiveSeed("info-at-end-lz4", BuildArchive({Block(scene + text, 2)}, nodes, atEnd));
    WriteArchiveSeed("web-lzma", BuildLegacyStreamArchive(true, {{"CAB-first", scene}, {"second.resS", text}}));
    WriteArchiveSeed("raw", BuildLegacyStreamArchive(false, {{"CAB-first", scene}, {"second.resS", text}}));
    // Takes the two files as separate parts but shares the node list, so the order of the parts
    // has to match the offsets in nodes.
    WriteArchiveSeed("legacy", BuildLegacyArchive({scene, text}, nodes));

    // An asset bundle as norva-content writes it, and the same file in an
    // LZMA stream as downloads bring them.
    {
        // Inside this block text is the asset and hides the string of the same name outside it.
        auto* text = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateOnMainThread));
        auto* bundle = static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateOnMainThread));
        bundle->SetName("seed");
        bundle->m_AssetBundleName.Assign("seed", kMemString);
        AssetInfo info;
        // One preload entry belongs to this asset, matching the single pointer pushed into the
        // preload table below. The two have to change together.
        info.preloadSize = 1;
        info.asset = text;
        bundle->m_PreloadTable.push_back(PPtr<Object>(text));
        bundle->m_Container.emplace("assets/seed.txt", info);
        SerializedFileWriter writer;
        const fs::path file = s_Scratch / "CAB-seed";
        const fs::path archive = s_Scratch / "seed.bundle";
        std::string error;
        // The bundle object is added under 1 and the text asset it refers to under 2. The
        // serialized file must be on disk before the archive step, which takes it by path.
        if (writer.AddObject(*bundle, 1) && writer.AddObject(*text, 2) && writer.WriteToFile(file.c_str()) &&
            WriteAssetBundleArchive(file.string(), "CAB-seed", archive.string(), error))
        {
            WriteArchiveSeed("asset-bundle", ReadFile(archive));
            WriteSeed("serialized_file_fuzz", "asset-bundle", ReadFile(file));
            // The same serialized file as in the two seeds above, this time inside the older
            // stream layout.
            WriteArchiveSeed("asset-bundle-web-lzma", BuildLegacyStreamArchive(true, {{"CAB-seed", ReadFile(file)}}));
        }
        else
        {
            // Only the archive step fills error. If the message ends without a reason, one of the
            // serialized-file steps before it failed.
            Fail("writing the asset bundle seed " + error);
        }
        DestroyObject(bundle);
        DestroyObject(text);
    }

    // About 70 KB whose blocks info claims 50 million blocks, in an archive
    // said to be 1 TiB long: a download must be measured by what arrived.
    ArchiveOptions declared;
    declared.blocksInfoKind = kCompressionLzma;
    // One MiB of zeros packs down to very little, so the stored stream is valid and yet unpacks to
    // far less than the size declared below.
    declared.storedBlocksInfo = EncodeLzma(std::string(1 << 20, '\0'));
    // Random bytes fill the rest up to 70600. The packed zeros must be shorter than that, because
    // the subtraction is unsigned and would wrap to a huge length.
    declared.storedBlocksInfo += RandomBytes(70600 - declared.storedBlocksInfo.size(), 11);
    // 20 bytes and 10 for each of 50 million blocks make 500,000,020, which still fits an unsigned
    // 32-bit value. About 70 KB are really stored.
    declared.declaredBlocksInfoSize = 20 + 10 * 50000000u;
    // The 1 has to be 64 bits wide before the shift, since moving a 32-bit value by 40 places is
    // undefined.
    declared.declaredTotalSize = uint64_t(1) << 40;
    WriteArchiveSeed("declared-length-blocks-info", BuildArchive({}, {}, declared));
}

void WriteJsonSeeds()
{
    // The values are picked to show a field read through too narrow or too imprecise a type: 65000
    // doesn't fit a signed 16-bit value, 4000000000 doesn't fit a signed 32-bit one, and
    // -6400000000 needs 64 bits.
    fuzz::JsonRecord record;
    record.b = true;
    record.byteBool = 1;
    record.s8 = -8;
    record.s16 = -1600;
    record.u16 = 65000;
    record.s32 = -320000;
    record.u32 = 4000000000u;
    record.s64 = -6400000000LL;
    // An odd number above 2 to the 53rd, so it comes back changed if a reader passes it through a
    // double.
    record.hex = 0x0123456789ABCDEFull;
    record.f = 1.5f;
    record.d = -2.25;
    // Quotes, a backslash and a two-byte UTF-8 character, so the text needs escaping on the way
    // out and has bytes above 127.
    record.text = "text \"quoted\" \\ \xC3\xA9";
    record.rect = Rectf(1, 2, 3, 4);
    record.matrix.SetIdentity();
    record.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    record.curve.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
    record.bytes.push_back(1);
    record.bytes.push_back(255);
    // The empty list in the middle tells an empty element apart from a missing one.
    record.nested = {{1, 2}, {}, {3}};
    record.inners.resize(2);
    // Only the first of the two inner records is filled. The second is written with its defaults.
    record.inners[0].names = {"a", "b"};
    record.map = {{"one", 1.0f}, {"two", 2.0f}};
    record.set = {-1, 0, 1};
    JsonWriteTransfer writer;
    record.Transfer(writer);
    LabelledString text(kMemTempAlloc);
    writer.WriteToString(text, false);
    WriteSeed("json_read_fuzz", "record", std::string(text.c_str(), text.size()));
    // The game's JSON library: a level file's text and its binary form.
    Game::JsonNodePtr level = Game::JsonTreeNode::Parse(R"({"levels":[{"id":1,"factor":1.1,"turn":"left","rows":[{"y":2,"cells":",,,coin"}]}]})");
    // The compact text is written, not the literal above. Neither this seed nor the binary one
    // carries a leading choice byte, because that target tries each input as text, as binary and
    // as Base64.
    WriteSeed("game_json_fuzz", "level-text", level->ToCompactText());
    const std::vector<uint8_t> binary = level->SaveToBytes();
    WriteSeed("game_json_fuzz", "level-binary", std::string(binary.begin(), binary.end()));
    // The level file loader: two levels, the second with a damaged row.
    WriteSeed("game_level_file_fuzz", "levels",
              R"({"levels":[{"id":1,"factor":1.1,"turn":"left","rows":[{"y":2,"cells":",,,coin,,gem"}]},{"id":2,"rows":[{"cells":"teapot"}]}]})");
}

// What write writes through the binary writer, as a release build stores it.
template<class Write>
std::string StoredForm(Write write)
{
    // Runs write against an in-memory binary writer and returns the bytes. The order matters:
    // InitWrite connects the cached writer to the memory before anything is written, and
    // CompleteWriting has to come before CopyTo so that what is still cached is part of the copy.
    // The flag is the same one the font target reads stored fonts with, and a seed written under
    // other flags could have a different field layout.
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(kSerializeGameRelease);
    transfer.GetCachedWriter().InitWrite(memory);
    write(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    memory.CopyTo(stored);
    return std::string(stored.begin(), stored.end());
}

// The other stored texture kinds, each behind the byte that picks it.
// A sampled clip: a stream of three frames over two curves, three dense
// frames of two curves, two constants, bindings on all of them and six
// times forwards and back; and counts well past the data they come with.
void WriteAnimationSamplingSeeds()
{
    std::string bytes;
    // Appends the value's bytes exactly as they lie in memory. The argument's type decides how
    // many bytes are written, which is why the numbers below are cast: put(2) would add four bytes
    // where put(uint8_t(2)) adds one.
    auto put = [&bytes](const auto& value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    struct Key
    {
        // A key is one 32-bit index and four floats, 20 bytes with no padding, so it can be
        // appended as a whole.
        uint32_t curve;
        float a, b, c, d;
    };
    // A frame is its time, the number of its keys and then the keys. With two keys that is 4 + 4 +
    // 2 * 20 = 48 bytes.
    auto frame = [&](float time, std::initializer_list<Key> keys) {
        put(time);
        put(uint32_t(keys.size()));
        for (const Key& key : keys)
            put(key);
    };
    put(uint8_t(2));
    put(uint8_t(2));
    put(int16_t(3));
    put(uint16_t(6));
    put(uint8_t(2));
    // The length of the stream below in 32-bit words: three frames with 8 bytes ahead of their
    // keys and four keys of 20 bytes make 24 + 80 = 104 bytes, or 26 words. Adding or removing a
    // key or a frame means changing this number too.
    put(uint16_t(26));
    put(2.0f);
    put(0.0f);
    frame(0.0f, {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 2}});
    frame(0.5f, {{0, 0, 0, 1, 0.5f}});
    frame(1.0f, {{1, 0, 0, 0, 3}});
    // Eight numbers: three dense frames of two curves take six, and the two constants take the
    // rest.
    for (float value : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 8.0f})
        put(value);
    for (int16_t curve : {0, -1, -1, -1, 4, -1, 2, -1, 5, 6, 7, 40, 0, 0})
        put(curve);
    put(uint8_t(0));
    put(uint8_t(5));
    // The times leave the stream's range of 0 to 1 on both sides, at -0.3 and 1.7, and also step
    // back inside it, from 0.9 to 0.4.
    for (float time : {0.2f, 0.9f, 0.4f, -0.3f, 1.7f, 0.5f})
        put(time);
    WriteSeed("animation_sampling_fuzz", "three-parts", bytes);

    // The second seed keeps the same order of fields but asks for much more than follows, has a
    // negative frame count, and puts NaN and infinity where the first seed has ordinary floats.
    bytes.clear();
    put(uint8_t(15));
    put(uint8_t(15));
    put(int16_t(-5));
    put(uint16_t(1000));
    put(uint8_t(15));
    put(uint16_t(2047));
    put(std::nanf(""));
    put(INFINITY);
    // Few bytes compared with the counts above. Read as a signed index they give -1, and read as a
    // float they give NaN.
    bytes.append(64, '\xff');
    WriteSeed("animation_sampling_fuzz", "counts-past-data", bytes);
}

// Response header texts as a server sends them, and the form the header map
// writes back.
void WriteWebHeaderSeeds()
{
    // The same header name comes twice in different letter case, so the reader has to decide
    // whether the two are one entry.
    const std::string response = "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nX-Dup: a\r\nx-dup: b\r\n\r\n";
    WriteSeed("web_headers_fuzz", "status-line", response);
    WWWHeaders headers;
    ParseHeaders(headers, response);
    // The text is built from the parsed map, so it shows what the map kept of the response, not
    // the response itself.
    WriteSeed("web_headers_fuzz", "formatted", FormatHeaders(headers));
}

// SVG documents covering every kind of markup the reader knows, checked to
// read cleanly, and one spelled as UTF-16 behind the byte that picks it.
void WriteSvgXmlSeeds()
{
    const std::pair<const char*, std::string> documents[] = {
        {"shapes", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\">\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10cm\" height=\"50%\" viewBox=\"0,0 200-100\">\n"
                   "  <!-- a comment -->\n  <g transform=\"translate(10 20) rotate(45 5 5) scale(2)\" style=\"fill:red;stroke:url(#g1)\">\n"
                   "    <rect x=\"1in\" y='2pt' width=\"3.5e1mm\" height=\"+.5em\"/>\n"
                   "    <path d=\"M10 10L20-20 h5 v1e-5 C1,2 3,4 5,6 z\" title=\"&lt;&amp;&gt;&quot;&apos;&#65;&#x42;\"/>\n"
                   "  </g>\n  <polyline points=\"0,0 1,1 2-2\"></polyline>\n</svg>\n"},
        {"style", "<svg><style type=\"text/css\"><![CDATA[ .a { fill: #fff; } /* note */ ]]></style>"
                  "<defs><linearGradient id=\"g1\"><stop offset=\"0\" style=\"stop-color:blue\"/></linearGradient></defs>"
                  "<circle class=\"a\" cx=\"5\" cy=\"5\" r=\"2px\"/><?target data?><![CDATA[ x ]]]></svg>"},
        {"style-forms", "<svg width=\"20\" height=\"20\"><style/><style></style><defs><style>/* x</style></defs>"
                        "<style><![CDATA[ .a{fill:red} /* a<b */ ]]><!-- c --></style>"
                        "<style>.c,.d{fill:#ff0;stroke:bogus !important}.c{fill:x;stroke-dasharray:-1,2}</style>"
                        "<switch><rect requiredExtensions=\"x\"/><g systemLanguage=\"fr, en-GB\"><rect class=\"c d\" style=\"fill : blue\"/></g></switch>"
                        "<metadata><rect/></metadata><linearGradient id=\"n\"/><rect fill=\"url(#n) red\" x=\"1e6\"/></svg>"},
        {"links", "<svg viewBox=\"0 0 10 10\"><defs><linearGradient id=\"b\" x1=\"1\"><stop offset=\"0\"/></linearGradient>"
                  "<radialGradient id=\"r\" xlink:href=\"#b\"/><clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath></defs>"
                  "<g id=\"a\" clip-path=\"url(#c)\"><use xlink:href=\"#z\"/></g><g id=\"z\"><use xlink:href=\"#a\"/></g>"
                  "<use xlink:href=\"#z\" transform=\"translate(1 2) rotate(3 4 5)\"/><use xlink:href=\"#self\" id=\"self\"/></svg>"},
    };
    for (const auto& [name, document] : documents)
    {
        // Widens each byte to one UTF-16 unit, which is right only while the documents above are
        // plain ASCII. A multi-byte character would turn into several wrong units.
        const std::u16string text(document.begin(), document.end());
        VectorGraphics::SVGXmlParser parser;
        // The callbacks do nothing, as the parse is run just to see whether it throws.
        struct : VectorGraphics::SVGXmlContentHandler
        {
            void OnStartParsing(VectorGraphics::SVGXmlParser&) override {}
            void OnStartElement(const std::u16string&, const VectorGraphics::AttributeList&) override {}
            void OnEndElement(const std::u16string&) override {}
            void OnEmptyElement(const std::u16string&, const VectorGraphics::AttributeList&) override {}
            void OnStyleElement(const std::u16string&, const VectorGraphics::AttributeList&, const std::u16string&) override {}
        } handler;
        try
        {
            parser.Parse(text, handler);
        }
        catch (const VectorGraphics::SVGXmlParseException& failure)
        {
            Fail(std::string("SVG seed ") + name + " does not read: " + failure.what());
        }
        // Reached after a failed parse too: the failure is counted, but the seed is still written.
        WriteSeed("svg_xml_fuzz", name, document);
    }
    std::string wide = "\x01";
    // Each unit is written low byte first. The emoji lies above U+FFFF and takes two units, D83D
    // and DE00, so it is stored as 3D D8 00 DE.
    for (char16_t unit : std::u16string(u"<svg a=\"\u00e9\u4e2d\U0001F600\"><g>&#x1F600;</g></svg>"))
        wide += {char(unit & 0xFF), char(unit >> 8)};
    WriteSeed("svg_xml_fuzz", "utf16", wide);
}

// Documents a vector asset imports: solid and gradient fills, a stroke, a
// group with a transform and a use.
void WriteSvgImportSeeds()
{
    WriteSeed("svg_import_fuzz", "course",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">"
              "<linearGradient id=\"g\" x1=\"0%\" x2=\"100%\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
              "<rect y=\"70\" width=\"200\" height=\"30\" fill=\"#00a000\"/><circle cx=\"40\" cy=\"40\" r=\"20\" fill=\"url(#g)\"/>"
              "<path d=\"M 140 20 L 180 20 L 160 55 Z\" fill=\"yellow\" stroke=\"#202020\" stroke-width=\"3\"/></svg>");
    // Unlike the first document, this one states neither a size nor a view box, and its ellipse is
    // drawn only through the use element.
    WriteSeed("svg_import_fuzz", "group",
              "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs><ellipse id=\"e\" rx=\"8\" ry=\"4\"/></defs>"
              "<g transform=\"translate(20 20) rotate(30)\" fill-opacity=\"0.5\"><use xlink:href=\"#e\"/>"
              "<polygon points=\"0,0 10,0 5,9\" fill-rule=\"evenodd\"/></g></svg>");
}

// Coordinates for the geometry kernels: a closed square stroked with round
// joins and dashes, a self-crossing figure eight, and values no document
// should hold (NaN, infinity, the largest float).
void WriteSvgGeometrySeeds()
{
    // A seed is its setting bytes followed by the raw bytes of the floats, with no count between
    // them. All three seeds give four setting bytes, so the floats start at offset 4.
    auto seed = [](const char* name, std::initializer_list<uint8_t> settings, std::initializer_list<float> numbers) {
        std::string bytes(settings.begin(), settings.end());
        for (float number : numbers)
            bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
        WriteSeed("svg_geometry_fuzz", name, bytes);
    };
    seed("square", {0x26, 64, 2, 5}, {4, 2, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2});
    // The points 0,0 2,2 2,0 0,2 and back to 0,0 make two diagonals that cross at 1,1, where no
    // point was given.
    seed("figure-eight", {0x40, 32, 0, 0}, {0, 0, 2, 2, 2, 0, 0, 2, 0, 0, 0.5f});
    seed("hostile", {0x11, 255, 1, 1},
         {std::numeric_limits<float>::quiet_NaN(), 1, std::numeric_limits<float>::infinity(), -3.4028235e38f, 3.4028235e38f, 1e-30f, 0, 0, 5, 5,
          1e30f});
}

// Metal texts for the shader step: a pass with a constant buffer, a texture
// and its sampler and stage-in attributes, and the built-in error shader's.
void WriteMetalTextSeeds(const fs::path& builtinShaders)
{
    // The slot numbers have gaps and are out of order: attributes 0, 3 and 1, buffer 2, texture 1
    // with sampler 4. A reader that counted the declarations instead of reading the numbers would
    // get other results.
    WriteSeed("metal_text_fuzz", "buffers-textures-attributes",
              std::string(1, '\x01') +
                  "#include <metal_stdlib>\nusing namespace metal;\n"
                  "struct VGlobals_Type { float4x4 glstate_matrix_mvp; float _Scale[4]; float4 _Color; half2 _Small; };\n"
                  "struct In { float4 POSITION0 [[ attribute(0) ]]; float4 COLOR0 [[ attribute(3) ]]; float2 TEXCOORD1 [[ attribute(1) ]]; };\n"
                  "struct Out { float4 p [[ position ]]; };\n"
                  "vertex Out vertexMain(constant VGlobals_Type& VGlobals [[ buffer(2) ]], In input [[ stage_in ]]) { Out o; return o; }\n"
                  "fragment half4 fragmentMain(Out input [[ stage_in ]], texture2d<half> _MainTex [[ texture(1) ]], sampler sampler_MainTex [[ sampler(4) ]])\n"
                  "{ return half4(1); }\n");
    // The other metal text is written in place above, while this one depends on the built-in
    // shader folder being where main says it is.
    const std::string errorShader = ReadFile(builtinShaders / "ErrorShader.metal");
    if (errorShader.empty())
        Fail("could not read " + (builtinShaders / "ErrorShader.metal").string());
    // The count-and-character form is needed for the leading zero byte, since a literal "\0" would
    // convert to an empty string. When the file couldn't be read, the seed still goes out and
    // holds just this byte.
    WriteSeed("metal_text_fuzz", "error-shader", std::string(1, '\0') + errorShader);
}

// Paths for the 2D physics decomposition: a square with a square hole (four
// points a path), a five-pointed star crossing itself, and 1,024 squares
// stacked along one line, every corner on the others' sides.
void WritePolygonPathSeeds()
{
    // The first byte stores the points of a path less three, the fewest that enclose an area: 1
    // stands for paths of four points and 2 for paths of five. The coordinates follow as raw
    // floats.
    auto seed = [](const char* name, uint8_t pathPoints, const std::vector<float>& numbers) {
        std::string bytes(1, char(pathPoints - 3));
        for (float number : numbers)
            bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
        WriteSeed("polygon_paths_fuzz", name, bytes);
    };
    // Sixteen numbers make two paths of four points. Both squares run the same way round, so
    // nothing but lying inside the first marks the second as a hole.
    seed("square-with-hole", 4, {0, 0, 4, 0, 4, 4, 0, 4, 1, 1, 3, 1, 3, 3, 1, 3});
    std::vector<float> star;
    for (int k = 0; k < 5; ++k)
    {
        // Each step turns by 4/5 of pi, or 144 degrees, so the points come at 0, 144, 288, 72 and
        // 216 degrees. Every step passes over one corner of the pentagon, which is what makes the
        // sides cross.
        star.push_back(3.0f * std::cos(float(k) * 4.0f * 3.14159265f / 5.0f));
        star.push_back(3.0f * std::sin(float(k) * 4.0f * 3.14159265f / 5.0f));
    }
    seed("crossing-star", 5, star);
    // As many points as the decomposition takes, so the fuzzer's inputs may
    // grow that long.
    std::vector<float> stacked;
    for (int k = 0; k < 1024; ++k)
    {
        // Steps of 1/1024 are exact in a float, so all left sides lie exactly on x = -1 and all
        // right sides on x = 1. A step that had to be rounded could lose the overlap this seed is
        // meant to have.
        const float dy = float(k) / 1024.0f;
        stacked.insert(stacked.end(), {1, -1 + dy, -1, -1 + dy, -1, 1 + dy, 1, 1 + dy});
    }
    // 1024 squares of four points are 4096 points, or 32769 bytes with the leading one. That is
    // above kMaximumSeedSize, which WriteSeed doesn't check.
    seed("stacked-squares", 4, stacked);
}

void WriteTextureKindSeeds()
{
    // This is the engine's shared record of what the device can do. The changes below stay in
    // force for the steps that follow in the same run. Taking the larger of the two values keeps a
    // limit that is already higher.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supports2DArrayTextures = true;
    caps.maxTextureArraySlices = std::max(caps.maxTextureArraySlices, 4);
    caps.maxTextureSize = std::max(caps.maxTextureSize, 64);
    // Takes over the object: it is destroyed here whether or not its seed was written, so callers
    // must not touch it afterwards. A null object or one whose setup failed counts as a failure
    // and gives no seed.
    auto seed = [](const char* name, char kind, Object* object, bool made) {
        if (object == nullptr || !made)
            Fail(std::string("making the ") + name + " seed");
        else
            WriteSeed("texture_kinds_fuzz", name,
                      kind + StoredForm([object](BinaryWriteTransfer& transfer) { object->TransferWrite(transfer); }));
        if (object != nullptr)
            DestroyObject(object);
    };
    // Returns a freshly reset object of the class, or null when it can't be produced. Callers test
    // for null before they set the texture up.
    auto produce = [](int classID) {
        Object* object = Object::Produce(FindTypeByClassIDAny(classID), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
        if (object != nullptr)
            object->Reset();
        return object;
    };
    Cubemap* cube = static_cast<Cubemap*>(produce(ClassID::Cubemap));
    // The null test sits inside the argument because arguments are evaluated before seed gets the
    // chance to look at the pointer.
    seed("cubemap-4", '\0', cube, cube != nullptr && cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipMapsFlag));
    Texture3D* volume = static_cast<Texture3D*>(produce(ClassID::Texture3D));
    seed("volume-4x4x2", '\1', volume, volume != nullptr && volume->InitTexture(4, 4, 2, kTexFormatAlpha8, true));
    Texture2DArray* array = static_cast<Texture2DArray*>(produce(ClassID::Texture2DArray));
    seed("array-4x4x3", '\2', array, array != nullptr && array->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    // The only kind that is written just as Reset leaves it, with no size or format set.
    seed("render-texture", '\3', produce(ClassID::RenderTexture), true);
    // Only code makes cube-map arrays: no class ID names them.
    caps.supportsCubeArrayTextures = true;
    // Two cube maps of six faces each need 12 slices, more than the 4 asked for above.
    caps.maxTextureArraySlices = std::max(caps.maxTextureArraySlices, 12);
    CubemapArray* cubes = static_cast<CubemapArray*>(Object::Produce(TypeOf<CubemapArray>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (cubes != nullptr)
        cubes->Reset();
    seed("cubemap-array-4x2", '\4', cubes, cubes != nullptr && cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
}

// A procedural output cache file, a procedural texture with baked pixels and
// a procedural material with inputs, each behind the byte that picks it.
void WriteProceduralSeeds()
{
    // This folder lies outside s_Scratch, so main's final cleanup doesn't reach it and it is
    // removed below.
    const fs::path folder = fs::temp_directory_path() / "norva-procedural-seeds";
    fs::create_directories(folder);
    SubstanceCacheStore cache(folder.string(), uint64_t(1) << 20);
    ProceduralTextureOutput output;
    output.substanceTextureUID = uint64_t(7) << 32;
    // 4 x 4 pixels of four bytes, 64 in all. The cache file and the baked texture below both use
    // this buffer with the same size.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x5A);
    SubstanceTextureData data;
    data.buffer = pixels.data();
    data.width = data.height = 4;
    data.mipCount = 1;
    std::string path;
    std::string file;
    // WriteCacheFile chooses the file's name and returns it in path. The file has to be read
    // before the folder is removed a few lines down, and an empty result is what reports the
    // failure.
    if (WriteCacheFile(cache, path, folder.string(), output, data))
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::remove_all(folder);
    if (file.empty())
        Fail("writing a procedural cache file");
    else
        WriteSeed("procedural_fuzz", "cache-4x4", '\0' + file);

    ProceduralTexture* texture = static_cast<ProceduralTexture*>(Object::Produce(TypeOf<ProceduralTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(Object::Produce(TypeOf<ProceduralMaterial>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr || material == nullptr)
    {
        Fail("making procedural seeds");
        return;
    }
    texture->Reset();
    texture->GetOutput().format = 1;
    // Width, height, one mip level and the four-byte format describe exactly the 64 bytes in
    // pixels. Changing any of them means resizing the buffer.
    texture->SetBakedData(pixels, TextureParameters{4, 4, 1, kTexFormatRGBA32});
    WriteSeed("procedural_fuzz", "texture-baked-4x4", '\1' + StoredForm([texture](BinaryWriteTransfer& transfer) { texture->TransferWrite(transfer); }));
    material->Reset();
    SubstanceInput input;
    input.name = "$outputsize";
    input.internalType = 8;
    input.flags |= kInputClamp;
    input.enumValues = {{1, "one"}};
    input.alteredTexturesUID = {7};
    material->GetInputs() = {input};
    // The material points at the texture made above, so the texture has to stay alive until the
    // material has been written.
    material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    material->SetLoadingBehavior(4);
    WriteSeed("procedural_fuzz", "material-inputs", '\2' + StoredForm([material](BinaryWriteTransfer& transfer) { material->TransferWrite(transfer); }));
    DestroyObject(material);
    DestroyObject(texture);
}

// A small picture: a PNG through the engine's writer, a JPEG through
// libjpeg, and the texture's stored form through the binary writer.
void WriteTextureSeeds()
{
    Texture2D* texture = NewTexture2D(4);
    // Leaving here skips more than the PNG: the texture kinds, the procedural seeds and the JPEG
    // are all made further down in this function.
    if (texture == nullptr || !texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1))
    {
        Fail("making a texture");
        if (texture != nullptr)
            DestroyObject(texture);
        return;
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBAf(x / 4.0f, y / 4.0f, 0.5f, 1.0f));
    ImageRef image;
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (texture->GetImageReference(image, 0, 0) && ConvertImageToPNGBuffer(image, png))
        WriteSeed("png_jpeg_fuzz", "png", std::string(png.begin(), png.end()));
    else
        Fail("writing a PNG");

    WriteSeed("texture2d_fuzz", "rgba32-4x4", StoredForm([texture](BinaryWriteTransfer& transfer) { texture->TransferWrite(transfer); }));
    DestroyObject(texture);
    // These two are started from here and not from main, so they run only after the plain texture
    // has worked.
    WriteTextureKindSeeds();
    WriteProceduralSeeds();

    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The standard libjpeg error handler ends the process on a fatal error, so no return codes are
    // checked below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and sets buffer and size by the time compression
    // is finished. The caller has to release the buffer with free, because destroying the
    // compressor doesn't.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[8 * 3];
    while (info.next_scanline < info.image_height)
    {
        // The sum can pass 255 and wraps in the cast: the last byte of the last row is 23 * 10 + 7
        // * 20 = 370, which is stored as 114.
        for (int i = 0; i < 8 * 3; ++i)
            row[i] = static_cast<unsigned char>(i * 10 + int(info.next_scanline) * 20);
        JSAMPROW pointer = row;
        // Each call moves next_scanline on by the row it wrote, which is what ends the loop.
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    WriteSeed("png_jpeg_fuzz", "jpeg", std::string(reinterpret_cast<const char*>(buffer), size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
}

// A quad with normals, texture coordinates, colours and two sub-meshes,
// stored raw and compressed, and the compressed mesh's own stored form.
void WriteMeshSeeds()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
    if (mesh == nullptr)
    {
        Fail("making a mesh");
        return;
    }
    mesh->Reset();
    mesh->SetName("Quad");
    const Vector3f positions[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                   ColorRGBA32(255, 255, 255, 128)};
    // Two triangles that share the diagonal from corner 0 to corner 2, each going into its own
    // sub-mesh.
    const uint32_t first[3] = {0, 1, 2}, second[3] = {0, 2, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    mesh->SetColors32(colors, 4);
    // The sub-mesh count has to be 2 before triangles can be set for index 1.
    mesh->SetSubMeshCount(2, false);
    mesh->SetTriangles(first, 3, 0, true);
    mesh->SetTriangles(second, 3, 1, true);
    // Seeds for a saved material and a shader variant collection are made in this function as
    // well. Each is on its own, so a failure here doesn't stop the mesh seeds below.
    if (Object* object = Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateOnMainThread))
    {
        Material& material = *static_cast<Material*>(object);
        material.SetName("Seed");
        material.SetShaderKeywords("_EMISSION FOG_LINEAR");
        material.SetOverrideTag("RenderType", "Opaque");
        // The property maps are keyed by a name's index, which is taken from these after Init has
        // been given the text.
        FastPropertyName cutoff, color, mainTex;
        cutoff.Init("_Cutoff");
        color.Init("_Color");
        mainTex.Init("_MainTex");
        material.GetSavedProperties().m_Floats[cutoff.index] = 0.5f;
        material.GetSavedProperties().m_Colors[color.index] = ColorRGBAf(1, 0.5f, 0.25f, 1);
        material.GetSavedProperties().m_TexEnvs[mainTex.index] = NorvaTexEnv();
        WriteSeed("material_fuzz", "saved-properties", StoredForm([&material](BinaryWriteTransfer& transfer) { material.TransferWrite(transfer); }));
        DestroyObject(&material);
    }
    else
    {
        Fail("making a material");
    }
    if (Object* object = Object::Produce(TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateOnMainThread))
    {
        ShaderVariantCollection& collection = *static_cast<ShaderVariantCollection*>(object);
        collection.SetName("Seed");
        // Neither variant names a shader. They differ in their number and their keywords, the
        // first having none.
        collection.AddVariant(nullptr, 0, "");
        collection.AddVariant(nullptr, 8, "SHADOWS_DEPTH FOG_LINEAR");
        WriteSeed("shader_variant_collection_fuzz", "two-variants",
                  StoredForm([&collection](BinaryWriteTransfer& transfer) { collection.TransferWrite(transfer); }));
        DestroyObject(&collection);
    }
    else
    {
        Fail("making a shader variant collection");
    }
    // Captures the pointer and not the mesh's state, so the same function gives the raw form now
    // and the compressed form once the compression setting has changed.
    auto writeMesh = [mesh](BinaryWriteTransfer& transfer) { mesh->TransferWrite(transfer); };
    WriteSeed("mesh_fuzz", "quad-raw", StoredForm(writeMesh));
    mesh->SetMeshCompression(1);
    WriteSeed("mesh_fuzz", "quad-compressed", StoredForm(writeMesh));
    MeshCompressionBits bits;
    // Gets the bits of level 2, while the whole mesh above was written at level 1, so the two
    // compressed seeds don't share one precision.
    if (GetMeshCompressionBits(2, bits))
    {
        CompressedMesh compressed;
        compressed.Compress(*mesh, bits);
        // Only the compressed part is written, without the mesh that would normally surround it.
        WriteSeed("mesh_fuzz", "compressed-form", StoredForm([&compressed](BinaryWriteTransfer& transfer) { compressed.Transfer(transfer); }));
    }
    else
    {
        Fail("choosing mesh compression bits");
    }
    DestroyObject(mesh);
}

// Program data of stored shaders: a blob of two records, one record alone,
// one platform's compressed range, and a built-in shader's whole stored form.
void WriteShaderSeeds(const fs::path& builtinContent)
{
    SubProgramRecordDesc first;
    first.gpuProgramType = 4;
    first.keywords = {"SEED_KEYWORD"};
    first.program = "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n";
    first.channels = {{0, 0}, {3, 12}};
    first.groups = {SubProgramRecordGroup{"", 0, {SubProgramRecordParameter{"_Color", 0, 1, 4, 0, 0, 0}}},
                    SubProgramRecordGroup{"Buffer", 64, {SubProgramRecordParameter{"_Matrix", 0, 4, 4, 1, 0, 0}}}};
    first.bindings = {{"_MainTex", 0, 0, 0xFFFFFF02u}, {"Buffer", 1, 0, 0}, {"_Data", 2, 1, 0}, {"_Out", 3, 0, 1}};
    std::vector<uint8_t> record, minimal;
    WriteSubProgramRecord(first, record);
    // A record made from a default description, with no keywords, program text or parameters set,
    // to go beside the full one.
    WriteSubProgramRecord(SubProgramRecordDesc{}, minimal);
    const std::vector<uint8_t> blob = WriteProgramBlob({record, minimal});
    WriteSeed("shader_blob_fuzz", "blob", std::string(blob.begin(), blob.end()));
    WriteSeed("shader_blob_fuzz", "record", std::string(record.begin(), record.end()));

    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    // Twelve bytes are kept free for the three words that are copied in once the compressed size
    // is known.
    std::string packed(12, '\0');
    std::string compressed(compressor->GetMaxCompressedSize(uint32_t(blob.size())), '\0');
    // Passed to Compress as the room available and read afterwards as the number of bytes
    // produced.
    uint32_t compressedSize = uint32_t(compressed.size());
    compressor->Compress(blob.data(), uint32_t(blob.size()), compressed.data(), &compressedSize, 1);
    DestroyCompressor(compressor, kMemTempAlloc);
    // The header is the unpacked size, the packed size and a zero, followed directly by the packed
    // bytes.
    const uint32_t words[3] = {uint32_t(blob.size()), compressedSize, 0};
    std::memcpy(packed.data(), words, sizeof(words));
    // Appends only the bytes that were produced. The buffer is as large as the worst case and its
    // end is unused.
    packed.append(compressed.data(), compressedSize);
    WriteSeed("shader_blob_fuzz", "compressed", packed);

    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    std::string error;
    // When the shader itself couldn't be produced, PackShaderDescription isn't called and error is
    // still empty in the message.
    if (shader == nullptr || !PackShaderDescription(builtinContent.string(), "shaders/SpritesDefault.json", *shader, error))
        Fail("packing a built-in shader: " + error);
    else
        WriteSeed("shader_blob_fuzz", "sprites-default", StoredForm([shader](BinaryWriteTransfer& transfer) { shader->TransferWrite(transfer); }));
    if (shader != nullptr)
        DestroyObject(shader);
}

// A default particle system, one with every module on, and a renderer,
// each behind the byte that picks the class (and the version 5 of today).
void WriteParticleSeeds()
{
    // The three rounds are a default system, the same with every module enabled, and the renderer.
    // names below follows this order.
    for (int kind = 0; kind < 3; ++kind)
    {
        const bool renderer = kind == 2;
        Object* object = renderer ? Object::Produce(TypeOf<ParticleSystemRenderer>(), 0, kMemBaseObject, kCreateOnMainThread)
                                  : Object::Produce(TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateOnMainThread);
        if (object == nullptr)
        {
            Fail("making a particle system");
            return;
        }
        object->Reset();
        if (kind == 1)
        {
            ParticleSystem& system = *static_cast<ParticleSystem*>(object);
            for (int i = 0; i < int(ParticleModuleIndex::kCount); ++i)
                system.GetModule(ParticleModuleIndex(i))->enabled = true;
            system.GetEmissionModule().m_BurstCount = 2;
            // Set after the modules are enabled, so the system with everything on also has a start
            // lifetime and a burst count other than what Reset gave it.
            system.GetInitialModule().startLifetime = MakeCurveState(2.0f);
        }
        // Bit 0 picks the class and the version sits in the bits above it: a system gives 5 << 1 =
        // 10 and the renderer 11.
        const char pick = char((renderer ? 1 : 0) | (5 << 1));
        const char* const names[3] = {"system-default", "system-every-module", "renderer"};
        WriteSeed("particle_system_fuzz", names[kind], pick + StoredForm([object](BinaryWriteTransfer& transfer) { object->TransferWrite(transfer); }));
        DestroyObject(object);
    }
}

// A rectangle sprite of four vertices and a polygon sprite of two separate
// triangles.
void WriteSpriteSeeds()
{
    for (int polygon = 0; polygon < 2; ++polygon)
    {
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), 0, kMemBaseObject, kCreateOnMainThread));
        if (sprite == nullptr)
        {
            Fail("making a sprite");
            return;
        }
        sprite->Reset();
        sprite->SetName(polygon ? "Islands" : "Rect");
        sprite->SetRect(Rectf(2, 4, 32, 16));
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        // Builds its vertices from the rectangle and the pivot, so both have to be set before it.
        sprite->BuildRectGeometry();
        if (polygon)
        {
            sprite->SetIsPolygon(true);
            // Adds to the four vertices of the rectangle and doesn't start afresh. The two new
            // ones become numbers 4 and 5.
            SharedSpriteRenderData& data = *sprite->GetRenderData().GetSharedData();
            data.vertices.push_back(SpriteVertex{{1, 1, 0}, {0, 0}});
            data.vertices.push_back(SpriteVertex{{2, 1, 0}, {0, 0}});
            // The first triangle uses corners 0, 1 and 2. The second uses the two new vertices and
            // corner 3, which the first leaves out, so the triangles share no vertex and count as
            // separate pieces.
            const uint16_t more[6] = {0, 1, 2, 4, 5, 3};
            data.indices.assign(more, more + 6);
        }
        auto write = [sprite](BinaryWriteTransfer& transfer) { sprite->TransferWrite(transfer); };
        WriteSeed("sprite_fuzz", polygon ? "islands" : "rect", StoredForm(write));
        DestroyObject(sprite);
    }
}

// The smallest TrueType font FreeType opens: one square glyph for every
// printable ASCII character but the space, under the family "Seed Sans",
// made here so the seeds stay small.
std::string MakeSeedFontFile()
{
    // Font files store their numbers high byte first, so all tables are built through these two
    // helpers and not by copying values from memory.
    auto be16 = [](std::string& out, uint32_t v) {
        out.push_back(char((v >> 8) & 0xFF));
        out.push_back(char(v & 0xFF));
    };
    auto be32 = [&](std::string& out, uint32_t v) {
        be16(out, v >> 16);
        be16(out, v & 0xFFFF);
    };
    std::string cmap, glyf, head, hhea, hmtx, loca, maxp, name, post;
    // cmap: one Windows Unicode format-4 table whose first segment maps the
    // printable ASCII characters through its glyph array, all to glyph 1.
    be16(cmap, 0), be16(cmap, 1), be16(cmap, 3), be16(cmap, 1), be32(cmap, 12);
    // The length, 32 + 94 * 2 = 220, is these sixteen words and one glyph number for each
    // character from 0x21 to 0x7E. The range offset of 4 counts from its own position, past itself
    // and its neighbour, to the start of the glyph array. The closing segment at 0xFFFF has a
    // delta of 1, which wraps to glyph 0.
    for (uint32_t v : {4u, 32u + 94u * 2u, 0u, 4u, 4u, 1u, 0u, 0x7Eu, 0xFFFFu, 0u, 0x21u, 0xFFFFu, 0u, 1u, 4u, 0u})
        be16(cmap, v);
    for (int c = 0x21; c <= 0x7E; ++c)
        be16(cmap, 1);
    // glyf: glyph 0 is empty, glyph 1 a square from (100, 0) to (500, 700).
    for (uint32_t v : {1u, 100u, 0u, 500u, 700u, 3u, 0u})
        be16(glyf, v);
    // One flag byte for each of the four corners. The value 1 means a point on the outline whose
    // coordinates are stored as full 16-bit steps.
    glyf.append(4, char(0x01));
    // Steps from point to point, first the four in x and then the four in y. They give (100, 0),
    // (500, 0), (500, 700) and (100, 700), which must agree with the bounds written above.
    for (uint32_t v : {100u, 400u, 0u, uint32_t(uint16_t(-400)), 0u, 0u, 700u, 0u})
        be16(glyf, v);
    // The glyph takes 14 + 4 + 16 = 34 bytes, and two more bring it to 36, a multiple of four.
    glyf.append(2, '\0');
    be32(head, 0x00010000), be32(head, 0x00010000), be32(head, 0), be32(head, 0x5F0F3CF5);
    // The second number is the units per em: the 700-unit height of the square is measured against
    // 1000.
    be16(head, 0x000B), be16(head, 1000);
    head.append(16, '\0');
    // The bounds, then style and size hints. The word before the last is 0 and selects the short
    // form of the loca table, which the offsets below rely on.
    for (uint32_t v : {0u, 0u, 600u, 700u, 0u, 8u, 2u, 0u, 0u})
        be16(head, v);
    be32(hhea, 0x00010000);
    // The last number is how many width entries hmtx holds. It has to stay 2, one for each glyph.
    for (uint32_t v : {800u, uint32_t(uint16_t(-200)), 0u, 600u, 0u, 0u, 600u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u})
        be16(hhea, v);
    // A width and a left edge for each glyph. The 100 of glyph 1 is the left edge of its square.
    for (uint32_t v : {600u, 0u, 600u, 100u})
        be16(hmtx, v);
    // Short offsets are stored halved: glyph 0 runs from 0 to 0 and is empty, and glyph 1 runs
    // from 0 to 18, meaning 36 bytes. Two glyphs need three offsets, and the fourth word is
    // padding.
    for (uint32_t v : {0u, 0u, 18u, 0u})
        be16(loca, v);
    be32(maxp, 0x00010000);
    // The first three numbers are two glyphs, at most four points and at most one contour, and
    // must cover what glyf holds.
    for (uint32_t v : {2u, 4u, 1u, 0u, 0u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        be16(maxp, v);
    const std::string family = "Seed Sans";
    // One record for the family name. The 18 in the third place is where the text begins, after 6
    // bytes of header and 12 of record, and the length is two bytes for each character.
    for (uint32_t v : {0u, 1u, 18u, 3u, 1u, 0x409u, 1u, uint32_t(family.size() * 2), 0u})
        be16(name, v);
    for (char c : family)
        be16(name, uint8_t(c));
    while (name.size() % 4 != 0)
        name.push_back('\0');
    // Version 3 of this table carries no glyph names, so nothing has to follow the fixed fields.
    be32(post, 0x00030000), be32(post, 0);
    be16(post, uint16_t(-100)), be16(post, 50);
    post.append(20, '\0');

    // Kept in alphabetical order of the tags, as the format asks, so that a reader can search the
    // directory by halves.
    const std::pair<const char*, const std::string*> tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea}, {"hmtx", &hmtx},
                                                                  {"loca", &loca}, {"maxp", &maxp}, {"name", &name}, {"post", &post}};
    std::string font;
    // The three numbers after the table count serve that search. For nine tables the largest power
    // of two is 8, which gives 8 * 16 = 128, the exponent 3, and 9 * 16 - 128 = 16 left over. They
    // change when a table is added.
    be32(font, 0x00010000), be16(font, 9), be16(font, 128), be16(font, 3), be16(font, 16);
    // The first table starts after the 12-byte header and nine 16-byte directory entries, at 156.
    uint32_t offset = 12 + 16 * 9;
    for (const auto& [tag, data] : tables)
    {
        font.append(tag, 4);
        be32(font, 0);
        be32(font, offset);
        // The entry holds the true length, while the next offset is rounded up to four: the 54
        // bytes of head move it on by 56.
        be32(font, uint32_t(data->size()));
        offset += uint32_t((data->size() + 3) / 4 * 4);
    }
    for (const auto& table : tables)
    {
        font += *table.second;
        // Pads each table to match the offsets promised in the directory: 54 bytes get 2 more. The
        // outer remainder turns a padding of 4 into 0 for a table that already fits.
        font.append((4 - table.second->size() % 4) % 4, '\0');
    }
    return font;
}

// Fonts behind the byte that picks the read: a bitmap font's stored form
// with records and kerning, a dynamic font's carrying the seed font file,
// and the font file alone.
void WriteFontSeeds()
{
    const std::string file = MakeSeedFontFile();
    for (int dynamic = 0; dynamic < 2; ++dynamic)
    {
        Object* object = Object::Produce(TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateOnMainThread);
        if (object == nullptr)
        {
            Fail("making a font");
            return;
        }
        TextRendering::Font& font = *static_cast<TextRendering::Font*>(object);
        font.Reset();
        font.SetName(dynamic ? "Seed Sans" : "Bitmap");
        font.SetFontSize(16);
        TextRendering::FontImpl& impl = font.GetImpl();
        impl.m_FontNames = {"Seed Sans"};
        if (dynamic)
        {
            // The same settings the font target makes for a raw font file, so this stored font
            // also carries its faces with it.
            impl.m_ConvertCase = TextRendering::kDynamicFont;
            impl.m_FontData.assign(file.data(), file.data() + file.size());
        }
        else
        {
            for (uint32_t c : {'A', 'V', ' '})
            {
                TextRendering::CharacterInfo record;
                record.index = c;
                record.uv = Rectf(0, 0, 0.5f, 0.5f);
                // The height is negative: the box starts at y = 12 and runs down to 0.
                record.vert = Rectf(0, 12, 10, -12);
                record.advance = 11;
                impl.m_CharacterRects.push_back(record);
            }
            impl.m_KerningValues[TextRendering::KerningKey{'A', 'V'}] = -2;
        }
        auto write = [&font](BinaryWriteTransfer& transfer) { font.TransferWrite(transfer); };
        // The target takes the first byte modulo 3, and 0 selects the stored form in native byte
        // order, the one StoredForm writes. Both stored fonts use it.
        WriteSeed("font_fuzz", dynamic ? "dynamic" : "bitmap", '\0' + StoredForm(write));
        DestroyObject(object);
    }
    // 2 selects the font file path, where all bytes after the first go to FreeType as they are.
    WriteSeed("font_fuzz", "font-file", '\2' + file);
}

void WriteMetadataSeeds()
{
    const fs::path path = s_Scratch / "global-metadata.dat";
    // The writer goes through a path, so the file is made in the scratch folder and read back
    // whole.
    if (!trx::WriteMetadataFile(path.string()))
    {
        Fail("writing the metadata file");
        return;
    }
    WriteSeed("trx_metadata_fuzz", "current", ReadFile(path));
}

void WritePreferenceSeeds()
{
    // The data folder and the bundle are pointed at the scratch folder before the store is first
    // loaded, so that the preferences of whoever runs the tool are neither read nor overwritten.
    setenv("XDG_DATA_HOME", (s_Scratch / "data").c_str(), 1);
    SetApplicationBundle((s_Scratch / "Seeds.app").c_str(), "com.norva.seeds");
    PlayerPrefs::ReloadFromDisk();
    PlayerPrefs::SetInt("score", -42);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("name", "player one");
    // The seed is the file on disk, so the values have to be saved before the store's path is
    // read.
    if (!PlayerPrefs::Sync())
    {
        Fail("saving the preferences");
        return;
    }
    WriteSeed("property_list_fuzz", "preferences", ReadFile(PlayerPrefs::GetStorePath()));
    // Drops the three values held in memory and then the made-up bundle, so that later steps don't
    // see either.
    PlayerPrefs::ReloadFromDisk();
    SetApplicationBundle(nullptr, nullptr);
}
// The event tape is a hand-written text: a tape of every kind of line and one
// of typical mistakes.
void WriteEventTapeSeeds()
{
    // Frame numbers may repeat, as 6 and 12 do here, but never fall: the target stops if the
    // events it gets back aren't in frame order.
    WriteSeed("event_tape_fuzz", "every-kind",
              "# a tape\n1 touch 0 began 10 20\n2 touch 0 moved 12.5 21\n3 touch 0 ended 12.5 21\n4 key space down\n5 key space up\n"
              "6 pad 0 button a down\n6 pad 0 axis leftx -0.5\n7 pad 0 disconnect\n8 accel 0 -1 0\n9 resign\n10 activate\n"
              "11 resize 640 480\n12 text Hello there\n12 close\n");
    // In order: a touch without its second coordinate, a frame that is no number, a pad past the
    // limit, a negative size, a text line without text, and a byte that opens a two-byte UTF-8
    // character followed by one that can't complete it.
    WriteSeed("event_tape_fuzz", "malformed", "1 touch 0 began 10\nx key space down\n2 pad 99 button a down\n3 resize -1 0\n4 text\n5 text \xC3(\n");
}

// A short 16-bit mono WAV: a rising ramp of 64 samples at 22050 Hz.
void WriteAudioSeeds()
{
    std::string wav;
    // WAV numbers are stored low byte first whatever the machine, so they are written out byte by
    // byte.
    auto put32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    };
    auto put16 = [&wav](uint16_t v) {
        wav.push_back(static_cast<char>(v & 0xffu));
        wav.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t samples = 64;
    wav += "RIFF";
    // The size in the header leaves out its own first 8 bytes: 36 + 128 = 164 for a file of 172
    // bytes.
    put32(36 + samples * 2);
    wav += "WAVEfmt ";
    put32(16);
    // Plain PCM and one channel. The byte rate and the 2-byte frame size below follow from one
    // channel of 16 bits and have to change with it.
    put16(1);
    put16(1);
    put32(22050);
    put32(22050 * 2);
    put16(2);
    put16(16);
    wav += "data";
    put32(samples * 2);
    // The ramp starts at -16384, passes 0 at sample 32 and ends at 63 * 512 - 16384 = 15872. The
    // arithmetic is unsigned and wraps for the first half, and the cast to int16_t brings back the
    // negative values.
    for (uint32_t i = 0; i < samples; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(i * 512 - 16384)));
    WriteSeed("audio_decode_fuzz", "wav-ramp", wav);
}
// A script's stored managed fields, binary and JSON, written from a filled
// instance with the scripting host up.
void WriteManagedFieldSeeds()
{
    // The samples come from live script instances, so without the host none of these seeds can be
    // made.
    if (!fuzz::StartManagedFieldScripting())
    {
        Fail("the scripting host did not start for the managed-field seeds");
        return;
    }
    WriteSeed("managed_fields_fuzz", "sample", fuzz::WriteManagedFieldSample());
    WriteSeed("managed_fields_fuzz", "sample-json", fuzz::WriteManagedFieldSampleJson());
    // One a camera effect, its fields at their defaults.
    for (size_t i = 0; i < fuzz::ImageEffectClasses().size(); ++i)
        WriteSeed("managed_fields_fuzz", "effect-" + fuzz::ImageEffectClasses()[i]->name, fuzz::WriteImageEffectSample(i));
}
} // namespace

// An archived event block as the block writes it: events with and without
// flags under a header; the target reads its "e" file.
void WriteCloudArchiveSeeds()
{
    using namespace NorvaEngine::CloudWebService;
    const fs::path folder = s_Scratch / "cloud-archive";
    // An error here isn't looked at on its own. A folder that is missing shows when Save fails
    // below.
    std::error_code error;
    fs::create_directories(folder, error);
    EventBlock block;
    block.baseFolder = folder.string();
    block.header = "{\"appid\":\"seed\"}";
    for (const auto& [text, flags] : {std::pair<const char*, uint32_t>{"{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":1,\"name\":\"start\"}}", 0},
                                      std::pair<const char*, uint32_t>{"{\"name\":\"flagged\"}", 2}})
    {
        EventEntry* entry = EventEntry::Create(text, flags);
        block.AddEvent(entry);
        // Gives up the reference Create returned. The block still writes the entry in Save, so it
        // must not be used through this pointer any more.
        entry->Release();
    }
    if (!block.Save())
    {
        Fail("the event block of the cloud archive seeds was not saved");
        return;
    }
    // The event file lies in a folder named after the block, so the path is put together only
    // after Save has succeeded. The target writes these bytes back as its own "e" file and cuts
    // the "s" and "g" files from them.
    WriteSeed("cloud_archive_fuzz", "block", ReadFile(folder / block.folderName / "e"));
}

// Network input as the fuzz target reads it: a mode byte (bit 0 server,
// bit 1 proxy), then the connect handshake written by our own writer, and
// a run of packets (sender, length, bytes).
void WriteNetworkSeeds()
{
    RakNet::HandshakeRequest request;
    request.guid = 0x1122334455667788ull;
    request.password = "pw";
    RakNet::BitStream requestBytes;
    RakNet::WriteHandshakeRequest(requestBytes, request);
    // Mode 1 is a server without a proxy, the side that receives a request.
    std::string seed(1, char(1));
    seed.append(reinterpret_cast<const char*>(requestBytes.GetData()), requestBytes.GetNumberOfBytesUsed());
    WriteSeed("network_packet_fuzz", "handshake-request", seed);

    RakNet::HandshakeReply reply;
    reply.guid = 0x8877665544332211ull;
    RakNet::BitStream replyBytes;
    RakNet::WriteHandshakeReply(replyBytes, reply);
    // Mode 0 is a client, the side that receives the reply. assign also clears the request left in
    // seed.
    seed.assign(1, char(0));
    seed.append(reinterpret_cast<const char*>(replyBytes.GetData()), replyBytes.GetNumberOfBytesUsed());
    WriteSeed("network_packet_fuzz", "handshake-reply", seed);

    // A client hearing a short message 27 from its server and a relayed
    // envelope from the proxy.
    const char packets[] = {2, 0, 3, 27, 1, 2, 1, 4, char(135), 0, 0, 27};
    // The leading 2 sets the proxy bit and not the server bit. Then come sender 0 with three bytes
    // (27, 1, 2) and sender 1 with four (135, 0, 0, 27). The length comes from sizeof because the
    // data holds zero bytes.
    WriteSeed("network_packet_fuzz", "packets", std::string(packets, sizeof(packets)));

    // The kit's own event ids sent as data by the server's first player
    // (a server, mode 1) and by a client's server (mode 0): nothing changes.
    const char events[] = {0, 1, 23, 0, 9, 69, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 18, 0, 2, 74, 1, 0, 1, 14, 0, 1, 19, 0, 1, 20,
                           0, 10, 27, 0, 0, 0, 0, 0, 0, 0, 1, 14};
    // events has no mode byte of its own, so the same eight packets can go out behind either one.
    // In each packet the second number is the length: 0, 9, 69 is followed by the eight bytes that
    // complete the nine.
    for (char mode : {char(1), char(0)})
        WriteSeed("network_packet_fuzz", mode == 1 ? "kit-events-at-a-server" : "kit-events-at-a-client",
                  std::string(1, mode) + std::string(events, sizeof(events)));
}

// Our cooked collision meshes as the cooker writes them: a quad's triangles
// (with a degenerate one the cooker drops) and a box's hull.
void WriteCookedMeshSeeds()
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
    {
        Fail("the physics kit has no cooking");
        return;
    }
    // Takes the number of bytes written, which is the end of the cooked data.
    auto bytes = [](const MemoryStream& stream) { return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetWrittenSize()); };
    const float quad[] = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
    // The first triangle names corner 0 twice and so has no area. The other two cover the quad.
    const uint16_t triangles[] = {0, 0, 1, 0, 2, 1, 0, 3, 2};
    physx::PxTriangleMeshDesc mesh;
    // The count, the distance between points in bytes (three floats, 12) and the data. The
    // triangles use 6, three 16-bit indices.
    mesh.points = {4, 12, quad};
    mesh.triangles = {3, 6, triangles};
    // Without this flag the kit would take the indices as 32-bit values and read past the array.
    mesh.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    MemoryStream triangleStream(nullptr, 0);
    if (cooking->cookTriangleMesh(mesh, triangleStream))
        WriteSeed("cooked_mesh_fuzz", "cooked-quad", bytes(triangleStream));
    else
        Fail("cooking a quad");
    const float box[] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
    physx::PxConvexMeshDesc hull;
    hull.points = {8, 12, box};
    // Only points are given, with no faces, so the kit has to work out the hull itself.
    hull.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
    MemoryStream hullStream(nullptr, 0);
    if (cooking->cookConvexMesh(hull, hullStream))
        WriteSeed("cooked_mesh_fuzz", "cooked-box-hull", bytes(hullStream));
    else
        Fail("cooking a box hull");
}

// Clips as the builder makes them (dense and constant curves, compressed
// rotations, events, legacy) and constants that do not hold together: a
// streamed key naming a missing curve, dense samples that are not frames x
// curves, an attribute slot past the curves, a huge array count, a dense
// sample that is not a number.
void WriteAnimationClipSeeds()
{
    // Produces a named clip with one curve of each kind and an event, then has the builder turn
    // the curves into the constants the player uses. A failed build is counted, but the clip is
    // still returned.
    auto make = [](bool legacy, bool compressed) {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        clip->SetName("Seed");
        clip->m_Legacy = legacy;
        clip->m_Compressed = compressed;
        // At 10 samples a second the position key at 0.5 falls on sample 5, while the rotation key
        // and the event at 0.25 fall halfway between samples 2 and 3.
        clip->m_SampleRate = 10.0f;
        AnimationClip::Vector3Curve position;
        position.path = "Body";
        position.curve.GetKeys().push_back(Vector3Keyframe(0.0f, Vector3f(0, 0, 0)));
        position.curve.GetKeys().push_back(Vector3Keyframe(0.5f, Vector3f(1, 2, 0)));
        clip->m_PositionCurves.push_back(position);
        AnimationClip::FloatCurve alpha;
        alpha.attribute = "m_Color.a";
        alpha.classID = 212;
        alpha.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
        clip->m_FloatCurves.push_back(alpha);
        AnimationClip::QuaternionCurve rotation;
        rotation.path = "Body/Arm";
        rotation.curve.GetKeys().push_back(QuaternionKeyframe(0.0f, Quaternionf(0, 0, 0, 1)));
        // The quaternion has unit length: 0.36 + 0.64 = 1.
        rotation.curve.GetKeys().push_back(QuaternionKeyframe(0.25f, Quaternionf(0, 0.6f, 0, 0.8f)));
        clip->m_RotationCurves.push_back(rotation);
        AnimationEvent event;
        event.time = 0.25f;
        event.functionName = "Step";
        clip->m_Events.push_back(event);
        std::string field, error;
        if (!AuthorAnimationClip(*clip, field, error))
            Fail("authoring a clip: " + field + ": " + error);
        return clip;
    };
    auto write = [](AnimationClip* clip) { return StoredForm([clip](BinaryWriteTransfer& transfer) { clip->TransferWrite(transfer); }); };
    struct Damage
    {
        const char* name;
        // A plain function pointer, so the functions in the table below can't capture anything and
        // work only on the constant they are given.
        void (*apply)(vantim::ClipMuscleConstant&);
    };
    // Each entry changes one value and leaves the arrays it describes alone. Raising the frame
    // count by 1, for example, makes frames times curves larger than the number of samples stored.
    const Damage damages[] = {
        {"dense-samples", [](vantim::ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_FrameCount += 1; }},
        {"dense-no-frames", [](vantim::ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_FrameCount = 0; }},
        {"index-past-curves", [](vantim::ClipMuscleConstant& c) { c.m_IndexArray[3] = 1000; }},
        {"streamed-count", [](vantim::ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.curveCount = 40000; }},
        {"dense-nan", [](vantim::ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_SampleArray[0] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    // Kept undamaged and alive to the end of the function's first half, since the "huge-count"
    // seed is cut from its bytes.
    AnimationClip* clip = make(false, false);
    WriteSeed("animation_clip_fuzz", "dense-constant", write(clip));
    for (const Damage& damage : damages)
    {
        // A new clip for each entry, so each seed holds one kind of damage and they don't add up.
        AnimationClip* damaged = make(false, false);
        damage.apply(*damaged->GetMuscleClipConstantForEditing());
        WriteSeed("animation_clip_fuzz", damage.name, write(damaged));
        DestroyObject(damaged);
    }
    // A stream whose key names curve 5 of 1.
    {
        AnimationClip* streamed = make(false, false);
        vantim::Clip& record = *streamed->GetMuscleClipConstantForEditing()->m_Clip;
        record.m_StreamedClip.curveCount = 1;
        // Seven words hold one frame with one key: the time, the key count, and a key of one index
        // and four numbers. The memory comes from the clip's own allocator, as for its other
        // constants. If that fails, the seed still goes out with a curve count and no new data.
        if (record.m_StreamedClip.data.Allocate(streamed->GetBlobAllocator(), 7))
        {
            record.m_StreamedClip.data[1] = 1;
            // Only curve 0 exists, as the count above is 1.
            record.m_StreamedClip.data[2] = 5;
        }
        WriteSeed("animation_clip_fuzz", "streamed-key-curve", write(streamed));
        DestroyObject(streamed);
    }
    const std::string good = write(clip);
    // The same clip with its first count past the bytes that follow.
    std::string huge = good;
    // The stored form begins with the length of the name. Its two low bytes are enough for a name
    // this short.
    const uint32_t nameLength = uint32_t(uint8_t(huge[0])) | uint32_t(uint8_t(huge[1])) << 8;
    // Steps over the length, the name padded to four bytes and four bytes more. For "Seed" that is
    // 4 + 4 + 4 = 12. A new field written ahead of the first array would move this position.
    const size_t countAt = 4 + ((nameLength + 3) & ~3u) + 4;
    // The four bytes are 0x7FFFFFFF stored low byte first, the largest signed 32-bit count.
    if (countAt + 4 <= huge.size())
        huge.replace(countAt, 4, std::string("\xff\xff\xff\x7f", 4));
    WriteSeed("animation_clip_fuzz", "huge-count", huge);
    DestroyObject(clip);
    AnimationClip* compressed = make(false, true);
    WriteSeed("animation_clip_fuzz", "compressed", write(compressed));
    DestroyObject(compressed);
    AnimationClip* legacy = make(true, false);
    WriteSeed("animation_clip_fuzz", "legacy-events", write(legacy));
    DestroyObject(legacy);
}
// Controllers as the builder makes them (a bool pair of states, triggers with
// an any-state transition, a 1D tree of three clips) and constants that do
// not hold together: a layer running a missing state machine, a blend-tree
// child before its parent, a leaf playing a missing clip, a transition to a
// missing state, and a first count past the bytes that follow.
void WriteAnimatorControllerSeeds()
{
    // The clips that the controllers refer to. They are made once, shared by all controllers below
    // and destroyed last.
    std::vector<AnimationClip*> clips;
    for (const char* name : {"Idle", "Walk", "Run"})
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        clip->SetName(name);
        clip->m_SampleRate = 10.0f;
        AnimationClip::Vector3Curve position;
        position.path = "Body";
        position.curve.GetKeys().push_back(Vector3Keyframe(0.0f, Vector3f(0, 0, 0)));
        position.curve.GetKeys().push_back(Vector3Keyframe(0.5f, Vector3f(1, 0, 0)));
        clip->m_PositionCurves.push_back(position);
        std::string field, error;
        if (!AuthorAnimationClip(*clip, field, error))
            Fail("authoring a clip: " + field + ": " + error);
        clips.push_back(clip);
    }
    // Passed to the builder to turn the clip names in a description into objects. An unknown name
    // gives null.
    auto find = [&clips](const std::string& name) -> Object* {
        for (AnimationClip* clip : clips)
            if (name == clip->GetName())
                return clip;
        return nullptr;
    };
    // The order matters twice: names below lists them as craft, button and blend, and the damage
    // table refers to them by position.
    const char* const descriptions[] = {
        R"({"parameters": [{"name": "Thrust", "type": "bool"}], "layers": [{"name": "Base Layer", "states": [
            {"name": "Idle", "clip": "Idle", "transitions": [{"to": "Thrust", "duration": 0.1, "conditions": [{"parameter": "Thrust", "mode": 1}]}]},
            {"name": "Thrust", "clip": "Walk", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Thrust", "mode": 2}]}]}]}]})",
        R"({"parameters": [{"name": "Normal", "type": "trigger"}, {"name": "Pressed", "type": "trigger"}], "layers": [{"name": "Base Layer", "states": [
            {"name": "Normal", "clip": "Idle", "transitions": [{"to": "Pressed", "conditions": [{"parameter": "Pressed", "mode": 1}]}]},
            {"name": "Pressed", "clip": "Run", "transitions": [{"to": "Normal", "hasExitTime": true, "exitTime": 1}]}],
            "anyState": [{"to": "Normal", "conditions": [{"parameter": "Normal", "mode": 1}]}]}]})",
        R"({"parameters": [{"name": "Speed", "type": "float", "default": 0.5}], "layers": [{"name": "Base Layer", "states": [
            {"name": "Move", "blendTree": {"parameter": "Speed", "children": [{"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 0.5},
            {"clip": "Run", "threshold": 1}]}}]}]})",
    };
    // Builds a new controller from one description. When the JSON doesn't parse, the builder isn't
    // called and the failure message has no field or reason in it.
    auto make = [&](const char* description) {
        AnimatorController* controller = static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateOnMainThread));
        controller->SetName("Seed");
        rapidjson::Document document;
        document.Parse(description);
        std::string field, error;
        if (document.HasParseError() || !AuthorAnimatorController(*controller, document, find, field, error))
            Fail("authoring a controller: " + field + ": " + error);
        return controller;
    };
    auto write = [](AnimatorController* controller) {
        return StoredForm([controller](BinaryWriteTransfer& transfer) { controller->TransferWrite(transfer); });
    };
    const char* const names[] = {"craft", "button", "blend"};
    // The Animator's evaluation takes the length of a clip's stored form,
    // the clip and a controller.
    const std::string clip = StoredForm([&clips](BinaryWriteTransfer& transfer) { clips[1]->TransferWrite(transfer); });
    const uint32_t clipLength = uint32_t(clip.size());
    // The length goes in front so that a reader can tell where the clip ends and the controller
    // begins.
    const std::string clipPart = std::string(reinterpret_cast<const char*>(&clipLength), sizeof(clipLength)) + clip;
    for (size_t i = 0; i < 3; ++i)
    {
        AnimatorController* controller = make(descriptions[i]);
        WriteSeed("animator_controller_fuzz", names[i], write(controller));
        // The same controller goes to both targets, here behind the stored form of the "Walk"
        // clip.
        WriteSeed("animation_eval_fuzz", names[i], clipPart + write(controller));
        DestroyObject(controller);
    }
    struct Damage
    {
        const char* name;
        // Position in descriptions of the controller to damage.
        size_t description;
        void (*apply)(vantim::ControllerConstant&);
    };
    // The indices point well past what the descriptions define: machine 9 with one layer, state 7
    // with two states, clip 40 with three clips. In "child-before-parent" the root's second child
    // becomes node 0, the root itself. The tree entries need description 2, the only one with a
    // blend tree.
    const Damage damages[] = {
        {"layer-machine", 0, [](vantim::ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 9; }},
        {"destination", 0, [](vantim::ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 7; }},
        {"child-before-parent", 2,
         [](vantim::ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 0; }},
        {"missing-clip", 2,
         [](vantim::ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[2]->m_ClipID = 40; }},
    };
    for (const Damage& damage : damages)
    {
        AnimatorController* controller = make(descriptions[damage.description]);
        // The accessor gives read-only access, but the constant belongs to the controller made on
        // the line above, which is thrown away after it has been written.
        damage.apply(*const_cast<vantim::ControllerConstant*>(controller->GetControllerConstant(1)));
        WriteSeed("animator_controller_fuzz", damage.name, write(controller));
        DestroyObject(controller);
    }
    // The craft with its layer count past the bytes that follow.
    AnimatorController* controller = make(descriptions[0]);
    std::string huge = write(controller);
    const uint32_t nameLength = uint32_t(uint8_t(huge[0])) | uint32_t(uint8_t(huge[1])) << 8;
    // The same layout as for the clip's "huge-count" seed: the name is "Seed" here too, so the
    // count is at 12.
    const size_t countAt = 4 + ((nameLength + 3) & ~3u) + 4;
    if (countAt + 4 <= huge.size())
        huge.replace(countAt, 4, std::string("\xff\xff\xff\x7f", 4));
    WriteSeed("animator_controller_fuzz", "huge-count", huge);
    DestroyObject(controller);
    // Only now is no controller left that refers to the clips.
    for (AnimationClip* clip : clips)
        DestroyObject(clip);
}
// Small movies from libavcodec's encoder: MJPEG in AVI, and a raw MJPEG
// stream without a container.
void WriteMovieSeeds()
{
    const std::pair<const char*, const char*> movies[] = {{"avi-mjpeg", "avi"}, {"raw-mjpeg", "mjpeg"}};
    for (const auto& [name, format] : movies)
    {
        // The file name ends in .movie for both, so the container is decided by the format passed
        // to the writer and not by the extension.
        const fs::path path = s_Scratch / (std::string(name) + ".movie");
        std::string error;
        if (!WriteVideoFixture(path.string(), format, 16, 8, 10, {{255, 0, 0, 2}, {0, 0, 255, 2}}, error))
            Fail(std::string("movie seed ") + name + ": " + error);
        else
            WriteSeed("movie_fuzz", name, ReadFile(path));
    }
}

// One file of each GI data kind (the first byte names the kind), made by the
// kit's writers; and lightmap settings with a scene mapping and lightmaps.
void WriteGIDataSeeds()
{
    // The target installs the same hooks before it loads anything.
    InstallLightingKitHooks();
    // The first byte is the position in the target's list of kinds, which it finds as the byte
    // modulo 8. The numbers 0 to 7 below must keep that list's order, or a file is handed to the
    // wrong loader.
    const auto seed = [](uint8_t kind, const char* name, const Geo::GeoMemoryStream& stream) {
        WriteSeed("gi_data_fuzz", name, std::string(1, char(kind)) + std::string(stream.Bytes().begin(), stream.Bytes().end()));
    };
    Geo::InputWorkspace workspace;
    std::vector<Geo::InputPoint> points(4);
    points[3].cluster = 1;
    Geo::EncodeInputPoints(points, workspace);
    Geo::GeoMemoryStream iws;
    Geo::WriteInputWorkspace(iws, workspace);
    seed(0, "iws", iws);
    Geo::PointVisibility visibility;
    visibility.pointCount = 4;
    visibility.bits = {0xFF, 0x0F};
    Geo::VisibilityData visibilityData;
    Geo::EncodeVisibility(visibility, visibilityData);
    Geo::GeoMemoryStream vis;
    Geo::WriteVisibilityData(vis, visibilityData);
    seed(1, "vis", vis);
    Geo::ClusterAlbedoWorkspaceMaterialData materials;
    Geo::EncodeClusterMaterials({{0, 0}, {Geo::GeoGuid{1, 2}}}, materials);
    Geo::GeoMemoryStream caw;
    Geo::WriteClusterAlbedoWorkspaceMaterialData(caw, materials);
    seed(2, "caw", caw);
    Geo::RadSystemCore core;
    Geo::EncodeRadSystemSizes({8, 8, 16, 16}, core);
    Geo::SetDataBlock(core.m_ThirdBlock, 3, "third", 5);
    Geo::GeoMemoryStream rsc;
    Geo::WriteRadSystemCore(rsc, core);
    seed(3, "rsc", rsc);
    uint32_t texels[4] = {1, 2, 3, 4};
    Geo::GeoRGBXTexture texture;
    texture.width = 2;
    texture.height = 2;
    // The texture only borrows this local array of 2 x 2 texels, so it isn't among the things
    // freed below.
    texture.texels = texels;
    Geo::GeoMemoryStream rgb;
    Geo::WriteRGBXTexture(rgb, texture);
    seed(4, "rgb", rgb);
    Geo::GeoMemoryStream ecm;
    // Written directly, as the first two numbers are the grid's width and height and the other
    // four its values.
    const int32_t grid[6] = {2, 2, 1, 2, 3, 4};
    ecm.Write(grid, 4, 6);
    seed(5, "ecm", ecm);
    Geo::RadProbeSetCore probes;
    Geo::EncodeProbeCount(2, probes);
    Geo::GeoMemoryStream rpc;
    Geo::WriteRadProbeSetCore(rpc, probes);
    seed(6, "rpc", rpc);
    Geo::GeoMemoryStream pos;
    const uint32_t count = 2;
    // Four floats for each of the two probes. The target reads the fourth of the last one, so a
    // shorter array would not hold a complete probe.
    const float positions[8] = {0, 1, 2, 1, 3, 4, 5, 1};
    pos.Write(&count, 4, 1);
    pos.Write(positions, 4, 8);
    seed(7, "pos", pos);
    // The encoders allocated these blocks. They can be released only now that all the streams have
    // been written from them. The visibility data is a bare aligned allocation and has its own
    // release below.
    for (Geo::DataBlock* block : {&workspace.m_InputWorkspacePrecomp, &materials.m_ClusterMaterials, &materials.m_MaterialGuids,
                                  &core.m_RadiosityPrecomp, &core.m_ThirdBlock, &probes.m_ProbeSetPrecomp})
        Geo::FreeDataBlock(*block);
    Geo::FreeAligned(visibilityData.data);

    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    settings->Reset();
    // A reference into the settings object, so everything added below is part of what gets
    // written.
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    mapping.GetSystemAtlases().push_back(EnlightenSystemAtlasInformation{16, Hash128(1, 2), 0});
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    system.inputSystemHash = Hash128(3, 4);
    mapping.GetSystems().push_back(system);
    EnlightenRendererInformation renderer;
    renderer.renderer = PPtr<Object>(0x7FFFFF04);
    mapping.GetRenderers().push_back(renderer);
    mapping.GetProbesetRecords().push_back(StoredProbesetHash{Hash128(5, 6)});
    mapping.GetTerrainChunkRecords().push_back(EnlightenTerrainChunksInformation{0, 1, 1});
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    // Identifiers no loaded file holds: nothing is loaded to resolve them.
    lightmaps.push_back(LightmapData{PPtr<Texture2D>(0x7FFFFF00), PPtr<Texture2D>(0x7FFFFF02)});
    settings->SetLightmaps(lightmaps);
    // These settings are a serialized object and not one of the eight data kinds, so they go to
    // the serialized-file target.
    SerializedFileWriter writer;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (writer.AddObject(*settings, 1) && writer.WriteToMemory(bytes))
        WriteSeed("serialized_file_fuzz", "lightmap-settings-mapping", std::string(bytes.begin(), bytes.end()));
    DestroyObject(settings);
}

// Prepares the engine, runs the writers in a fixed order and cleans up. Returns 0 when all seeds
// were made, 1 when something failed or no scratch folder could be made, and 2 for wrong
// arguments.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: make_fuzz_seeds CORPUS_DIR CONTENT_DIR\n", stderr);
        return 2;
    }
    s_Corpus = argv[1];
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place with the name it chose.
    char pattern[] = "/tmp/norva-fuzz-seeds-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::perror("make_fuzz_seeds: mkdtemp");
        return 1;
    }
    s_Scratch = pattern;

    // The main thread must be known and memory ready before objects are made, since the writers
    // below produce theirs with kCreateOnMainThread.
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    InitializeEngineTypesForTests();
    {
        // Lives in its own block so that it is gone before the engine's types are cleaned up
        // below.
        ContentToolSession session;
        // Has to come before WriteArchiveSeeds, which reads the level0 file this leaves in the
        // scratch folder.
        BuildBundleSeeds(argv[2]);
        WriteClassSeeds();
        WriteArchiveSeeds();
        WriteJsonSeeds();
        WriteWebHeaderSeeds();
        WriteSvgXmlSeeds();
        WriteSvgImportSeeds();
        WriteSvgGeometrySeeds();
        WritePolygonPathSeeds();
        WriteTextureSeeds();
        WriteMeshSeeds();
        // The built-in content is expected next to CONTENT_DIR: for data/content it is
        // data/builtin. The argument must not end in a slash, because parent_path would then give
        // data/content itself.
        WriteShaderSeeds(fs::path(argv[2]).parent_path() / "builtin");
        WriteMetalTextSeeds(fs::path(argv[2]).parent_path() / "builtin" / "shaders");
        WriteSpriteSeeds();
        WriteParticleSeeds();
        WriteFontSeeds();
        WriteMetadataSeeds();
        WritePreferenceSeeds();
        WriteEventTapeSeeds();
        WriteAudioSeeds();
        WriteMovieSeeds();
        WriteManagedFieldSeeds();
        WriteAnimationClipSeeds();
        WriteAnimatorControllerSeeds();
        WriteAnimationSamplingSeeds();
        WriteCookedMeshSeeds();
        WriteNetworkSeeds();
        WriteGIDataSeeds();
        WriteCloudArchiveSeeds();
    }
    // Undoes the start-up in reverse: the types first, then the entries run before them.
    CleanupEngineTypesForTests();
    RunCleanupEntries();

    std::error_code error;
    // A scratch folder that can't be removed doesn't change the result, as its error is put aside
    // and not counted.
    fs::remove_all(s_Scratch, error);
    return s_Failures == 0 ? 0 : 1;
}
