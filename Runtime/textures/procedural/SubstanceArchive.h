#pragma once
// SubstanceArchive: the package object procedural materials reference. It
// only carries the package's shared data (its assembly); no stored file
// produces one.
#include "Runtime/core/object/NamedObject.h"
#include "Runtime/textures/procedural/SubstanceTypes.h"

class SubstanceArchive : public NamedObject
{
    NORVA_DECLARE_OBJECT(SubstanceArchive, NamedObject)
public:
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    void SetAssembly(std::vector<uint8_t> assembly);
    // The archive keeps its own reference; callers take theirs.
    SubstancePackageData* GetPackageData() const { return m_Data; }

private:
    SubstancePackageData* m_Data;
};
