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

// Writes source and reads copy from the same bytes; copy's references still
// name what source's name.
void CloneObjectRead(Object& source, Object& copy);
// Points copy's references at the copies the functor knows. Copies of a
// group are all read before any is remapped: a script component's copy can
// be referred to only once its data has been read.
void RemapClonedObject(Object& copy, RemapFunctorTempRemapTable& functor);

// Sorts the table, then copies every source into its copy and remaps the
// copies' references among themselves; references to anything else stay.
void CloneObjects(TempRemapTable& table);
