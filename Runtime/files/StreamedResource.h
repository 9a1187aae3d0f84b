#pragma once
// A stored reference to a byte range of a resource file (audio clip data).
// Its transfer (source text, then the 64-bit offset and size) joins the
// serialization back-ends.

#include <cstdint>
#include <string>

struct StreamedResource
{
    std::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }
};
