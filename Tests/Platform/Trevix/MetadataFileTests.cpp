/*
 * Checks the verdict on a metadata file on disk and the class hashes that tell one build from
 * another. Each file test works in its own TempFolder, writes or plants a file there and asks
 * CheckMetadataFile about it. A missing file is silent, while each mismatched or unreadable one
 * adds a log message, so the expected message counts build up in the order of the steps.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/MetadataFile.h"
#include "Tests/Platform/Trevix/TestClasses.h"
#include "Tests/Platform/Trevix/TrxLogCapture.h"

using namespace trx;

namespace
{
struct TempFolder
{
    std::filesystem::path path;
    TempFolder()
    {
        // mkdtemp overwrites the X characters with the name it picked, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/trx-metadata-XXXXXX";
        path = mkdtemp(pattern);
        std::filesystem::create_directories(path / "Metadata");
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    // Has to agree with the path that CheckMetadataFile builds from the folder it is given, or the
    // tests would see kMissing.
    std::string File() const { return (path / "Metadata" / "global-metadata.dat").string(); }
};
} // namespace

TEST(TrxMetadataFile, MissingMatchingAndMismatchedFiles)
{
    TempFolder folder;
    LogCapture capture;
    EXPECT_EQ(CheckMetadataFile(folder.path.string()), MetadataCheck::kMissing);
    EXPECT_TRUE(capture.Messages().empty());

    ASSERT_TRUE(WriteMetadataFile(folder.File()));
    EXPECT_EQ(std::filesystem::file_size(folder.File()), kMetadataFileSize);
    EXPECT_EQ(CheckMetadataFile(folder.path.string()), MetadataCheck::kMatch);
    EXPECT_TRUE(capture.Messages().empty());

    // Flip one bit of the stored hash: a build with other classes.
    {
        // The inner block closes the stream, which flushes the changed byte before the file is
        // checked again.
        std::fstream file(folder.File(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(12);
        char byte = 0;
        file.read(&byte, 1);
        byte ^= 1;
        // Reading moved the file position on to 13, so it is set back to 12. A seek is also
        // required between reading and writing on the same fstream.
        file.seekp(12);
        file.write(&byte, 1);
    }
    EXPECT_EQ(CheckMetadataFile(folder.path.string()), MetadataCheck::kMismatch);
    EXPECT_EQ(capture.Messages().size(), 1u);

    // Short or foreign files are reported and ignored.
    {
        std::ofstream file(folder.File(), std::ios::binary | std::ios::trunc);
        file << "TRX";
    }
    EXPECT_EQ(CheckMetadataFile(folder.path.string()), MetadataCheck::kUnreadable);
    EXPECT_EQ(capture.Messages().size(), 2u);
}

// Start-up reads the file before anything else runs: a FIFO without a
// writer, or a folder, is refused at once instead of blocking or reading
// nothing.
TEST(TrxMetadataFile, AFileThatIsNotRegularIsUnreadableWithoutWaiting)
{
    TempFolder folder;
    LogCapture capture;
    ASSERT_EQ(mkfifo(folder.File().c_str(), 0600), 0);
    EXPECT_EQ(CheckMetadataFile(folder.path.string()), MetadataCheck::kUnreadable);
    // The folder reuses the FIFO's path, so the FIFO has to go first.
    std::filesystem::remove(folder.File());
    std::filesystem::create_directory(folder.File());
    EXPECT_EQ(CheckMetadataFile(folder.path.string()), MetadataCheck::kUnreadable);
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[0].message, "The managed metadata file " + folder.File() + " is not a regular file.");
}

TEST(TrxMetadataFile, BytesTooShortOrAbsentAreUnreadable)
{
    LogCapture capture;
    const unsigned char magicOnly[] = {'T', 'R', 'X', 'M'};
    EXPECT_EQ(CheckMetadataBytes(nullptr, 0, "none"), MetadataCheck::kUnreadable);
    EXPECT_EQ(CheckMetadataBytes(magicOnly, sizeof(magicOnly), "short"), MetadataCheck::kUnreadable);
    EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(TrxMetadataFile, HashIsStable)
{
    EXPECT_EQ(ComputeMetadataHash(), ComputeMetadataHash());
}

TEST(TrxMetadataFile, TheHashSeesFieldClassesAndOffsets)
{
    // One class as registered, then with its field retyped, then moved.
    Class original;
    original.name = "Hit";
    Field field;
    field.name = "point";
    field.type = &ClassOf<trxtest::Vec3>()->byValue;
    field.offset = 16;
    // The class holds a pointer to the local field, so the edits below change what is hashed
    // without registering it again.
    original.fields.push_back(&field);
    const uint64_t hash = ComputeClassHash(&original);

    field.type = &ClassOf<trxtest::PaddedKey>()->byValue; // both value types
    EXPECT_NE(ComputeClassHash(&original), hash);
    field.type = &ClassOf<trxtest::Vec3>()->byValue;
    field.offset = 24;
    EXPECT_NE(ComputeClassHash(&original), hash);
    // Going back to the first values must give the first hash, which shows that it depends on the
    // contents alone and not on earlier calls.
    field.offset = 16;
    EXPECT_EQ(ComputeClassHash(&original), hash);
}
