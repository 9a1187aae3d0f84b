#include <gtest/gtest.h>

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
TEST(ContentLiterals, TheGameModelContentNamesTheLiteralsScenes)
{
    std::ifstream file(std::string(NORVA_GAMEMODEL_CONTENT) + "/globalgamemanagers.json");
    ASSERT_TRUE(file) << NORVA_GAMEMODEL_CONTENT;
    std::stringstream text;
    text << file.rdbuf();
    JsonNodePtr root = JsonTreeParser::Parse(text.str());
    ASSERT_TRUE(root);
    std::vector<std::string> scenes;
    for (const JsonNodePtr& object : root->GetByKey("objects")->Children())
        if (JsonTreeNode::ToStringValue(object->GetByKey("class")) == "BuildSettings")
            for (const JsonNodePtr& scene : object->GetByKey("fields")->GetByKey("scenes")->Children())
                scenes.push_back(scene->GetValue());
    namespace L = GameLiterals;
    EXPECT_EQ(scenes, (std::vector<std::string>{L::kMenuScene, L::kEntryScene, L::kIntermediateScene, L::kPlayScene}));
}
} // namespace
} // namespace Game
