#pragma once
// AssetBundle: the object that describes one loaded asset bundle. Bundles
// come and go only through their own load and unload paths, so destroying
// one directly is refused. This holds only what the object core needs of
// the class; the asset-bundle area grows it (container, preload table,
// dependencies, its stored form).
#include "Runtime/core/object/NamedObject.h"

class AssetBundle : public NamedObject
{
    NORVA_DECLARE_OBJECT(AssetBundle, NamedObject)
    NORVA_DECLARE_TRANSFER(AssetBundle)
public:
    static constexpr uint32_t kHideFlags = 61;

    AssetBundle(MemoryLabel label, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool ClassTraitA() const override { return true; }
};
