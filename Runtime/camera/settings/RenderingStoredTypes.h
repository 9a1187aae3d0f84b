#pragma once
// Stored value types of the camera and lighting settings: references to
// rendering classes this runtime does not register yet (kept as InstanceIDs
// under their proper type names), a float colour with the type-tree flags the
// rendering data carry, and the ambient probe's stored form.
#include "Runtime/core/math/Color.h"
#include "Runtime/core/math/SphericalHarmonicsL2.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferFlags.h"

struct ShaderReferenceTag
{
    static const char* TypeName() { return "PPtr<Shader>"; }
};
struct ShaderVariantCollectionReferenceTag
{
    static const char* TypeName() { return "PPtr<ShaderVariantCollection>"; }
};
struct MaterialReferenceTag
{
    static const char* TypeName() { return "PPtr<Material>"; }
};
struct CubemapReferenceTag
{
    static const char* TypeName() { return "PPtr<Cubemap>"; }
};
struct LightReferenceTag
{
    static const char* TypeName() { return "PPtr<Light>"; }
};
typedef NamedReference<ShaderReferenceTag> ShaderReference;
typedef NamedReference<ShaderVariantCollectionReferenceTag> ShaderVariantCollectionReference;
typedef NamedReference<MaterialReferenceTag> MaterialReference;
typedef NamedReference<CubemapReferenceTag> CubemapReference;
typedef NamedReference<LightReferenceTag> LightReference;

// "ColorRGBA" {r, g, b, a}; the node is flagged 0x200000 and each channel
// records its own flag 1 besides the inherited one.
struct StoredRenderColor
{
    ColorRGBAf& color;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r", kMetaReferenceMember);
        transfer.Transfer(color.g, "g", kMetaReferenceMember);
        transfer.Transfer(color.b, "b", kMetaReferenceMember);
        transfer.Transfer(color.a, "a", kMetaReferenceMember);
    }
};

template<class TransferFunction>
void TransferRenderColor(TransferFunction& transfer, ColorRGBAf& color, const char* name)
{
    StoredRenderColor stored{color};
    transfer.Transfer(stored, name, kMetaAABBVector);
}

// "SphericalHarmonicsL2": the 27 coefficients as plain floats "sh[ 0]" to
// "sh[26]", no version, no alignment.
struct StoredSphericalHarmonicsL2
{
    SphericalHarmonicsL2& probe;

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[SphericalHarmonicsL2::kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            transfer.Transfer(probe.sh[i], kNames[i]);
    }
};
