#include "Runtime/serialize/files/ResourceImage.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileUtilities.h"

ResourceImage::ResourceImage(const std::string& path) : m_Data(nullptr), m_Size(0)
{
    const uint64_t length = GetFileLength(path);
    if (length == 0 || length > SIZE_MAX)
        return;
    m_Size = size_t(length);
    m_Data = static_cast<uint8_t*>(AllocateMemory(m_Size, 16, kMemResource, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Data == nullptr)
    {
        m_Size = 0;
        return;
    }
    // Read through the file system, so images inside the packed player data load too.
    File file;
    if (!file.Open(path, kFileOpenRead) || file.ReadAt(0, m_Data, length) != length)
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    FreeMemory(m_Data, kMemResource);
}
