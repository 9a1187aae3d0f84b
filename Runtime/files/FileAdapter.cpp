/*
 * Lets an already open IFile stand behind a FileEntry by passing each stream call to it.
 * CreateFileAdapterEntry makes the adapter with one reference, which belongs to the returned
 * entry; FileEntry's copying and releasing then raise and lower the count. Open binds an entry to
 * the file without taking a reference, while Close gives up the one its entry held. All copies
 * work on the same IFile and so share its stream position.
 */
#include "Runtime/files/FileAdapter.h"

#include "Runtime/core/memory/MemoryManager.h"

namespace
{
// Null before Open and after Close, which makes the stream calls below fail instead of reaching
// the file.
IFile* OpenFile(FileEntry& entry) { return static_cast<IFile*>(entry.file); }
}

// The mode is ignored and nothing is rewound: a copy opened later continues where the shared file
// stands.
bool IFileAdapter::Open(FileEntry& entry, FileOpenMode, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

IFileAdapter::~IFileAdapter()
{
    // A file that is not owned is left open, and its owner must keep it alive as long as the
    // adapter.
    if (m_OwnsFile && m_File != nullptr)
    {
        m_File->Close();
        NORVA_DELETE(m_File, m_Label);
    }
}

bool IFileAdapter::Close(FileEntry& entry)
{
    // Other copies of the entry may still open the file: it stays until the
    // adapter goes. The closed entry drops its own reference.
    entry.file = nullptr;
    // Cleared before the release so that the entry's destructor does not give up the same
    // reference twice. The release may destroy this adapter, so no member may be used after it.
    entry.accessorHandler = nullptr;
    ReleaseEntryReference();
    return true;
}

void IFileAdapter::ReleaseEntryReference()
{
    // fetch_sub answers the count before the subtraction, so 1 marks the last holder. An entry (1)
    // copied into an accessor (2) drops to 1 on Close and to 0 when the first entry goes.
    if (m_References.fetch_sub(1) == 1)
    {
        IFileAdapter* self = this;
        NORVA_DELETE(self, m_Label);
    }
}

bool IFileAdapter::Seek(FileEntry& entry, int64_t offset, FileSeekOrigin origin)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileEntry& entry)
{
    IFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::SetFileLength(FileEntry& entry, uint64_t length)
{
    IFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntry&)
{
    // The served file is known before the entry is opened.
    return m_File != nullptr ? m_File->Size() : 0;
}

FileEntry CreateFileAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile)
{
    FileEntry entry;
    // The constructor's initial count of 1 is this entry's reference, so RetainEntry must not be
    // called here. handler stays null, which makes FileEntry count through accessorHandler.
    entry.accessorHandler = NORVA_NEW(IFileAdapter, label)(file, label, ownsFile);
    return entry;
}
