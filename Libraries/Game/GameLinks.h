#pragma once
// The links between parts of the game that sit in libraries apart (the
// model and round in norva_game, the screens, pad and lessons' stage in
// norva_game_menu): each part that a lower one calls installs itself where
// the lower one looks. They are installed together, once, by Install, which
// the game's image registers to run as the managed runtime starts
// (GameLinks.cpp): this list is every link the game makes.
namespace Game
{
struct GameLinks
{
    static void Install();

    // Each is defined in the source of the part it installs.
    static void LinkSwitchesToCraft();     // play/ControlPad.cpp: the craft shows and hides the switches
    static void LinkMusicOption();         // audio/Music.cpp: the music option turns the playlist on and off
    static void LinkResultsToRound();      // panels/ResultsScreen.cpp: the round's end opens the results
    static void LinkPopupsToCourse();      // panels/Popups.cpp: the course builder's messages queue as popups
    static void LinkLessonStage();         // lessons/LessonStage.cpp: the lessons act on the play scene
};
} // namespace Game
