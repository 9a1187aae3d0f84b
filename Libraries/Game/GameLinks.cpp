#include "Libraries/Game/GameLinks.h"

#include "Libraries/Game/GameImage.h"

namespace Game
{
void GameLinks::Install()
{
    LinkSwitchesToCraft();
    LinkMusicOption();
    LinkResultsToRound();
    LinkPopupsToCourse();
    LinkLessonStage();
}

namespace
{
// The image's one entry: run with its class registrations, before any
// script of the game runs.
const bool kGameLinksAdded = trx::AddKeyedRegistration(trx::DeclarationKey(TrxManagedImage::kImage, TrxManagedImage::kNamespace, ""), &GameLinks::Install);
} // namespace
} // namespace Game
