#pragma once
// The static description of one native class. Each class owns one record;
// registration fills it and numbering gives it its runtime type index.
#include <cstdint>

#include "Runtime/core/object/ObjectDefines.h"

constexpr uint32_t kInvalidRuntimeTypeIndex = 0x80000000u;

struct TypeRecord
{
    const TypeRecord* base;          // null for Object and for pseudo types
    ObjectFactoryFunction* factory;  // null for abstract classes and pseudo types
    const char* name;
    const char* nameSpace;           // "" for most classes
    int32_t classID;                 // persistent class ID
    int32_t size;                    // instance size in bytes
    uint32_t runtimeTypeIndex;       // depth-first position; kInvalidRuntimeTypeIndex until numbered
    uint32_t descendantCount;        // subtree size including this type; 0 until numbered
    bool isAbstract;

    // "X is this type or derives from it" is one unsigned range test because
    // subtrees occupy consecutive indices.
    bool IsBaseOfRuntimeTypeIndex(uint32_t index) const { return index - runtimeTypeIndex < descendantCount; }
    bool IsDerivedFrom(const TypeRecord* other) const { return other->IsBaseOfRuntimeTypeIndex(runtimeTypeIndex); }
    bool IsDerivedFrom(const TypeRecord& other) const { return other.IsBaseOfRuntimeTypeIndex(runtimeTypeIndex); }
};

// A type's block of runtime indices: {first index, descendant count}.
struct RuntimeTypeIndexRange
{
    uint32_t first;
    uint32_t count;

    bool Contains(uint32_t index) const { return index - first < count; }
};
