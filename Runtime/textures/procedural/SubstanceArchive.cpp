/*
 * Creates the package data together with the archive, moves new assembly bytes into it, and on
 * destruction releases only the archive's own reference, so other holders keep theirs.
 */
#include "Runtime/textures/procedural/SubstanceArchive.h"

#include "Runtime/core/memory/MemoryManager.h"

NORVA_IMPLEMENT_OBJECT(SubstanceArchive)
NORVA_IMPLEMENT_OBJECT_FACTORY(SubstanceArchive)

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(NORVA_NEW(SubstancePackageData, kMemSubstance)())
{
}

SubstanceArchive::~SubstanceArchive()
{
    m_Data->Release(kMemSubstance);
}

void SubstanceArchive::SetAssembly(std::vector<uint8_t> assembly)
{
    m_Data->assembly = std::move(assembly);
}
