// "BundleLoadScripts.dll": a behaviour that loads the asset bundle named on
// the player's command line after "-bundleFile", asks it for the game object
// named after "-bundleAsset" (default "Crate") and instantiates it, saying
// what it made or why it could not. A test script: the managed runtime is
// started with a command line of its own, so it reads the player's from the
// process.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/AssetBundle.h"
#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"

namespace BundleLoad
{
TRX_MANAGED_IMAGE("BundleLoadScripts.dll", "BundleLoad");

namespace
{
std::string ArgumentAfter(const char* name)
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();)
    {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == name)
            return arguments[i + 1];
    return std::string();
}

void Say(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
}
} // namespace

class BundleLoader : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        const std::string file = ArgumentAfter("-bundleFile");
        std::string asset = ArgumentAfter("-bundleAsset");
        m_Asset = trx::String::FromUtf8(asset.empty() ? "Crate" : asset);
        if (file.empty())
        {
            Say("BundleLoader has no -bundleFile to load");
            return;
        }
        m_Load = NorvaEngine::AssetBundle::LoadFromFileAsync(trx::String::FromUtf8(file));
    }

    void Update()
    {
        if (m_Load != nullptr && m_Load->get_isDone())
        {
            m_Bundle = m_Load->get_assetBundle();
            m_Load = nullptr;
            if (m_Bundle == nullptr)
            {
                Say("Bundle load failed");
                return;
            }
            m_Request = m_Bundle->LoadAssetAsync(m_Asset, trx::GetTypeObject(trx::ClassOf<NorvaEngine::GameObject>()));
        }
        if (m_Request != nullptr && m_Request->get_isDone())
        {
            NorvaEngine::Object* prefab = m_Request->get_asset();
            if (prefab == nullptr)
            {
                m_Request = nullptr;
                Say("The bundle holds no game object " + m_Asset->ToUtf8());
                return;
            }
            trx::ArrayBase* all = m_Request->get_allAssets();
            NorvaEngine::Object* copy = NorvaEngine::Object::Instantiate(prefab);
            Say("Instantiated " + (copy != nullptr ? copy->get_name()->ToUtf8() : std::string("nothing")) + " from the bundle (" +
                std::to_string(all != nullptr ? all->Length() : 0) + " game object asked for)");
            m_Request = nullptr;
            // Only the bundle goes: the copy and what was loaded from it stay.
            m_Bundle->Unload(false);
            m_Bundle = nullptr;
        }
    }

private:
    trx::String* m_Asset = nullptr;
    NorvaEngine::AssetBundleCreateRequest* m_Load = nullptr;
    NorvaEngine::AssetBundle* m_Bundle = nullptr;
    NorvaEngine::AssetBundleRequest* m_Request = nullptr;

    TRX_DECLARE_CLASS(BundleLoader, NorvaEngine::ManagedBehaviour)
    TRX_METHODS(Start, Update)
};
} // namespace BundleLoad

TRX_DEFINE_CLASS(BundleLoad::BundleLoader)
