/*
 * Gives each test a private folder and captures console output. SetUp makes the folder, points the
 * environment and the bundle at it, then creates the file system that TearDown destroys before the
 * folder is removed. The static helpers use the standard library and lstat, so a test can check
 * the engine's results independently of its file code.
 */
#include "Tests/Runtime/files/FilesTestFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileSystem.h"

void FilesTest::SetUp()
{
    // A writable array, because mkdtemp replaces the X's in place and returns this same buffer.
    char pattern[] = "/tmp/norva-files-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_Root = made;
    if (const char* home = std::getenv("HOME"))
    {
        m_SavedHome = home;
        m_HadHome = true;
    }
    setenv("HOME", m_Root.c_str(), 1);
    setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_Root + "/cache").c_str(), 1);
    SetApplicationBundle((m_Root + "/bundle").c_str(), "org.norva.test");
    CreateFileSystem();
    FileSystem::SetCurrentDirectory(m_Root.c_str());
}

void FilesTest::TearDown()
{
    DestroyFileSystem();
    FileSystem::ResetCurrentDirectory();
    SetApplicationBundle(nullptr, nullptr);
    // The error_code overload reports a failed removal here instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
    if (m_HadHome)
        setenv("HOME", m_SavedHome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
}

void FilesTest::WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string FilesTest::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FilesTest::Exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link counts as existing even when its target is gone.
    return lstat(path.c_str(), &info) == 0;
}

ConsoleCapture::ConsoleCapture()
    : m_Stream(std::tmpfile())
    , m_Previous(SetConsoleStream(m_Stream))
{
}

ConsoleCapture::~ConsoleCapture()
{
    // The previous stream goes back first, so the console never holds a closed one.
    SetConsoleStream(m_Previous);
    if (m_Stream != nullptr)
        std::fclose(m_Stream);
}

std::string ConsoleCapture::Text()
{
    if (m_Stream == nullptr)
        return std::string();
    std::fflush(m_Stream);
    std::rewind(m_Stream);
    std::string text;
    char buffer[512];
    size_t count;
    // Reading to the end leaves the position there: later output is appended, and another call
    // returns the whole text again.
    while ((count = std::fread(buffer, 1, sizeof(buffer), m_Stream)) > 0)
        text.append(buffer, count);
    return text;
}
