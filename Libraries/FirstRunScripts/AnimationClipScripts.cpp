#include "Libraries/FirstRunScripts/AnimationClipScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/SceneManager.h"
#include "Platform/Trevix/ClassBuilder.h"

namespace FirstRun
{
void ClipLoader::Start()
{
    const std::string list = clips != nullptr ? trx::ToUtf8(clips) : std::string();
    size_t begin = 0;
    while (begin < list.size())
    {
        size_t end = list.find(',', begin);
        if (end == std::string::npos)
            end = list.size();
        const std::string path = list.substr(begin, end - begin);
        begin = end + 1;
        NorvaEngine::Object* clip = NorvaEngine::Resources::Load(trx::String::FromUtf8(path));
        const std::string what = clip != nullptr ? trx::ToUtf8(clip->ToString()) : std::string("nothing");
        NorvaEngine::Debug::Log(trx::String::FromUtf8("ClipLoader loaded " + path + ": " + what));
    }
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::ClipLoader)
