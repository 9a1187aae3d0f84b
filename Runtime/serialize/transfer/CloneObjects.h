#pragma once
// Copies live objects into other live objects through their transfer
// functions: write the source, read the copy from the same bytes, then point
// the copy's references at the other copies.
#include <utility>
#include <vector>

#include "Runtime/core/memory/LabelledStlAllocator.h"
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/serialize/transfer/PointerRemapTransfer.h"

// (source ID, copy ID) pairs, sorted by source ID for lookup; in the frame's
// scratch memory, as a table lives for one clone.
typedef std::vector<std::pair<InstanceID, InstanceID>, LabelledStlAllocator<std::pair<InstanceID, InstanceID>, kMemTempAlloc>> TempRemapTable;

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
// name the source's objects.
void CopyObjectData(Object& source, Object& copy);

// Points copy's references at the copies the functor names.
void RemapClonedReferences(Object& copy, RemapFunctorTempRemapTable& functor);

// Copies the data of every pair, then remaps every copy's references. A
// reference resolves to what its target's copy holds (a script component's
// copy has no script instance before its data is read), so no copy may be
// remapped before all of them are read: references would otherwise be lost
// or kept by the order of the instance IDs.
void CloneObjectPairs(const TempRemapTable& pairs, RemapFunctorTempRemapTable& functor);

// Sorts the table, then copies every source into its copy and remaps the
// copies' references among themselves; references to anything else stay.
void CloneObjects(TempRemapTable& table);
