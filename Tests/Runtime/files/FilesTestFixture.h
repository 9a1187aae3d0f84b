#pragma once
// Every file test runs in a fresh temporary folder that also serves as HOME
// and as the XDG data and cache homes, with a file system of its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

class FilesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Absolute path of name inside the temporary folder.
    std::string Path(const std::string& name) const { return m_Root + "/" + name; }
    static void WriteFile(const std::string& path, const std::string& content);
    static std::string ReadFile(const std::string& path);
    static bool Exists(const std::string& path);

    std::string m_Root;

private:
    std::string m_SavedHome;
    bool m_HadHome = false;
};

// Collects what is printed to the console while alive.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::string Text();

private:
    FILE* m_Stream;
    FILE* m_Previous;
};
