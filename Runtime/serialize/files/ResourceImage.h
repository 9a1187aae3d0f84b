#pragma once
// A companion file of a serialized file (".resG", ".res") held whole in memory.
#include <cstddef>
#include <cstdint>
#include <string>

class ResourceImage
{
public:
    explicit ResourceImage(const std::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

enum ResourceImageSlot
{
    kResourceImageGPU = 0,  // "resG"
    kResourceImage = 1,     // "res"
    kResourceImageStreamed = 2,  // "resS", never filled by the opener
    kResourceImageSlotCount = 3,
};

struct ResourceImageGroup
{
    ResourceImage* images[kResourceImageSlotCount] = {nullptr, nullptr, nullptr};
};
