/*
 * Maps shader keyword names to small fixed indices and keeps the process-wide shader state that
 * render code copies. A name lookup first searches the map under a shared spin lock and takes the
 * exclusive lock only to add a new name, so repeated lookups don't block each other. The registry
 * must be created by RegisterBuiltins before names are asked for, since the built-in names need
 * the first indices. Copies of the global state draw their property sheets from a small
 * mutex-guarded pool and hand them back on destruction. Create publishes the global sheet to the
 * device layer through a hook, and Destroy withdraws it before deleting the instance and draining
 * the pool.
 */
#include "Runtime/shaders/ShaderKeywords.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/SpinReadWriteLock.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"

namespace
{
// Equals the number of bits in ShaderKeywordSet, so each index handed out has a bit there; the set
// ignores an index of 256 or more.
constexpr int32_t kMaxKeywords = kShaderKeywordCount;

// The order is the contract: an entry's place becomes its index and must match the kShaderKeyword
// constants, as SHADOWS_DEPTH at 5 and INSTANCING_ON at 24 do. Inserting or reordering an entry
// shifts the bits render code tests.
const char* const kBuiltinKeywords[kShaderKeywordBuiltinCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2",
    "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "NORVA_HDR_ON", "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE",
    "INSTANCING_ON", "NORVA_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON"};

// Byte-wise order, bytes as unsigned values (strcmp's order).
struct KeywordLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The map compares characters, not pointers, so a caller's string finds the stored copy. The keys
// are heap copies owned by the map's entries and freed by hand in Cleanup.
typedef std::map<const char*, int32_t, KeywordLess, SparseHashAllocator<std::pair<const char* const, int32_t>, kMemShader>> KeywordMap;

std::atomic<KeywordMap*> gKeywords{nullptr};
// Guards the contents of the map; the pointer to it is published separately with release and read
// with acquire.
std::atomic<uint64_t> gKeywordLock{0};

// Built with the lock held, so the map is stable; logged once the lock is left.
std::string KeywordLimitMessage(const KeywordMap& keywords, const char* name)
{
    std::string message = Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                                 "You will have to delete some shaders or make them use less keywords.\n"
                                 "Keywords used in project now:",
                                 kMaxKeywords, name);
    for (const KeywordMap::value_type& entry : keywords)
    {
        message += ' ';
        message += entry.first;
    }
    return message;
}

// Returns 256 - 1 = 255, a valid bit index that the last registered keyword also holds, so a
// rejected name shares that keyword's bit.
int32_t ReportKeywordLimit(const std::string& message)
{
    LogMessageOnce(message, kLogModeError, 0);
    return kMaxKeywords - 1;
}

GlobalShaderState* gGlobalShaderState = nullptr;

const ShaderPropertySheet* GlobalPropertySheet()
{
    return gGlobalShaderState != nullptr ? &gGlobalShaderState->GetProperties() : nullptr;
}

// The shader runtime's start-up and shutdown (keywords and shader tags),
// order 0 with the property-name registry. Registered here because every
// program that draws links this unit (the global shader state).
InitCleanupRegistration s_ShaderRuntimeRegistration([](void*) { Lumicode::StartupShaderRuntime(); },
                                                    [](void*) { Lumicode::ShutdownShaderRuntime(); }, 0);
} // namespace

namespace ShaderKeywordRegistry
{
int32_t GetOrCreate(const char* name)
{
    KeywordMap* keywords = gKeywords.load(std::memory_order_acquire);
    if (name == nullptr || keywords == nullptr)
    {
        if (name != nullptr)
            ErrorString(std::string("Shader keyword '") + name + "' asked for before the keyword registry exists");
        return -1;
    }
    std::string limitMessage;
    {
        ReadSpinLockScope read(gKeywordLock);
        KeywordMap::const_iterator found = keywords->find(name);
        if (found != keywords->end())
            return found->second;
        // A known name is still found when the registry is full; only a new one gets here. The
        // message is never empty once built, so it doubles as the flag tested after the lock is
        // left.
        if (static_cast<int32_t>(keywords->size()) >= kMaxKeywords)
            limitMessage = KeywordLimitMessage(*keywords, name);
    }
    if (!limitMessage.empty())
        return ReportKeywordLimit(limitMessage);

    // The copy is made before the exclusive lock is taken, which keeps this allocation and the
    // memcpy out of the time other threads spin.
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(NORVA_MALLOC(kMemShader, length));
    std::memcpy(copy, name, length);
    {
        WriteSpinLockScope write(gKeywordLock);
        // Searched again because another thread may have added the same name between the two
        // locks. Without this, insert would leave the existing entry in place, the copy would leak
        // and the returned index would belong to no name.
        KeywordMap::const_iterator found = keywords->find(copy);
        if (found != keywords->end())
        {
            NORVA_FREE(kMemShader, copy);
            return found->second;
        }
        if (static_cast<int32_t>(keywords->size()) < kMaxKeywords)
        {
            // Entries are never removed one by one, so the size is the next free index: with the
            // 28 built-ins present, the first new keyword gets 28.
            const int32_t index = static_cast<int32_t>(keywords->size());
            keywords->insert(KeywordMap::value_type(copy, index));
            return index;
        }
    }
    // Filled up meanwhile.
    NORVA_FREE(kMemShader, copy);
    {
        // The message lists the map's entries, so the shared lock is needed again while it is
        // built.
        ReadSpinLockScope read(gKeywordLock);
        limitMessage = KeywordLimitMessage(*keywords, name);
    }
    return ReportKeywordLimit(limitMessage);
}

const char* GetName(int32_t index)
{
    KeywordMap* keywords = gKeywords.load(std::memory_order_acquire);
    if (keywords == nullptr)
        return "";
    ReadSpinLockScope read(gKeywordLock);
    // The map is ordered by name, so finding an index means walking the entries. The returned
    // pointer is the registry's own copy and is valid until Cleanup.
    for (const KeywordMap::value_type& entry : *keywords)
        if (entry.second == index)
            return entry.first;
    return "";
}

void RegisterBuiltins()
{
    if (gKeywords.load(std::memory_order_acquire) == nullptr)
        gKeywords.store(NORVA_NEW(KeywordMap, kMemShader)(), std::memory_order_release);
    // On an empty registry the names get 0 to 27 in array order. A second call finds them and
    // changes nothing.
    for (const char* name : kBuiltinKeywords)
        GetOrCreate(name);
}

void Cleanup()
{
    KeywordMap* keywords = gKeywords.exchange(nullptr, std::memory_order_acq_rel);
    if (keywords == nullptr)
        return;
    // The keys go before the map; the walk and the map's destruction don't compare them, so the
    // freed strings aren't read again.
    for (KeywordMap::value_type& entry : *keywords)
        NORVA_FREE(kMemShader, const_cast<char*>(entry.first));
    NORVA_DELETE(keywords, kMemShader);
}

int32_t GetKeywordCount()
{
    KeywordMap* keywords = gKeywords.load(std::memory_order_acquire);
    if (keywords == nullptr)
        return 0;
    ReadSpinLockScope read(gKeywordLock);
    return static_cast<int32_t>(keywords->size());
}
} // namespace ShaderKeywordRegistry

void JoinKeywordNames(const std::vector<std::string>& names, std::string& out)
{
    out.clear();
    size_t total = 0;
    for (const std::string& name : names)
        total += name.size() + 1;
    // Counts one separator per name, one more than needed: "SPOT" and "FOG_EXP" reserve 5 + 8 = 13
    // characters for a result of 12.
    out.reserve(total);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            out += ' ';
        out += names[i];
    }
}

namespace
{
// Render code copies the global state for every camera and pass, every
// frame: the sheets of copies gone are kept for the next ones, as many as
// renders nest, while the process-wide instance lives.
constexpr int kSpareSheets = 8;
// Guards the spare array and its count, and also orders the clearing of gGlobalShaderState against
// DropSheet's test of it.
std::mutex gSpareSheetsMutex;
ShaderPropertySheet* gSpareSheets[kSpareSheets];
int gSpareSheetCount = 0;

ShaderPropertySheet* CopySheet(const ShaderPropertySheet& source)
{
    ShaderPropertySheet* sheet = nullptr;
    {
        std::lock_guard<std::mutex> lock(gSpareSheetsMutex);
        if (gSpareSheetCount > 0)
            sheet = gSpareSheets[--gSpareSheetCount];
    }
    if (sheet == nullptr)
        return NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, source);
    // A spare still holds its former owner's values, so it is overwritten here. That can happen
    // outside the mutex because the sheet has already left the pool.
    sheet->CopyFrom(source);
    return sheet;
}

// A pooled sheet keeps its single reference, which passes to the next CopySheet caller. With eight
// spares already held, or the global instance gone, the reference is released instead.
void DropSheet(ShaderPropertySheet* sheet)
{
    // A sheet someone else still holds is theirs to release.
    if (sheet->GetRefCount() == 1)
    {
        std::lock_guard<std::mutex> lock(gSpareSheetsMutex);
        if (gGlobalShaderState != nullptr && gSpareSheetCount < kSpareSheets)
        {
            gSpareSheets[gSpareSheetCount++] = sheet;
            return;
        }
    }
    sheet->Release(kMemShader);
}
} // namespace

GlobalShaderState::GlobalShaderState() : m_Properties(NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader)) {}

GlobalShaderState::GlobalShaderState(const GlobalShaderState& other)
    : m_Reserved(other.m_Reserved), m_Keywords(other.m_Keywords), m_Properties(CopySheet(*other.m_Properties)),
      m_PassesSetStencil(other.m_PassesSetStencil), m_JobifiedRendering(other.m_JobifiedRendering)
{
}

GlobalShaderState::~GlobalShaderState()
{
    // The process-wide instance releases its sheet directly rather than offering it to the pool.
    if (this == gGlobalShaderState)
        m_Properties->Release(kMemShader);
    else
        DropSheet(m_Properties);
}

GlobalShaderState& GlobalShaderState::operator=(const GlobalShaderState& other)
{
    if (this != &other)
    {
        m_Reserved = other.m_Reserved;
        m_Keywords = other.m_Keywords;
        // Copies values into the sheet this object already has, so references obtained from
        // GetProperties stay valid.
        m_Properties->CopyFrom(*other.m_Properties);
        m_PassesSetStencil = other.m_PassesSetStencil;
        m_JobifiedRendering = other.m_JobifiedRendering;
    }
    return *this;
}

void GlobalShaderState::Create()
{
    if (gGlobalShaderState != nullptr)
        return;
    gGlobalShaderState = NORVA_NEW(GlobalShaderState, kMemShader)();
    // Reads the current hooks, changes one and writes them back, which leaves the other hooks as
    // they were.
    ShaderPropertyHooks hooks = GetShaderPropertyHooks();
    hooks.globalSheet = GlobalPropertySheet;
    SetShaderPropertyHooks(hooks);
}

void GlobalShaderState::Destroy()
{
    if (gGlobalShaderState == nullptr)
        return;
    ShaderPropertyHooks hooks = GetShaderPropertyHooks();
    // Clears the hook only if it is still the one Create installed; a replacement set since then
    // is left alone.
    if (hooks.globalSheet == GlobalPropertySheet)
    {
        hooks.globalSheet = nullptr;
        SetShaderPropertyHooks(hooks);
    }
    // The pointer is still set here so that the destructor recognises the process-wide instance.
    NORVA_DELETE(gGlobalShaderState, kMemShader);
    std::lock_guard<std::mutex> lock(gSpareSheetsMutex);
    // Cleared under the mutex: a copy dropped earlier has its sheet in the pool for the loop below
    // to release, and one dropped later sees null and releases its own.
    gGlobalShaderState = nullptr;
    while (gSpareSheetCount > 0)
        gSpareSheets[--gSpareSheetCount]->Release(kMemShader);
}

GlobalShaderState* GetGlobalShaderState()
{
    return gGlobalShaderState;
}
