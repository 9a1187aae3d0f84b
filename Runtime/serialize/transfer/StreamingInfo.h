#pragma once
// A reference to bytes kept outside the serialized file (a resource file
// beside it): the position and length there and the file's path.
#include <cstdint>
#include <string>

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
        transfer.Align();
    }

    bool operator==(const StreamingInfo& other) const { return offset == other.offset && size == other.size && path == other.path; }
};
