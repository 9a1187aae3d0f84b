/*
 * Start subscribes a logging handler to the font rebuild event and only then sets the text on the
 * TextMesh beside it, because setting the text can cause the very rebuild to be heard.
 */
#include "Libraries/FirstRunScripts/FontRebuildScripts.h"

#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/Text.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Platform/Trevix/corlib/Misc.h"

namespace FirstRun
{
void FontRebuildReporter::Start()
{
    using namespace NorvaEngine;
    // The closure captures nothing, so it does not depend on this script's lifetime. A null font
    // is logged as "static" with an empty name.
    Font::add_textureRebuilt(trx::MakeClosureDelegate<FontTextureRebuiltHandler>([](Font* font) {
        trx::String* name = font != nullptr ? font->get_name() : nullptr;
        const std::string line = std::string("FontRebuildReporter heard that the ") + (font != nullptr && font->get_dynamic() ? "dynamic" : "static") +
                                 " font '" + (name != nullptr ? name->ToUtf8() : "") + "' rebuilt its texture";
        Debug::Log(trx::String::FromUtf8(line));
    }));
    auto* mesh = static_cast<TextMesh*>(GetComponent(trx::GetTypeObject(trx::ClassOf<TextMesh>())));
    if (mesh == nullptr)
    {
        // The handler added above stays subscribed even on this path.
        Debug::LogError(trx::String::FromUtf8("FontRebuildReporter needs a TextMesh on its game object"));
        return;
    }
    mesh->set_text(text);
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::FontRebuildReporter)
