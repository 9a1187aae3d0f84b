/*
 * Lists the managed libraries whose classes the player and the content builder share.
 */
#include "Libraries/LinkedImages.h"

#include "Libraries/FirstRunScripts/FirstRunScripts.h"
#include "Libraries/FirstRunScripts/MouseReporterScripts.h"
#include "Libraries/FirstRunScripts/SceneLoaderScripts.h"
#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"
#include "Platform/Trevix/Metadata.h"

// A newly linked library needs its line here, or its classes are absent from both sides. Moving a
// line changes the registration order that both of them follow.
void AddLinkedManagedImages()
{
    // In link order; the core library registers itself.
    trx::AddImageRegistration(&NorvaEngine::RegisterNorvaEngineImage);
    trx::AddImageRegistration(&FirstRun::RegisterFirstRunScriptsImage);
    trx::AddImageRegistration(&FirstRun::RegisterSceneLoaderScripts);
    trx::AddImageRegistration(&FirstRun::RegisterMouseReporterScripts);
    trx::AddImageRegistration(&VectorGraphics::RegisterVectorGraphicsImage);
}
