// "WebFetchScripts.dll": a behaviour that downloads the address given on the
// player's command line after "-webFetchUrl" in a coroutine that yields the
// request, and says how long the body was, or what went wrong. A test script: the managed runtime is started with a
// command line of its own, so it reads the player's from the process.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/Debug.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/WWW.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Coroutine.h"
#include "Platform/Trevix/String.h"

namespace WebFetch
{
TRX_MANAGED_IMAGE("WebFetchScripts.dll", "WebFetch");

class Fetcher : public NorvaEngine::ManagedBehaviour
{
public:
    void Start()
    {
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        for (size_t start = 0; start < text.size();)
        {
            const size_t end = text.find('\0', start);
            arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        for (size_t i = 0; i + 1 < arguments.size() && m_Request == nullptr; ++i)
            if (arguments[i] == "-webFetchUrl")
                m_Request = NorvaEngine::WWW::New(trx::String::FromUtf8(arguments[i + 1]));
        if (m_Request == nullptr)
            NorvaEngine::Debug::Log(trx::String::FromUtf8("Fetcher has no -webFetchUrl to fetch"));
        else
            StartCoroutine(Fetch().Get());
    }

    void Update()
    {
        if (m_Request != nullptr)
            ++m_FramesWaited;
    }

    // Resumed by the engine once the request is done.
    trx::Ref<trx::IEnumerator> Fetch()
    {
        co_yield m_Request;
        char text[160];
        if (!m_Request->get_isDone())
            std::snprintf(text, sizeof(text), "Fetch resumed before the request was done");
        else if (trx::String* error = m_Request->get_error())
            std::snprintf(text, sizeof(text), "Fetch refused: %s", error->ToUtf8().c_str());
        else
            std::snprintf(text, sizeof(text), "Fetched %d bytes", static_cast<int>(m_Request->get_bytes()->Length()));
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        std::snprintf(text, sizeof(text), "Fetch waited %d frames", m_FramesWaited);
        NorvaEngine::Debug::Log(trx::String::FromUtf8(text));
        m_Request->Dispose();
        m_Request = nullptr;
    }

private:
    NorvaEngine::WWW* m_Request = nullptr;
    int32_t m_FramesWaited = 0;

    TRX_DECLARE_CLASS(Fetcher, NorvaEngine::ManagedBehaviour)
    TRX_PRIVATE_FIELDS(m_Request, m_FramesWaited)
    TRX_METHODS(Start, Update)
    TRX_PRIVATE_METHODS(Fetch)
};
} // namespace WebFetch

TRX_DEFINE_CLASS(WebFetch::Fetcher)
