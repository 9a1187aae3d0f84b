#pragma once
// The serialized file of a test bundle, written with our writer: the bundle
// at local ID 1 names the text asset at local ID 2 as "assets/<tag>.txt"
// and preloads it. The objects written are destroyed again.
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Managed/TextAsset.h"
#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"

inline std::string WriteBundleSerializedFile(const std::string& path, const std::string& tag, uint32_t compatibility = 1)
{
    auto* text = static_cast<TextAsset*>(Object::Produce(TypeOf<TextAsset>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    text->SetName(("text-" + tag).c_str());
    auto* bundle = static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    bundle->SetName(tag.c_str());
    bundle->m_AssetBundleName.Assign(tag.c_str(), kMemString);
    AssetInfo info;
    info.preloadSize = 1;
    info.asset = text;
    bundle->m_PreloadTable.push_back(PPtr<Object>(text));
    bundle->m_Container.emplace("assets/" + tag + ".txt", info);
    bundle->m_RuntimeCompatibility = compatibility;
    bool written = false;
    {
        SerializedFileWriter writer;
        written = writer.AddObject(*bundle, 1) && writer.AddObject(*text, 2) && writer.WriteToFile(path.c_str());
    }
    DestroyObject(bundle);
    DestroyObject(text);
    if (!written)
        return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
