#pragma once
// Copies live objects into other live objects through their transfer
// functions: write the source, read the copy from the same bytes, then point
// the copy's references at the other copies.
#include <utility>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"

// (source ID, copy ID) pairs, sorted by source ID for lookup.
typedef std::vector<std::pair<InstanceID, InstanceID>> TempRemapTable;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    // The copy's ID, or the ID unchanged when it was not cloned.
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override;

private:
    const TempRemapTable& m_Table;
};

class Object;

// Writes source, reads copy from the same bytes and remaps copy's references
// through the functor.
void CloneObjectData(Object& source, Object& copy, RemapFunctorTempRemapTable& functor);

// Sorts the table, then copies every source into its copy and remaps the
// copies' references among themselves; references to anything else stay.
void CloneObjects(TempRemapTable& table);
