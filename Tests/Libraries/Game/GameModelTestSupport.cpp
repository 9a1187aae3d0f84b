/*
 * Swaps the fixture's services in before resetting the session and option flags, then resets the
 * session again and reinstalls the previous services before the fixture's own members die.
 */
#include "Tests/Libraries/Game/GameModelTestSupport.h"

#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"

namespace Game
{
void GameModelTest::SetUp()
{
    m_Previous = InstallGameServices(GameServices{&prefs, &random, &log, &scenes});
    GameSession::ResetForTests();
    OptionFlags::roundFinished = false;
    OptionFlags::nextNumber = 0;
    OptionFlags::musicOptionChanged() = nullptr;
}

void GameModelTest::TearDown()
{
    GameSession::ResetForTests();
    InstallGameServices(m_Previous);
}
} // namespace Game
