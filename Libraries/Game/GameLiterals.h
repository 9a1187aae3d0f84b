#pragma once
// The game's fixed texts, in one place that the game and the content
// builder both compile: scene names, resource paths, tags, layers, sorting
// layers, animator parameters, stored enumerator names and preference keys.
// The content writes these names and the scripts look them up, so the two
// agree by construction. The placement check
// (Tests/Libraries/Game/game_placement_check.py) reads the scene names and
// resource paths that running code names here to know what content loads. A key text must never change once players hold data under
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
// The intro's second actor's log line and the name of the flasher it makes.
inline constexpr const char* kIntroActorBLog = "Intro: the second actor enters";
inline constexpr const char* kIntroFlasherName = "IntroFlasher";
// The triggers of an animated UI button: the button's own default names,
// which the menu buttons' controller answers.
inline constexpr const char* kButtonTriggerNames[4] = {"Normal", "Highlighted", "Pressed", "Disabled"};
// The animator controllers, by resource path: the craft's own, its
// visual's, the intro actors' and the menu buttons'.
inline constexpr const char* kAnimatorControllerResources[4] = {"Animators/Craft", "Animators/CraftVisual", "Animators/IntroActor",
                                                                "Animators/MenuButton"};
inline constexpr const char* kDebugPointsKey = "p";
inline constexpr const char* kDebugEndRoundKey = "e";
// F12: the letter keys hold the switches (kKeyHintText).
inline constexpr const char* kScreenshotKey = "f12";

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
inline constexpr const char* kRecordBannerResource = "Menu/RecordBanner";
inline constexpr const char* kRatePromptResource = "Menu/RatePrompt";
// The music: a set's, the menu's or the round's clip by its index (set 0
// and the menu have 4, set 1 has 1, the round 2).
inline constexpr const char* kMusicSet0Prefix = "Music/Set0/";
inline constexpr const char* kMusicSet1Prefix = "Music/Set1/";
inline constexpr const char* kMenuMusicPrefix = "Music/Menu/";
inline constexpr const char* kRoundMusicPrefix = "Music/Round/";
// The game's page the rating prompt opens.
inline constexpr const char* kStorePageAddress = "https://norva.example/drift";
// A level button's star badge: the prefix + the number of stars 0 to 3.
inline constexpr const char* kStarBadgePrefix = "Menu/StarBadge";

// ---- panels shown over the play scene -------------------------------------------
// The screen a round ends on: a prefab with its own canvas.
inline constexpr const char* kResultsScreenResource = "Menu/ResultsScreen";
// Message popups: the folder + the name of style 0 or of any other style.
inline constexpr const char* kPopupFolder = "Popups/";
inline constexpr const char* kPopupNames[2] = {"Message", "Notice"};
// The hint label a popup that can't be closed empties.
inline constexpr const char* kPopupHintLabelName = "CloseHint";

// ---- the data version sent with uploads and events ------------------------
inline constexpr int32_t kDataVersion = 160717;

// The menu's toast when the stored progress was damaged and starts afresh.
inline constexpr const char* kProgressLostText = "Your saved progress could not be read: the game starts afresh";
// The menu scene's object whose rectangle its notices stand on: a place of
// the title bar clear of the tiles and of every button.
inline constexpr const char* kMenuNoticeArea = "MenuNotice";

// Told at a round's first stun: nothing else says how a stun ends (on a
// desktop it names the prompt key, PromptKeys.h).
inline constexpr const char* kStunHintText = "Tap the craft to recover";
// The keys of a desktop, shown once on the first lesson.
inline constexpr const char* kKeyHintText = "Keys: A S and K L hold the switches, the arrows push and turn, Esc pauses";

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
inline constexpr const char* kKeyHintShownKey = "player.keyHintShown";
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

// ---- course resources -------------------------------------------------------
// Element prefabs: the folder + the name of kind 0..25.
inline constexpr const char* kElementFolder = "Elements/";
inline constexpr const char* kElementNames[26] = {"Spark",  "Gem",    "Star",     "Target",  "Doubler", "Spikes", "Coin",  "Bumper",  "Booster",
                                                  "Magnet", "Rock",   "Crystal",  "SideWall", "Saw",    "Mine",   "Pulse", "Vortex",  "Lantern",
                                                  "Pillar", "Gate",   "Barrel",   "Ring",     "Bell",   "Flame",  "Fan",   "Beacon"};
// The one piece every course is made of, and the lines on its first and last piece.
inline constexpr const char* kPiecePrefab = "Course/Piece";
// A piece's side walls, and the walls that close a gap at its back joint
// (the outer side of a turn, the step where the course's width changes):
// off until the join finds a gap on their side, then laid from the
// previous piece's wall end to this piece's wall start.
inline constexpr const char* kWallRightName = "WallRight";
inline constexpr const char* kWallLeftName = "WallLeft";
inline constexpr const char* kJointWallRight = "JointWallRight";
inline constexpr const char* kJointWallLeft = "JointWallLeft";
inline constexpr const char* kStartLinePrefab = "Course/StartLine";
inline constexpr const char* kFinishLinePrefab = "Course/FinishLine";
inline constexpr const char* kFollowTargetPrefab = "Course/FollowTarget";
inline constexpr const char* kGhostPrefab = "Course/Ghost";
inline constexpr const char* kTapPromptPrefab = "Course/TapPrompt";
inline constexpr const char* kScorePopupPrefab = "Course/ScorePopup";
// Level files: TextAssets at the folder + separator + name.
inline constexpr const char* kLevelFileFolder = "Levels";
inline constexpr const char* kLevelFileSeparator = "/";
inline constexpr const char* kLevelFileNames[2] = {"TextCourse1", "TextCourse2"};
// The keys of a level file: the levels array; per level its marker, factor,
// turn word and rows; per row its grid y and its comma-separated cells.
inline constexpr const char* kLevelsKey = "levels";
inline constexpr const char* kLevelMarkerKey = "id";
inline constexpr const char* kLevelFactorKey = "factor";
inline constexpr const char* kLevelKindKey = "turn";
inline constexpr const char* kLevelRowsKey = "rows";
inline constexpr const char* kRowKey = "y";
inline constexpr const char* kCellsKey = "cells";
// The cell tokens in the order a cell is tested, each placing one element
// of kCellTokenKinds; no token contains another.
inline constexpr const char* kCellTokens[19] = {"barrel", "bumper", "boost", "crystal", "rock",  "lantern", "magnet", "gate", "pillar", "fan",
                                                "coin",   "vortex", "pulse", "mine",    "flame", "spark",   "gem",    "star", "beacon"};
inline constexpr int32_t kCellTokenKinds[19] = {20, 7, 8, 11, 10, 17, 9, 19, 18, 24, 6, 16, 15, 14, 23, 0, 1, 2, 25};
// The turn words of a level: straight (kind 0), left (+15 degrees, kind 1), right (-15 degrees, kind 2).
inline constexpr const char* kDirectionWords[3] = {"straight", "left", "right"};
// The name format of a course piece object: the prefix + its number.
inline constexpr const char* kPieceNamePrefix = "Piece ";

// ---- play scene ---------------------------------------------------------------
// Objects the play scene's behaviours create when the scene has none.
inline constexpr const char* kFollowTargetName = "FollowTarget";
inline constexpr const char* kScoreKeeperName = "ScoreKeeper";
inline constexpr const char* kRoundControllerName = "RoundController";
inline constexpr const char* kRoundFinishFlagName = "RoundFinishFlag";
inline constexpr const char* kUnlockFollowUpName = "UnlockFollowUp";
inline constexpr const char* kRecoveryTimerName = "RecoveryTimer";
// The HUD's objects, as the play scene names them.
inline constexpr const char* kHudCanvasName = "Hud";
inline constexpr const char* kTimeLabelName = "TimeLabel";
inline constexpr const char* kScoreLabelName = "ScoreLabel";
inline constexpr const char* kControlPadName = "ControlPad";
inline constexpr const char* kSwitchNames[4] = {"SwitchA", "SwitchB", "SwitchC", "SwitchD"};
// A switch's face: the child named the switch's name + this.
inline constexpr const char* kSwitchFaceSuffix = "Face";

// ---- round effects and music ---------------------------------------------------
// A praise toast's prefab: the prefix + its screen slot 0, 1 or 2.
inline constexpr const char* kToastPrefabPrefix = "Hud/Toast";
inline constexpr const char* kPlayStatsName = "PlayStats";
inline constexpr const char* kBurstWatcherName = "Stats";
// A stage zone that belongs to no staged target is renamed with this in front.
inline constexpr const char* kStrayStageTriggerPrefix = "[no target] ";
inline constexpr const char* kSoundControllerName = "SoundController";
inline constexpr const char* kMusicSet0Suffix = " (set 0)";
inline constexpr const char* kMusicSet1Suffix = " (set 1)";
inline constexpr const char* kMusicPlaylistRoutine = "MusicPlaylist";
inline constexpr const char* kRoundMusicName = "RoundMusic";
inline constexpr const char* kRoundPlaylistRoutine = "Playlist";
inline constexpr const char* kMenuPlaylistRoutine = "MenuPlaylist";
inline constexpr const char* kBlinkRoutine = "Blink";
inline constexpr const char* kColorCyclerName = "BackgroundColorCycler";

// ---- remote best times, analytics and ghosts ---------------------------------
// The best-time service's address: empty keeps the client off, so a build
// contacts no host unless the scene data or the player's -remoteBaseUrl
// switch names one.
inline constexpr const char* kRemoteBaseUrl = "";
inline constexpr const char* kRemoteLoaderName = "RemoteDataLoader";
// The level-start event and the round event; the world and level keys are
// the same in both.
inline constexpr const char* kLevelStartEvent = "levelStart";
inline constexpr const char* kRoundEvent = "roundEnd";
inline constexpr const char* kEventWorldKey = "world";
inline constexpr const char* kEventLevelKey = "level";
inline constexpr const char* kEventVersionKey = "version";
inline constexpr const char* kEventBuildKey = "build";
inline constexpr const char* kEventTimeKey = "time";
inline constexpr const char* kEventScoreKey = "score";
inline constexpr const char* kEventGradeKey = "grade";
inline constexpr const char* kEventFinishedKey = "roundFinished";
inline constexpr const char* kEventExperienceKey = "experience";
inline constexpr const char* kEventPlayerTypeKey = "playerType";
// The grades' enumerator names, 0 (three stars) to 3 (none).
inline constexpr const char* kGradeNames[4] = {"ThreeStars", "TwoStars", "OneStar", "NoStar"};

// ---- daily goals ---------------------------------------------------------------
// A goal's description stands for its target number with "{target}": the
// catalogue's two goals (items of kind 3, coins of kind 6).
inline constexpr const char* kGoalDescriptions[2] = {"Hit {target} targets", "Collect {target} coins"};
// The catalogue's four rewards, raising upgrade levels 1, 2, 0 and 3.
inline constexpr const char* kGoalRewardTexts[4] = {"Armour +0.3", "Push +0.3", "Turn +0.3", "Speed +0.3"};
inline constexpr const char* kGoalObjectName = "Goal";
inline constexpr const char* kGoalCheckerName = "GoalChecker";
// The goal panel and the reward picker: prefabs laid over the scene's goal
// panel parent.
inline constexpr const char* kGoalPanelResource = "Goals/GoalPanel";
inline constexpr const char* kGoalRewardPickerResource = "Goals/RewardPicker";
// ---- labels, result panels and the player-type choice ------------------------
// The upgrade labels' prefixes: the speed factor's, then levels 0, 1 and 2.
inline constexpr const char* kSpeedFactorPrefix = "Speed x";
inline constexpr const char* kOptionLevelPrefixes[3] = {"Turn ", "Armour ", "Push "};
inline constexpr const char* kCoinsGroupSeparator = ",";
// The round's summary: time, score, then per kind collected its name and count.
inline constexpr const char* kSummaryTimeText = "Time ";
inline constexpr const char* kSummaryScoreText = " s, score ";
inline constexpr const char* kSummaryKindSeparator = ", ";
inline constexpr const char* kSummaryCountSeparator = " x";
// The two optional panels a results screen can spawn over itself.
inline constexpr const char* kResultPanelAResource = "Menu/ResultPanelA";
inline constexpr const char* kResultPanelBResource = "Menu/ResultPanelB";
// A player type's preview: the prefix + the type's prefab name.
inline constexpr const char* kPlayerPreviewPrefix = "";
inline constexpr const char* kPlayerTypeLockPrefix = "Complete ";
// ---- visual effects and debug tools -------------------------------------------
// The vector image the intro swaps in (a vector asset of the menu's resources).
inline constexpr const char* kIntroImageResource = "Intro/Emblem";
// A highlight without a UI graphic marks its object's name with this.
inline constexpr const char* kHighlightMissingPrefix = "NoGraphic_";
// A numbered screenshot: the prefix + its number + the suffix.
inline constexpr const char* kScreenshotPrefix = "screenshot-";
inline constexpr const char* kScreenshotSuffix = ".png";
// The key text a key router hands to its special (erase) callback.
inline constexpr const char* kKeyRouterSpecialKey = "Erase";
// Keys of the engine's key table: the platform's back, and the keyboard's erase.
inline constexpr const char* kBackKey = "escape";
inline constexpr const char* kEraseKey = "backspace";
} // namespace GameLiterals
