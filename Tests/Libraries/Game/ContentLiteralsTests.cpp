#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/json/JsonTree.h"

namespace Game
{
namespace
{
// The scene list the game model's content builds, read with the game's own
// parser: the scene loader asks for scenes by the literals' names, so the
// build order there is the literals' (menu, entry, intermediate, play).
// A content folder's global managers, read with the game's own parser;
// null when the file is missing.
JsonNodePtr ReadManagers(const std::string& folder)
{
    std::ifstream file(folder + "/globalgamemanagers.json");
    if (!file)
        return nullptr;
    std::stringstream text;
    text << file.rdbuf();
    return JsonTreeParser::Parse(text.str());
}

TEST(ContentLiterals, TheGameModelContentNamesTheLiteralsScenes)
{
    JsonNodePtr root = ReadManagers(NORVA_GAMEMODEL_CONTENT);
    ASSERT_TRUE(root) << NORVA_GAMEMODEL_CONTENT;
    std::vector<std::string> scenes;
    for (const JsonNodePtr& object : root->GetByKey("objects")->Children())
        if (JsonTreeNode::ToStringValue(object->GetByKey("class")) == "BuildSettings")
            for (const JsonNodePtr& scene : object->GetByKey("fields")->GetByKey("scenes")->Children())
                scenes.push_back(scene->GetValue());
    namespace L = GameLiterals;
    EXPECT_EQ(scenes, (std::vector<std::string>{L::kMenuScene, L::kEntryScene, L::kIntermediateScene, L::kPlayScene}));
}

JsonNodePtr ManagerFields(const JsonNodePtr& root, const std::string& className)
{
    for (const JsonNodePtr& object : root->GetByKey("objects")->Children())
        if (JsonTreeNode::ToStringValue(object->GetByKey("class")) == className)
            return object->GetByKey("fields");
    return nullptr;
}

std::vector<std::string> Values(const JsonNodePtr& array, const char* key = nullptr)
{
    std::vector<std::string> values;
    for (const JsonNodePtr& entry : array->Children())
        values.push_back(key ? entry->GetByKey(key)->GetValue() : entry->GetValue());
    return values;
}

bool Holds(const std::vector<std::string>& values, const std::string& value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The game's content: its scene list is the literals' in build order, its
// tag manager knows the tag, layer and sorting layers the scripts look up,
// and its resource container holds every menu-side path the scripts load
// (the container's paths are lower case).
TEST(ContentLiterals, TheGameContentNamesTheLiteralsScenesLayersAndMenuResources)
{
    JsonNodePtr root = ReadManagers(NORVA_GAME_CONTENT);
    ASSERT_TRUE(root) << NORVA_GAME_CONTENT;
    namespace L = GameLiterals;
    EXPECT_EQ(Values(ManagerFields(root, "BuildSettings")->GetByKey("scenes")),
              (std::vector<std::string>{L::kMenuScene, L::kEntryScene, L::kIntermediateScene, L::kPlayScene, L::kEndingScene, L::kCreditsScene,
                                        L::kExtrasScene, L::kLessonsScene}));
    JsonNodePtr tags = ManagerFields(root, "TagManager");
    EXPECT_TRUE(Holds(Values(tags->GetByKey("tags")), L::kBuilderTag));
    EXPECT_TRUE(Holds(Values(tags->GetByKey("layers")), L::kPieceLayer));
    const std::vector<std::string> sortingLayers = Values(tags->GetByKey("m_SortingLayers"), "name");
    EXPECT_TRUE(Holds(sortingLayers, L::kScorePopupSortingLayer));
    EXPECT_TRUE(Holds(sortingLayers, L::kForegroundSortingLayer));
    const std::vector<std::string> paths = Values(ManagerFields(root, "ResourceManager")->GetByKey("m_Container"), "first");
    std::vector<std::string> menuPaths = {L::kWorldPanelResource, L::kStartPanelResource, L::kGuardedPanelResource, L::kSidePanelResource,
                                          L::kExtraPanelResource, L::kOverlayResource,    L::kResultsPanelResource, L::kBoardModePanelResource};
    for (int stars = 0; stars < 4; ++stars)
        menuPaths.push_back(L::kStarBadgePrefix + std::to_string(stars));
    menuPaths.push_back(L::kResultsScreenResource);
    menuPaths.push_back(L::kIntroImageResource);
    for (const char* popup : L::kPopupNames)
        menuPaths.push_back(std::string(L::kPopupFolder) + popup);
    menuPaths.push_back(L::kGoalPanelResource);
    menuPaths.push_back(L::kGoalRewardPickerResource);
    for (std::string path : menuPaths)
    {
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_TRUE(Holds(paths, path)) << path;
    }
}
// The camera's follow target made again after a respawn is found by its
// marker: the prefab must carry it.
TEST(ContentLiterals, TheFollowTargetPrefabCarriesItsMarker)
{
    std::ifstream file(std::string(NORVA_GAME_CONTENT) + "/course/sharedassets3.json");
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    JsonNodePtr objects = JsonTreeParser::Parse(text.str())->GetByKey("objects");
    std::vector<std::string> scripts;
    for (int32_t i = 0; i < objects->Count(); ++i)
    {
        JsonNodePtr object = objects->GetAt(i);
        if (object->GetByKey("fields")->GetByKey("m_GameObject")->GetByKey("ref")->GetValue() == "FollowTarget")
            scripts.push_back(object->GetByKey("fields")->GetByKey("m_Script")->GetByKey("class")->GetValue());
    }
    EXPECT_TRUE(Holds(scripts, "Game.FollowTargetMarker"));
}
} // namespace
} // namespace Game
