// The content builder end to end, through the norva-content executable: the
// first-run content is built, dumped again and compared field by field with
// its descriptions; broken descriptions fail naming object and field.
#include <gtest/gtest.h>

#include <cfloat>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Checksum.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/player/loading/RuntimeSceneManager.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Tests/common/LogCapture.h"
#include "Runtime/sprites/Sprite.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"

namespace
{
// What one run of the tool left behind. The status decides success or failure. The output is kept
// whatever the status is, because the tests search it for the exact reason and print it when an
// expectation fails.
struct Result
{
    // The tool's exit code, or -1 when the pipe could not be opened or the process did not exit
    // normally. The tests expect 0 for a finished build or dump, 1 for a refused description and 2
    // for a call without arguments.
    int status;
    std::string output;
};

// Runs the tool; stdout and stderr together. environment: assignments
// placed before the command.
Result RunTool(const std::string& arguments, const std::string& environment = std::string())
{
    // The text is a shell command line. Assignments in front of the command hold for that one
    // process and leave the test's own environment as it is. The arguments are pasted in unquoted,
    // so callers wrap paths with Quoted. popen reads standard output alone, hence 2>&1, without
    // which messages written to standard error could not be searched.
    const std::string command = environment + " '" + NORVA_CONTENT_TOOL + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // Starts at -1, which equals none of the exit codes the tests compare with, so a command that
    // could not be started does not pass for a build. A test that merely expects a status other
    // than 0 would accept -1, which is why those tests also look for a message.
    Result result{-1, ""};
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t read;
    // Reads until the tool closes its end. The count from fread goes into append, so a full buffer
    // needs no terminator and zero bytes stay in the text. The pipe has to be drained before
    // pclose: closing the reading end early would cut off a tool that is still writing.
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, read);
    // pclose returns a wait status and not the exit code itself: a tool that exits with 1 arrives
    // here as 256 on Linux. The macros take the code out, and anything but a normal exit becomes
    // -1.
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Returns the file's bytes unchanged, which the byte-for-byte comparisons of built files rely on.
// A file that cannot be opened gives an empty string and no error, so comparing two reads proves
// something only when one side is known to have content.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives every test a folder of its own below /tmp and removes it afterwards. Descriptions, bundles
// and decoys go into that folder, so tests can use the same names, such as "content" and "bundle",
// without meeting each other, and the source tree is only read.
class ContentTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place with a unique ending, so the pattern has
        // to be a writable array on the stack and not a pointer to a literal.
        char pattern[] = "/tmp/norva-content-XXXXXX";
        // A fatal failure in SetUp makes googletest skip the test body, so a body can count on
        // m_Folder naming an existing folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // The overload with an error code does not throw. A folder that cannot be removed
        // completely therefore does not turn a passed test into a failed one.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // Single quotes keep the shell from splitting a path at spaces or expanding anything in it, as
    // for the file "norva default resources". The path itself must not contain a single quote,
    // since that would end the quoting.
    std::string Quoted(const std::filesystem::path& path) const { return "'" + path.string() + "'"; }
    // Builds the content folders (quoted, in order) into m_Folder/bundle and
    // reads back the dumped objects of one of its files.
    void BuildAndDump(const std::string& folders, const char* file, rapidjson::Document& dumped)
    {
        // The checks are ASSERT macros, which need a function returning void; that is why the
        // document is handed back through a parameter. They leave this function only, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop their own body as well.
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + folders);
        ASSERT_EQ(build.status, 0) << build.output;
        const Result dump = RunTool("--dump " + Quoted(m_Folder / "bundle" / "Data" / file));
        ASSERT_EQ(dump.status, 0) << dump.output;
        // RapidJSON leaves a fresh document null when parsing fails, so the single IsObject check
        // below catches a syntax error, text around the JSON and a root of another type alike. The
        // message then shows the raw output.
        dumped.Parse(dump.output.c_str());
        ASSERT_TRUE(dumped.IsObject()) << dump.output;
    }

    // The root of whatever the test writes; set in SetUp, removed in TearDown. Tests choose
    // separate children for separate builds, for example "bundle" and "other", when a later check
    // must not see the result of an earlier build.
    std::filesystem::path m_Folder;
};

// Positions in order: map pairs ({"first", "second"}) by their value text,
// anything else as it is.
std::vector<rapidjson::SizeType> PairOrder(const rapidjson::Value& array)
{
    // Begins with the identity order 0, 1, 2 and so on, which is also the answer for arrays that
    // are not maps with text values. The array itself is not moved; the caller indexes it through
    // this list.
    std::vector<rapidjson::SizeType> order(array.Size());
    for (rapidjson::SizeType i = 0; i < array.Size(); ++i)
        order[i] = i;
    // One element that is no pair, or whose second is not a string, is enough to keep the stored
    // order for the whole array. The test also protects the sort below, which reads second as a
    // string without asking. An empty array passes through and yields an empty order.
    for (const auto& element : array.GetArray())
        if (!element.IsObject() || !element.HasMember("first") || !element.HasMember("second") || !element["second"].IsString())
            return order;
    // Sorts positions and not elements: pairs whose values are "z" and "m" give the order {1, 0}.
    // Because the sort is stable, pairs with equal values keep their stored sequence on both sides
    // and are still matched one to one.
    std::stable_sort(order.begin(), order.end(), [&array](rapidjson::SizeType a, rapidjson::SizeType b) {
        return std::strcmp(array[a]["second"].GetString(), array[b]["second"].GetString()) < 0;
    });
    return order;
}

// The described value (symbolic references resolved by name) against the
// dumped one: every described member must be there with the same value;
// floats within single precision.
void ExpectSame(const rapidjson::Value& described, const rapidjson::Value& dumped, const std::map<std::string, int64_t>& names,
                const std::string& where)
{
    // Has to come before the general object case. A described {"ref": "Back"} is dumped as
    // {"m_FileID": 0, "m_PathID": 2}, so a member-by-member comparison would look for a member
    // "ref" that no dump contains.
    if (described.IsObject() && described.HasMember("ref"))
    {
        ASSERT_TRUE(dumped.IsObject()) << where;
        // Into another file: an external file ID (names are per file).
        if (described.HasMember("file"))
        {
            // The names map holds the objects of one file, so the target's path ID in another file
            // cannot be looked up here. What is checked is that the reference leaves this file,
            // which a file ID other than 0 says.
            EXPECT_NE(dumped["m_FileID"].GetInt(), 0) << where;
            return;
        }
        // A name missing from the map stops this comparison before the iterator is used. With the
        // name found, the reference must stay in the same file, file ID 0, and carry the path ID
        // the description gave that object.
        const auto found = names.find(described["ref"].GetString());
        ASSERT_NE(found, names.end()) << where;
        EXPECT_EQ(dumped["m_FileID"].GetInt(), 0) << where;
        EXPECT_EQ(dumped["m_PathID"].GetInt64(), found->second) << where;
        return;
    }
    if (described.IsObject())
    {
        ASSERT_TRUE(dumped.IsObject()) << where;
        // Walks the described members only. The dump may hold more, such as defaults of fields the
        // description leaves out, and those are accepted here; a test that cares about one looks
        // for it in the dump's text.
        for (const auto& member : described.GetObject())
        {
            const std::string name = member.name.GetString();
            ASSERT_TRUE(dumped.HasMember(member.name)) << where << "." << name;
            // The growing path is what a failure prints, for instance
            // "level0:19.m_LocalPosition.x". A fatal failure inside the call returns from that
            // call alone, so the remaining members are still compared and one run reports several
            // differences.
            ExpectSame(member.value, dumped[member.name], names, where + "." + name);
        }
        return;
    }
    if (described.IsArray())
    {
        ASSERT_TRUE(dumped.IsArray()) << where;
        // Arrays must agree in length, unlike objects, where extra dumped members are allowed. The
        // equal sizes also make the indexing through both orders below valid.
        ASSERT_EQ(described.Size(), dumped.Size()) << where;
        // A map keyed by references into other files is stored in the order
        // of the instance IDs the builder gave them: pairs are matched by value.
        const std::vector<rapidjson::SizeType> describedOrder = PairOrder(described), dumpedOrder = PairOrder(dumped);
        // Position i of both orders names the elements that belong together. For plain arrays that
        // is element i on both sides; for maps with text values it is the i-th pair by value. The
        // path shows the described index, the one a reader finds in the JSON source.
        for (rapidjson::SizeType i = 0; i < described.Size(); ++i)
            ExpectSame(described[describedOrder[i]], dumped[dumpedOrder[i]], names, where + "[" + std::to_string(describedOrder[i]) + "]");
        return;
    }
    if (described.IsNumber())
    {
        ASSERT_TRUE(dumped.IsNumber()) << where;
        // A description says 0.1 as a double, while the dump prints the stored float, about
        // 0.100000001. Casting both to float makes them equal. Integers take the same cast, so
        // this comparison is exact for them up to 2^24; path IDs of references are compared as
        // 64-bit integers above.
        EXPECT_EQ(float(described.GetDouble()), float(dumped.GetDouble())) << where;
        return;
    }
    // Strings, booleans and null are left. RapidJSON compares type and value, so a described true
    // does not match a dumped 1.
    EXPECT_TRUE(described == dumped) << where;
}
} // namespace

// Dumps every serialized file the descriptions of content describe from the
// built bundle and compares it field by field with its description; calls
// check with the file name and the dump's text. The number of files compared.
template<class Check>
int ExpectBuiltLikeDescribed(const std::filesystem::path& content, const std::filesystem::path& bundle, Check check)
{
    // The function returns a number, which rules out ASSERT macros, as they return without a
    // value. Problems are recorded with EXPECT or ADD_FAILURE and the loop goes on to the next
    // description, so one broken file does not hide the others.
    int filesCompared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(content))
    {
        // Pictures, shader texts and subfolders lie beside the descriptions and are passed over;
        // subfolders are not entered. The directory's order is unspecified, so the check callback
        // has to go by the file name it receives.
        if (entry.path().extension() != ".json")
            continue;
        rapidjson::Document description;
        description.Parse(ReadFile(entry.path()).c_str());
        EXPECT_TRUE(description.IsObject()) << entry.path();
        // Descriptions of property lists and of copied files carry no "objects" and produce no
        // serialized file to dump. They are skipped and not counted in the returned number.
        if (!description.IsObject() || !description.HasMember("objects"))
            continue;
        const std::string file = description["file"].GetString();
        // The name of the built file comes from the description's "file" and not from the JSON
        // file's own name. Serialized files are found in the bundle's Data folder.
        const Result dump = RunTool("--dump '" + (bundle / "Data" / file).string() + "'");
        EXPECT_EQ(dump.status, 0) << dump.output;
        rapidjson::Document dumped;
        dumped.Parse(dump.output.c_str());
        // A dump that does not parse is reported with its text and left out of the count, so the
        // caller's expectation on the number of files fails too.
        if (!dumped.IsObject())
        {
            ADD_FAILURE() << dump.output;
            continue;
        }
        const rapidjson::Value& dumpedObjects = dumped["objects"];
        // A scene that describes no lightmap settings gets empty ones.
        const auto isLightmapSettings = [](const rapidjson::Value& object) { return std::string(object["class"].GetString()) == "LightmapSettings"; };
        // rfind with start 0 can match at position 0 only, which makes it a test for the prefix:
        // "level0" passes, "sharedassets0.assets" does not. Both conditions are needed, since a
        // scene that describes its own lightmap settings gets no second object.
        const bool addsLightmapSettings = file.rfind("level", 0) == 0 && std::none_of(description["objects"].Begin(), description["objects"].End(), isLightmapSettings);
        // An exact count catches objects the builder dropped as well as ones it added. A scene
        // with three described objects and no lightmap settings among them must dump four.
        EXPECT_EQ(dumpedObjects.Size(), description["objects"].Size() + (addsLightmapSettings ? 1 : 0)) << file;
        if (addsLightmapSettings)
            EXPECT_TRUE(isLightmapSettings(dumpedObjects[dumpedObjects.Size() - 1])) << file;

        // Filled from the whole list before anything is compared, because a reference may name an
        // object that is described further down. Objects without a name cannot be the target of a
        // "ref" and are left out.
        std::map<std::string, int64_t> names;
        for (const auto& object : description["objects"].GetArray())
            if (object.HasMember("name"))
                names[object["name"].GetString()] = object["pathID"].GetInt64();
        for (const auto& object : description["objects"].GetArray())
        {
            // Objects are matched by path ID, the identity that references use, so the comparison
            // does not depend on the order in which the dump lists them.
            const int64_t pathID = object["pathID"].GetInt64();
            const rapidjson::Value* match = nullptr;
            for (const auto& candidate : dumpedObjects.GetArray())
                if (candidate["pathID"].GetInt64() == pathID)
                    match = &candidate;
            if (match == nullptr)
            {
                ADD_FAILURE() << file << " path ID " << pathID;
                continue;
            }
            EXPECT_STREQ((*match)["class"].GetString(), object["class"].GetString());
            // Objects may come without "fields", such as a shader made from a description file.
            // For those the presence of the path ID and the class name are what is compared.
            if (object.HasMember("fields"))
                ExpectSame(object["fields"], (*match)["fields"], names, file + ":" + std::to_string(pathID));
        }
        // The callback runs after the generic comparison and gets the raw dump. It can look for
        // what the description does not state, such as defaults, or count objects.
        check(file, dump.output);
        ++filesCompared;
    }
    return filesCompared;
}

// Builds the first-run content, checks the property list at the bundle's root and then has each
// serialized file compared with its description. The callback adds one search for text that the
// description alone cannot confirm.
TEST_F(ContentTool, FirstRunContentSurvivesBuildAndDump)
{
    const std::filesystem::path content = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "firstrun";
    const std::filesystem::path bundle = m_Folder / "FirstRun";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    // The property list lies at the root of the bundle, beside the Data folder that takes the
    // serialized files.
    EXPECT_TRUE(std::filesystem::is_regular_file(bundle / "Info.plist"));
    EXPECT_NE(ReadFile(bundle / "Info.plist").find("<key>CFBundleIdentifier</key>"), std::string::npos);

    const int filesCompared = ExpectBuiltLikeDescribed(content, bundle, [](const std::string& file, const std::string& dump) {
        // The script component's fields come through its script's instance:
        // the authored speed, the default of the field left out and the
        // authored array of the script's own struct.
        if (file == "level0")
        {
            // The pieces are matched as one run of text, so the order of the fields counts as
            // well. The script reference leaves the file, file ID 2, and names path ID 2, which is
            // the DrifterScript object. "updates" and the empty "anchor" are not authored and show
            // the class's defaults.
            EXPECT_NE(dump.find(R"("m_Script":{"m_FileID":2,"m_PathID":2},"m_Name":"","updates":0,"speed":0.25,)"
                                R"("waypoints":[{"x":1.5,"y":-2.0},{"x":3.0,"y":0.25}],"anchor":{"m_FileID":0,"m_PathID":0}})"),
                      std::string::npos)
                << dump;
        }
    });
    // The number guards the comparison itself: with a wrong folder, or descriptions that were
    // skipped, the loop would find nothing to object to and the test would pass without having
    // compared anything.
    EXPECT_EQ(filesCompared, 4);
}

// Particle systems and their renderers are written through their own
// transfers: every module record the scene sets comes back as described.
TEST_F(ContentTool, ParticleContentSurvivesBuildAndDump)
{
    // The built-in folder is built into the same bundle but not compared: ExpectBuiltLikeDescribed
    // is given the particles folder, so the count of 4 is of that folder's files.
    const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
    const std::filesystem::path bundle = m_Folder / "Particles";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(source / "builtin") + " " + Quoted(source / "particles"));
    ASSERT_EQ(build.status, 0) << build.output;
    int systems = 0;
    const int filesCompared = ExpectBuiltLikeDescribed(source / "particles", bundle, [&systems](const std::string& file, const std::string& dump) {
        if (file != "level0")
            return;
        // The closing quote and comma in the pattern keep "ParticleSystemRenderer" from being
        // counted as a system. Searching on from at + 1 makes sure the same match is not found
        // again.
        for (size_t at = dump.find(R"("class":"ParticleSystem",)"); at != std::string::npos; at = dump.find(R"("class":"ParticleSystem",)", at + 1))
            ++systems;
    });
    // Four files compared and five systems found. Without the second number, a scene that had lost
    // its systems in both description and dump would still compare as equal.
    EXPECT_EQ(filesCompared, 4);
    EXPECT_EQ(systems, 5);
}

// The light-probe object keeps its probes, coefficients and tetrahedra
// through the build; the launch images are copied to the bundle's root as
// they are, and a copy may name only a file of the content folder itself.
TEST_F(ContentTool, LightProbesAndLaunchImagesSurviveTheBuild)
{
    // Two separate builds, each into its own bundle, followed by refused copies. The folders
    // before the last on each command line supply what the last one builds on, so their order
    // matters.
    const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
    const std::filesystem::path bundle = m_Folder / "Probes";
    Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(source / "builtin") + " " + Quoted(source / "lit-shaders") + " " +
                           Quoted(source / "light-probes"));
    ASSERT_EQ(build.status, 0) << build.output;
    rapidjson::Document described;
    described.Parse(ReadFile(source / "light-probes" / "sharedassets0.json").c_str());
    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "sharedassets0.assets"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(described.IsObject() && dumped.IsObject());
    // Returns a pointer into the document it was given, or nullptr when no object has the class.
    // The pointers are used while both documents are alive and unchanged.
    const auto probesOf = [](const rapidjson::Value& objects) -> const rapidjson::Value* {
        for (const auto& object : objects.GetArray())
            if (std::string(object["class"].GetString()) == "LightProbes")
                return &object["fields"];
        return nullptr;
    };
    const rapidjson::Value* from = probesOf(described["objects"]);
    const rapidjson::Value* to = probesOf(dumped["objects"]);
    ASSERT_TRUE(from != nullptr && to != nullptr) << dump.output;
    // The name map is empty, which is enough because the probe data names no object of its file. A
    // symbolic reference within the file would fail here as an unknown name.
    ExpectSame(*from, *to, {}, "LightProbes");

    const std::filesystem::path launch = m_Folder / "Launch";
    build = RunTool("--out " + Quoted(launch) + " " + Quoted(source / "builtin") + " " + Quoted(source / "launch-screen"));
    ASSERT_EQ(build.status, 0) << build.output;
    // The description chooses the name in the bundle, and the source's name in the content folder
    // differs. Comparing all bytes shows that the picture was copied and not decoded and written
    // anew.
    EXPECT_EQ(ReadFile(launch / "LaunchImage-700-Landscape.png"), ReadFile(source / "launch-screen" / "launch-landscape.png"));
    EXPECT_EQ(ReadFile(launch / "LaunchImage-700-Portrait.png"), ReadFile(source / "launch-screen" / "launch-portrait.png"));

    const std::filesystem::path content = m_Folder / "copies";
    std::filesystem::create_directories(content);
    // One copy is refused by the form of its name, before any file is looked at; the other has a
    // proper name but no file behind it. Both must leave no bundle folder at all.
    const struct
    {
        const char* copy;
        const char* message;
    } refused[] = {{"../secret.png", "\"copy\" must be a plain file name of the content folder"}, {"missing.png", "could not be copied"}};
    for (const auto& row : refused)
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the tool starts reading. The same holds for the other descriptions the tests
        // write this way.
        std::ofstream(content / "image.json", std::ios::trunc) << R"({"file":"Launch.png","copy":")" << row.copy << R"("})";
        build = RunTool("--out " + Quoted(m_Folder / "copied") + " " + Quoted(content));
        EXPECT_NE(build.status, 0) << row.copy;
        EXPECT_NE(build.output.find(row.message), std::string::npos) << build.output;
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "copied")) << row.copy;
    }
}

// A script field authored with the wrong JSON type stops the build like any
// other field, naming the object and the field; nothing is written.
TEST_F(ContentTool, ScriptFieldOfTheWrongTypeFailsNamingObjectAndField)
{
    // Works on a copy, so the described content in the source tree stays as it is. Copying a
    // folder without the recursive option takes the files directly in it and no subfolders.
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::copy(std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "firstrun", content);
    std::string level = ReadFile(content / "level0.json");
    const size_t speed = level.find(R"("speed": 0.25)");
    // The edit depends on the exact spelling in the repository's description, down to the space
    // after the colon. If that text changes, the test stops here with a clear cause; replacing at
    // npos would throw instead.
    ASSERT_NE(speed, std::string::npos);
    level.replace(speed, std::strlen(R"("speed": 0.25)"), R"("speed": "fast")");
    std::ofstream(content / "level0.json", std::ios::trunc) << level;

    const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    EXPECT_EQ(build.status, 1);
    // The expected text shows the form shared by such messages: the built file, the object's name
    // and path ID, its class, the field, then the reason. Matching the whole of it makes sure the
    // failure is the intended one and not some other refusal.
    EXPECT_NE(build.output.find(R"(level0: object "DrifterBehaviour" (path ID 19) (ManagedBehaviour), field "speed": wrong type, expected a number)"),
              std::string::npos)
        << build.output;
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "level0"));
}

// Script content the player could not run stops the build naming the
// object, the field and the class: an array field given an object or a
// number, a reference field naming an object of another class, and a
// script naming an assembly the scripting manager doesn't list, a class its
// image doesn't hold or its class under the wrong namespace.
TEST_F(ContentTool, ScriptContentThePlayerCannotRunFailsNamingObjectFieldAndClass)
{
    // Each case replaces one piece of a first-run description and states the message it must
    // cause. The edited text is still valid JSON, so what refuses it is the check on the script's
    // data and not the parser.
    const struct
    {
        const char* file;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"level0.json", R"("waypoints": [{"x": 1.5, "y": -2}, {"x": 3, "y": 0.25}])", R"("waypoints": {"x": 1.5})",
         R"(level0: object "DrifterBehaviour" (path ID 19) (ManagedBehaviour), field "waypoints": wrong type, expected an array)"},
        {"level0.json", R"("waypoints": [{"x": 1.5, "y": -2}, {"x": 3, "y": 0.25}])", R"("waypoints": 3)",
         R"(level0: object "DrifterBehaviour" (path ID 19) (ManagedBehaviour), field "waypoints": wrong type, expected an array)"},
        {"level0.json", R"("speed": 0.25,)", R"("speed": 0.25, "anchor": {"ref": "Drifter"},)",
         R"(level0: object "DrifterBehaviour" (path ID 19) (ManagedBehaviour), field "anchor": wrong type, expected a reference to a Transform, not a GameObject)"},
        {"globalgamemanagers.assets.json", R"("m_AssemblyName": "FirstRunScripts.dll")", R"("m_AssemblyName": "Other.dll")",
         R"(globalgamemanagers.assets: object "DrifterScript" (path ID 2), field "m_AssemblyName": the assembly "Other.dll" of class "FirstRun.Drifter" is not one of the scripting manager's m_AssemblyNames)"},
        {"globalgamemanagers.assets.json", R"("m_ClassName": "Drifter")", R"("m_ClassName": "Driftr")",
         R"(globalgamemanagers.assets: object "DrifterScript" (path ID 2), field "m_ClassName": the assembly "FirstRunScripts.dll" has no class "FirstRun.Driftr")"},
        {"globalgamemanagers.assets.json", R"("m_Namespace": "FirstRun")", R"("m_Namespace": "SecondRun")",
         R"(globalgamemanagers.assets: object "DrifterScript" (path ID 2), field "m_Namespace": the assembly "FirstRunScripts.dll" has no class "SecondRun.Drifter"; its class of that name is "FirstRun.Drifter")"},
    };
    for (const auto& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        // Starts every round from a fresh copy. Edits would otherwise add up and an earlier fault
        // could answer for a later case; besides, copying over existing files is an error without
        // an overwrite option.
        std::filesystem::remove_all(content);
        std::filesystem::copy(std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "firstrun", content);
        std::string text = ReadFile(content / c.file);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::strlen(c.from), c.to);
        std::ofstream(content / c.file, std::ios::trunc) << text;

        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        EXPECT_EQ(build.status, 1) << c.to;
        EXPECT_NE(build.output.find(c.expected), std::string::npos) << build.output;
        // The bundle path is shared by the rounds. That works because a refused build writes
        // nothing, so a level0 found here could come only from a round that wrote where it should
        // have refused.
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "level0")) << c.to;
    }
}

// The example game: the global managers of a game without scripts, and the
// one scene of Libraries/ExampleScripts, whose script component names its
// class directly. from -> to edits the scene first.
class ExampleGame : public ContentTool
{
protected:
    // Prepares the scene, applies up to two edits and runs the build. Without arguments the scene
    // is built as it lies in the library. The first edit must find its text, and a miss is
    // recorded as a failure; the second is applied where its text is found after the first.
    Result Build(const char* from = nullptr, const char* to = nullptr, const char* from2 = nullptr, const char* to2 = nullptr)
    {
        const std::filesystem::path scene = m_Folder / "scene";
        // A test may call Build repeatedly, and the table-driven one does. Removing the scene here
        // and the bundle further down makes each call independent of the one before it.
        std::filesystem::remove_all(scene);
        std::filesystem::create_directories(scene);
        std::filesystem::copy(std::filesystem::path(NORVA_SOURCE_DIR) / "Libraries" / "ExampleScripts" / "content", scene);
        if (from != nullptr)
        {
            std::string text = ReadFile(scene / "level0.json");
            size_t at = text.find(from);
            // EXPECT and not ASSERT, since the function returns a Result. The check below it then
            // keeps the replacement from being tried at npos.
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos)
                text.replace(at, std::strlen(from), to);
            if (from2 != nullptr && (at = text.find(from2)) != std::string::npos)
                text.replace(at, std::strlen(from2), to2);
            std::ofstream(scene / "level0.json", std::ios::trunc) << text;
        }
        std::filesystem::remove_all(m_Folder / "bundle");
        // The base folder with the global managers comes first and the scene second; both go into
        // one bundle. The scene folder describes no managers, so the script's record and its image
        // have to be added to what the base folder describes.
        return RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(std::filesystem::path(NORVA_SOURCE_DIR) / "Tests" / "fixtures" / "script-game-base") +
                       " " + Quoted(scene));
    }
};

// The builder writes the script record of a class named directly, where the
// global managers keep scripts and in their preload data, and the scripting
// manager opens the class's image and lists the record.
TEST_F(ExampleGame, AScriptNamedByItsClassGetsItsRecordAndItsImageOpened)
{
    // Looks at two files of one build: the managers file, whose scripting manager must list the
    // image and the record, and the assets file, which must hold the record and preload it.
    const Result build = Build();
    ASSERT_EQ(build.status, 0) << build.output;
    const Result managers = RunTool("--dump " + Quoted(m_Folder / "bundle" / "Data" / "globalgamemanagers"));
    ASSERT_EQ(managers.status, 0) << managers.output;
    // The engine's image comes first and the image of the scene's script follows. The scene named
    // just the class "Example.Mover", so the builder had to find the image that holds it.
    EXPECT_NE(managers.output.find(R"("m_AssemblyNames":["NorvaEngine.dll","ExampleScripts.dll"])"), std::string::npos) << managers.output;
    // The scripting manager reaches the record through file ID 2 because the record lives in
    // another file. Its path ID 2 is the one looked for in that other file next.
    EXPECT_NE(managers.output.find(R"("m_Scripts":[{"m_FileID":2,"m_PathID":2}])"), std::string::npos) << managers.output;
    const Result assets = RunTool("--dump " + Quoted(m_Folder / "bundle" / "Data" / "globalgamemanagers.assets"));
    ASSERT_EQ(assets.status, 0) << assets.output;
    EXPECT_NE(assets.output.find(R"({"class":"ManagedScript","pathID":2,"fields":{"m_Name":"Mover")"), std::string::npos) << assets.output;
    EXPECT_NE(assets.output.find(R"("m_ClassName":"Mover","m_Namespace":"Example","m_AssemblyName":"ExampleScripts.dll")"), std::string::npos)
        << assets.output;
    // The preload list keeps the entry it had, an object of another file, and gains the record.
    // The record's file ID is 0 here because the list is stored in the same file as the record.
    EXPECT_NE(assets.output.find(R"("m_Assets":[{"m_FileID":1,"m_PathID":10750},{"m_FileID":0,"m_PathID":2}])"), std::string::npos) << assets.output;
}

// A misspelt class, field or class kind stops the build naming the file, the
// object and the field; nothing is written.
TEST_F(ExampleGame, AScriptNamedByItsClassIsCheckedAgainstTheLinkedImages)
{
    // The class, the combination of keys and the fields are each broken in turn. A class that
    // exists under another namespace gets a hint with its full name, while a misspelt one gets
    // none. The expected text for "reportEvery" stops after the colon, so the wording of that
    // reason is left open.
    const struct
    {
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {R"("class": "Example.Mover")", R"("class": "Example.Mvoer")",
         R"(level0: object "ShipMover" (path ID 7), field "m_Script": no managed image linked into this build has a class "Example.Mvoer")"},
        {R"("class": "Example.Mover")", R"("class": "Game.Mover")",
         R"(level0: object "ShipMover" (path ID 7), field "m_Script": no managed image linked into this build has a class "Game.Mover"; the class of that name is "Example.Mover" of "ExampleScripts.dll")"},
        {R"("class": "Example.Mover")", R"("class": "FirstRun.Waypoint")",
         R"(level0: object "ShipMover" (path ID 7), field "m_Script": the class "FirstRun.Waypoint" is not a ManagedBehaviour, so no script component can run it)"},
        // A script data class runs only in a record without a game object.
        {R"("class": "Example.Mover")", R"("class": "Game.AnimatorSpeedState")",
         R"(level0: object "ShipMover" (path ID 7), field "m_Script": the class "Game.AnimatorSpeedState" is not a ManagedBehaviour, so no script component can run it)"},
        {R"("class": "Example.Mover")", R"("class": "Example.Mover", "ref": "Ship")",
         R"(level0: object "ShipMover" (path ID 7), field "m_Script": names its class as {"class": "Namespace.Class"} and nothing else)"},
        {R"("speed": 0.25)", R"("sped": 0.25)", R"(level0: object "ShipMover" (path ID 7) (ManagedBehaviour), field "sped": the class has no such field)"},
        {R"("reportEvery": 3)", R"("reportEvery": 3.5)", R"(level0: object "ShipMover" (path ID 7) (ManagedBehaviour), field "reportEvery": )"},
    };
    for (const auto& c : cases)
    {
        const Result build = Build(c.from, c.to);
        EXPECT_EQ(build.status, 1) << c.to;
        EXPECT_NE(build.output.find(c.expected), std::string::npos) << build.output;
        // Build removed the bundle before this run, so the check speaks about this case alone.
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "level0")) << c.to;
    }
}

// Without a scripting manager no image would be opened for the class.
TEST_F(ExampleGame, AScriptNamedByItsClassNeedsAScriptingManager)
{
    // Takes the scene and the assets file but leaves out the description of the managers. The
    // refusal is therefore caused by the missing manager and not by a missing class or assets
    // file.
    const std::filesystem::path content = m_Folder / "alone";
    std::filesystem::create_directories(content);
    std::filesystem::copy(std::filesystem::path(NORVA_SOURCE_DIR) / "Libraries" / "ExampleScripts" / "content" / "level0.json", content / "level0.json");
    std::filesystem::copy(std::filesystem::path(NORVA_SOURCE_DIR) / "Tests" / "fixtures" / "script-game-base" / "globalgamemanagers.assets.json",
                          content / "globalgamemanagers.assets.json");
    const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    EXPECT_EQ(build.status, 1) << build.output;
    EXPECT_NE(build.output.find(R"(level0: object "ShipMover" (path ID 7), field "m_Script": a script named by its class needs a described ManagedManager to open its image)"),
              std::string::npos)
        << build.output;
}

// A method named like a message is reported once as the build reads the
// script, and the build goes on.
TEST_F(ExampleGame, AMethodNamedLikeAMessageIsReportedByTheBuild)
{
    // Two edits are needed: once the class is exchanged, the fields written for the old class
    // would be refused as unknown, so they are replaced by one the new class has.
    const Result build = Build(R"("class": "Example.Mover")", R"("class": "Example.Stray")", R"("speed": 0.25, "range": 1.5, "reportEvery": 3)", R"("updates": 2)");
    // The misnamed method is worth a warning and not an error, so the exit code stays 0 although
    // the output contains the message.
    EXPECT_EQ(build.status, 0) << build.output;
    const std::string warning = "The script Example.Stray has a method Updte, named like the message Update but not it: it is never called as that message.";
    const size_t at = build.output.find(warning);
    EXPECT_NE(at, std::string::npos) << build.output;
    // Searches again right behind the first match; finding nothing shows the warning was printed
    // once. If the first search had failed, at + 1 would wrap to 0 and simply search the text from
    // its start.
    EXPECT_EQ(build.output.find(warning, at + 1), std::string::npos) << build.output;
}

// Runs the builder on a level0 of one object per case and checks that the refusal names the file,
// the object and the full path of the field, including array positions such as
// m_Component[0].component, and that level0 is not written.
TEST_F(ContentTool, BrokenDescriptionsFailNamingObjectAndField)
{
    // objects is pasted into the description's list as it stands; expected is the message without
    // the leading "level0: ", which the loop adds.
    struct Case
    {
        const char* objects;
        const char* expected;
    };
    // The cases go from the class name through field types, references and unknown fields to data
    // the class refuses. In the first mesh the index bytes 9 and 0 form the 16-bit index 9, but
    // there is one vertex. In the second, 2 vertices at 3 numbers each need 6, and 3 are given.
    const Case cases[] = {
        {R"({"class":"NoSuchClass","pathID":1,"name":"A"})", R"(object "A" (path ID 1), field "class": unknown class "NoSuchClass")"},
        // Only code makes cube-map arrays.
        {R"({"class":"CubemapArray","pathID":1,"name":"A"})", R"(object "A" (path ID 1), field "class": unknown class "CubemapArray")"},
        {R"({"class":"DirectorPlayer","pathID":1,"name":"A"})", R"(object "A" (path ID 1), field "class": class "DirectorPlayer" cannot be built)"},
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Name":5}})", R"(object "A" (path ID 1) (GameObject), field "m_Name": wrong type, expected a string)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_LocalPosition":{"x":"left"}}})", R"(object "T" (path ID 1) (Transform), field "m_LocalPosition.x": wrong type)"},
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Component":[{"component":7}]}})", R"(object "A" (path ID 1) (GameObject), field "m_Component[0].component": wrong type, expected an object)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Father":{"ref":"Missing"}}})", R"(object "T" (path ID 1), field "m_Father": dangling reference: no object named "Missing")"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Children":[{"m_FileID":0,"m_PathID":99}]}})", R"(object "T" (path ID 1), field "m_Children[0]": dangling reference: no object with path ID 99)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Father":{"m_FileID":3,"m_PathID":1}}})", R"(object "T" (path ID 1), field "m_Father": dangling reference: file ID 3)"},
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Nmae":"x"}})", R"(object "A" (path ID 1) (GameObject), field "m_Nmae": the class has no such field)"},
        // Inside a stored record too: a module of a particle system, a field of a module, a curve's member.
        {R"({"class":"ParticleSystem","pathID":1,"name":"P","fields":{"InitialModul":{"enabled":true}}})",
         R"(object "P" (path ID 1) (ParticleSystem), field "InitialModul": the class has no such field)"},
        {R"({"class":"ParticleSystem","pathID":1,"name":"P","fields":{"InitialModule":{"startLifetim":{"scalar":1}}}})",
         R"(object "P" (path ID 1) (ParticleSystem), field "InitialModule.startLifetim": the class has no such field)"},
        {R"({"class":"ParticleSystem","pathID":1,"name":"P","fields":{"SubModule":{"subEmitters":[{"emiter":{"m_FileID":0,"m_PathID":0}}]}}})",
         R"(object "P" (path ID 1) (ParticleSystem), field "SubModule.subEmitters[0].emiter": the class has no such field)"},
        // Data the class itself refuses while reading.
        {R"({"class":"Mesh","pathID":1,"name":"M","fields":{"m_IndexBuffer":[9,0],"m_VertexData":{"m_CurrentChannels":1,"m_VertexCount":1,"m_DataSize":[0,0,0]}}})",
         R"(object "M" (path ID 1) (Mesh): The mesh '' holds invalid geometry (index 0 names vertex 9 of 1); it is loaded empty.)"},
        {R"({"class":"Mesh","pathID":1,"name":"M","fields":{"m_VertexData":{"m_CurrentChannels":1,"m_VertexCount":2,"m_DataSize":[0,0,0]}}})",
         R"(object "M" (path ID 1) (Mesh): The vertex data lists 3 numbers; 2 vertices of its channels need 6.)"},
        {R"({"class":"Sprite","pathID":1,"name":"S","fields":{"m_RD":{"vertices":[{"pos":{"x":0,"y":0,"z":0}}],"indices":[0,0,4]}}})",
         R"(object "S" (path ID 1) (Sprite): Sprite '' has 3 indices that do not make whole triangles of its 1 vertices; it draws nothing.)"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        // The folder is emptied before every case, so that the level0.json of this round is the
        // whole content of the build.
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        std::ofstream(content / "level0.json") << R"({"file":"level0","objects":[)" << c.objects << "]}";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        EXPECT_NE(build.status, 0) << c.objects;
        EXPECT_NE(build.output.find(std::string("level0: ") + c.expected), std::string::npos) << build.output;
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "level0")) << c.objects;
    }
}

// The shader step: a description naming a program file outside the content
// folder, one without its stage blocks, a variant that does not compile on
// OpenGL ES, or an include that is outside, missing, nested, unclosed or too
// large fails the build naming the object, the field and the cause.
TEST_F(ContentTool, BrokenShaderDescriptionsFailNamingTheCause)
{
    // Starts from a shader that compiles and derives the faulty ones from it, so a case fails for
    // the one thing it changes.
    const std::string good = std::string(NORVA_SOURCE_DIR) + "/Tests/fixtures/shaderpack/TwoVariants.glsl";
    const std::string text = ReadFile(good);
    std::string broken = text;
    // 37 is the length of the statement that is searched for. Assigning a vec3 to a four-component
    // output is a type error in GLSL. The expected message names VARIANT_B, so the build must
    // compile the variants separately and say which of them failed.
    broken.replace(broken.find("fragColor = vec4(0.0, 1.0, 0.0, 1.0);"), 37, "fragColor = vec3(1.0);");
    // Builds one variant with the keywords K0 to K64. That is 65 names, one more than the limit of
    // 64, so the case sits directly on the boundary.
    std::string manyKeywords = "[[";
    for (int i = 0; i < 65; ++i)
        manyKeywords += (i == 0 ? "\"K" : ", \"K") + std::to_string(i) + "\"";
    manyKeywords += "]]";
    // glslFile is what the pass names, while glsl is always written to shaders/p.glsl. The two
    // differ in the case that names a file outside the folder, which must be refused for its path
    // alone.
    struct Case
    {
        const char* glslFile;
        std::string glsl;
        const char* variants;
        const char* expected;
    };
    // The faults are met at different stages: the form of a path, the stage blocks, the compiler,
    // the keywords and the includes. The big file is included twice at 614,401 bytes each,
    // together over 1,048,576, while one copy would fit; the limit therefore concerns the text
    // with its includes put in.
    const Case cases[] = {
        {"../outside.glsl", text, "[[]]", R"("../outside.glsl" must be a relative path inside the content folder)"},
        {"shaders/p.glsl", "#version 300 es\nvoid main() {}\n", "[[]]", R"("shaders/p.glsl" needs an #ifdef VERTEX and an #ifdef FRAGMENT part)"},
        {"shaders/p.glsl", broken, R"([[], ["VARIANT_B"]])", R"("shaders/p.glsl" with VARIANT_B does not compile on OpenGL ES 3)"},
        {"shaders/p.glsl", text, R"([["no spaces"]])", "a keyword is a name of letters, digits and underscores"},
        {"shaders/p.glsl", text, manyKeywords.c_str(), "a variant has at most 64 keywords"},
        {"shaders/p.glsl", "#include \"../piece.glsl\"\n" + text, "[[]]", R"(included file "../piece.glsl" must be a relative path inside the content folder)"},
        {"shaders/p.glsl", "#include \"shaders/absent.glsl\"\n" + text, "[[]]", R"(included file "shaders/absent.glsl" cannot be read)"},
        {"shaders/p.glsl", "#include \"shaders/nested.glsl\"\n" + text, "[[]]", R"(included file "shaders/nested.glsl" includes another file)"},
        {"shaders/p.glsl", "#include \"shaders/piece.glsl\n" + text, "[[]]", R"("shaders/p.glsl" has an #include without its closing quote)"},
        {"shaders/p.glsl", std::string("#include \"shaders/big.glsl\"\n#include \"shaders/big.glsl\"\n") + text, "[[]]",
         R"("shaders/p.glsl" with its included files is larger than 1048576 bytes)"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content / "shaders");
        std::ofstream(content / "shaders" / "p.glsl") << c.glsl;
        // The helper files are written for every case, whether it uses them or not. nested.glsl is
        // a valid file whose own #include is the fault; shaders/absent.glsl is deliberately not
        // created.
        std::ofstream(content / "shaders" / "nested.glsl") << "#include \"shaders/p.glsl\"\n";
        std::ofstream(content / "shaders" / "big.glsl") << std::string(600 * 1024, ' ') << '\n';
        // Three files make a chain: shaders.json describes the object and names s.json, which
        // names the GLSL text of its pass. The error must lead back along it, so the message is
        // expected to hold the object, the shader file, the sub-shader and the pass.
        std::ofstream(content / "shaders" / "s.json") << R"({"name": "Test/Broken", "subShaders": [{"passes": [{"glsl": ")" << c.glslFile
                                          << R"(", "variants": )" << c.variants << "}]}]}";
        std::ofstream(content / "shaders.json") << R"({"file":"shaders","objects":[{"class":"Shader","pathID":1,"name":"S","shader":"shaders/s.json"}]})";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        EXPECT_NE(build.status, 0) << c.expected;
        EXPECT_NE(build.output.find(std::string(R"(shaders: object "S" (path ID 1), field "shader": shaders/s.json, sub-shader 0, pass 0)")),
                  std::string::npos) << build.output;
        EXPECT_NE(build.output.find(c.expected), std::string::npos) << build.output;
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "shaders"));
    }
}

// A pass's Metal text with a binding no device takes fails the build naming
// the pass and the cause; one with half a megabyte of blank lines builds.
TEST_F(ContentTool, MetalTextsWithBindingsOutOfRangeFailNamingTheCause)
{
    // Takes the error shader's GLSL and Metal texts, which are known to build, and changes the
    // Metal one alone. The GLSL part thus cannot be the reason for a refusal.
    const std::filesystem::path builtin = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "builtin" / "shaders";
    const std::string metal = ReadFile(builtin / "ErrorShader.metal");
    std::string outOfRange = metal;
    // The number is ten times 2^64. A reader that let it wrap around in 64 bits would arrive at 0,
    // the valid index that stood there before, and the mistake would go unnoticed. 9 is the length
    // of "buffer(0)".
    outOfRange.replace(outOfRange.find("buffer(0)"), 9, "buffer(184467440737095516160)");
    std::string blank = metal;
    // 524,288 line breaks directly before the vertex function. They are legal white space, so the
    // text must still be read and the build must succeed.
    blank.insert(blank.find("vertex "), std::string(1 << 19, '\n'));
    // The loop goes over addresses, so that comparing source with &blank tells which text is in
    // use and which outcome to expect.
    for (const std::string* source : {&outOfRange, &blank})
    {
        const std::string& text = *source;
        const std::filesystem::path content = m_Folder / "content";
        std::filesystem::remove_all(content);
        // Each round starts without a bundle, so the checks on written files refer to the build of
        // that round.
        std::filesystem::remove_all(m_Folder / "bundle");
        std::filesystem::create_directories(content / "shaders");
        std::filesystem::copy_file(builtin / "ErrorShader.glsl", content / "shaders" / "p.glsl");
        std::ofstream(content / "shaders" / "p.metal") << text;
        std::ofstream(content / "shaders" / "s.json") << R"({"name": "Test/Metal", "subShaders": [{"passes": [{"glsl": "shaders/p.glsl", "metal": "shaders/p.metal"}]}]})";
        std::ofstream(content / "shaders.json") << R"({"file":"shaders","objects":[{"class":"Shader","pathID":1,"name":"S","shader":"shaders/s.json"}]})";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        if (source == &blank)
        {
            // White space alone is no fault, so this text must build; the remaining checks are for
            // the refused text.
            EXPECT_EQ(build.status, 0) << build.output;
            continue;
        }
        EXPECT_NE(build.status, 0);
        EXPECT_NE(build.output.find(R"(shaders: object "S" (path ID 1), field "shader": shaders/s.json, sub-shader 0, pass 0: "shaders/p.metal"'s vertex function binds the constant buffer Globals above buffer(30))"),
                  std::string::npos) << build.output;
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "shaders"));
    }
}

// Builds the same shader twice: once with a compiler at hand, where a warning must be shown
// without failing the build, and once without, where the build must succeed and say that the check
// did not take place.
TEST_F(ContentTool, ShaderChecksShowCompilerWarningsAndSayWhenTheyAreSkipped)
{
    std::string glsl = ReadFile(std::string(NORVA_SOURCE_DIR) + "/Tests/fixtures/shaderpack/TwoVariants.glsl");
    // The directive goes behind the first line because #version has to stay first. With the
    // behaviour "warn", an extension the compiler does not know is a warning and not an error,
    // which is what the test needs; the made-up name makes sure no driver knows it.
    glsl.insert(glsl.find('\n') + 1, "#extension GL_NORVA_made_up : warn\n");
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content / "shaders");
    std::ofstream(content / "shaders" / "p.glsl") << glsl;
    std::ofstream(content / "shaders" / "s.json") << R"({"name": "Test/Warned", "subShaders": [{"passes": [{"glsl": "shaders/p.glsl"}]}]})";
    std::ofstream(content / "shaders.json") << R"({"file":"shaders","objects":[{"class":"Shader","pathID":1,"name":"S","shader":"shaders/s.json"}]})";

    const Result checked = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    EXPECT_EQ(checked.status, 0) << checked.output;
    // The message names the shader and the stage, so a warning in a build of many shaders can be
    // traced. The extension's name, checked next, shows that the compiler's own text is passed on.
    EXPECT_NE(checked.output.find("norva-content: shader 'Test/Warned', fragment program compiles with warnings:"), std::string::npos)
        << checked.output;
    EXPECT_NE(checked.output.find("GL_NORVA_made_up"), std::string::npos) << checked.output;

    // No EGL vendor, so no context: the programs are packed, and the build says they went unchecked.
    const Result unchecked = RunTool("--out " + Quoted(m_Folder / "other") + " " + Quoted(content), "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent");
    EXPECT_EQ(unchecked.status, 0) << unchecked.output;
    EXPECT_NE(unchecked.output.find("no OpenGL ES context could be made; shader validation was skipped"), std::string::npos) << unchecked.output;
    // An unchecked shader is still written. The file must exist although no compiler has seen the
    // program.
    EXPECT_TRUE(std::filesystem::exists(m_Folder / "other" / "Data" / "shaders"));
}

// A description chooses the name of the file it builds, so that name must not contain a path.
// Relative to the bundle, "../escaped" would be a file directly in the test's folder, which is
// where the last check looks for it.
TEST_F(ContentTool, FileNamesStayInsideTheBundle)
{
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    std::ofstream(content / "evil.json") << R"({"file":"../escaped","objects":[]})";
    const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    EXPECT_NE(build.status, 0);
    EXPECT_NE(build.output.find("must be a plain file name"), std::string::npos) << build.output;
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "escaped"));
}

// A file that is no serialized file must be reported as such and not dumped as something empty.
// The call without arguments belongs here as the other misuse: it ends with 2, apart from the 1 of
// a refused build.
TEST_F(ContentTool, DumpOfSomethingElseFails)
{
    std::ofstream(m_Folder / "junk") << "not a serialized file at all";
    const Result dump = RunTool("--dump " + Quoted(m_Folder / "junk"));
    EXPECT_NE(dump.status, 0);
    EXPECT_NE(dump.output.find("not a readable serialized file"), std::string::npos) << dump.output;
    EXPECT_EQ(RunTool("").status, 2);
}

// The first-run bundle as the player reads it: the managers by table index,
// the scene list naming level0, and level0 loading with its hierarchy.
TEST_F(ContentTool, FirstRunBundleLoadsInTheEngine)
{
    // Unlike the other checks of this content, the bundle is opened by the engine's own classes
    // inside the test process. Global managers are created on the way, so the end of the test has
    // to take them down again in order.
    const std::filesystem::path content = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "firstrun";
    const std::filesystem::path bundle = m_Folder / "FirstRun";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;

    // Remembers whether the file system existed before. Another test in the same process may have
    // made it, and then it must be left in place at the end.
    const bool createdFileSystem = GetFileSystem() == nullptr;
    if (createdFileSystem)
        CreateFileSystem();
    PathNamePersistentManager* manager = new PathNamePersistentManager();
    manager->SetDataFolder((bundle / "Data").string());
    // Collects instance IDs and not pointers. An object may be gone by the time of the clean-up,
    // and looking up its ID then gives nothing, whereas a kept pointer would dangle.
    std::vector<InstanceID> toDestroy;

    const std::pair<int, const char*> managers[] = {
        {kPlayerSettingsIndex, "PlayerSettings"}, {kInputManagerIndex, "InputManager"}, {kTagManagerIndex, "TagManager"},
        {kTimeManagerIndex, "TimeManager"},       {kBuildSettingsIndex, "BuildSettings"}, {kQualitySettingsIndex, "QualitySettings"},
        {kResourceManagerIndex, "ResourceManager"}, {kRuntimeInitializeOnLoadManagerIndex, "RuntimeInitializeOnLoadManager"},
    };
    for (const auto& [index, className] : managers)
    {
        // The table's indices start at 0 and path IDs at 1, hence the + 1: the manager with index
        // 0 is object 1 of the file.
        const InstanceID id = manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", index + 1);
        Object* object = FindObjectByInstanceID(id);
        ASSERT_NE(object, nullptr) << className;
        toDestroy.push_back(id);
        EXPECT_STREQ(object->GetTypeRecord()->name, className);
        if (index == kBuildSettingsIndex)
        {
            const BuildSettings* settings = static_cast<BuildSettings*>(object);
            ASSERT_EQ(settings->GetSceneCount(), 1);
            EXPECT_EQ(settings->scenes[0], "level0");
        }
    }

    // The scene is loaded synchronously and additively, so it is complete when the call returns
    // and its state can be checked at once. The shared assets file is named along with it.
    NorvaScene* scene = GetRuntimeSceneManager().LoadSceneSync("level0", "level0", "sharedassets0.assets", NorvaGUID(), 0, kSceneLoadAdditive);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadingState(), NorvaScene::kLoaded);
    // The seven roots are Root, Quad, Badge, Drifter, Main Camera, Monitor Camera and Monitor. The
    // number matches the seven pointers below, so a root with an unexpected name leaves at least
    // one of them null.
    ASSERT_EQ(scene->GetRootCount(), 7u);
    Transform* root = nullptr;
    Transform* quad = nullptr;
    Transform* badge = nullptr;
    Transform* drifter = nullptr;
    Transform* camera = nullptr;
    Transform* monitorCamera = nullptr;
    Transform* monitor = nullptr;
    for (Transform* t = scene->GetFirstRootTransform(); t != nullptr; t = NorvaScene::GetNextRootTransform(*t))
    {
        const char* name = t->GetGameObjectPtr()->GetName();
        // The chain of conditions yields a reference to one of the pointers, and the assignment
        // after it fills that pointer. A name that matches none goes to root, which is why the
        // name "Root" is compared explicitly later. The order in which the roots are linked does
        // not matter.
        Transform*& slot = std::strcmp(name, "Quad") == 0            ? quad
                           : std::strcmp(name, "Badge") == 0          ? badge
                           : std::strcmp(name, "Drifter") == 0        ? drifter
                           : std::strcmp(name, "Main Camera") == 0    ? camera
                           : std::strcmp(name, "Monitor Camera") == 0 ? monitorCamera
                           : std::strcmp(name, "Monitor") == 0        ? monitor
                                                                      : root;
        slot = t;
    }
    ASSERT_NE(monitorCamera, nullptr);
    ASSERT_NE(monitor, nullptr);
    // The script component's object; its script runs in the player.
    ASSERT_NE(drifter, nullptr);
    EXPECT_EQ(drifter->GetLocalPosition(), Vector3f(-2.0f, 0.5f, 6.0f));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(badge, nullptr);
    EXPECT_STREQ(root->GetGameObjectPtr()->GetName(), "Root");
    // The quad's renderer draws the described mesh: four vertices, two triangles.
    const MeshRenderer* renderer = quad->GetGameObjectPtr()->QueryComponent<MeshRenderer>();
    // The mesh is reached through the renderer of the loaded object and not by its path ID, so the
    // check covers the link between the two as well as the mesh's data.
    ASSERT_NE(renderer, nullptr);
    const Mesh* mesh = renderer->GetCachedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "Quad");
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 6u);
    Vector3f corners[4];
    // ExtractVertices writes as many positions as the mesh has vertices; the assertions before it
    // keep the count at the 4 that the array holds, provided they passed. Corner 3 is the upper
    // right of a quad one unit wide, centred on its origin.
    mesh->ExtractVertices(corners);
    EXPECT_EQ(corners[3], Vector3f(0.5f, 0.5f, 0.0f));
    EXPECT_TRUE(renderer->IsPendingRegistration());
    // Taken now because the quad that leads to the mesh is destroyed first in the clean-up, and
    // the mesh must still be found afterwards to be destroyed too.
    const InstanceID meshID = mesh->GetInstanceID();
    // Checks the hierarchy and its order: Left before Right below Root, and Leaf below Left. The
    // position of Right shows that the transforms kept their own values and not just their links.
    ASSERT_EQ(root->GetChildrenCount(), 2u);
    EXPECT_STREQ(root->GetChild(0).GetGameObjectPtr()->GetName(), "Left");
    EXPECT_STREQ(root->GetChild(1).GetGameObjectPtr()->GetName(), "Right");
    EXPECT_EQ(root->GetChild(1).GetLocalPosition().x, 2.0f);
    ASSERT_EQ(root->GetChild(0).GetChildrenCount(), 1u);
    EXPECT_STREQ(root->GetChild(0).GetChild(0).GetGameObjectPtr()->GetName(), "Leaf");

    // The scene's preload data brought the first-run texture, decoded from
    // its PNG at build time: 8x8 RGBA32 with its mip chain, bottom row first.
    // The script asset the scene's script component loaded.
    toDestroy.push_back(manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 2));
    toDestroy.push_back(manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1));
    // The IDs are derived from file name and path ID, the same pair the descriptions use.
    // Converting such an ID through PPtr gives the object, or null, which the assertion after it
    // catches.
    const InstanceID textureID = manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2);
    toDestroy.push_back(textureID);
    Texture2D* texture = PPtr<Texture2D>(textureID);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Checker");
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    // An edge of 8 gives the levels 8, 4, 2 and 1, so a full chain has 4.
    EXPECT_EQ(texture->GetMipmapCount(), 4);
    ColorRGBA32 pixels[64];
    texture->GetPixels32(0, pixels, 64);
    // A row has 8 pixels, so the indices 0 and 2 both lie in the bottom row and show the two
    // colours of the pattern. A picture stored upside down or with swapped channels would be
    // likely to differ here.
    EXPECT_EQ(pixels[0], ColorRGBA32(250, 240, 220, 255));
    EXPECT_EQ(pixels[2], ColorRGBA32(230, 80, 40, 255));

    // The quad draws with the first-run material, loaded with its saved colour.
    const InstanceID materialID = manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 4);
    toDestroy.push_back(materialID);
    Material* material = PPtr<Material>(materialID);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "Quad");
    // Saved colours are stored under the index of the property name, not under the text, so the
    // name is turned into its index first. A colour the material did not save would make at()
    // throw and fail the test.
    FastPropertyName color;
    color.Init("_Color");
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color.index).g, 0.8f);

    // The first-run render texture came with the preload data, described and
    // not yet created.
    const InstanceID gameViewID = manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 5);
    toDestroy.push_back(gameViewID);
    RenderTexture* gameView = PPtr<RenderTexture>(gameViewID);
    ASSERT_NE(gameView, nullptr);
    EXPECT_STREQ(gameView->GetName(), "GameView");
    EXPECT_EQ(gameView->GetDataWidth(), 256);
    EXPECT_EQ(gameView->GetSettings().m_WrapMode, 1);
    // The description gives the size and settings, but loading alone must not allocate the target;
    // that is left until something draws into it.
    EXPECT_FALSE(gameView->IsCreated());
    // The monitor camera draws into it, before the screen's camera.
    const Camera* monitorView = monitorCamera->GetGameObjectPtr()->QueryComponent<Camera>();
    ASSERT_NE(monitorView, nullptr);
    // The camera's reference has to lead to the very object found through its path ID, so the
    // pointers are compared and not merely the names.
    EXPECT_EQ(monitorView->GetTargetTexture(), gameView);
    EXPECT_EQ(monitorView->GetDepth(), -1.0f);
    EXPECT_EQ(monitorView->GetAspect(), 1.0f);
    const InstanceID monitorMaterialID = manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 7);
    toDestroy.push_back(monitorMaterialID);
    const Material* monitorMaterial = PPtr<Material>(monitorMaterialID);
    ASSERT_NE(monitorMaterial, nullptr);
    EXPECT_STREQ(monitorMaterial->GetName(), "Monitor");

    // The sprites' material names the built-in sprite shader (not loaded in
    // this test: it says so with the quad's).
    const InstanceID spriteMaterialID = manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 6);
    toDestroy.push_back(spriteMaterialID);
    Material* spriteMaterial = PPtr<Material>(spriteMaterialID);
    ASSERT_NE(spriteMaterial, nullptr);
    EXPECT_STREQ(spriteMaterial->GetName(), "Sprite");

    // The badge's sprite renderer linked the sprite the builder gave its
    // quad: an 8 px rectangle at 8 px per unit, mirrored in x, UVs made
    // when the sprite woke.
    const SpriteRenderer* spriteRenderer = badge->GetGameObjectPtr()->QueryComponent<SpriteRenderer>();
    // Follows the links from the object to its renderer and from there to the sprite. The sprite's
    // texture must be the Checker picture loaded above, compared by instance ID.
    ASSERT_NE(spriteRenderer, nullptr);
    Sprite* sprite = spriteRenderer->GetCachedSprite();
    ASSERT_NE(sprite, nullptr);
    toDestroy.push_back(sprite->GetInstanceID());
    EXPECT_EQ(sprite->GetRenderData().texture.GetInstanceID(), textureID);
    EXPECT_TRUE(spriteRenderer->GetFlipX());
    EXPECT_EQ(spriteRenderer->GetColor().g, 0.5f);
    // Four vertices and six indices make the two triangles the builder generated. uvDirty being
    // false says the texture coordinates have already been computed, so reading them below is
    // meaningful.
    const SharedSpriteRenderData* geometry = sprite->GetRenderData().PeekSharedData();
    ASSERT_EQ(geometry->vertices.size(), 4u);
    EXPECT_EQ(geometry->indices.size(), 6u);
    EXPECT_FALSE(sprite->GetRenderData().uvDirty);
    EXPECT_EQ(geometry->vertices[3].uv[0], 1.0f);
    EXPECT_EQ(geometry->vertices[3].uv[1], 0.0f);
    // 8 pixels at 8 pixels per unit make a square one unit wide, and the extent is half of that:
    // 0.5 in x and y.
    EXPECT_EQ(sprite->GetBounds(Vector2f(0, 0), false, false).m_Extent, Vector3f(0.5f, 0.5f, 0.1f));

    // The scene's objects go before the assets they refer to, and the assets before the managers
    // that loaded them. Destroying a material or mesh first would leave a live renderer pointing
    // at it.
    DestroyObjectChecked(root->GetGameObjectPtr());
    DestroyObjectChecked(badge->GetGameObjectPtr());
    DestroyObjectChecked(quad->GetGameObjectPtr());
    DestroyObjectChecked(camera->GetGameObjectPtr());
    DestroyObjectChecked(drifter->GetGameObjectPtr());
    DestroyObjectChecked(monitorCamera->GetGameObjectPtr());
    DestroyObjectChecked(monitor->GetGameObjectPtr());
    toDestroy.push_back(meshID);
    // The scene made its missing level managers itself; they go with it.
    for (int slot = 0; slot < NorvaScene::kLevelManagerCount; ++slot)
        if (scene->GetLevelManagerID(slot) != kInstanceIDNone)
            toDestroy.push_back(scene->GetLevelManagerID(slot));
    // Goes backwards, so what was found last is destroyed first. The lookup makes the loop
    // tolerant of IDs whose object has already gone together with another one, and of an ID listed
    // twice.
    for (auto it = toDestroy.rbegin(); it != toDestroy.rend(); ++it)
        if (Object* object = FindObjectByInstanceID(*it))
            DestroyObject(object);
    DestroyPreloadManager();
    DestroyRuntimeSceneManager();
    // The global pointer is cleared right after the delete, so later tests in this process find no
    // manager instead of a deleted one. The file system goes last, and only if this test made it.
    delete manager;
    SetPersistentManager(nullptr);
    if (createdFileSystem)
        DestroyFileSystem();
}

// The built-in shaders and the first-run content in one bundle: the script
// mapper of the global managers finds them by name (old names included) in
// the built-in resources file, and each is built into its runtime form.
TEST_F(ContentTool, BuiltinShadersAreFoundByNameInTheBuiltBundle)
{
    // The built-in folder comes first, so the first-run content that refers to its shaders finds
    // them described already.
    const std::filesystem::path source = std::filesystem::path(NORVA_SOURCE_DIR) / "Content";
    const std::filesystem::path bundle = m_Folder / "Game";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(source / "builtin") + " " + Quoted(source / "firstrun"));
    ASSERT_EQ(build.status, 0) << build.output;

    const bool createdFileSystem = GetFileSystem() == nullptr;
    if (createdFileSystem)
        CreateFileSystem();
    PathNamePersistentManager* manager = new PathNamePersistentManager();
    manager->SetDataFolder((bundle / "Data").string());
    // References name the built-in file by its library path, while the bundle keeps it in the Data
    // folder. The remapping leads one to the other; without it, objects of that file could not be
    // found.
    manager->SetPathRemap("library/norva default resources", (bundle / "Data" / "norva default resources").string());
    std::vector<InstanceID> toDestroy;
    {
        // Records log messages for the length of this block, which holds the loading but not the
        // clean-up. Any message at all counts as a failure further down, so a shader that loads
        // with a complaint does not pass.
        LogCapture log;
        const InstanceID mapperID = manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", kScriptMapperIndex + 1);
        toDestroy.push_back(mapperID);
        ScriptMapper* mapper = PPtr<ScriptMapper>(mapperID);
        ASSERT_NE(mapper, nullptr);
        // The name asked for and the name the found shader must have. They differ in one row: the
        // old name "Diffuse" must lead to "Legacy Shaders/Diffuse".
        const std::pair<const char*, const char*> lookups[] = {
            {"Sprites/Default", "Sprites/Default"}, {"Diffuse", "Legacy Shaders/Diffuse"}, {"UI/Default", "UI/Default"},
            {"Hidden/BlitCopy", "Hidden/BlitCopy"}, {"Hidden/Internal-GUITexture", "Hidden/Internal-GUITexture"}};
        for (const auto& [asked, found] : lookups)
        {
            Shader* shader = mapper->FindShader(asked);
            ASSERT_NE(shader, nullptr) << asked;
            toDestroy.push_back(shader->GetInstanceID());
            EXPECT_STREQ(shader->GetName(), found);
            // A shader object can load without being usable. The runtime form with at least one
            // sub-shader shows that its stored programs were accepted as well.
            ASSERT_NE(shader->GetRuntimeShader(), nullptr) << asked;
            EXPECT_GE(shader->GetRuntimeShader()->GetSubShaderCount(), 1) << asked;
        }
        // The error shader is the built-in file's object 17.
        const InstanceID errorID = manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", 17);
        toDestroy.push_back(errorID);
        Shader* error = PPtr<Shader>(errorID);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
        for (const auto& message : log.Messages())
            ADD_FAILURE() << "unexpected message: " << message.message;
    }
    for (auto it = toDestroy.rbegin(); it != toDestroy.rend(); ++it)
        if (Object* object = FindObjectByInstanceID(*it))
            DestroyObject(object);
    delete manager;
    SetPersistentManager(nullptr);
    if (createdFileSystem)
        DestroyFileSystem();
}

// Nesting that would exhaust a recursive reader, and numbers that do not fit the stored type, must
// end in an ordinary refusal with exit code 1. A crash would give another status, which is why the
// status is compared exactly.
TEST_F(ContentTool, DeepNestingAndOutOfRangeNumbersFailNamingObjectAndField)
{
    // Puts a number inside that many arrays: nested(3) is "[[[1]]]". The text is well-formed JSON,
    // so depth is the one thing wrong with it.
    auto nested = [](size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); };
    // extra is placed behind the object list, at the level of the file itself, so that a value
    // outside any object can be nested too.
    struct Case
    {
        std::string objects;
        std::string extra;
        const char* expected;
    };
    // The expected texts for deep nesting stop before the closing quote, since the reported path
    // may go on with array positions. The numbers are chosen to look harmless after a careless
    // cast: 70000 would become 4464 in 16 bits, and 4294967296 would become 0 in 32 bits, which as
    // a file ID means the same file.
    const Case cases[] = {
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Layer":)" + nested(200000) + "}}", "",
         R"(level0: object "A" (path ID 1), field "m_Layer)"},
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Layer":)" + nested(600) + "}}", "",
         R"(level0: object "A" (path ID 1), field "m_Layer)"},
        {R"({"class":"GameObject","pathID":1,"name":"A"})", R"(,"notes":)" + nested(100000), R"(level0.json: "notes)"},
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Tag":70000}})", "",
         R"(level0: object "A" (path ID 1), field "m_Tag": 70000 is out of the range of UInt16 (0 to 65535))"},
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Layer":-1}})", "",
         R"(level0: object "A" (path ID 1), field "m_Layer": -1 is out of the range of unsigned int (0 to 4294967295))"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Children":[{"m_FileID":0,"m_PathID":0},{"m_FileID":4294967296,"m_PathID":0}]}})",
         "", R"(level0: object "T" (path ID 1))"},
        {R"({"class":"BuildSettings","pathID":1,"name":"B","fields":{"m_Version":"5.6.0f1","runtimeClassHashes":[{"first":4294967296}]}})",
         "",
         R"(level0: object "B" (path ID 1), field "runtimeClassHashes[0].first": 4294967296 is out of the range of Type* (-2147483648 to 2147483647))"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        std::ofstream(content / "level0.json") << R"({"file":"level0","objects":[)" << c.objects << "]" << c.extra << "}";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        EXPECT_EQ(build.status, 1) << c.expected;
        // The output is cut to 2000 characters in the failure message, since a path through very
        // deep nesting can be extremely long.
        EXPECT_NE(build.output.find(c.expected), std::string::npos) << build.output.substr(0, 2000);
        // Here the whole bundle folder must be absent, not just one file in it: the refusal comes
        // before anything is created.
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle")) << c.expected;
    }
}

// Values and links a player would have to bend or repair were stored as
// they came: a layer past the last, a float past the largest (an infinity
// no dump writes back), a transform link into a file nothing builds (stored
// as none), transforms that are their own parent, list a child twice or
// loop.
TEST_F(ContentTool, ValuesAndLinksAPlayerWouldRepairFailNamingObjectAndField)
{
    // externals is inserted between the file name and the object list, and is empty for most
    // cases. It lets a case declare another file that references can point into.
    struct Case
    {
        const char* objects;
        const char* externals;
        const char* expected;
    };
    // Layer 32 is the first past 0 to 31. The magnitude 3.4028236e38 lies just beyond the point,
    // about 3.40282357e38, from which a number rounds to infinity and not to the largest float. In
    // the loop case each link agrees with its counterpart, so following the parents is the only
    // way to notice it.
    const Case cases[] = {
        {R"({"class":"GameObject","pathID":1,"name":"A","fields":{"m_Layer":32}})", "",
         R"(object "A" (path ID 1), field "m_Layer": 32 is past the last layer (31))"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_LocalPosition":{"x":1e39,"y":0,"z":0}}})", "",
         R"(object "T" (path ID 1), field "m_LocalPosition.x": 1e39 is out of the range of float)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_LocalPosition":{"x":-3.4028236e38,"y":0,"z":0}}})", "",
         R"(object "T" (path ID 1), field "m_LocalPosition.x": -3.4028236e38 is out of the range of float)"},
        {R"({"class":"Transform","pathID":1,"name":"P","fields":{"m_Children":[{"ref":"C"}]}},)"
         R"({"class":"Transform","pathID":2,"name":"Q"},{"class":"Transform","pathID":3,"name":"C","fields":{"m_Father":{"ref":"Q"}}})",
         "", R"(object "P" (path ID 1), field "m_Children[0]": the child names another transform in its m_Father)"},
        {R"({"class":"Transform","pathID":1,"name":"P","fields":{"m_Children":[{"ref":"C"}]}},)"
         R"({"class":"Transform","pathID":2,"name":"C"})",
         "", R"(object "P" (path ID 1), field "m_Children[0]": the child names no parent in its m_Father)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Father":{"m_FileID":1,"m_PathID":5}}})", R"(,"externals":["other.assets"])",
         R"(object "T" (path ID 1), field "m_Father": a reference into "other.assets", which no description builds, cannot be stored in this field)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Father":{"ref":"T"}}})", "",
         R"(object "T" (path ID 1), field "m_Father": the transform is its own parent)"},
        {R"({"class":"Transform","pathID":1,"name":"T","fields":{"m_Children":[{"ref":"T"}]}})", "",
         R"(object "T" (path ID 1), field "m_Children[0]": the transform lists itself as its child)"},
        {R"({"class":"Transform","pathID":1,"name":"P","fields":{"m_Children":[{"ref":"C"},{"ref":"C"}]}},)"
         R"({"class":"Transform","pathID":2,"name":"C","fields":{"m_Father":{"ref":"P"}}})",
         "", R"(object "P" (path ID 1), field "m_Children[1]": the child is listed more than once)"},
        {R"({"class":"Transform","pathID":1,"name":"A","fields":{"m_Father":{"ref":"B"},"m_Children":[{"ref":"B"}]}},)"
         R"({"class":"Transform","pathID":2,"name":"B","fields":{"m_Father":{"ref":"A"},"m_Children":[{"ref":"A"}]}})",
         "", R"(object "B" (path ID 2), field "m_Father": the parent links form a loop)"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        std::ofstream(content / "level0.json") << R"({"file":"level0")" << c.externals << R"(,"objects":[)" << c.objects << "]}";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        // The status and the message are both checked for each case. Without the message, a case
        // meant for the loop check could pass because of an unrelated mismatch between parent and
        // child.
        EXPECT_EQ(build.status, 1) << c.expected;
        EXPECT_NE(build.output.find(std::string("level0: ") + c.expected), std::string::npos) << build.output.substr(0, 2000);
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle")) << c.expected;
    }
}

// The largest float as JSON writers print it parses a little above it, and
// as the builder's own dump prints it at it: both are the largest float.
TEST_F(ContentTool, TheLargestFloatInEitherSpellingIsStoredAsItself)
{
    // The counterpart to the refused floats: the range check has to let the limit itself pass, in
    // both spellings and with a negative sign.
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    std::ofstream(content / "level0.json") << R"({"file":"level0","objects":[{"class":"Transform","pathID":1,"name":"T","fields":)"
                                           << R"({"m_LocalPosition":{"x":3.4028234663852886e38,"y":3.402823466385289e38,"z":-3.4028234663852886e38}}}]})";
    const std::filesystem::path bundle = m_Folder / "Game";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "level0"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    const rapidjson::Value& position = dumped["objects"][0]["fields"]["m_LocalPosition"];
    // Compared exactly and not within a tolerance. A value that had become infinite, or had been
    // pulled to the next smaller float, would both be wrong.
    EXPECT_EQ(float(position["x"].GetDouble()), FLT_MAX);
    EXPECT_EQ(float(position["y"].GetDouble()), FLT_MAX);
    EXPECT_EQ(float(position["z"].GetDouble()), -FLT_MAX);
}

// The nesting check once copied a member's name into the path of every value
// below it: 30,000 values under a 30,000-character name took seconds and
// close to a gigabyte; 100,000 under 100,000 characters would copy ten.
TEST_F(ContentTool, ManyValuesUnderALongNameAreCheckedInTimeBoundedByTheirSize)
{
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    // Joins 100,000 zeros with commas. The first stands alone, so the loop starts at 1 and the
    // list has no leading comma.
    std::string values = "0";
    for (int i = 1; i < 100000; ++i)
        values += ",0";
    // The long name sits beside "objects" at the level of the file, where an unknown member is no
    // error. The values are therefore checked for nesting but not stored, and the build is
    // expected to succeed.
    std::ofstream(content / "level0.json") << R"({"file":"level0","objects":[{"class":"GameObject","pathID":1}],")"
                                           << std::string(100000, 'n') << "\":[" << values << "]}";
    const auto start = std::chrono::steady_clock::now();
    const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    // Measured with the steady clock, which does not jump when the system time is set. The bound
    // covers the whole run of the tool and is generous on purpose: it separates work in proportion
    // to the input from work that multiplies both sizes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(build.status, 0) << build.output;
}

// The build settings' class-hash keys are stored as "Type*" class IDs and
// come back from the stored data as the same numbers, sorted by them.
TEST_F(ContentTool, BuildSettingsClassHashesSurviveBuildAndDump)
{
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    // The keys are written as 123456 before 4, so the sorted order in the dump cannot be a mere
    // copy of the description. Bytes that are not mentioned are left to their default.
    std::ofstream(content / "globalgamemanagers.json") << R"({"file":"globalgamemanagers","objects":[
        {"class":"BuildSettings","pathID":11,"name":"BuildSettings","fields":{"scenes":["level0"],"m_Version":"5.6.0f1",
         "runtimeClassHashes":[{"first":123456,"second":{"bytes[0]":3}},{"first":4,"second":{"bytes[0]":1,"bytes[15]":2}}]}}]})";
    const std::filesystem::path bundle = m_Folder / "Game";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    // The file's type tree names the key's type.
    EXPECT_NE(ReadFile(bundle / "Data" / "globalgamemanagers").find(std::string("Type*", 6)), std::string::npos);

    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "globalgamemanagers"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    // The object list has one entry, so position 0 is the build settings. The two entries must
    // come back in ascending order of their keys, each with its own bytes; had keys and hashes
    // been sorted apart, the bytes would be exchanged.
    const rapidjson::Value& hashes = dumped["objects"][0]["fields"]["runtimeClassHashes"];
    ASSERT_TRUE(hashes.IsArray()) << dump.output;
    ASSERT_EQ(hashes.Size(), 2u) << dump.output;
    EXPECT_EQ(hashes[0]["first"].GetInt(), 4);
    EXPECT_EQ(hashes[0]["second"]["bytes[0]"].GetInt(), 1);
    EXPECT_EQ(hashes[0]["second"]["bytes[15]"].GetInt(), 2);
    EXPECT_EQ(hashes[1]["first"].GetInt(), 123456);
    EXPECT_EQ(hashes[1]["second"]["bytes[0]"].GetInt(), 3);
}

// A write that fails part-way (here a property list named like the Data
// folder) leaves the bundle as it was, and nothing beside it.
TEST_F(ContentTool, AFailedWriteLeavesTheBundleAsItWas)
{
    // A first build sets up the state to preserve. The second one contains a real change and a
    // description that cannot be written, so a build that wrote file by file would show the change
    // despite the failure.
    const std::filesystem::path firstRun = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "firstrun";
    const std::filesystem::path bundle = m_Folder / "Game";
    ASSERT_EQ(RunTool("--out " + Quoted(bundle) + " " + Quoted(firstRun)).status, 0);
    const std::string level = ReadFile(bundle / "Data" / "level0");
    const std::string info = ReadFile(bundle / "Info.plist");

    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::copy(firstRun, content);
    // Changes the identifier, so the property list of the failed build differs from the one in
    // place. Its being unchanged afterwards is then evidence and not a coincidence.
    std::ofstream(content / "Info.json") << R"({"file":"Info.plist","plist":{"CFBundleIdentifier":"com.norva.changed"}})";
    // A plain file named "Data" cannot be written where the folder of that name belongs. The
    // description itself is valid, so the build gets past its checks and fails while writing.
    std::ofstream(content / "zz.json") << R"({"file":"Data","plist":{"a":1}})";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.output.find("Data: could not be written"), std::string::npos) << build.output;
    EXPECT_EQ(ReadFile(bundle / "Data" / "level0"), level);
    EXPECT_EQ(ReadFile(bundle / "Info.plist"), info);
    // Lists the neighbours of the bundle. A temporary folder or a saved copy left by the failed
    // build would appear as a third name. Upper-case letters sort before lower-case ones, so
    // "Game" comes first.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Game", "content"}));

    // A build that succeeds replaces the data and the property list.
    std::filesystem::remove(content / "zz.json");
    ASSERT_EQ(RunTool("--out " + Quoted(bundle) + " " + Quoted(content)).status, 0);
    EXPECT_NE(ReadFile(bundle / "Info.plist").find("com.norva.changed"), std::string::npos);
    EXPECT_EQ(ReadFile(bundle / "Data" / "level0"), level);
}

// A dump shows what is stored: nothing of the loaded objects runs, so the
// quality level in the developer's preferences does not show through.
TEST_F(ContentTool, DumpShowsStoredValuesOnly)
{
    // The bundle is built first without special preferences; the dump then runs with a data folder
    // of the test's own, so the preferences of whoever runs the tests are neither read nor
    // changed.
    const std::filesystem::path firstRun = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "firstrun";
    const std::filesystem::path bundle = m_Folder / "Game";
    ASSERT_EQ(RunTool("--out " + Quoted(bundle) + " " + Quoted(firstRun)).status, 0);
    // The tool's own preferences: its bundle is the folder it runs from.
    const std::filesystem::path tool(NORVA_CONTENT_TOOL);
    // The store's path is made from the name of the folder the tool lies in, since that is where
    // the tool looks for its own preferences. If the two did not match, the file would not be read
    // and the test would prove nothing.
    const std::filesystem::path store = m_Folder / "data" / "norva" / tool.parent_path().filename() / "PlayerPrefs.plist";
    std::filesystem::create_directories(store.parent_path());
    std::ofstream(store) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NorvaGraphicsQuality</key><integer>4</integer></dict></plist>";

    // XDG_DATA_HOME is set for this process alone and leads it to the prepared preferences with
    // quality level 4.
    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "globalgamemanagers"), "XDG_DATA_HOME=" + Quoted(m_Folder / "data"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    // The stored level is 2. A 4 here would mean that the loaded settings object had applied the
    // preference before it was written out.
    EXPECT_NE(dump.output.find(R"("m_CurrentQuality":2)"), std::string::npos) << dump.output;
    // The scripting manager the player opens the engine's image from.
    EXPECT_NE(dump.output.find(R"({"class":"ManagedManager","pathID":6,"fields":{"serializedVersion":"2","m_Scripts":[{"m_FileID":2,"m_PathID":2}],"m_AssemblyNames":["NorvaEngine.dll","FirstRunScripts.dll"]}})"),
              std::string::npos)
        << dump.output;
}

// A texture described with a picture file: decoded at build time through the
// engine's image code, converted, given mipmaps, and dumped back.
TEST_F(ContentTool, TexturePicturesAreImportedAndDumpedBack)
{
    // First prepares the pictures, good and bad, then builds and dumps the good one, and last goes
    // through the refusals. Reusing one description with different image entries keeps everything
    // else the same.
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content / "art");
    // 2x2 RGBA: row 0 (the picture's bottom) red and green, row 1 blue and white.
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255, 255};
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // 8 is the length of a row in bytes, two pixels at four bytes. The cast is needed because
    // ImageRef takes a pointer to writable data; the pixels are the source of the conversion.
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageRef(2, 2, 8, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)), png));
    std::ofstream(content / "art" / "tile.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(content / "junk.png") << "not a picture";
    // Links: one to a picture outside the folder, one to the picture inside it.
    std::ofstream(m_Folder / "outside.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::filesystem::create_symlink(m_Folder / "outside.png", content / "art" / "away.png");
    std::filesystem::create_directory_symlink(m_Folder, content / "up");
    std::filesystem::create_symlink("tile.png", content / "art" / "near.png");
    // The picture with a header claiming 16384 x 16384 pixels (its check sum kept right).
    std::vector<uint8_t> huge(png.begin(), png.end());
    // In a PNG the signature takes 8 bytes, and the length and type of the first chunk another 8,
    // so the width starts at byte 16 and the height at 20. Both are big-endian: 00 00 40 00 is
    // 16384.
    for (size_t at : {size_t(16), size_t(20)})
    {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = 0x40;
        huge[at + 3] = 0;
    }
    // The check sum of a PNG chunk covers its type and data, here 4 + 13 = 17 bytes from byte 12
    // on, and follows them at byte 29. It is written with the highest byte first. With a wrong sum
    // the picture would be refused as damaged and not for its size.
    const uint32_t sum = uint32_t(crc32(0, huge.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        huge[size_t(29 + i)] = uint8_t(sum >> (24 - 8 * i));
    std::ofstream(content / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), std::streamsize(huge.size()));
    // Writes the description anew with the given image entry, which must be valid JSON. Each call
    // replaces the last, so the next run of the tool sees just that one texture.
    auto describe = [&](const std::string& image) {
        std::ofstream(content / "sharedassets0.json")
            << R"({"file":"sharedassets0.assets","objects":[{"class":"Texture2D","pathID":1,"name":"Tile","image":)" << image
            << R"(,"fields":{"m_Name":"Tile"}}]})";
    };
    describe(R"({"source":"art/tile.png","format":5,"mipmaps":true})");
    const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = RunTool("--dump " + Quoted(m_Folder / "bundle" / "Data" / "sharedassets0.assets"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    const rapidjson::Value& fields = dumped["objects"][0]["fields"];
    EXPECT_EQ(fields["m_Width"].GetInt(), 2);
    EXPECT_EQ(fields["m_TextureFormat"].GetInt(), 5);
    // 2x2 and 1x1 are two levels. At four bytes a pixel they take 16 + 4 = 20 bytes, the complete
    // size checked next.
    EXPECT_EQ(fields["m_MipCount"].GetInt(), 2);
    EXPECT_EQ(fields["m_CompleteImageSize"].GetInt(), 20);
    std::vector<int> bytes;
    for (const auto& b : fields["image data"].GetArray())
        bytes.push_back(b.GetInt());
    // ARGB32; the 1x1 level averages the four pixels.
    const std::vector<int> expected = {255, 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 223, 127, 127, 127};
    EXPECT_EQ(bytes, expected);

    // outside.png exists, so its refusals come from where it lies and not from a missing file. The
    // path with ".." can be refused by its text, but away.png and up/outside.png look harmless and
    // have to be resolved first. The huge picture must be refused by its header, before memory for
    // its pixels is asked for.
    const std::pair<std::string, std::string> failures[] = {
        {R"({"source":"junk.png"})", R"(field "image": "junk.png" is not a PNG or JPEG picture the engine can read)"},
        {R"({"source":"../outside.png"})", R"(field "image": "../outside.png" must be a relative path inside the content folder)"},
        {R"({"source":"art/tile.png","format":10})", R"(field "image": format 10 cannot be made from a picture)"},
        {R"({"source":"missing.png"})", R"(field "image": "missing.png" cannot be read)"},
        {R"({"source":"huge.png"})", "Image of 16384x16384 pixels is refused: its"},
        {R"({"source":"art/away.png"})", R"(field "image": "art/away.png" leads outside the content folder through a symbolic link)"},
        {R"({"source":"up/outside.png"})", R"(field "image": "up/outside.png" leads outside the content folder through a symbolic link)"},
    };
    for (const auto& [image, message] : failures)
    {
        describe(image);
        const Result failed = RunTool("--out " + Quoted(m_Folder / "other") + " " + Quoted(content));
        EXPECT_EQ(failed.status, 1) << image;
        EXPECT_NE(failed.output.find(message), std::string::npos) << failed.output;
    }
    // The counterpart to the refused links: a symbolic link whose target stays inside the content
    // folder is allowed. The rule concerns where a path ends and not whether it contains a link.
    describe(R"({"source":"art/near.png"})");
    const Result linked = RunTool("--out " + Quoted(m_Folder / "linked") + " " + Quoted(content));
    EXPECT_EQ(linked.status, 0) << linked.output;
}

// A font's data can be named by an installed family or by a file of the content folder. The same
// face is described both ways and must be stored with the same number of bytes; then the ways of
// naming none are refused.
TEST_F(ContentTool, FontsTakeTheBytesOfAnInstalledFamilyOrAContentFile)
{
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    // Needs the DejaVu fonts installed at this path; if they are missing, the copy throws and the
    // test fails here. The copy in the content folder is also the measure for the family lookup.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", content / "Face.ttf");
    // The file exists, so "../outside.ttf" is refused for leading outside the folder and not
    // because nothing is there.
    std::ofstream(m_Folder / "outside.ttf") << "not inside";
    auto describe = [&](const std::string& font) {
        std::ofstream(content / "sharedassets0.json")
            << R"({"file":"sharedassets0.assets","objects":[{"class":"Font","pathID":1,"name":"Face","font":)" << font
            << R"(,"fields":{"m_Name":"Face","m_FontSize":16,"m_FontNames":["Arial"]}}]})";
    };
    const uintmax_t fileSize = std::filesystem::file_size(content / "Face.ttf");
    for (const char* font : {R"({"family":"DejaVu Sans"})", R"({"source":"Face.ttf"})"})
    {
        SCOPED_TRACE(font);
        describe(font);
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        ASSERT_EQ(build.status, 0) << build.output;
        const Result dump = RunTool("--dump " + Quoted(m_Folder / "bundle" / "Data" / "sharedassets0.assets"));
        ASSERT_EQ(dump.status, 0) << dump.output;
        rapidjson::Document dumped;
        dumped.Parse(dump.output.c_str());
        ASSERT_TRUE(dumped.IsObject());
        const rapidjson::Value& fields = dumped["objects"][0]["fields"];
        EXPECT_EQ(fields["m_ConvertCase"].GetInt(), -2);
        // The size of the stored array is compared with the file's size in both rounds. For the
        // family this shows that the lookup found the complete file and that its bytes were put in
        // unshortened.
        EXPECT_EQ(fields["m_FontData"].Size(), fileSize);
        EXPECT_EQ(fields["m_FontSize"].GetDouble(), 16.0);
    }
    // The last entry is a string where an object is expected, and the message must say so. The
    // others are well-formed but lead to no usable font.
    const std::pair<std::string, std::string> failures[] = {
        {R"({"family":"No Such Norva Family"})", R"(field "font": no installed font of the family "No Such Norva Family")"},
        {R"({"source":"../outside.ttf"})", R"(field "font": "../outside.ttf" must be a relative path inside the content folder)"},
        {R"({"source":"missing.ttf"})", R"(field "font": "missing.ttf" cannot be read)"},
        {R"("DejaVu Sans")", R"(field "font": must be an object)"},
    };
    for (const auto& [font, message] : failures)
    {
        describe(font);
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle2") + " " + Quoted(content));
        EXPECT_EQ(build.status, 1) << font;
        EXPECT_NE(build.output.find(message), std::string::npos) << build.output;
    }
}

// A vector asset imported from the svg-import scene's document: its mesh
// filled, its outlines, gradients and shader stored; documents that cannot
// become an asset fail the build naming the object and the field and leave
// the bundle as it was.
TEST_F(ContentTool, VectorAssetsAreImportedFromSvgDocumentsAndBrokenOnesWriteNothing)
{
    // Builds the scene once and keeps the stored bytes as a reference. Then it breaks the document
    // or the description in one place at a time and finally checks that a mere warning lets the
    // build through.
    const std::filesystem::path builtin = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "builtin";
    // The package's shaders, which the scene's descriptions name.
    const std::filesystem::path shaders = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "vectorgraphics";
    const std::filesystem::path content = m_Folder / "content";
    // Copied recursively because the document lies in the subfolder art.
    std::filesystem::copy(std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "svg-import", content, std::filesystem::copy_options::recursive);
    const std::filesystem::path bundle = m_Folder / "bundle";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(builtin) + " " + Quoted(shaders) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "sharedassets0.assets"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    // The objects are taken by position, the mesh second and the asset third, so the checks depend
    // on the order in the scene's description. The name comparison after it would notice a
    // different mesh.
    const rapidjson::Value& mesh = dumped["objects"][1]["fields"];
    EXPECT_STREQ(mesh["m_Name"].GetString(), "Course");
    // A lower bound and not an exact number: how many vertices a curve becomes depends on how it
    // is divided, but a filled drawing needs more than a few.
    EXPECT_GT(mesh["m_VertexData"]["m_VertexCount"].GetInt(), 20);
    EXPECT_TRUE(mesh["m_IsReadable"].GetBool());
    const rapidjson::Value& asset = dumped["objects"][2]["fields"];
    EXPECT_EQ(asset["colliderShape"].Size(), 3u);
    EXPECT_EQ(asset["sharedGradients"].Size(), 2u);
    ASSERT_EQ(asset["sharedShaders"].Size(), 1u);
    EXPECT_STREQ(asset["sharedShaders"][0].GetString(), "Vector Graphics/Gradient Transparent");
    const std::string stored = ReadFile(bundle / "Data" / "sharedassets0.assets");

    const std::string assets = ReadFile(content / "assets.json");
    // Replaces one piece of the original description, kept in assets, and not of the file on disk,
    // so edits do not add up. The searched text has to occur exactly as written.
    const auto describe = [&](const std::string& from, const std::string& to) {
        std::string text = assets;
        text.replace(text.find(from), from.size(), to);
        std::ofstream(content / "assets.json") << text;
    };
    // An empty document stands for the scene's own drawing, and an empty edit leaves the
    // description alone, so each case states just the part it breaks.
    struct Failure
    {
        std::string document;                 // written as art/course.svg
        std::pair<std::string, std::string> edit; // of assets.json
        std::string message;
    } failures[] = {
        {"<svg><rect", {}, R"(field "svg": "art/course.svg": it is no SVG document, or it draws nothing)"},
        {"<svg><circle r='0'/></svg>", {}, R"(field "svg": "art/course.svg")"},
        {"<svg><rect width='1' height='1' transform='rotate(1 2)'/></svg>", {},
         R"(field "svg": "art/course.svg": it is no SVG document, or it draws nothing (SVG conversion: SVG transform rotate takes 2 numbers)"},
        {"", {R"("art/course.svg")", R"("../course.svg")"}, R"(field "svg": "../course.svg" must be a relative path inside the content folder)"},
        {"", {R"("art/course.svg")", R"("art/none.svg")"}, R"(field "svg": "art/none.svg" cannot be read)"},
        {"", {R"("sharedMesh": {"ref": "CourseMesh"}, )", ""}, R"(field "svg": "art/course.svg": the asset's "sharedMesh" must name a described Mesh)"},
        {"", {R"("class": "Mesh", "pathID": 2,)", R"("class": "Mesh", "pathID": 2, "svg": {"source": "art/course.svg"},)"},
         R"(field "svg": only a vector asset)"},
    };
    const std::string document = ReadFile(content / "art" / "course.svg");
    for (const Failure& failure : failures)
    {
        // Written in every round, also when the drawing is the original one, because the round
        // before may have left a broken document in its place.
        std::ofstream(content / "art" / "course.svg") << (failure.document.empty() ? document : failure.document);
        if (!failure.edit.first.empty())
            describe(failure.edit.first, failure.edit.second);
        const Result failed = RunTool("--out " + Quoted(bundle) + " " + Quoted(builtin) + " " + Quoted(shaders) + " " + Quoted(content));
        EXPECT_EQ(failed.status, 1) << failure.message;
        EXPECT_NE(failed.output.find(failure.message), std::string::npos) << failed.output.substr(0, 2000);
        // The comparison is made first and handed over as a truth value. EXPECT_EQ would print
        // both binary files when they differ.
        EXPECT_TRUE(ReadFile(bundle / "Data" / "sharedassets0.assets") == stored) << failure.message;
        // Puts the original description back after each round, so a case that breaks only the
        // document is not met by an earlier edit.
        std::ofstream(content / "assets.json") << assets;
    }
    // Only the conversion's own errors fail an import: a gradient squashed
    // flat is worth a warning (its shape is left out), and the rest builds.
    std::ofstream(content / "art" / "course.svg")
        << "<svg><linearGradient id='g' gradientTransform='scale(0)'><stop offset='0'/></linearGradient>"
           "<rect width='10' height='10' fill='url(#g)'/><rect x='20' width='10' height='10' fill='red'/></svg>";
    const Result warned = RunTool("--out " + Quoted(bundle) + " " + Quoted(builtin) + " " + Quoted(shaders) + " " + Quoted(content));
    EXPECT_EQ(warned.status, 0) << warned.output.substr(0, 2000);
    EXPECT_NE(warned.output.find("cannot be inverted"), std::string::npos) << warned.output.substr(0, 2000);
}

// The built-in GUI skin is a script object of the engine's own image whose
// styles name their textures and font like any reference. The built-in
// resources build on their own (no scripting manager described) and, with a
// game's manager, dump back as described.
TEST_F(ContentTool, TheBuiltinSkinBuildsAloneAndSurvivesBuildAndDump)
{
    // The first build has no scripting manager at all and must still accept the skin's script,
    // since it belongs to the engine's image. The second adds a game's managers, and its result is
    // compared.
    const std::filesystem::path builtin = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "builtin";
    const Result alone = RunTool("--out " + Quoted(m_Folder / "alone") + " " + Quoted(builtin));
    ASSERT_EQ(alone.status, 0) << alone.output;

    const std::filesystem::path bundle = m_Folder / "game";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(builtin) + " " +
                                 Quoted(std::filesystem::path(NORVA_SOURCE_DIR) / "Tests" / "fixtures" / "script-game-base"));
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "norva default resources"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    rapidjson::Document description;
    description.Parse(ReadFile(builtin / "norva default resources.json").c_str());
    ASSERT_TRUE(description.IsObject());
    // Collects the names of the whole file, since the skin's styles refer to textures and a font
    // by name. The same loop picks out the description of the skin, which has path ID 11000.
    std::map<std::string, int64_t> names;
    const rapidjson::Value* skin = nullptr;
    for (const auto& object : description["objects"].GetArray())
    {
        names[object["name"].GetString()] = object["pathID"].GetInt64();
        if (object["pathID"].GetInt64() == 11000)
            skin = &object;
    }
    // Both pointers are checked before they are used. The second search goes through the dump,
    // where the same path ID must turn up again.
    ASSERT_NE(skin, nullptr);
    const rapidjson::Value* match = nullptr;
    for (const auto& candidate : dumped["objects"].GetArray())
        if (candidate["pathID"].GetInt64() == 11000)
            match = &candidate;
    ASSERT_NE(match, nullptr) << dump.output;
    ExpectSame((*skin)["fields"], (*match)["fields"], names, "skin");
    // A background within the same file is stored with file ID 0 and its path ID. Checking one as
    // literal text makes sure the style's reference was really resolved and not left empty on both
    // sides.
    EXPECT_NE(dump.output.find(R"("m_Normal":{"m_Background":{"m_FileID":0,"m_PathID":11006})"), std::string::npos) << dump.output;
}

// A skin-like script object whose description is wrong fails naming the
// object and the field, and the bundle built before stays as it was.
TEST_F(ContentTool, BrokenScriptObjectStylesFailNamingObjectAndFieldAndKeepTheBundle)
{
    // %s is a placeholder that the lambda below replaces with the name of an assembly. The script
    // and the texture come before the skin that refers to them.
    const std::string script =
        R"({"class":"ManagedScript","pathID":1,"name":"SkinScript","fields":{"m_ClassName":"GUISkin","m_Namespace":"NorvaEngine","m_AssemblyName":"%s"}},)"
        R"({"class":"Texture2D","pathID":2,"name":"Back"},)";
    const auto objects = [&](const std::string& assembly, const std::string& skinFields) {
        std::string text = script;
        text.replace(text.find("%s"), 2, assembly);
        return text + R"({"class":"ManagedBehaviour","pathID":3,"name":"Skin","fields":{"m_Script":{"ref":"SkinScript"},)" + skinFields + "}}";
    };
    const std::filesystem::path content = m_Folder / "content";
    const std::filesystem::path bundle = m_Folder / "bundle";
    // Replaces the content and leaves the bundle alone. That is deliberate: the result of the good
    // build has to be there while the broken ones run, so that their effect on it can be seen.
    const auto build = [&](const std::string& list) {
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        std::ofstream(content / "skin.json") << R"({"file":"skin.assets","objects":[)" << list << "]}";
        return RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    };
    const Result good = build(objects("NorvaEngine.dll", R"("m_button":{"m_Normal":{"m_Background":{"ref":"Back"}}})"));
    ASSERT_EQ(good.status, 0) << good.output;
    const std::string built = ReadFile(bundle / "Data" / "skin.assets");
    // A missing file would be read as an empty text. Demanding content here makes the equality
    // checks in the loop meaningful.
    ASSERT_FALSE(built.empty());

    struct Case
    {
        std::string assembly;
        std::string fields;
        const char* expected;
    };
    // The references, an unknown field, a wrong type two levels down and the assembly are each
    // broken once. The last case has nothing wrong in its fields; it is refused because no
    // description lists "FirstRunScripts.dll".
    const Case cases[] = {
        {"NorvaEngine.dll", R"("m_button":{"m_Normal":{"m_Background":{"ref":"Missing"}}})",
         R"(object "Skin" (path ID 3), field "m_button.m_Normal.m_Background": dangling reference: no object named "Missing")"},
        {"NorvaEngine.dll", R"("m_buton":{})", R"(object "Skin" (path ID 3) (ManagedBehaviour), field "m_buton": the class has no such field)"},
        {"NorvaEngine.dll", R"("m_button":{"m_FontSize":"big"})", R"(object "Skin" (path ID 3) (ManagedBehaviour), field "m_button.m_FontSize": wrong type)"},
        // Only the engine's own image opens without a described manager.
        {"FirstRunScripts.dll", R"("m_button":{})",
         R"(object "SkinScript" (path ID 1), field "m_AssemblyName": the assembly "FirstRunScripts.dll" of class "NorvaEngine.GUISkin" is not one of the scripting manager's m_AssemblyNames)"},
    };
    for (const Case& c : cases)
    {
        const Result broken = build(objects(c.assembly, c.fields));
        EXPECT_EQ(broken.status, 1) << c.fields;
        EXPECT_NE(broken.output.find(std::string("skin.assets: ") + c.expected), std::string::npos) << broken.output;
        // The file must still have exactly the bytes of the good build, so a refused build has
        // neither emptied nor partly rewritten it.
        EXPECT_EQ(ReadFile(bundle / "Data" / "skin.assets"), built) << c.fields;
    }
}

// Clips: the builder gives a clip the Animator plays its constant and
// bindings (dense and constant curves in that order, a value delta per
// curve), keeps a legacy clip without one, and a rebuild from the dump
// writes the same bytes.
TEST_F(ContentTool, AnimationClipsGetTheirConstantAndARebuildFromTheDumpIsIdentical)
{
    const std::filesystem::path content = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "anim-clips";
    const std::filesystem::path bundle = m_Folder / "Clips";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    const std::filesystem::path assets = bundle / "Data" / "globalgamemanagers.assets";
    const Result dump = RunTool("--dump " + Quoted(assets));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    // Clips are found by their name, so the checks do not depend on the order in the file. The map
    // holds pointers into the dumped document, which therefore must stay unchanged while they are
    // used.
    std::map<std::string, const rapidjson::Value*> clips;
    for (const auto& object : dumped["objects"].GetArray())
        if (std::string(object["class"].GetString()) == "AnimationClip")
            clips[object["fields"]["m_Name"].GetString()] = &object["fields"];
    // The five are Dense, Constant, Legacy, Compressed and Events, each looked at below. Having
    // them counted first means that the lookups by name do not meet a missing clip unnoticed.
    ASSERT_EQ(clips.size(), 5u);

    // Dense: a position binding (its three curves dense together) and a colour curve.
    const rapidjson::Value& dense = *clips["Dense"];
    const rapidjson::Value& denseClip = dense["m_MuscleClip"]["m_Clip"]["data"]["m_DenseClip"];
    // Both ends are sampled, so half a second at 30 frames gives 15 + 1 = 16 frames. With three
    // curves for the position and one for the colour that makes 16 x 4 = 64 samples. The two
    // bindings stand for those four curves, since the position counts as one.
    EXPECT_EQ(denseClip["m_FrameCount"].GetInt(), 16) << "0.5 s at 30 frames per second";
    EXPECT_EQ(denseClip["m_CurveCount"].GetInt(), 4);
    EXPECT_EQ(denseClip["m_SampleArray"].Size(), 64u);
    EXPECT_EQ(dense["m_MuscleClip"]["m_ValueArrayDelta"].Size(), 4u);
    EXPECT_EQ(dense["m_MuscleClip"]["m_StopTime"].GetDouble(), 0.5);
    EXPECT_TRUE(dense["m_MuscleClip"]["m_LoopTime"].GetBool()) << "the described setting is kept";
    EXPECT_EQ(dense["m_ClipBindingConstant"]["genericBindings"].Size(), 2u);
    EXPECT_EQ(dense["m_ClipBindingConstant"]["genericBindings"][0]["classID"].GetInt(), 4);
    EXPECT_EQ(dense["m_ClipBindingConstant"]["genericBindings"][0]["attribute"].GetInt(), 1);
    EXPECT_EQ(dense["m_MuscleClip"]["m_IndexArray"].Size(), 155u);
    EXPECT_EQ(dense["m_MuscleClip"]["m_IndexArray"][0].GetInt(), -1);

    const rapidjson::Value& constant = (*clips["Constant"])["m_MuscleClip"]["m_Clip"]["data"];
    // A curve that keeps its value needs no samples: the dense part has no curve, and the single
    // value 1 is stored once.
    EXPECT_EQ(constant["m_DenseClip"]["m_CurveCount"].GetInt(), 0);
    ASSERT_EQ(constant["m_ConstantClip"]["data"].Size(), 1u);
    EXPECT_EQ(constant["m_ConstantClip"]["data"][0].GetDouble(), 1.0);
    // A legacy clip is played from its own curves, so the size of the constant is 0 and there are
    // no bindings.
    EXPECT_EQ((*clips["Legacy"])["m_MuscleClipSize"].GetInt(), 0);
    EXPECT_EQ((*clips["Legacy"])["m_ClipBindingConstant"]["genericBindings"].Size(), 0u);
    // The rotation is stored in one of two forms. The compressed curve must have replaced the
    // plain one and not been added to it.
    EXPECT_EQ((*clips["Compressed"])["m_RotationCurves"].Size(), 0u);
    EXPECT_EQ((*clips["Compressed"])["m_CompressedRotationCurves"].Size(), 1u);
    EXPECT_EQ((*clips["Events"])["m_Events"].Size(), 2u);

    // The dump, given the file's external back, builds the same bytes.
    const std::filesystem::path again = m_Folder / "again";
    std::filesystem::create_directories(again);
    rapidjson::Document description;
    description.Parse(dump.output.c_str());
    rapidjson::Value externals(rapidjson::kArrayType);
    // The dump shows file IDs but not the list they count through. File ID 1 means the first
    // external, so without this entry references into the built-in file would dangle and the
    // rebuild would be refused.
    externals.PushBack(rapidjson::Value("Library/norva default resources", description.GetAllocator()), description.GetAllocator());
    description.AddMember("externals", externals, description.GetAllocator());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    description.Accept(writer);
    std::ofstream(again / "globalgamemanagers.assets.json") << text.GetString();
    // The output folder "Again" and the content folder "again" differ in case only, which a
    // case-sensitive file system keeps apart.
    const Result rebuild = RunTool("--out " + Quoted(m_Folder / "Again") + " " + Quoted(again));
    ASSERT_EQ(rebuild.status, 0) << rebuild.output;
    // Equality of all bytes is stronger than comparing two dumps: it also covers what a dump does
    // not show, such as the order and padding of the file, and confirms that building is
    // repeatable.
    EXPECT_EQ(ReadFile(m_Folder / "Again" / "Data" / "globalgamemanagers.assets"), ReadFile(assets));
}

// Follows authored controllers into their stored form: the state machine with its transitions and
// conditions, the table of names behind the hashes, the blend tree's nodes and the kind of the
// material curves' bindings.
TEST_F(ContentTool, ControllersGetTheirConstantNamesAndClips)
{
    const std::filesystem::path content = std::filesystem::path(NORVA_SOURCE_DIR) / "Content" / "anim-demo";
    const std::filesystem::path bundle = m_Folder / "Demo";
    const Result build = RunTool("--out " + Quoted(bundle) + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = RunTool("--dump " + Quoted(bundle / "Data" / "globalgamemanagers.assets"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    // Keyed by name, with pointers into the dumped document, as the order of the controllers in
    // the file is of no interest here.
    std::map<std::string, const rapidjson::Value*> controllers;
    for (const auto& object : dumped["objects"].GetArray())
        if (std::string(object["class"].GetString()) == "AnimatorController")
            controllers[object["fields"]["m_Name"].GetString()] = &object["fields"];
    // The craft, the button and the blend tree, then the root-motion mover,
    // the interrupted transition, the curve-driven lift and the tint.
    ASSERT_EQ(controllers.size(), 7u);
    // The tint's material colour curves are stored with the renderer
    // material binding's kind, as the player resolves them.
    for (const auto& object : dumped["objects"].GetArray())
        if (std::string(object["class"].GetString()) == "AnimationClip" && std::string(object["fields"]["m_Name"].GetString()) == "Tint")
        {
            // A colour has four components and each is a curve of its own, so there are four
            // bindings, and the kind is checked on each of them.
            const rapidjson::Value& bindings = object["fields"]["m_ClipBindingConstant"]["genericBindings"];
            ASSERT_EQ(bindings.Size(), 4u);
            for (const auto& binding : bindings.GetArray())
                EXPECT_EQ(binding["customType"].GetInt(), 22);
        }

    const rapidjson::Value& craft = *controllers["Craft"];
    EXPECT_GT(craft["m_ControllerSize"].GetInt(), 0);
    EXPECT_EQ(craft["m_AnimationClips"].Size(), 2u);
    const rapidjson::Value& constant = craft["m_Controller"];
    ASSERT_EQ(constant["m_LayerArray"].Size(), 1u);
    const rapidjson::Value& machine = constant["m_StateMachineArray"][0]["data"];
    ASSERT_EQ(machine["m_StateConstantArray"].Size(), 2u);
    const rapidjson::Value& idle = machine["m_StateConstantArray"][0]["data"];
    const rapidjson::Value& toThrust = idle["m_TransitionConstantArray"][0]["data"];
    // Authored transitions name their target state, while stored ones hold its position. The first
    // transition of state 0 must lead to state 1, under condition mode 1, which is "if".
    EXPECT_EQ(toThrust["m_DestinationState"].GetInt(), 1);
    EXPECT_EQ(toThrust["m_ConditionConstantArray"][0]["data"]["m_ConditionMode"].GetInt(), 1);
    EXPECT_EQ(constant["m_Values"]["data"]["m_ValueArray"][0]["m_Type"].GetInt(), 4);
    // The names behind the hashes, in ascending hash order.
    const rapidjson::Value& names = craft["m_TOS"];
    ASSERT_GE(names.Size(), 4u);
    bool idleNamed = false;
    // Strictly ascending, so the table can be searched by halves and no hash occurs twice. The
    // hashes are read as unsigned numbers, since those from 2^31 on do not fit a signed int and
    // would spoil the order.
    for (rapidjson::SizeType i = 0; i < names.Size(); ++i)
    {
        if (i > 0)
            EXPECT_LT(names[i - 1]["first"].GetUint(), names[i]["first"].GetUint());
        idleNamed = idleNamed || std::string(names[i]["second"].GetString()) == "Base Layer.Idle";
    }
    EXPECT_TRUE(idleNamed);
    // A state is identified by the CRC-32 of its short name, "Idle" with its 4 characters, while
    // the table above also holds the full path with the layer in front.
    EXPECT_EQ(idle["m_NameID"].GetUint(), ComputeCRC32("Idle", 4));

    // The blend tree: a root of three children by thresholds, each leaf a clip.
    const rapidjson::Value& tree =
        (*controllers["Blend"])["m_Controller"]["m_StateMachineArray"][0]["data"]["m_StateConstantArray"][0]["data"]["m_BlendTreeConstantArray"][0]["data"];
    // Node 0 is the root and its three children follow, which makes four. The third threshold is
    // the highest, 1, and the last node plays the clip with ID 2, counted from 0.
    ASSERT_EQ(tree["m_NodeArray"].Size(), 4u);
    EXPECT_EQ(tree["m_NodeArray"][0]["data"]["m_Blend1dData"]["data"]["m_ChildThresholdArray"][2].GetDouble(), 1.0);
    EXPECT_EQ(tree["m_NodeArray"][3]["data"]["m_ClipID"].GetInt(), 2);
}

// Each controller has one fault in a reference by name, a value or an order, and the message must
// give the complete path down to the state, transition or condition concerned.
TEST_F(ContentTool, BrokenControllerDescriptionsFailNamingObjectAndField)
{
    const std::string clip = R"({"class":"AnimationClip","pathID":2,"name":"Idle","fields":{"m_Name":"Idle"}})";
    // Wraps states and parameters in a controller with a single layer, so every path in the
    // expected messages starts at "controller.layers[0]" or at the parameters.
    auto controller = [](const std::string& states, const std::string& parameters) {
        return R"({"class":"AnimatorController","pathID":1,"name":"C","controller":{"parameters":[)" + parameters +
               R"(],"layers":[{"name":"Base","states":[)" + states + "]}]}}";
    };
    const std::string bool_ = R"({"name":"On","type":"bool"})";
    struct Case
    {
        std::string objects;
        const char* expected;
    };
    // The clip "Idle" is described in each case, so only the name "Missing" is unknown. Mode 5 is
    // refused because a bool parameter is being tested. The blend tree's thresholds 1 and 0 go
    // down, and the fault is reported at the second child, where the order breaks.
    const Case cases[] = {
        {controller(R"({"name":"A","clip":"Missing"})", bool_), R"(field "controller.layers[0].states[0].clip": unknown clip "Missing")"},
        {controller(R"({"name":"A","clip":"Idle","transitions":[{"to":"B","conditions":[{"parameter":"On"}]}]})", bool_),
         R"(field "controller.layers[0].states[0].transitions[0].to": unknown state "B")"},
        {controller(R"({"name":"A","clip":"Idle","transitions":[{"to":"A","conditions":[{"parameter":"Off"}]}]})", bool_),
         R"(field "controller.layers[0].states[0].transitions[0].conditions[0].parameter": unknown parameter "Off")"},
        {controller(R"({"name":"A","clip":"Idle","transitions":[{"to":"A","conditions":[{"parameter":"On","mode":5}]}]})", bool_),
         R"(field "controller.layers[0].states[0].transitions[0].conditions[0].mode": condition mode must be 1 (if))"},
        {controller(R"({"name":"A","blendTree":{"parameter":"On","children":[{"clip":"Idle","threshold":1},{"clip":"Idle","threshold":0}]}})", bool_),
         R"(field "controller.layers[0].states[0].blendTree.children[1].threshold": thresholds must ascend)"},
        {controller(R"({"name":"A","clip":"Idle"})", R"({"name":"On","type":"vector"})"), R"(field "controller.parameters[0].type")"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        std::ofstream(content / "level0.json") << R"({"file":"level0","objects":[)" << clip << "," << c.objects << "]}";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        EXPECT_NE(build.status, 0) << c.objects;
        // The location and the reason are searched for separately. The object must be the
        // controller "C", although the clip, object 2, is described before it.
        EXPECT_NE(build.output.find(std::string(R"(level0: object "C" (path ID 1))")), std::string::npos) << build.output;
        EXPECT_NE(build.output.find(c.expected), std::string::npos) << build.output;
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "level0")) << c.objects;
    }
}

// Curves and events of a clip must be usable by the player before anything is written: keys in
// order of time, segments that can be computed, and targets that exist. A single clip per case
// carries the fault.
TEST_F(ContentTool, BrokenClipDescriptionsFailNamingObjectAndField)
{
    struct Case
    {
        const char* fields;
        const char* expected;
    };
    const char* key0 = R"({"time":0,"value":0,"inSlope":0,"outSlope":0})";
    const char* key1 = R"({"time":1,"value":0,"inSlope":0,"outSlope":0})";
    // Lists the key at time 1 before the one at time 0. Both are valid on their own, so the fault
    // is their order alone.
    const std::string unsorted = std::string(R"("m_FloatCurves":[{"attribute":"m_Color.a","classID":212,"curve":{"m_Curve":[)") + key1 + "," + key0 + "]}}]";
    // Finite keys whose segment overflows: refused as the player would.
    const std::string overflowing = std::string(R"("m_FloatCurves":[{"attribute":"m_Color.a","classID":212,"curve":{"m_Curve":[)") + key0 +
                                    R"(,{"time":1,"value":-1e38,"inSlope":0,"outSlope":0}]}}])";
    // A curve on a script's field needs the script as well, because the class ID is the same for
    // all script components and does not say which fields exist.
    const std::string noScript = std::string(R"("m_FloatCurves":[{"attribute":"speed","classID":114,"curve":{"m_Curve":[)") + key0 + "]}}]";
    const std::string noClass = std::string(R"("m_FloatCurves":[{"attribute":"speed","classID":9999,"curve":{"m_Curve":[)") + key0 + "]}}]";
    // The table keeps pointers into the strings built above, which must therefore outlive it and
    // stay unchanged.
    const Case cases[] = {
        {unsorted.c_str(), R"(field "m_FloatCurves[0].curve": key 1 is not after key 0)"},
        {overflowing.c_str(), R"(field "m_FloatCurves[0].curve": the curve cannot be sampled: a segment whose values are not finite or too large)"},
        {noScript.c_str(), R"(field "m_FloatCurves[0].script": a script property's curve must name its script)"},
        {noClass.c_str(), R"(field "m_FloatCurves[0].classID": no class has the ID 9999)"},
        {R"("m_Events":[{"time":1,"functionName":"A"},{"time":0.5,"functionName":"B"}])", R"(field "m_Events[1].time")"},
    };
    for (const Case& c : cases)
    {
        const std::filesystem::path content = m_Folder / "content";
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content);
        std::ofstream(content / "clips.json") << R"({"file":"clips.assets","objects":[{"class":"AnimationClip","pathID":1,"name":"Walk","fields":{)"
                                              << c.fields << "}}]}";
        const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
        // Any status but 0 counts as a refusal here; the two searches after it make sure that the
        // clip and the intended reason are named.
        EXPECT_NE(build.status, 0) << c.fields;
        EXPECT_NE(build.output.find(std::string(R"(object "Walk" (path ID 1))")), std::string::npos) << build.output;
        EXPECT_NE(build.output.find(c.expected), std::string::npos) << build.output;
        EXPECT_FALSE(std::filesystem::exists(m_Folder / "bundle" / "Data" / "clips.assets")) << c.fields;
    }
}

// An object-reference curve becomes a step curve over positions in the
// clip's mapping, each object listed once.
TEST_F(ContentTool, ObjectReferenceCurvesStepThroughTheirMapping)
{
    // The clip shows A, then B, then A again. Two objects and three keys let the test tell a list
    // of distinct objects from a list of keys.
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    std::ofstream(content / "clips.json") << R"({"file":"clips.assets","objects":[
        {"class":"TextAsset","pathID":1,"name":"A","fields":{"m_Name":"A"}},
        {"class":"TextAsset","pathID":2,"name":"B","fields":{"m_Name":"B"}},
        {"class":"AnimationClip","pathID":3,"name":"Flip","fields":{"m_Name":"Flip","m_SampleRate":4,
         "m_PPtrCurves":[{"attribute":"m_Sprite","classID":212,"curve":[
            {"time":0,"value":{"ref":"A"}},{"time":0.5,"value":{"ref":"B"}},{"time":1,"value":{"ref":"A"}}]}]}}]})";
    const Result build = RunTool("--out " + Quoted(m_Folder / "bundle") + " " + Quoted(content));
    ASSERT_EQ(build.status, 0) << build.output;
    const Result dump = RunTool("--dump " + Quoted(m_Folder / "bundle" / "Data" / "clips.assets"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    rapidjson::Document dumped;
    dumped.Parse(dump.output.c_str());
    ASSERT_TRUE(dumped.IsObject()) << dump.output;
    // The clip is the third object, after the two assets it refers to.
    const rapidjson::Value& clip = dumped["objects"][2]["fields"];
    EXPECT_EQ(clip["m_ClipBindingConstant"]["pptrCurveMapping"].Size(), 2u);
    EXPECT_EQ(clip["m_ClipBindingConstant"]["genericBindings"][0]["isPPtrCurve"].GetInt(), 1);
    const rapidjson::Value& samples = clip["m_MuscleClip"]["m_Clip"]["data"]["m_DenseClip"]["m_SampleArray"];
    // Sampled at 0, 0.25, 0.5, 0.75 and 1 second, both ends included, which is 1 x 4 + 1 = 5
    // samples.
    ASSERT_EQ(samples.Size(), 5u) << "1 s at 4 frames per second";
    // The samples are positions in the mapping, A at 0 and B at 1. The value holds until the next
    // key: 0.25 s still shows A and 0.75 s still shows B. A fraction would name no object, so
    // nothing may be blended between them.
    const double expected[5] = {0, 0, 1, 1, 0};
    for (rapidjson::SizeType i = 0; i < samples.Size(); ++i)
        EXPECT_EQ(samples[i].GetDouble(), expected[i]) << i;
}

// The effects' pictures made by code: the grey ramp's texels are their own
// index, the identity strip holds red by column, green by row and blue by
// slice; a name that is none of them fails naming it.
TEST_F(ContentTool, GeneratedPicturesAreMadeByTheirKind)
{
    // Both textures are described in one file. describe changes the first one's picture, while the
    // strip stays the same and is valid in every build.
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    auto describe = [&](const std::string& image) {
        std::ofstream(content / "sharedassets0.json")
            << R"({"file":"sharedassets0.assets","objects":[{"class":"Texture2D","pathID":1,"name":"Ramp","image":)" << image
            << R"(,"fields":{"m_Name":"Ramp"}},{"class":"Texture2D","pathID":2,"name":"Strip","image":{"generate":"strip","format":4}}]})";
    };
    describe(R"({"generate":"ramp","format":4})");
    rapidjson::Document dumped;
    ASSERT_NO_FATAL_FAILURE(BuildAndDump(Quoted(content), "sharedassets0.assets", dumped));
    const rapidjson::Value& ramp = dumped["objects"][0]["fields"];
    EXPECT_EQ(ramp["m_Width"].GetInt(), 256);
    EXPECT_EQ(ramp["m_Height"].GetInt(), 1);
    const rapidjson::Value& rampBytes = ramp["image data"];
    // 256 texels in one row at four bytes each are 1024 bytes. The three columns tried next are
    // the two ends and one between them, and red, green and blue must each equal the column.
    ASSERT_EQ(rampBytes.Size(), 1024u);
    for (int x : {0, 56, 255})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rampBytes[rapidjson::SizeType(x * 4 + c)].GetInt(), x) << x;
    const rapidjson::Value& strip = dumped["objects"][1]["fields"];
    EXPECT_EQ(strip["m_Width"].GetInt(), 256);
    EXPECT_EQ(strip["m_Height"].GetInt(), 16);
    // Column 16 + 15 of row 15: red 1, green 1, blue 1/15.
    const rapidjson::SizeType at = (15 * 256 + 31) * 4;
    EXPECT_EQ(strip["image data"][at].GetInt(), 255);
    EXPECT_EQ(strip["image data"][at + 1].GetInt(), 255);
    EXPECT_EQ(strip["image data"][at + 2].GetInt(), 17);

    describe(R"({"generate":"plasma"})");
    const Result failed = RunTool("--out " + Quoted(m_Folder / "other") + " " + Quoted(content));
    EXPECT_NE(failed.status, 0);
    // The message lists the known kinds, so a misspelt one can be put right from the error alone.
    // A new kind has to be added to this expected text as well.
    EXPECT_NE(failed.output.find(R"(field "image": "plasma" is not a generated picture (noise, ramp, ramp-inverted, strip, strip-swapped, edgemask, )"
                                 R"(scratch, disc or particle))"),
              std::string::npos)
        << failed.output;
}

// A colour lookup volume made from a strip: texel (r, g, b) of the 16^3
// volume is the strip's column b x 16 + r, row 15 - g, so the swapping strip
// gives red where blue was; a picture that is no strip fails naming it.
TEST_F(ContentTool, ALookupVolumeIsMadeFromAStrip)
{
    // The strip serves as the source of a volume: 256x16 pixels cut into 16 slices of 16x16. The
    // swapping strip is used because exchanged axes show in its colours.
    const std::filesystem::path content = m_Folder / "content";
    std::filesystem::create_directories(content);
    auto describe = [&](const std::string& image) {
        std::ofstream(content / "sharedassets0.json")
            << R"({"file":"sharedassets0.assets","objects":[{"class":"Texture3D","pathID":1,"name":"Lookup","image":)" << image
            << R"(,"fields":{"m_Name":"Lookup"}}]})";
    };
    describe(R"({"generate":"strip-swapped","format":4})");
    rapidjson::Document dumped;
    ASSERT_NO_FATAL_FAILURE(BuildAndDump(Quoted(content), "sharedassets0.assets", dumped));
    const rapidjson::Value& volume = dumped["objects"][0]["fields"];
    EXPECT_EQ(volume["m_Width"].GetInt(), 16);
    EXPECT_EQ(volume["m_Height"].GetInt(), 16);
    EXPECT_EQ(volume["m_Depth"].GetInt(), 16);
    const rapidjson::Value& bytes = volume["image data"];
    // 16 texels along each of three axes at four bytes are 16384 bytes. The exact size has to hold
    // before texel may index into the array.
    ASSERT_EQ(bytes.Size(), 16u * 16u * 16u * 4u);
    // Reads one texel of the volume, where r runs fastest, then g, then b. Texel (0, 0, 15) starts
    // at byte 15 x 16 x 16 x 4 = 15360.
    auto texel = [&](int r, int g, int b) {
        const rapidjson::SizeType at = rapidjson::SizeType(((b * 16 + g) * 16 + r) * 4);
        return std::vector<int>{bytes[at].GetInt(), bytes[at + 1].GetInt(), bytes[at + 2].GetInt(), bytes[at + 3].GetInt()};
    };
    // One step along red appears as 17 in blue, and the last slice along blue appears as full red.
    // Green stays where it is, which also shows that the rows of the strip were turned the right
    // way round.
    EXPECT_EQ(texel(1, 0, 0), (std::vector<int>{0, 0, 17, 255}));
    EXPECT_EQ(texel(0, 1, 0), (std::vector<int>{0, 17, 0, 255}));
    EXPECT_EQ(texel(0, 0, 15), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(texel(15, 15, 0), (std::vector<int>{0, 255, 255, 255}));

    // The ramp's width of 256 would suit slices of 16, but its height is 1 and not 16. The picture
    // is made without trouble and refused for its shape.
    describe(R"({"generate":"ramp","format":4})");
    const Result failed = RunTool("--out " + Quoted(m_Folder / "other") + " " + Quoted(content));
    EXPECT_NE(failed.status, 0);
    EXPECT_NE(failed.output.find(R"(field "image": "ramp" is 256x1, not a colour lookup strip of n slices of n x n (n from 2 to 256))"),
              std::string::npos)
        << failed.output;
}

// A description that extends one of an earlier folder adds its objects to
// that file and its components to the game objects named there; one that
// extends a file nobody describes, or names a game object the file lacks,
// fails naming it.
TEST_F(ContentTool, AnExtensionAddsObjectsAndComponentsToAnEarlierFile)
{
    // The two folders stand for a scene and an addition to it. Both describe "level0", and the
    // second says "extend", so it must be added to the first and not replace it.
    const std::filesystem::path scene = m_Folder / "scene", extra = m_Folder / "extra";
    std::filesystem::create_directories(scene);
    std::filesystem::create_directories(extra);
    std::ofstream(scene / "level0.json") << R"({"file":"level0","objects":[
        {"class":"GameObject","pathID":1,"name":"Root","fields":{"m_Name":"Root","m_Component":[{"component":{"ref":"RootTransform"}}]}},
        {"class":"Transform","pathID":2,"name":"RootTransform","fields":{"m_GameObject":{"ref":"Root"}}}]})";
    // The owner is the game object that receives the new component. The transform itself refers to
    // "Root", a name from the other folder's description, so the names of both have to be known
    // together.
    auto extend = [&](const std::string& owner) {
        std::ofstream(extra / "level0.json") << R"({"file":"level0","extend":true,"objects":[
            {"class":"Transform","pathID":3,"name":"Child","fields":{"m_GameObject":{"ref":"Root"}}}],
            "components":[{"gameObject":")" << owner << R"(","component":{"ref":"Child"}}]})";
    };
    extend("Root");
    rapidjson::Document dumped;
    // The scene's folder is given first: a description can extend only what an earlier one on the
    // command line describes.
    ASSERT_NO_FATAL_FAILURE(BuildAndDump(Quoted(scene) + " " + Quoted(extra), "level0", dumped));
    // The scene's two objects, the extension's and the scene's lightmap settings.
    ASSERT_EQ(dumped["objects"].Size(), 4u);
    const rapidjson::Value& components = dumped["objects"][0]["fields"]["m_Component"];
    // The authored component stays first and the added one follows. Its reference is checked by
    // path ID 3, the one the extension gave to its transform.
    ASSERT_EQ(components.Size(), 2u);
    EXPECT_EQ(components[1]["component"]["m_PathID"].GetInt64(), 3);

    const std::pair<std::string, std::string> failures[] = {
        {"Nobody", R"(level0.json: "Nobody" is not a described game object of level0)"},
    };
    for (const auto& [owner, message] : failures)
    {
        // Rewrites the extension with an owner the scene does not have. The base scene is
        // unchanged, so the message can be about nothing but the name.
        extend(owner);
        const Result failed = RunTool("--out " + Quoted(m_Folder / "other") + " " + Quoted(scene) + " " + Quoted(extra));
        EXPECT_NE(failed.status, 0);
        EXPECT_NE(failed.output.find(message), std::string::npos) << failed.output;
    }
    // Without the scene's folder there is no file to extend. The extension still names the unknown
    // owner, yet the missing file must be what is reported, as there are no game objects to look
    // the name up in.
    const Result alone = RunTool("--out " + Quoted(m_Folder / "other") + " " + Quoted(extra));
    EXPECT_NE(alone.status, 0);
    EXPECT_NE(alone.output.find(R"(level0.json: extends "level0", which no earlier description builds)"), std::string::npos) << alone.output;
}
