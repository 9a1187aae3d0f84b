/*
 * Filters web addresses and passes the accepted ones to a launch function, by default one that
 * starts xdg-open from a thread of its own. OpenURL asks IsOpenableURL, warns and stops on a
 * refusal, and otherwise calls whatever s_Launch holds, so a replacement gets only addresses that
 * passed.
 */
#include "Runtime/shell/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

extern char** environ;

namespace
{
// The prefix must be given in lower case, since only the text is folded.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != 0; ++i)
    {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Runs the opener and reaps it off the calling thread: the browser may take
// its time, and a child left unreaped would linger as a zombie.
void LaunchXdgOpen(const std::string& url)
{
    // The address is copied into the thread, which can outlive the caller's string.
    std::thread([url] {
        char program[] = "xdg-open";
        char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
        pid_t child = 0;
        // posix_spawnp returns the error number itself, so errno is not consulted.
        const int failed = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
        if (failed != 0)
        {
            WarningString(Format("The address could not be opened: xdg-open could not be started (error %d).", failed));
            return;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
}

std::atomic<URLLaunchFunction> s_Launch{&LaunchXdgOpen};
} // namespace

bool IsOpenableURL(const std::string& url)
{
    // The schemes are 7 and 8 characters long, so a bare scheme with nothing after it is refused.
    const bool web = (StartsWithNoCase(url, "http://") && url.size() > 7) || (StartsWithNoCase(url, "https://") && url.size() > 8);
    if (!web)
        return false;
    // Read as unsigned, so the bytes of UTF-8 text from 0x80 up do not compare as negative and
    // pass.
    for (unsigned char c : url)
    {
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
    {
        WarningString(Format("Only http and https addresses without spaces are opened; '%s' is not.", url.c_str()));
        return;
    }
    s_Launch.load()(url);
}

void SetURLLaunchFunction(URLLaunchFunction function)
{
    s_Launch.store(function != nullptr ? function : &LaunchXdgOpen);
}
