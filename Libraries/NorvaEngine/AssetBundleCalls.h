#pragma once
// The internal calls of AssetBundle and of its two request classes: the one
// list both the script side (AssetBundle.cpp) and the engine's bodies
// (Runtime/Managed/AssetBundleBindings.cpp) are checked against.
#include <cstdint>

#include "Libraries/NorvaEngine/InternalCall.h"
#include "Platform/Trevix/String.h"

#define NORVA_ASSET_BUNDLE_CALLS(X)                                                                                       \
    X(AssetBundle, LoadFromFileAsync_Internal, "(System.String,System.UInt32)", trx::Object*, trx::String*, uint32_t)     \
    X(AssetBundle, LoadAssetAsync_Internal, "(System.String,System.Type)", trx::Object*, trx::Object*, trx::String*,      \
      trx::Object*)                                                                                                       \
    X(AssetBundle, Unload, "(System.Boolean)", void, trx::Object*, bool)                                                  \
    X(AssetBundleCreateRequest, get_assetBundle, "()", trx::Object*, trx::Object*)                                        \
    X(AssetBundleCreateRequest, DisableCompatibilityChecks, "()", void, trx::Object*)                                     \
    X(AssetBundleRequest, get_asset, "()", trx::Object*, trx::Object*)                                                    \
    X(AssetBundleRequest, get_allAssets, "()", trx::ArrayBase*, trx::Object*)

NORVA_DECLARE_INTERNAL_CALLS(NORVA_ASSET_BUNDLE_CALLS)
