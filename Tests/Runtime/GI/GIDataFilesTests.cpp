/*
 * Checks how baked lighting data files are named, streamed, loaded and refused. Tests put files
 * below a temporary folder, either as raw bytes from Writer or through the kit's own write
 * functions over NorvaGeoStream, and then call the loader of that kind with the same folder, hash
 * and platform index. A loader hands back a record that the test must release with the function
 * for its kind. Failures are judged by the return value, the record pointer and the captured log
 * messages. The last test reads the same data out of a mounted archive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/LightingKit/GeoPayloads.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/NorvaGeoStream.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/AssetBundleFileSystem.h"
#include "Runtime/files/FileAccessor.h"
#include "Tests/Runtime/GI/GITestSupport.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/files/FilesTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Builds a file image in memory; each call returns the writer, so an image can be chained in one
// expression.
struct Writer
{
    Bytes bytes;
    // Appends the value's bytes as they lie in memory, so the argument's type fixes the field's
    // width: callers cast to int32_t or uint16_t where that matters.
    template<class T>
    Writer& Put(const T& value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Magic and version are real, the header body is filler. A headerSize below the 16 bytes that
    // the loadable images use gives a truncated header.
    Writer& Header(uint32_t version, size_t headerSize)
    {
        Put(Geo::kGeoDataMagic).Put(version);
        bytes.resize(bytes.size() + headerSize, 0xAB);
        return *this;
    }
    // The announced length and the bytes that follow are separate arguments, so a block can lie
    // about its size: Block(1, 64, 10) promises 64 bytes and delivers 10.
    Writer& Block(uint16_t type, int32_t length, size_t payload)
    {
        Put(type).Put(uint16_t(5)).Put(length);
        bytes.resize(bytes.size() + payload, 0x5A);
        return *this;
    }
};

class GIDataFilesTest : public FilesTest
{
protected:
    // The kit hooks go in after the base fixture is ready and before a test body calls the kit.
    void SetUp() override
    {
        FilesTest::SetUp();
        InstallLightingKitHooks();
    }

    // The first two characters of the hash text, 0a, also name the subfolder that holds the file.
    const Hash128 kHash = Hash128(0x0a, 0x1234);

    std::string Folder() const { return Path("GI/scene"); }
    // Uses platform index -1, which the tests also pass to the loaders; with another index, kinds
    // that carry a platform word would be looked up under a different name.
    std::string FileOf(const char* kind) const { return Folder() + "/" + GIDataFileName(kHash, GIDataExtension(kind, -1)); }
    void Store(const char* kind, const Bytes& bytes) const
    {
        // The name contains the hash subfolder, so the parent has to be created and not just
        // Folder().
        std::filesystem::create_directories(std::filesystem::path(FileOf(kind)).parent_path());
        WriteFile(FileOf(kind), std::string(bytes.begin(), bytes.end()));
    }
    // Writes through the kit's writer and the engine stream.
    template<class WriteFunction>
    void StoreWith(const char* kind, WriteFunction write) const
    {
        std::filesystem::create_directories(std::filesystem::path(FileOf(kind)).parent_path());
        FileAccessor accessor;
        // A failed assertion leaves only this helper; the calling test goes on and then fails at
        // its load.
        ASSERT_TRUE(accessor.Open(FileOf(kind).c_str(), kFileOpenWrite));
        {
            // The stream must end before the accessor closes, because its destructor still writes
            // out the bytes it has collected.
            NorvaGeoStream stream(accessor);
            ASSERT_TRUE(write(stream));
        }
        accessor.Close();
    }
};
} // namespace

TEST(GIDataNames, PlatformWordsAndFileNames)
{
    // Index -1 answers the same word as 5; the other indices without a word of their own, below
    // and above the range, answer nil.
    const struct
    {
        int32_t index;
        const char* word;
    } words[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "nil"}, {4, "nil"}, {5, "neo"}, {-1, "neo"}, {6, "nil"}, {-7, "nil"}};
    for (const auto& w : words)
        EXPECT_STREQ(GetDataPlatformName(w.index), w.word) << w.index;
    const Hash128 hash(0x0a, 0x1234);
    const std::string text = Hash128ToString(hash);
    ASSERT_EQ(text.substr(0, 2), "0a");
    EXPECT_EQ(GIDataFileName(hash, GIDataExtension("iws", -1)), "0a/" + text + ".iws.neo");
    // Some kinds have one file for all platforms: vis gets no platform word, while iws and rpc do.
    EXPECT_EQ(GIDataExtension("vis", -1), "vis");
    EXPECT_EQ(GIDataExtension("rpc", 0), "rpc.ref");
}

TEST_F(GIDataFilesTest, StreamWindowServesSmallReadsAndPassesLargeOnes)
{
    // Longer than one 4096-byte window, so that reads can cross its end; the pattern makes old
    // file contents differ from the zeros written later.
    Bytes bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    WriteFile(Path("stream"), std::string(bytes.begin(), bytes.end()));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("stream").c_str(), kFileOpenRead));
    NorvaGeoStream stream(accessor);
    uint32_t word = 0;
    // Four bytes are asked for, but a whole window is read from the file.
    ASSERT_EQ(stream.Read(&word, 4, 1), 1u);
    EXPECT_EQ(stream.GetWindowStart(), 0u);
    EXPECT_EQ(stream.GetWindowLength(), 4096u);
    // The file changes under the window: the next small read is served from it.
    WriteFile(Path("stream"), std::string(5000, '\0'));
    ASSERT_EQ(stream.Read(&word, 4, 1), 1u);
    // The old pattern, not the new zeros, proves that this read did not touch the file.
    EXPECT_EQ(std::memcmp(&word, &bytes[4], 4), 0);
    // Across the page boundary: straight from the file, the window unchanged.
    uint8_t crossing[16];
    stream.Seek(4090);
    ASSERT_EQ(stream.Read(crossing, 1, 16), 16u);
    // Bytes 4090 to 4105 straddle the boundary at 4096. The zero comes from the rewritten file;
    // the window still holds 214 at this place.
    EXPECT_EQ(crossing[0], 0);
    EXPECT_EQ(stream.GetWindowStart(), 0u);
    EXPECT_EQ(stream.Tell(), 4106u);
    // Past the end: whole items only, ok cleared, the position kept.
    stream.Seek(4990);
    uint32_t items[4];
    // From 4990 there are 10 bytes left: two whole items of 4, and the last 2 bytes are not
    // counted.
    EXPECT_EQ(stream.Read(items, 4, 4), 2u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 4990u);
    // Asking for no items answers zero, even after a failed read.
    EXPECT_EQ(stream.Read(items, 4, 0), 0u);
}

TEST_F(GIDataFilesTest, WritingStreamCollectsAndFlushesOnDestruction)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Path("written").c_str(), kFileOpenWrite));
    Bytes large(5000, 0x33);
    {
        NorvaGeoStream stream(accessor);
        EXPECT_EQ(stream.Write("abcd", 1, 4), 4u);
        // A small write stays in the window and has not reached the file yet.
        EXPECT_EQ(stream.GetWindowLength(), 4u);
        // Too large for the window: the collected bytes must go out first to keep the order, which
        // leaves the window empty.
        EXPECT_EQ(stream.Write(large.data(), 1, large.size()), large.size());
        EXPECT_EQ(stream.GetWindowLength(), 0u);
        // Collected again, and written only when the stream is destroyed at the end of this scope.
        EXPECT_EQ(stream.Write("tail", 1, 4), 4u);
        EXPECT_TRUE(stream.IsOk());
    }
    accessor.Close();
    const std::string stored = ReadFile(Path("written"));
    // 4 + 5000 + 4 bytes, so the tail starts at 5004.
    ASSERT_EQ(stored.size(), 5008u);
    EXPECT_EQ(stored.substr(0, 4), "abcd");
    EXPECT_EQ(stored.substr(5004), "tail");
    EXPECT_EQ(uint8_t(stored[2000]), 0x33);
}

TEST_F(GIDataFilesTest, EveryKindLoadsBackWhatWasWritten)
{
    Geo::InputWorkspace workspace;
    workspace.m_Guid = Geo::GeoGuid{1, 2};
    std::vector<Geo::InputPoint> points(3);
    points[2].position[1] = 2.5f;
    points[2].texelX = 7;
    points[2].cluster = 1;
    ASSERT_TRUE(Geo::EncodeInputPoints(points, workspace));
    StoreWith("iws", [&](Geo::IGeoStream& s) { return Geo::WriteInputWorkspace(s, workspace); });
    Geo::RadSystemCore core;
    Geo::SetCoreGuid(core.m_Header, Geo::GeoGuid{3, 4});
    ASSERT_TRUE(Geo::EncodeRadSystemSizes({8, 8, 16, 16}, core));
    // Written on purpose although the loader drops it: the checks below expect this block to come
    // back with no data and length 0.
    ASSERT_TRUE(Geo::SetDataBlock(core.m_ThirdBlock, 3, "skip", 4));
    StoreWith("rsc", [&](Geo::IGeoStream& s) { return Geo::WriteRadSystemCore(s, core); });
    Geo::ClusterAlbedoWorkspaceMaterialData caw;
    ASSERT_TRUE(Geo::EncodeClusterMaterials({{0, 1}, {Geo::GeoGuid{5, 6}}}, caw));
    StoreWith("caw", [&](Geo::IGeoStream& s) { return Geo::WriteClusterAlbedoWorkspaceMaterialData(s, caw); });
    Geo::PointVisibility visibility;
    visibility.pointCount = 3;
    // Three points need 9 bits, one for each pair, at 3 * a + b. Bits 0, 4 and 8 are set, so each
    // point sees only itself: 0x11 holds the first two, 0x01 the third.
    visibility.bits = {0x11, 0x01};
    Geo::VisibilityData vis;
    ASSERT_TRUE(Geo::EncodeVisibility(visibility, vis));
    StoreWith("vis", [&](Geo::IGeoStream& s) { return Geo::WriteVisibilityData(s, vis); });
    Geo::RadProbeSetCore probes;
    ASSERT_TRUE(Geo::EncodeProbeCount(4, probes));
    StoreWith("rpc", [&](Geo::IGeoStream& s) { return Geo::WriteRadProbeSetCore(s, probes); });
    uint32_t texels[2] = {0x11223344, 0x55667788};
    Geo::GeoRGBXTexture rgb;
    rgb.width = 2;
    rgb.height = 1;
    // The texture only borrows this local array, so there is nothing to free for it at the end.
    rgb.texels = texels;
    StoreWith("rgb", [&](Geo::IGeoStream& s) { return Geo::WriteRGBXTexture(s, rgb); });
    // Two int32 dimensions, then width * height floats: 2 x 1 gives two values. This kind and the
    // next have no kit header, so they are written raw.
    Store("ecm", Writer().Put(int32_t(2)).Put(int32_t(1)).Put(1.5f).Put(2.5f).bytes);
    // A count, then four floats for each position.
    Store("pos", Writer().Put(uint32_t(1)).Put(1.0f).Put(2.0f).Put(3.0f).Put(1.0f).bytes);

    // From here on each loader allocates its record and hands over ownership through the pointer
    // reference.
    Geo::InputWorkspace* readWorkspace = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(readWorkspace, Folder(), kHash, -1));
    std::vector<Geo::InputPoint> readPoints;
    ASSERT_TRUE(Geo::DecodeInputPoints(*readWorkspace, readPoints));
    ASSERT_EQ(readPoints.size(), 3u);
    EXPECT_EQ(readPoints[2].position[1], 2.5f);
    EXPECT_EQ(readPoints[2].texelX, 7);
    EXPECT_EQ(readWorkspace->m_Guid, (Geo::GeoGuid{1, 2}));
    Geo::RadSystemCore* readCore = nullptr;
    ASSERT_TRUE(LoadRadSystemCore(readCore, Folder(), kHash, -1));
    Geo::RadSystemSizes sizes;
    ASSERT_TRUE(Geo::DecodeRadSystemSizes(*readCore, sizes));
    // The last two of the four sizes encoded above are the texture's, 16 x 16.
    EXPECT_EQ(sizes.textureWidth, 16);
    EXPECT_EQ(readCore->m_ThirdBlock.data, nullptr);
    EXPECT_EQ(readCore->m_ThirdBlock.m_Length, 0);
    EXPECT_EQ(Geo::GetCoreGuid(readCore->m_Header), (Geo::GeoGuid{3, 4}));
    Geo::ClusterAlbedoWorkspaceMaterialData* readCaw = nullptr;
    ASSERT_TRUE(LoadClusterAlbedoWorkspaceMaterialData(readCaw, Folder(), kHash, -1));
    Geo::ClusterMaterials materials;
    ASSERT_TRUE(Geo::DecodeClusterMaterials(*readCaw, materials));
    EXPECT_EQ(materials.clusterMaterials[1], 1u);
    EXPECT_EQ(materials.materialGuids[0], (Geo::GeoGuid{5, 6}));
    Geo::VisibilityData* readVis = nullptr;
    ASSERT_TRUE(LoadVisibilityData(readVis, Folder(), kHash, -1));
    Geo::PointVisibility readVisibility;
    ASSERT_TRUE(Geo::DecodeVisibility(*readVis, readVisibility));
    EXPECT_TRUE(readVisibility.Visible(0, 0));
    EXPECT_TRUE(readVisibility.Visible(1, 1));
    EXPECT_FALSE(readVisibility.Visible(0, 1));
    Geo::RadProbeSetCore* readProbes = nullptr;
    ASSERT_TRUE(LoadRadProbeSetCore(readProbes, Folder(), kHash, -1));
    uint32_t probeCount = 0;
    ASSERT_TRUE(Geo::DecodeProbeCount(*readProbes, probeCount));
    EXPECT_EQ(probeCount, 4u);
    Geo::GeoRGBXTexture* readRgb = nullptr;
    ASSERT_TRUE(LoadRGBXTexture(readRgb, Folder(), kHash, -1));
    EXPECT_EQ(readRgb->width, 2);
    EXPECT_EQ(readRgb->texels[1], 0x55667788u);
    GIValueGrid* grid = nullptr;
    ASSERT_TRUE(LoadValueGrid(grid, Folder(), kHash, -1));
    EXPECT_EQ(grid->data[1], 2.5f);
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(LoadProbeSetPositions(positions, Folder(), kHash, -1));
    ASSERT_EQ(positions->positions.size(), 1u);
    EXPECT_EQ(positions->positions[0].values[2], 3.0f);

    // Kit records go back through Geo::Release, while the grid and the probe positions have
    // release functions of their own.
    Geo::Release(readWorkspace);
    Geo::Release(readCore);
    Geo::Release(readCaw);
    Geo::Release(readVis);
    Geo::Release(readProbes);
    Geo::Release(readRgb);
    DestroyGIFloatBuffer(grid);
    ReleaseProbeSetPositions(positions);
    // The source records are locals, but the encoders allocated their blocks, so the blocks are
    // freed one by one.
    for (Geo::DataBlock* block : {&workspace.m_InputWorkspacePrecomp, &core.m_RadiosityPrecomp, &core.m_ThirdBlock, &caw.m_ClusterMaterials,
                                  &caw.m_MaterialGuids, &probes.m_ProbeSetPrecomp})
        Geo::FreeDataBlock(*block);
    // Visibility data hangs on a plain aligned pointer instead of a DataBlock and needs the
    // matching free.
    Geo::FreeAligned(vis.data);
}

TEST_F(GIDataFilesTest, DamagedFilesFailWithTheirMessages)
{
    const std::string name = GIDataFileName(kHash, "iws.neo");
    const std::string failedReading = "Failed reading from: '" + name + "'.\n";
    // Each row breaks the image at a different depth: the prefix, the header, a block's length, or
    // the number of blocks, of which an input workspace has four. Images that end after the magic
    // or carry version 15 fail without a kit message; the loader's own message appears in every
    // row.
    const struct
    {
        const char* label;
        Bytes bytes;
        const char* kitMessage;  // null: none
    } cases[] = {
        {"magic only", Writer().Put(Geo::kGeoDataMagic).bytes, nullptr},
        {"wrong magic", Writer().Put(uint32_t(1)).Put(uint32_t(16)).bytes, "ReadInputWorkspace failed : invalid data format"},
        {"version 15", Writer().Header(15, 16).Block(1, 0, 0).bytes, nullptr},
        {"truncated header", Writer().Header(16, 8).bytes, "ReadInputWorkspace failed : corrupt data"},
        {"truncated payload", Writer().Header(16, 16).Block(1, 64, 10).bytes, "ReadInputWorkspace failed : corrupt data"},
        {"negative length", Writer().Header(16, 16).Block(1, -4, 0).bytes, "ReadInputWorkspace failed : corrupt data"},
        {"huge length", Writer().Header(16, 16).Block(1, 0x7FFFFFFF, 8).bytes, "ReadInputWorkspace failed : corrupt data"},
        {"missing blocks", Writer().Header(16, 16).Block(1, 0, 0).bytes, "ReadInputWorkspace failed : corrupt data"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        Store("iws", c.bytes);
        // A non-null marker that is never dereferenced; it shows that a failed read sets the
        // pointer to null.
        Geo::InputWorkspace* record = reinterpret_cast<Geo::InputWorkspace*>(1);
        LogCapture log;
        EXPECT_FALSE(LoadInputWorkspace(record, Folder(), kHash, -1));
        EXPECT_EQ(record, nullptr);
        EXPECT_TRUE(log.Contains(failedReading));
        // Compares both ways, so a row without a kit message also fails if the kit logs one.
        EXPECT_EQ(log.Contains("ReadInputWorkspace failed"), c.kitMessage != nullptr);
        if (c.kitMessage != nullptr)
            EXPECT_TRUE(log.Contains(c.kitMessage));
    }
    // A missing file: no record written, the open's message only.
    std::filesystem::remove(FileOf("iws"));
    // Unlike a failed read, a failed open returns before the pointer is touched, so callers have
    // to initialise it themselves.
    Geo::InputWorkspace* untouched = reinterpret_cast<Geo::InputWorkspace*>(1);
    LogCapture log;
    EXPECT_FALSE(LoadInputWorkspace(untouched, Folder(), kHash, -1));
    EXPECT_EQ(untouched, reinterpret_cast<Geo::InputWorkspace*>(1));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].message, "Failed opening GI file: '" + name + "'.\n");
}

TEST_F(GIDataFilesTest, EmptyAndShortPayloadsOfTheOtherKinds)
{
    // A zero-length block gets no buffer and the next follows at once.
    Store("iws", Writer().Header(16, 16).Block(1, 0, 0).Block(2, 4, 4).Block(3, 0, 0).Block(4, 0, 0).bytes);
    Geo::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(LoadInputWorkspace(workspace, Folder(), kHash, -1));
    EXPECT_EQ(workspace->m_InputWorkspacePrecomp.data, nullptr);
    // Had the empty first block used up any payload bytes, the type and length read here would be
    // wrong.
    EXPECT_EQ(workspace->m_ProjectedPointData.m_Length, 4);
    EXPECT_EQ(workspace->m_ProjectedPointData.type, 2);
    Geo::Release(workspace);

    // 0 * 5 gives no values, which is a valid grid without a buffer and not an error.
    Store("ecm", Writer().Put(int32_t(0)).Put(int32_t(5)).bytes);
    GIValueGrid* grid = nullptr;
    ASSERT_TRUE(LoadValueGrid(grid, Folder(), kHash, -1));
    EXPECT_EQ(grid->data, nullptr);
    DestroyGIFloatBuffer(grid);
    Store("pos", Writer().Put(uint32_t(0)).bytes);
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(LoadProbeSetPositions(positions, Folder(), kHash, -1));
    EXPECT_TRUE(positions->positions.empty());
    ReleaseProbeSetPositions(positions);

    // Sizes larger than the file holds fail before anything is sized by them.
    const struct
    {
        const char* kind;
        Bytes bytes;
    } shorts[] = {
        {"ecm", Writer().Put(int32_t(0x10000)).Put(int32_t(0x10000)).Put(1.0f).bytes},
        {"ecm", Writer().Put(int32_t(2)).bytes},
        {"pos", Writer().Put(uint32_t(0xFFFFFFFF)).bytes},
        {"vis", Writer().Put(uint32_t(0xFFFFFFF0)).Put(uint32_t(1)).bytes},
        {"caw", Writer().Header(12, 16).Block(1, 8, 8).bytes},
        {"rgb", Writer().Put(uint32_t(0x4D524F46)).Put(uint32_t(0)).Put(uint32_t(0x58455452)).Put(uint32_t(0x59444F42)).Put(uint32_t(16))
                    .Put(int32_t(0x7FFFFFFF)).Put(int32_t(0x7FFFFFFF)).Put(0).Put(0).bytes},
    };
    for (const auto& s : shorts)
    {
        SCOPED_TRACE(s.kind);
        Store(s.kind, s.bytes);
        LogCapture log;
        bool loaded = true;
        // Each kind has its own loader and record type, so the row's kind picks the call; the last
        // branch is left for rgb.
        if (std::string(s.kind) == "ecm")
        {
            GIValueGrid* out = nullptr;
            loaded = LoadValueGrid(out, Folder(), kHash, -1);
            EXPECT_EQ(out, nullptr);
        }
        else if (std::string(s.kind) == "pos")
        {
            ProbeSetPositions* out = nullptr;
            loaded = LoadProbeSetPositions(out, Folder(), kHash, -1);
        }
        else if (std::string(s.kind) == "vis")
        {
            Geo::VisibilityData* out = nullptr;
            loaded = LoadVisibilityData(out, Folder(), kHash, -1);
        }
        else if (std::string(s.kind) == "caw")
        {
            Geo::ClusterAlbedoWorkspaceMaterialData* out = nullptr;
            loaded = LoadClusterAlbedoWorkspaceMaterialData(out, Folder(), kHash, -1);
            EXPECT_TRUE(log.Contains("ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data"));
        }
        else
        {
            Geo::GeoRGBXTexture* out = nullptr;
            loaded = LoadRGBXTexture(out, Folder(), kHash, -1);
        }
        EXPECT_FALSE(loaded);
        // The bare kind serves as the extension here, since none of these kinds carries a platform
        // word.
        EXPECT_TRUE(log.Contains("Failed reading from: '" + GIDataFileName(kHash, s.kind) + "'.\n"));
    }
}

TEST_F(GIDataFilesTest, PackedDataFallsBackToTheLightmapsFolder)
{
    const std::string name = GIDataFileName(kHash, "pos");
    // A position count of zero, the smallest valid file. The explicit length is needed because a
    // string built from the literal alone would stop at the first zero byte.
    const std::string pos = std::string("\0\0\0\0", 4);
    // The entry exists only below Lightmaps/, so a lookup in the scene's own folder has to miss
    // first.
    WriteFile(Path("packed.norva"), archive_fixtures::BuildArchive({{pos, 2}}, {{"Lightmaps/" + name, 0, pos.size(), 0}}));
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(reader->OpenArchive(Path("packed.norva").c_str(), 0), kArchiveReadOk);
    // The prefix puts the archive's entries below archive:/P/, which the load path begins with.
    reader->SetMountPrefix("P/");
    ASSERT_TRUE(bundles->AddArchive(reader));
    ProbeSetPositions* positions = nullptr;
    {
        LogCapture log;
        EXPECT_TRUE(LoadProbeSetPositions(positions, "archive:/P/GI/scene", kHash, -1));
        // The miss in the scene folder must stay silent when the fallback finds the file.
        EXPECT_TRUE(log.Messages().empty());
    }
    ReleaseProbeSetPositions(positions);
    {
        // A plain folder has no fallback.
        LogCapture log;
        EXPECT_FALSE(LoadProbeSetPositions(positions, Path("P/GI/scene"), kHash, -1));
        EXPECT_TRUE(log.Contains("Failed opening GI file: '" + name + "'.\n"));
    }
    // The file system is still using the reader, so it is taken out there before it is closed and
    // released.
    bundles->RemoveArchive(reader);
    reader->CloseFile();
    reader->Release();
    // The bundle file system is shared, so it is torn down to keep this mount out of later tests.
    DestroyAssetBundleFileSystem();
}
