/*
 * Carries out file operations on POSIX and stdio calls. Open puts a FILE* into the entry, the
 * read, write, seek and position calls work on that stream, and Close takes it out again. Size,
 * length and locking use both the stream and the path. Stream operations leave their outcome in
 * lastError, while many path operations only answer true or false. Listing and deleting walk
 * directory trees up to a fixed depth, and the folder methods at the end derive the application
 * and user paths from one another.
 */
#include "Runtime/files/LocalFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"
#include "Runtime/core/utility/PathNameUtility.h"

FileError FileErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileErrorNone;
        case EPERM:
        case EACCES: return kFileErrorAccessDenied;
        case ENOENT: return kFileErrorNotFound;
        // rename answers EXDEV when the two paths lie on different mounted file systems; Move
        // passes this on in lastError.
        case EXDEV: return kFileErrorOtherHandler;
        default: return kFileErrorFailed;
    }
}

namespace
{
// A null result means the entry is not open.
FILE* Stream(FileEntry& entry) { return static_cast<FILE*>(entry.file); }

// Reaching the end of the file does not set ferror, so a short read there counts as no error.
FileError StreamError(FILE* stream) { return ferror(stream) ? kFileErrorFailed : kFileErrorNone; }

const char* LocalOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Cuts at kMaxFilePathLength and always terminates. A cut path would name another file, so
// EnumerateAtDepth checks the length before it calls this.
void CopyPath(char (&destination)[kFilePathBufferSize], const std::string& source)
{
    size_t length = source.size();
    if (length > kMaxFilePathLength)
        length = kMaxFilePathLength;
    std::memcpy(destination, source.data(), length);
    destination[length] = 0;
}

// Deeper trees are not walked: a directory loop through links, or a tree
// deeper than any path an entry can hold, would otherwise exhaust the stack.
constexpr int kMaxDirectoryDepth = 64;
// Delete recurses through the handler's public method, which has no depth parameter, so the depth
// is kept here, separately for each thread.
thread_local int t_DeleteDepth = 0;

// Opens a file for reading only when it is a regular file: a FIFO or a
// device would block the opener (or never end), a directory reads nothing.
FILE* OpenRegularFileForReading(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    // The check uses the open descriptor and not the path, so it judges the very file that will be
    // read.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(descriptor);
        // Set after close, which may change errno itself; Open turns it into kFileErrorFailed.
        errno = EINVAL;
        return nullptr;
    }
    // Back to blocking reads: the descriptor's only status flag was the
    // O_NONBLOCK it was opened with, so no query of the flags is needed.
    if (fcntl(descriptor, F_SETFL, O_RDONLY) == -1)
    {
        close(descriptor);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure it is still
    // ours to close.
    FILE* stream = fdopen(descriptor, "rb");
    if (stream == nullptr)
        close(descriptor);
    return stream;
}
}

bool LocalFileSystemPosix::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    // Indexed by the mode, so the order must follow the FileOpenMode values from read to append.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    FILE* stream = nullptr;
    if (mode >= kFileOpenRead && mode <= kFileOpenAppend)
    {
        // Cleared so that a value left by an earlier call is not taken for the reason of this
        // failure.
        errno = 0;
        // "r+b" keeps the contents but does not create a file, hence the second attempt with "w+b"
        // for read-write.
        stream = mode == kFileOpenRead ? OpenRegularFileForReading(entry.path) : std::fopen(entry.path, kModes[mode]);
        if (stream == nullptr && mode == kFileOpenReadWrite)
            stream = std::fopen(entry.path, "w+b");
        // Before the first write, the position of an append stream is up to the C library; seeking
        // makes Position answer the file's length from the start.
        if (stream != nullptr && mode == kFileOpenAppend)
            fseeko(stream, 0, SEEK_END);
    }
    else
    {
        errno = EINVAL;
    }
    // Filled in on failure too, so a failed entry has a null stream and the calls that need one
    // refuse it.
    entry.file = stream;
    entry.handler = this;
    entry.accessorHandler = this;
    entry.lastError = stream == nullptr ? FileErrorFromErrno(errno) : kFileErrorNone;
    // An errno of 0 without a stream still is a failure.
    if (stream == nullptr && entry.lastError == kFileErrorNone)
        entry.lastError = kFileErrorFailed;
    return entry.lastError == kFileErrorNone;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    // A position above INT64_MAX would turn negative as an off_t, so it is refused before the
    // cast.
    if (position > uint64_t(INT64_MAX) || fseeko(stream, off_t(position), SEEK_SET) != 0)
    {
        entry.lastError = kFileErrorFailed;
        if (bytesRead != nullptr)
            *bytesRead = 0;
        return false;
    }
    // A short read still succeeds, so callers must look at bytesRead: 20 bytes asked at position
    // 90 of a 100-byte file give 10 and true, and at position 100 they give 0 and true.
    const size_t count = std::fread(buffer, 1, size_t(size), stream);
    if (bytesRead != nullptr)
        *bytesRead = count;
    entry.lastError = StreamError(stream);
    return entry.lastError == kFileErrorNone;
}

// Continues from the stream's position. Unlike ReadAt it answers false when nothing was read, so a
// loop can stop at the end of the file; lastError is then still kFileErrorNone. A request for 0
// bytes answers false as well.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    const size_t count = std::fread(buffer, 1, size_t(size), stream);
    if (bytesRead != nullptr)
        *bytesRead = count;
    entry.lastError = StreamError(stream);
    if (entry.lastError != kFileErrorNone)
        return false;
    return count > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    if (position > uint64_t(INT64_MAX) || fseeko(stream, off_t(position), SEEK_SET) != 0)
    {
        entry.lastError = kFileErrorFailed;
        if (bytesWritten != nullptr)
            *bytesWritten = 0;
        return false;
    }
    // The seek has moved the stream, so the plain write continues from there. A stream opened for
    // append still writes at the end of the file.
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    // The bytes may only have reached the stdio buffer, so a full disk can first show up in a
    // later flush or in Close.
    const size_t count = std::fwrite(data, 1, size_t(size), stream);
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    entry.lastError = StreamError(stream);
    return entry.lastError == kFileErrorNone;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return true;
    entry.lastError = kFileErrorNone;
    // Cleared before fclose, because the stream is gone even when fclose reports an error. A
    // second Close then finds no stream and answers true.
    entry.file = nullptr;
    if (std::fclose(stream) != 0)
        entry.lastError = FileErrorFromErrno(errno);
    return entry.lastError == kFileErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return false;
    // Any origin other than current or end counts from the start of the file.
    int whence = SEEK_SET;
    if (origin == kSeekCurrent)
        whence = SEEK_CUR;
    else if (origin == kSeekEnd)
        whence = SEEK_END;
    return fseeko(stream, off_t(offset), whence) == 0;
}

// Answers 0 both without a stream and when ftello fails, so 0 does not prove that the stream is at
// its start.
uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = Stream(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : uint64_t(position);
}

bool LocalFileSystemPosix::SetFileLength(FileEntry& entry, uint64_t length)
{
    if (length > uint64_t(INT64_MAX))
        return false;
    // Buffered bytes must reach the file before its length changes under them.
    if (FILE* stream = Stream(entry))
        std::fflush(stream);
    // Works by path, so the entry need not be open. Growing a file fills the new part with zeros,
    // and an open stream's position is not moved.
    return truncate(entry.path, off_t(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    struct stat info;
    // An open file is asked through its descriptor, which names the very
    // file read or written without resolving the path again.
    if (FILE* stream = Stream(entry))
    {
        // Without the flush, 10 bytes just written to a new file could still sit in the buffer and
        // the size would read 0.
        std::fflush(stream);
        if (fstat(fileno(stream), &info) != 0)
            return 0;
        return uint64_t(info.st_size);
    }
    if (stat(entry.path, &info) != 0)
        return 0;
    return uint64_t(info.st_size);
}

const EngineString& LocalFileSystemPosix::HomeDirectory()
{
    // Looked up once and then kept, so later changes of HOME are not seen here, though
    // UserConfigPath reads the variable afresh.
    std::call_once(m_HomeOnce, [this]() {
        const char* home = std::getenv("HOME");
        if (home == nullptr)
        {
            // The password record sits in storage the C library reuses, so its directory is copied
            // into the member right below.
            if (const passwd* entry = getpwuid(getuid()))
                home = entry->pw_dir;
        }
        if (home != nullptr)
            m_HomeDirectory = home;
    });
    return m_HomeDirectory;
}

// An absolute path comes back as it is, "~/a" becomes the home directory followed by "/a", and
// anything else is joined to the engine's current directory, which can differ from the process's.
// Null counts as an empty path.
EngineString LocalFileSystemPosix::ToAbsolute(const char* path)
{
    path = LocalOrEmpty(path);
    if (IsAbsolute(path))
        return EngineString(path);
    if (path[0] == '~')
    {
        EngineString result = HomeDirectory();
        result += path + 1;
        return result;
    }
    return MakeEngineString(AppendPathName(FileSystem::GetCurrentDirectory().c_str(), path));
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::InitEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

// Works on a copy with backslashes turned into slashes and trailing slashes removed: "/a/b/" gives
// "/a". "/a" gives an empty parent and true, while "a" and "/" give false and leave parent as it
// was.
bool LocalFileSystemPosix::GetParent(const char* path, EngineString& parent)
{
    std::string copy(LocalOrEmpty(path));
    for (char& c : copy)
        if (c == '\\')
            c = '/';
    while (!copy.empty() && copy.back() == '/')
        copy.pop_back();
    const size_t slash = copy.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent.assign(copy.data(), slash);
    return true;
}

// The result points into the argument, so it lives only as long as that string. A slash wins over
// a backslash, and "dir/" gives an empty name.
const char* LocalFileSystemPosix::LastPathComponent(const char* path)
{
    path = LocalOrEmpty(path);
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

// stat follows links, so a link to a directory counts as one; Delete asks IsSymLink as well to
// tell them apart.
bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat info;
    return stat(entry.path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntry& entry)
{
    struct stat info;
    return lstat(entry.path, &info) == 0 && S_ISLNK(info.st_mode);
}

FileTimestamp LocalFileSystemPosix::LastModified(FileEntry& entry)
{
    FileTimestamp result;
    struct stat info;
    // A time before 1970 would become a huge number when made unsigned, so it leaves the default
    // timestamp, as a failed stat does.
    if (stat(entry.path, &info) == 0 && info.st_mtime > 0)
        result.FromSeconds(uint64_t(info.st_mtime));
    return result;
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    if (DirectoryExists(entry.path))
    {
        // Full paths: the children are opened as given, and a name relative to
        // the engine's current directory would be looked up against the
        // process's working directory instead.
        std::set<EngineString> children;
        GetFolderContents(entry.path, 0, children, kFolderContentsFullPaths, "");
        for (const EngineString& child : children)
            if (IsFileLocked(child.c_str()))
                return true;
        return false;
    }
    if (!FileExists(entry.path))
        return false;
    // The probe uses its own entry, so the caller's stream is neither replaced nor closed.
    FileEntry copy(entry);
    copy.file = nullptr;
    // A file that exists but cannot be opened for reading counts as locked.
    if (!Open(copy, kFileOpenRead, 0))
        return true;
    const int descriptor = fileno(Stream(copy));
    // flock locks belong to one opening of a file, so this separate opening also collides with a
    // lock held elsewhere in the same process. LOCK_NB makes it answer at once instead of waiting.
    const bool exclusive = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    flock(descriptor, LOCK_UN | LOCK_NB);
    Close(copy);
    return !exclusive;
}

bool LocalFileSystemPosix::SetFlags(FileEntry&, uint32_t, uint32_t)
{
    // Stores nothing; the flags are accepted so that callers need not treat this platform
    // differently.
    return true;
}

bool LocalFileSystemPosix::CreateFile(FileEntry& entry)
{
    // "w" empties a file that already exists, so this also resets one.
    FILE* stream = std::fopen(entry.path, "w");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    // Makes one level only: a missing parent or an existing directory gives false. The process's
    // umask may narrow the mode further.
    return mkdir(entry.path, 0755) == 0;
}

// Removes the contents before the directory, since rmdir accepts only an empty one. Without
// recursive, a directory that still holds something stays and the answer is false.
bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    if (IsDirectory(entry))
    {
        // A link to a directory is removed as a link; its target stays untouched.
        const bool link = IsSymLink(entry);
        if (recursive && !link && t_DeleteDepth >= kMaxDirectoryDepth)
        {
            ErrorString(Format("Directory nesting deeper than %d levels is not deleted: %s", kMaxDirectoryDepth, entry.path));
            return false;
        }
        if (recursive && !link)
        {
            // The destructor lowers the counter on every way out, so one deletion cannot use up
            // the depth of the next on this thread.
            struct DepthScope
            {
                DepthScope() { ++t_DeleteDepth; }
                ~DepthScope() { --t_DeleteDepth; }
            } depth;
            dynamic_array<FileEntryInfo> children(kMemFile);
            // Lists one level only, as each child directory lists its own when deleted. The list
            // is complete before the first removal, so the directory does not change while it is
            // being read.
            Enumerate(entry, children, false, nullptr, 0);
            for (const FileEntryInfo& item : children)
            {
                FileEntry child(item.path);
                // The child's answer is not needed: whatever could not be removed makes the rmdir
                // below fail.
                if (child.handler != nullptr)
                    child.handler->Delete(child, true);
            }
        }
        if (!link)
            return rmdir(entry.path) == 0;
    }
    // Reached by plain files and by links to directories, which rmdir would refuse.
    return unlink(entry.path) == 0;
}

bool LocalFileSystemPosix::ResolvePath(const char* path, FileEntry& out)
{
    char resolved[PATH_MAX];
    // realpath follows links and removes "." and ".." parts, but needs an existing path; on
    // failure out keeps its old path.
    if (realpath(LocalOrEmpty(path), resolved) == nullptr)
        return false;
    out.SetPath(resolved);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, uint32_t operation)
{
    // Releasing also closes the entry, matching the acquiring side, which opens it when needed. An
    // entry that is not open cannot be released.
    if (operation == kFileLockRelease)
    {
        FILE* stream = Stream(entry);
        if (stream != nullptr && flock(fileno(stream), LOCK_UN) == 0)
            return Close(entry);
        return false;
    }
    if (operation != kFileLockShared && operation != kFileLockExclusive)
        return false;
    // Read-write mode creates the file when it is missing, so a lock file need not exist
    // beforehand.
    if (Stream(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 1))
        return false;
    const int kind = operation == kFileLockShared ? LOCK_SH : LOCK_EX;
    // Does not wait: a conflicting lock held elsewhere gives false at once, and the entry ends up
    // closed even if the caller had opened it.
    if (flock(fileno(Stream(entry)), kind | LOCK_NB) == 0)
        return true;
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& source, FileEntry& destination)
{
    return CopyFileByStream(source, destination);
}

bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& destination)
{
    // rename would resolve relative names against the process's working directory, so both are
    // first made absolute by the engine's rules. An existing destination file is replaced, and the
    // error is left on the source entry only.
    const EngineString from = ToAbsolute(source.path);
    const EngineString to = ToAbsolute(destination.path);
    source.lastError = rename(from.c_str(), to.c_str()) == 0 ? kFileErrorNone : FileErrorFromErrno(errno);
    return source.lastError == kFileErrorNone;
}

bool LocalFileSystemPosix::ExistsWithOption(const char* path, uint32_t option)
{
    // With the lowest option bit set the answer is false without looking at the disk.
    if (option & 1)
        return false;
    return access(LocalOrEmpty(path), F_OK) == 0;
}

bool LocalFileSystemPosix::Enumerate(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter)
{
    return EnumerateAtDepth(directory, out, recursive, context, filter, 0);
}

// Lists each directory before its contents. It answers false when a folder cannot be opened or the
// list cannot grow; a failure further down ends the whole walk, but items already added stay in
// out.
bool LocalFileSystemPosix::EnumerateAtDepth(FileEntry& directory, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter, int depth)
{
    DIR* folder = opendir(directory.path);
    if (folder == nullptr)
        return false;
    // The slash is added only when missing, so the root "/" gives "/a" and not "//a".
    std::string base(directory.path);
    if (base.empty() || base.back() != '/')
        base.push_back('/');

    bool result = true;
    while (const dirent* item = readdir(folder))
    {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // An entry cut to fit would name another file (for a long enough
        // folder, the folder itself): such items are left out.
        if (base.size() + std::strlen(name) > kMaxFilePathLength)
        {
            ErrorString(Format("Path longer than %u characters is skipped: %s%s", unsigned(kMaxFilePathLength), base.c_str(), name));
            continue;
        }
        FileEntryInfo info{};
        CopyPath(info.path, base + name);
        struct stat status;
        if (stat(info.path, &status) == 0)
        {
            info.isDirectory = S_ISDIR(status.st_mode) ? 1 : 0;
            info.isSymLink = S_ISLNK(status.st_mode) ? 1 : 0;
            if (status.st_mtime > 0)
                info.modified.FromSeconds(uint64_t(status.st_mtime));
        }
        else if (lstat(info.path, &status) == 0)
        {
            // A link whose target is gone: listed as the link it is.
            info.isSymLink = S_ISLNK(status.st_mode) ? 1 : 0;
        }
        info.isHidden = name[0] == '.' ? 1 : 0;
        // A filtered directory is skipped before the recursion below, so its contents are left out
        // too.
        if (IsFilteredOut(info, name, filter))
            continue;
        if (!out.push_back(info))
        {
            result = false;
            break;
        }
        // The folder itself has already been listed; only its contents are left out, and this does
        // not make the result false. The starting folder has depth 0, so the deepest one read has
        // depth 63.
        if (recursive && info.isDirectory && depth + 1 >= kMaxDirectoryDepth)
        {
            ErrorString(Format("Directory nesting deeper than %d levels is not listed: %s", kMaxDirectoryDepth, info.path));
            continue;
        }
        if (recursive && info.isDirectory)
        {
            FileEntry child;
            std::memcpy(child.path, info.path, sizeof(child.path));
            // Ties the child to this handler directly, as its path was filled in by hand.
            InitEntry(child);
            if (!EnumerateAtDepth(child, out, recursive, context, filter, depth + 1))
            {
                result = false;
                break;
            }
        }
    }
    // The breaks above also lead here, so the handle is closed on failure too. Each level keeps
    // its folder open while its children are walked.
    closedir(folder);
    return result;
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    // A null time means now; a missing file is not created and gives false.
    return utime(entry.path, nullptr) == 0;
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    // access follows links, so a link whose target is gone does not exist here, although Enumerate
    // lists it.
    return access(entry.path, F_OK) == 0;
}

EngineString LocalFileSystemPosix::ApplicationPath()
{
    // Nothing on a plain POSIX system tells where the application lives.
    return EngineString();
}

EngineString LocalFileSystemPosix::ApplicationContentsPath()
{
    return MakeEngineString(DeleteLastPathNameComponent(ApplicationPath().c_str()));
}

EngineString LocalFileSystemPosix::ManagedPath()
{
    // Built in steps: a contents path of "/app" gives "/app/Data" and then "/app/Data/Managed".
    return MakeEngineString(AppendPathName(DataPath().c_str(), "Managed"));
}

EngineString LocalFileSystemPosix::DataPath()
{
    return MakeEngineString(AppendPathName(ApplicationContentsPath().c_str(), "Data"));
}

EngineString LocalFileSystemPosix::CachesFolderPath()
{
    const EngineString library = LibraryFolderPath();
    // Without a library folder, "Caches" would become a relative path, so the empty answer is
    // passed on.
    if (library.empty())
        return EngineString();
    const EngineString caches = MakeEngineString(AppendPathName(library.c_str(), "Caches"));
    ::CreateDirectory(caches.c_str());
    return caches;
}

EngineString LocalFileSystemPosix::LibraryFolderPath()
{
    // The user's config folder doubles as the library folder, so it is empty when HOME is not set.
    return UserConfigPath();
}

EngineString LocalFileSystemPosix::UserConfigPath()
{
    const char* home = std::getenv("HOME");
    // Unlike HomeDirectory, this does not fall back to the password record.
    if (home == nullptr || home[0] == 0)
        return EngineString();
    const EngineString folder = MakeEngineString(AppendPathName(home, ".config/norva3d"));
    if (!DirectoryExists(folder.c_str()))
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        // Mode 0700 keeps the folder to its owner.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t* bytes)
{
    struct statvfs info;
    if (statvfs(LocalOrEmpty(path), &info) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, LocalOrEmpty(path));
        return false;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. Both are widened first so that the product does not overflow 32 bits. A
    // failed call leaves bytes unwritten.
    if (bytes != nullptr)
        *bytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    return true;
}

EngineString LocalFileSystemiPhone::ApplicationPath()
{
    return EngineString(BundlePath());
}

EngineString LocalFileSystemiPhone::ApplicationContentsPath()
{
    // The contents lie directly in the bundle, so this is the same path as ApplicationPath.
    return EngineString(BundlePath());
}

EngineString LocalFileSystemiPhone::CachesFolderPath()
{
    return EngineString(CachesPath());
}

EngineString LocalFileSystemiPhone::LibraryFolderPath()
{
    return EngineString(LibraryPath());
}

// Both flags come down to one mark, the exclusion from backup. Setting either excludes the file,
// and naming kFileFlagDontBackup in the mask with neither flag in the value lifts the exclusion. A
// mask with neither flag changes nothing and answers true.
bool LocalFileSystemiPhone::SetFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    if ((mask & (kFileFlagTemporary | kFileFlagDontBackup)) == 0)
        return true;
    const bool valueMarks = (value & (kFileFlagTemporary | kFileFlagDontBackup)) != 0;
    if ((mask & kFileFlagDontBackup) || valueMarks)
        return SetExcludedFromBackup(entry.path, valueMarks);
    // Clearing the "temporary" bit alone never drops an existing exclusion.
    return true;
}
