/*
 * Opens an archive, checks it and turns it into a registered AssetBundle, and loads the objects
 * behind asset requests. StartAssetBundleLoadFromFile runs OpenArchive at once and queues the
 * operation; IntegrateMainThread later runs LoadBundleFiles, which mounts the archive, opens its
 * serialized files and ends in CreateBundleObject. The reader and the data folder belong to the
 * operation until CreateBundleObject hands them to the bundle; what is still held is cleaned up by
 * the destructor. Failures are recorded through SetResult and logged by the main-thread step.
 */
#include "Runtime/bundles/AssetBundleLoadOperation.h"

#include <algorithm>
#include <cstring>

#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/bundles/AssetBundleManager.h"
#include "Runtime/bundles/CachingManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/AssetBundleFileSystem.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
// Upper bound of one read in VerifyCrc, so the memory a check takes does not grow with the
// archive.
constexpr uint32_t kCrcPieceSize = 32768;

// Copied rather than cast, since a byte array need not be aligned for 64-bit access.
Hash128 HashFromBytes(const uint8_t bytes[16])
{
    Hash128 hash;
    std::memcpy(hash.u64, bytes, 16);
    return hash;
}

// Undoes LoadExternalStream for a load that failed halfway. Callers pass the whole file list, so
// some paths may never have been opened, and they call it before the archive is unmounted.
void UnloadBundleFileStreams(PersistentManager& persistent, const std::vector<std::string>& files)
{
    for (const std::string& path : files)
    {
        persistent.ForgetFileInstanceIDs(path);
        persistent.UnloadStream(path, true);
    }
}
} // namespace

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& bundleName)
    : m_DataInCache(false),
      m_ArchiveStorage(nullptr),
      m_BundleID(kInstanceIDNone),
      m_ExpectedCrc(0),
      m_ResultCode(kResultNone),
      m_BundleName(bundleName),
      m_CompatibilityChecks(true)
{
    // Gives the second of the two references: StartAssetBundleLoadFromFile drops one and returns
    // the other to its caller.
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    // Once CreateBundleObject has handed over the reader and the folder, both members are empty
    // and this destructor has nothing left to do.
    ReleaseArchive();
    // The bundle was never made: a cache folder is free again, a temporary
    // one goes with the operation.
    if (m_DataFolder.empty())
        return;
    if (m_DataInCache)
    {
        GetCachingManager().UnlockFolder(m_DataFolder);
        return;
    }
    DeletePath(m_DataFolder);
    if (GetFileSystem() != nullptr)
        GetFileSystem()->ReleaseMemoryFileSystem();
}

// Clears the pointer after the release, so a repeated call does nothing. OpenArchive relies on
// that: it calls this on its error paths and the destructor calls it again.
void AssetBundleLoadFromAsyncOperation::ReleaseArchive()
{
    if (m_ArchiveStorage != nullptr)
        m_ArchiveStorage->Release();
    m_ArchiveStorage = nullptr;
}

// A failure counts as done before the queue has reached the operation. A successful load keeps
// kResultNone, so for it the base class decides.
bool AssetBundleLoadFromAsyncOperation::IsDone() const
{
    return GetResultCode() != kResultNone || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!LoadBundleFiles())
        ReportError();
}

std::string AssetBundleLoadFromAsyncOperation::GetResultMessage(int code, const std::string& bundleName)
{
    const char* text = nullptr;
    switch (code)
    {
        case kResultNone: return std::string();
        case kResultCancelled: text = "Cancelled loading AssetBundle '%s'."; break;
        case kResultInvalidCrc: text = "AssetBundle '%s' has invalid crc!"; break;
        case kResultCacheInitFailed: text = "Failed to initialize cache for the AssetBundle '%s'."; break;
        case kResultNotValidBundle: text = "The '%s' file is not a valid AssetBundle."; break;
        case kResultNoSerializedData: text = "The AssetBundle '%s' can't be loaded because it doesn't have serialized data."; break;
        case kResultIncompatible:
            text = "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.";
            break;
        case kResultAlreadyLoaded:
            text = "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.";
            break;
        case kResultReadFailed: text = "Failed to read data for the AssetBundle '%s'."; break;
        case kResultDecompressFailed: text = "Failed to decompress data for the AssetBundle '%s'."; break;
        default: text = "The AssetBundle '%s' can't be loaded because of internal error."; break;
    }
    // The name is the one argument passed, so a text added to the switch needs exactly one %s.
    return Format(text, bundleName.c_str());
}

void AssetBundleLoadFromAsyncOperation::SetResult(int code, const char* text)
{
    int32_t expected = kResultNone;
    // Swaps the code only while it is still kResultNone, so of several racing callers one gets
    // through. After a CRC mismatch the code is 2; a later call with 8 finds 2 instead of 0 and
    // returns, leaving the mismatch text in place.
    if (!m_ResultCode.compare_exchange_strong(expected, code, std::memory_order_seq_cst))
        return;
    // Swapping kResultNone for itself succeeds, so that call gets this far and must leave the
    // message alone.
    if (code == kResultNone)
        return;
    Mutex::AutoLock lock(m_Mutex);
    m_Message = text != nullptr ? std::string(text) : GetResultMessage(code, m_BundleName);
}

std::string AssetBundleLoadFromAsyncOperation::GetResultText()
{
    // Returns a copy made under the mutex, so the caller's text cannot change while another thread
    // sets a result.
    Mutex::AutoLock lock(m_Mutex);
    return m_Message;
}

void AssetBundleLoadFromAsyncOperation::ReportError()
{
    const int code = GetResultCode();
    // A cancelled load keeps its code and message but is not logged as an error.
    if (code != kResultNone && code != kResultCancelled)
        ErrorString(GetResultText());
}

int AssetBundleLoadFromAsyncOperation::OpenArchive(const char* path, uint64_t baseOffset)
{
    // Drops the reader of an earlier call, so opening twice does not leak it.
    ReleaseArchive();
    m_ArchiveStorage = NORVA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    if (m_ArchiveStorage->OpenArchive(path, baseOffset) != kArchiveReadOk)
    {
        ReleaseArchive();
        return -1;
    }
    // This outcome sets no result code, because the archive itself opened; the caller decides what
    // 1 means. StartAssetBundleLoadFromFile treats it as a failed read.
    if (!m_ArchiveStorage->IsDirectoryLoaded() || m_ArchiveStorage->HasStreamedCompressedBlocks())
    {
        ReleaseArchive();
        return 1;
    }
    // Runs while the file is still open and before anything is mounted. On a mismatch VerifyCrc
    // has set the result code itself.
    if (!VerifyCrc())
    {
        ReleaseArchive();
        return -1;
    }
    // Later reads open the file again.
    m_ArchiveStorage->CloseFile();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::VerifyCrc()
{
    if (m_ArchiveStorage == nullptr)
        return false;
    // An expected CRC of zero means the caller asked for no check.
    if (m_ExpectedCrc == 0)
        return true;
    // The CRC covers the uncompressed data of the blocks in order, so positions below count
    // uncompressed bytes. With 70000 bytes the loop reads 32768, 32768 and 4464.
    uint64_t end = 0;
    for (const ArchiveBlock& block : m_ArchiveStorage->GetBlocks())
        end += block.uncompressedSize;
    std::vector<uint8_t> buffer(std::min<uint64_t>(end, kCrcPieceSize));
    uint32_t crc = CrcInit();
    for (uint64_t position = 0; position < end;)
    {
        const uint64_t want = std::min<uint64_t>(end - position, kCrcPieceSize);
        uint64_t got = 0;
        // A read may return less than asked, and the position then advances by what arrived.
        // Stopping on zero bytes keeps the loop from running forever; the CRC of the part read so
        // far is then compared like a complete one.
        if (!m_ArchiveStorage->Read(position, want, buffer.data(), &got) || got == 0)
            break;
        crc = CrcUpdate(crc, buffer.data(), size_t(got));
        position += got;
    }
    crc = CrcFinalize(crc);
    if (crc == m_ExpectedCrc)
        return true;
    SetResult(kResultInvalidCrc,
              Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", m_ExpectedCrc, crc, m_BundleName.c_str()).c_str());
    return false;
}

bool CheckSerializedFileTypeHashes(const std::string& path, const std::string& bundleName, std::string& message)
{
    PersistentManager* persistent = GetPersistentManagerPtr();
    SerializedFile* file = persistent != nullptr ? persistent->GetSerializedFile(path) : nullptr;
    // A path with no open file passes as well, so the check means something only after the stream
    // has been loaded.
    if (file == nullptr || file->HasTypeTrees() || file->GetTypes().empty())
        return true;
    const BuildSettings* settings = GetBuildSettingsPtr();
    for (const SerializedTypeRecord& type : file->GetTypes())
    {
        // Script types share one class ID, so their expected hash is looked up by script ID; other
        // types use their type record.
        const bool script = type.classID == ClassID::ManagedBehaviour;
        // Without build settings this stays default-constructed and the stored hashes are compared
        // with that.
        Hash128 expected;
        if (settings != nullptr)
            expected = script ? settings->GetScriptHash(HashFromBytes(type.scriptID)) : settings->GetRuntimeClassHash(type.type);
        if (HashFromBytes(type.typeHash) == expected)
            continue;
        // The first mismatch ends the check, so the message speaks of scripts or of run-time
        // classes depending on which type comes first in the file.
        message = Format(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the currently loaded "
                                  "ones. Rebuild the AssetBundle to fix this error."
                                : "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. Rebuild the "
                                  "AssetBundle to fix this error.",
                         bundleName.c_str());
        return false;
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::LoadBundleFiles()
{
    // The code may come from opening the archive or from a cancellation; nothing is mounted yet,
    // so releasing the reader is enough.
    if (GetResultCode() != kResultNone)
    {
        ReleaseArchive();
        return false;
    }
    if (m_ArchiveStorage == nullptr)
        return false;
    const std::vector<ArchiveNode>& nodes = m_ArchiveStorage->GetNodes();
    std::vector<std::string> files;
    if (!nodes.empty())
    {
        // The first node names the folder for the whole archive. "CAB-x" mounts at "CAB-x/" and
        // its files are addressed below "archive:/CAB-x/"; both come from the same name, so the
        // paths collected here match the mounted ones.
        const std::string first = nodes[0].name.c_str();
        m_ArchiveStorage->SetMountPrefix(GetBundleDirectoryPrefix(first).c_str());
        const std::string prefix = GetBundleArchivePath(first);
        for (const ArchiveNode& node : nodes)
            if ((node.flags & kNodeSerializedFile) != 0)
                files.push_back(AppendPathName(prefix, node.name.c_str()));
    }
    // Covers an archive without nodes too, and guarantees CreateBundleObject a first file to look
    // in.
    if (files.empty())
    {
        SetResult(kResultNoSerializedData);
        return false;
    }
    PersistentManager* persistent = GetPersistentManagerPtr();
    if (persistent == nullptr)
    {
        SetResult(kResultReadFailed);
        return false;
    }

    // Held from the loaded check to the end of the type check, so no other thread can open one of
    // these paths in between. Each early return below has to unlock first.
    persistent->Lock();
    for (const std::string& path : files)
    {
        // Every path is tested before the first one is opened, so a clash leaves nothing to undo.
        if (persistent->IsStreamLoaded(path))
        {
            persistent->Unlock();
            SetResult(kResultAlreadyLoaded);
            return false;
        }
    }
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    // The archive is mounted before the streams are opened, because their paths lie inside it. On
    // failure the reader stays with the operation.
    if (!bundles->AddArchive(m_ArchiveStorage))
    {
        persistent->Unlock();
        SetResult(kResultAlreadyLoaded);
        return false;
    }
    for (const std::string& path : files)
    {
        // Bundle files live below "archive:/", outside the data folder, so
        // they are opened by their own path rather than through a reference.
        if (!persistent->LoadExternalStream(path, path, 0, 0, -1))
        {
            persistent->Unlock();
            SetResult(kResultIncompatible);
            // One bad file undoes the whole load: first the streams, then the archive they read
            // from.
            UnloadBundleFileStreams(*persistent, files);
            bundles->RemoveArchive(m_ArchiveStorage);
            return false;
        }
    }
    // A separate pass after the opening loop, since the check reaches each file through its open
    // stream.
    if (m_CompatibilityChecks)
    {
        for (const std::string& path : files)
        {
            std::string message;
            if (!CheckSerializedFileTypeHashes(path, m_BundleName, message))
            {
                persistent->Unlock();
                SetResult(kResultIncompatible, message.c_str());
                UnloadBundleFileStreams(*persistent, files);
                bundles->RemoveArchive(m_ArchiveStorage);
                return false;
            }
        }
    }
    persistent->Unlock();
    return CreateBundleObject(files);
}

bool AssetBundleLoadFromAsyncOperation::CreateBundleObject(const std::vector<std::string>& files)
{
    PersistentManager& persistent = GetPersistentManager();
    AssetBundle* bundle = nullptr;
    // The stored bundle object is looked for in the first file under local ID 1, then 2. The first
    // ID with the right type ends the search, even if no object comes out of it.
    for (int64_t localID : {int64_t(1), int64_t(2)})
    {
        const TypeRecord* type = persistent.GetObjectClass(files[0], localID);
        if (type == nullptr || type != TypeOf<AssetBundle>())
            continue;
        const InstanceID id = persistent.GetInstanceIDFromPathAndLocalID(files[0], localID);
        Object* object = PPtr<Object>(id);
        if (object != nullptr && object->Is<AssetBundle>())
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    if (bundle == nullptr)
    {
        // No stored bundle object was found, so an empty one is made to own the reader and the
        // folder.
        Object* object = Object::Produce(TypeOf<AssetBundle>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread);
        if (object == nullptr)
        {
            SetResult(kResultReadFailed);
            UnloadBundleFileStreams(persistent, files);
            GetAssetBundleFileSystem()->RemoveArchive(m_ArchiveStorage);
            return false;
        }
        bundle = static_cast<AssetBundle*>(object);
        bundle->Reset();
        bundle->AwakeAfterLoad(4);
        // Marks the made bundle as incompatible, so the check below refuses it unless
        // DisableCompatibilityChecks was called.
        bundle->m_RuntimeCompatibility = 0;
    }

    bundle->TakeArchiveStorage(m_ArchiveStorage);
    // TakeArchiveStorage adds no reference, so keeping the pointer would release the reader twice.
    m_ArchiveStorage = nullptr;
    bundle->SetDataFolder(m_DataFolder, m_DataInCache);
    // A folder name left here would make the destructor unlock or delete the folder the bundle now
    // uses.
    m_DataFolder.clear();

    if (m_CompatibilityChecks && bundle->m_RuntimeCompatibility == 0)
    {
        SetResult(kResultIncompatible,
                  Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Norva runtime. Rebuild the "
                         "AssetBundle to fix this error.",
                         m_BundleName.c_str())
                      .c_str());
        // Works only after the handover, because unloading takes the reader and the folder from
        // the bundle. The bundle is destroyed by this call and must not be touched afterwards.
        UnloadAssetBundle(*bundle, true);
        return false;
    }
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->AddBundle(*bundle);
    // Stored last, so a thread that reads the ID through GetBundleID sees a bundle that is
    // completely set up and already registered.
    m_BundleID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}

AssetBundleLoadFromAsyncOperation* StartAssetBundleLoadFromFile(const std::string& path, uint32_t crc)
{
    AssetBundleLoadFromAsyncOperation* operation = NORVA_NEW(AssetBundleLoadFromAsyncOperation, kAsyncOperationLabel)(path);
    operation->SetExpectedCrc(crc);
    const int opened = operation->OpenArchive(path.c_str(), 0);
    // A CRC mismatch has already left its own code.
    if (opened != 0)
        operation->SetResult(AssetBundleLoadFromAsyncOperation::kResultReadFailed);
    // Queued even when it failed, so the main-thread step reports the error.
    GetPreloadManager().AddToQueue(operation);
    operation->Release();
    return operation;
}

// --- asset requests ---

Object* LoadObjectByInstanceID(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    if (Object* object = FindObjectByInstanceID(id, true))
        return object;
    return LoadPersistentObject(id);
}

AssetBundleRequestOperation::AssetBundleRequestOperation(InstanceID bundleID, std::vector<InstanceID> requested)
    : m_BundleID(bundleID), m_Requested(std::move(requested)), m_HasLoaded(false)
{
    // The manager keeps a plain pointer to the request, so the destructor has to take it out
    // again.
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->AddRequest(this);
}

AssetBundleRequestOperation::~AssetBundleRequestOperation()
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RemoveRequest(this);
}

void AssetBundleRequestOperation::PrepareObjectList(std::vector<InstanceID>& out)
{
    AssetBundleManager* manager = GetAssetBundleManager();
    // Works on a copy, because the manager empties and refills the list in load order, while
    // m_Requested must keep the caller's order for LoadAllNow.
    std::vector<InstanceID> requested = m_Requested;
    if (manager != nullptr)
    {
        manager->PrepareRequestObjects(m_BundleID, AssetBundleManager::kPreloadAll, requested);
        manager->PrepareRequestObjects(m_BundleID, AssetBundleManager::kPreloadAll, m_Preload);
    }
    out = requested;
}

void AssetBundleRequestOperation::LoadAllNow()
{
    if (m_HasLoaded)
        return;
    // Set before anything is loaded, so a direct call followed by the queue's main-thread step, or
    // a call made during loading, does the work once.
    m_HasLoaded = true;
    std::vector<InstanceID> list;
    PrepareObjectList(list);
    for (InstanceID id : list)
        LoadObjectByInstanceID(id);
    // The second pass finds objects the first has loaded and restores the request order. IDs that
    // give no object are left out, so the result can be shorter than the request.
    for (InstanceID id : m_Requested)
        if (LoadObjectByInstanceID(id) != nullptr)
            m_Loaded.push_back(id);
    SetProgress(1.0f);
}
