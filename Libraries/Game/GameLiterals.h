#pragma once
// The game's fixed texts, in one place that the game and the content
// builder both compile: scene names, tags, layers, sorting layers, animator
// parameters, stored enumerator names and preference keys. The content
// writes these names and the scripts look them up, so the two agree by
// construction. A key text must never change once players hold data under
// it. Plain constants only: no engine header, so any program can include it.
#include <cstdint>

namespace GameLiterals
{
// ---- scenes, in build order ------------------------------------------------
inline constexpr const char* kMenuScene = "level0";
inline constexpr const char* kEntryScene = "LevelEntry";
inline constexpr const char* kIntermediateScene = "Intermediate";
inline constexpr const char* kPlayScene = "Play";
inline constexpr const char* kEndingScene = "Ending";
inline constexpr const char* kCreditsScene = "Credits";
inline constexpr const char* kExtrasScene = "Extras";
inline constexpr const char* kLessonsScene = "Lessons";
// The daily course is loaded through the intermediate scene, so its seeded
// state is reset like every other course's.
inline constexpr const char* kCourseScene = kIntermediateScene;

// ---- tags, layers, sorting layers, object names ----------------------------
inline constexpr const char* kBuilderTag = "CourseBuilder";
inline constexpr const char* kMainCameraTag = "MainCamera";
inline constexpr const char* kPieceLayer = "CoursePiece";
inline constexpr const char* kScorePopupSortingLayer = "ScorePopups";
inline constexpr const char* kForegroundSortingLayer = "Foreground";
inline constexpr const char* kCameraObjectName = "GameCamera";

// ---- animator parameters and keys ------------------------------------------
inline constexpr const char* kThrustAParameter = "thrustA";
inline constexpr const char* kThrustBParameter = "thrustB";
inline constexpr const char* kStunnedParameter = "stunned";
inline constexpr const char* kTimeUpParameter = "timeUp";
inline constexpr const char* kIntroTrigger = "intro";
inline constexpr const char* kDebugPointsKey = "p";
inline constexpr const char* kDebugEndRoundKey = "e";
inline constexpr const char* kScreenshotKey = "s";

// ---- stored enumerator names -----------------------------------------------
// WorldId 1 to 10 (index 0 unused). They appear in preference keys and in
// request texts (upper-cased).
inline constexpr const char* kWorldNames[11] = {"",      "Spark", "Drift", "Lessons", "Meadow", "Canyon",
                                                "Glacier", "Reef",  "Ember", "Nebula",  "Summit"};
inline constexpr const char* kGameModeNames[5] = {"Weekly", "Daily", "Level", "Endless", "Crafted"};
inline constexpr const char* kBoardModeNames[3] = {"Local", "Remote", "Both"};
inline constexpr const char* kPlayerTypeNames[7] = {"", "Scout", "Glider", "Brute", "Dart", "Comet", "Titan"};
inline constexpr const char* kOverlayOpacityNames[3] = {"Faint", "Medium", "Strong"};
// The spawn table of each world 1 to 10 by name; the name is part of every
// course key (ghost keys), so it is stored text too.
inline constexpr const char* kSpawnTableNames[11] = {"",           "TableSpark", "TableDrift",  "TableLessons", "TableMeadow", "TableCanyon",
                                                     "TableGlacier", "TableReef", "TableEmber", "TableNebula",  "TableSummit"};

// ---- resource paths --------------------------------------------------------
// A theme's scenery prefab: the prefix + the name of its preset 1 to 9.
inline constexpr const char* kThemeResourcePrefix = "Themes/";
inline constexpr const char* kThemePresetNames[10] = {"", "Forest", "Hills", "Garden", "Meadow", "Canyon", "Glacier", "Shore", "Dunes", "Mesa"};
// The two preview prefabs of the player types.
inline constexpr const char* kPlayerPreviewA = "PreviewA";
inline constexpr const char* kPlayerPreviewB = "PreviewB";

// ---- menu-side resources ---------------------------------------------------
// The menu's panels, each a prefab whose root holds a RectTransform and the
// open-panel component.
inline constexpr const char* kWorldPanelResource = "Menu/WorldPanel";
inline constexpr const char* kStartPanelResource = "Menu/StartPanel";
inline constexpr const char* kGuardedPanelResource = "Menu/GuardedPanel";
inline constexpr const char* kSidePanelResource = "Menu/SidePanel";
inline constexpr const char* kExtraPanelResource = "Menu/ExtraPanel";
inline constexpr const char* kOverlayResource = "Menu/Overlay";
inline constexpr const char* kResultsPanelResource = "Menu/ResultsPanel";
inline constexpr const char* kBoardModePanelResource = "Menu/BoardModePanel";
// A level button's star badge: the prefix + the number of stars 0 to 3.
inline constexpr const char* kStarBadgePrefix = "Menu/StarBadge";

// ---- the data version sent with uploads and events ------------------------
inline constexpr int32_t kDataVersion = 160717;

// ---- preference keys -------------------------------------------------------
inline constexpr const char* kVibrationKey = "opt.vibration";
inline constexpr const char* kSoundKey = "opt.sound";
inline constexpr const char* kMusicKey = "opt.music";
inline constexpr const char* kGhostKey = "opt.ghost";
inline constexpr const char* kClassicCameraKey = "opt.classicCamera";
inline constexpr const char* kCameraFramingKey = "opt.cameraFraming";
inline constexpr const char* kSavedWorldKey = "session.world";
inline constexpr const char* kPlayerTypeKey = "player.type";
inline constexpr const char* kPlayerNameKey = "player.name";
inline constexpr const char* kPlayerLevelKey = "player.level";
inline constexpr const char* kExperienceKey = "player.experience";
inline constexpr const char* kUpgradeKeyPrefix = "upgrade."; // + 0..4
inline constexpr const char* kBestScoreKey = "best.score";
inline constexpr const char* kSavedTextKey = "saved.text";
inline constexpr const char* kBoardModeKey = "board.mode";
inline constexpr const char* kRatingAnsweredKey = "rating.answered";
inline constexpr const char* kPlayTimeKey = "stats.playTime";
inline constexpr const char* kCoinsKey = "stats.coins";
inline constexpr const char* kStoredCountKey = "stats.count";
inline constexpr const char* kCoinTotalKey = "stats.kind6";
inline constexpr const char* kRoundsPlayedKey = "stats.rounds";
inline constexpr const char* kPlaysStartedKey = "stats.plays";
inline constexpr const char* kScreenshotNumberKey = "debug.screenshot";
inline constexpr const char* kIntPrefDefaultKey = "stats.counter"; // an IntPref given no key of its own
// Level keys: prefix + level number + separator + world name, then a suffix.
inline constexpr const char* kLevelKeyPrefix = "level.";
inline constexpr const char* kKeySeparator = ".";
inline constexpr const char* kPlayCountPrefix = "plays.";
inline constexpr const char* kBestScoreSuffix = ".best";
inline constexpr const char* kGradeSuffix = ".grade";
inline constexpr const char* kBestTimeSuffix = ".time";
inline constexpr const char* kPendingUploadSuffix = ".pending";
inline constexpr const char* kBestNameSuffix = ".name";
inline constexpr const char* kUnlockedSuffix = ".unlocked";
inline constexpr const char* kIntroPlayedSuffix = ".intro";
inline constexpr const char* kBoard1TimeSuffix = ".board1.time";
inline constexpr const char* kBoard2TimeSuffix = ".board2.time";
inline constexpr const char* kBoard1NameSuffix = ".board1.name";
inline constexpr const char* kBoard2NameSuffix = ".board2.name";
// Ghosts: prefix + base seed + separator + mode name + separator + table name.
inline constexpr const char* kGhostKeyPrefix = "ghost.";
inline constexpr const char* kGhostBestTimeSuffix = ".best";
inline constexpr const char* kGhostKeyListKey = "ghost.keys";
inline constexpr const char* kGhostVersionKey = "ghost.version";
// Every key of the game starts with one of these, so deleting the game's
// data leaves the engine's own keys (its services') alone.
inline constexpr const char* kGameKeyPrefixes[] = {"opt.", "session.", "player.", "upgrade.", "best.", "saved.", "board.",
                                                   "rating.", "stats.", "debug.", "level.", "plays.", "ghost."};
} // namespace GameLiterals
