#pragma once
// PreloadData: the assets a shared-assets file asks to be loaded together
// with it (stored under local identifier 1 of that file), and the asset
// bundles whose contents those assets need.
#include <string>
#include <vector>

#include "Runtime/core/object/NamedObject.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class PreloadData : public NamedObject
{
    NORVA_DECLARE_OBJECT(PreloadData, NamedObject)
    NORVA_DECLARE_TRANSFER(PreloadData)
public:
    // The local identifier of the object in a shared-assets file.
    static constexpr int64_t kSharedAssetsLocalID = 1;

    PreloadData(MemoryLabel label, ObjectCreationMode mode);
    ~PreloadData() override;

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<std::string> m_Dependencies;
};
