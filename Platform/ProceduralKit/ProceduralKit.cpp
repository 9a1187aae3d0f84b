/*
 * Merges binary assembly packages into one graph, links that graph into a second binary form, and
 * renders RGBA images from the linked form on the CPU. BuildAssembly makes package bytes; a linker
 * handle takes them in, has outputs created and selected, and serializes the result, which
 * substanceHandleInit parses again for rendering. Outputs can be created only from sources already
 * pushed, and only selected ones are linked, so the order is push, create, select, link. On a
 * render handle, pushed inputs and output requests wait until RenderHandleStart, which renders and
 * calls the output callback before it returns. Failure injection and statistics are process-wide
 * and share one mutex.
 */
#include "Platform/ProceduralKit/ProceduralKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace prockit
{
namespace
{
// The two magics keep the stages apart: ReadGraph refuses a linked package where an assembly is
// expected, and the reverse.
constexpr uint32_t kAssemblyMagic = 0x31414B50;  // "PKA1"
constexpr uint32_t kLinkedMagic = 0x314C4B50;    // "PKL1"
// Far above what any package here holds; bounds what damaged data may claim.
constexpr uint32_t kMaxEntries = 4096;
constexpr uint32_t kMaxNameLength = 256;
// log2 of the largest side rendered.
constexpr int kMaxSizeLog2 = 11;
// Used for a side when the graph has no "$outputsize" input: 1 << 4 gives 16 pixels.
constexpr int kDefaultSizeLog2 = 4;
// Created outputs get UIDs of their own, above every package UID.
constexpr uint32_t kFirstCreatedUID = 0x40000000;

// Defaults are kept as floats and constants as integers whatever the input's type; DescOf converts
// both to the declared type.
struct Input
{
    uint32_t uid = 0;
    uint32_t type = 0;
    std::string name;
    float defaults[4] = {0, 0, 0, 0};
    bool constant = false;
    int32_t constantValue[4] = {0, 0, 0, 0};
};
// One generator in the graph. The parameter is the UID of the input that drives it, and 0 means
// none.
struct Source
{
    uint32_t uid = 0;
    uint32_t generator = 0;
    uint32_t parameter = 0;
};
// An output composed at link time: each of its four channels is picked from a source by the
// shuffle record.
struct Created
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipCount = 0;
    ShuffleRecord shuffle = {};
};
// Serves both package forms. An assembly carries no outputs, so that list is filled by
// LinkerHandleCreateOutput or by reading a linked package.
struct Graph
{
    std::vector<Input> inputs;
    std::vector<Source> sources;
    std::vector<Created> outputs;
};

// ---- little-endian byte streams with bounds checks ----
class Writer
{
public:
    // Shifting the value out low byte first makes the bytes independent of the host's byte order:
    // 0x314C4B50 is written as 50 4B 4C 31.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    // Copies the bit pattern instead of converting the value, so Reader::F32 gets back exactly the
    // same float.
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // Length first, then the characters with no terminator. Keep names within kMaxNameLength,
    // because Reader::Text refuses longer ones.
    void Text(const std::string& s)
    {
        U32(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;
};

// Reads from memory it does not own, so the data must outlive it. The position stays at or below
// the size, which is why the remaining length can be computed by subtraction without wrapping.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool U32(uint32_t& v)
    {
        // Comparing what is left, rather than m_At + 4 against the size, cannot overflow.
        if (m_Size - m_At < 4)
            return Fail();
        // Each byte is widened before its shift; a plain uint8_t would be promoted to signed int,
        // and a high top byte shifted by 24 would not fit there.
        v = uint32_t(m_Data[m_At]) | uint32_t(m_Data[m_At + 1]) << 8 | uint32_t(m_Data[m_At + 2]) << 16 | uint32_t(m_Data[m_At + 3]) << 24;
        m_At += 4;
        return true;
    }
    bool F32(float& f)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    bool Text(std::string& s)
    {
        uint32_t n;
        // The length check runs after the prefix is consumed, so it compares against the
        // characters that are really left. A length of 0 is valid and gives an empty string.
        if (!U32(n) || n > kMaxNameLength || m_Size - m_At < n)
            return Fail();
        s.assign(reinterpret_cast<const char*>(m_Data + m_At), n);
        m_At += n;
        return true;
    }
    // Callers resize vectors by this number, so the limit is applied before any memory is
    // allocated for damaged data.
    bool Count(uint32_t& n) { return U32(n) && (n <= kMaxEntries || Fail()); }
    bool AtEnd() const { return m_At == m_Size; }

private:
    // Jumps to the end so that later reads fail as well. AtEnd then returns true, so callers must
    // test the result of each read and not rely on AtEnd alone.
    bool Fail()
    {
        m_At = m_Size;
        return false;
    }
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// Field order must match WriteInput exactly. The constant flag and its four values exist only in
// the linked form; for an assembly they keep their defaults. Once a read fails, ok stops the rest.
bool ReadInput(Reader& r, Input& in, bool linked)
{
    uint32_t constant = 0;
    bool ok = r.U32(in.uid) && r.U32(in.type) && r.Text(in.name);
    for (int i = 0; ok && i < 4; ++i)
        ok = r.F32(in.defaults[i]);
    if (ok && linked)
    {
        ok = r.U32(constant);
        for (int i = 0; ok && i < 4; ++i)
        {
            uint32_t v = 0;
            ok = r.U32(v);
            // Integers travel as their unsigned bit pattern, so -1 is stored as 0xFFFFFFFF and
            // comes back as -1.
            in.constantValue[i] = int32_t(v);
        }
        in.constant = constant != 0;
    }
    return ok;
}

// The counterpart of ReadInput; a field added to one must be added to the other at the same place,
// or what follows is misread.
void WriteInput(Writer& w, const Input& in, bool linked)
{
    w.U32(in.uid);
    w.U32(in.type);
    w.Text(in.name);
    for (float f : in.defaults)
        w.F32(f);
    if (linked)
    {
        w.U32(in.constant ? 1 : 0);
        for (int32_t v : in.constantValue)
            w.U32(uint32_t(v));
    }
}

// Succeeds only if the magic fits the requested form, the counts are within limits and the data
// ends exactly after the last field. On failure the graph may be partly filled, so both callers
// parse into a fresh one and discard it.
bool ReadGraph(const uint8_t* data, size_t size, bool linked, Graph& graph)
{
    Reader r(data, size);
    uint32_t magic = 0, count = 0;
    if (!r.U32(magic) || magic != (linked ? kLinkedMagic : kAssemblyMagic) || !r.Count(count))
        return false;
    graph.inputs.resize(count);
    for (Input& in : graph.inputs)
        if (!ReadInput(r, in, linked))
            return false;
    if (!r.Count(count))
        return false;
    graph.sources.resize(count);
    // Generator numbers above kGeneratorFill are refused here, at load time, and not while
    // rendering.
    for (Source& s : graph.sources)
        if (!r.U32(s.uid) || !r.U32(s.generator) || !r.U32(s.parameter) || s.generator > kGeneratorFill)
            return false;
    if (linked)
    {
        if (!r.Count(count))
            return false;
        graph.outputs.resize(count);
        for (Created& c : graph.outputs)
        {
            bool ok = r.U32(c.uid) && r.U32(c.format) && r.U32(c.mipCount);
            // The channel limit matters later: RenderHandleStart uses sourceChannel as an offset
            // inside a four-byte pixel. The source UID is not looked up here; a channel whose
            // source is missing reads as 0 when rendered.
            for (ShuffleChannel& ch : c.shuffle.channels)
                ok = ok && r.U32(ch.sourceUID) && r.U32(ch.sourceChannel) && r.F32(ch.levelAt0) && r.F32(ch.levelAt1) && ch.sourceChannel < 4;
            if (!ok || !r.U32(c.shuffle.levels))
                return false;
        }
    }
    // Trailing bytes make the package invalid.
    return r.AtEnd();
}

// ---- failure injection and statistics ----
struct Injection
{
    // Zero means that nothing is armed for this operation.
    uint32_t code = 0;
    int skip = 0;
    // How many calls fail before the entry disarms itself; 0 keeps it failing until it is replaced
    // or cleared.
    int count = 0;
};
// Guards both g_Injections and g_Statistics.
std::mutex g_ControlMutex;
Injection g_Injections[size_t(Operation::kCount)];
Statistics g_Statistics;

// Called near the top of the operations that can be made to fail; they return any nonzero result
// at once. With skip 2 and count 1, the first two calls pass, the third returns the code and the
// fourth passes again.
uint32_t Injected(Operation operation)
{
    std::lock_guard<std::mutex> lock(g_ControlMutex);
    Injection& injection = g_Injections[size_t(operation)];
    if (injection.code == 0)
        return kOk;
    if (injection.skip > 0)
    {
        --injection.skip;
        return kOk;
    }
    // Copied first, because the next step may clear the stored code on the last counted failure.
    const uint32_t code = injection.code;
    if (injection.count > 0 && --injection.count == 0)
        injection.code = 0;
    return code;
}

// Runs the change with the mutex held. The mutex is not recursive, so the change must not call
// Count, Injected or the public statistics functions.
template<class F>
void Count(F change)
{
    std::lock_guard<std::mutex> lock(g_ControlMutex);
    change(g_Statistics);
}
} // namespace

struct LinkerContext
{
    UIDCollisionCallback collision = nullptr;
    void* collisionUser = nullptr;
};

// Collects everything pushed and created until it is linked. The context pointer is not owned and
// is used again when packages collide, so the context must outlive the handle.
struct LinkerHandle
{
    LinkerContext* context = nullptr;
    Graph merged;
    std::set<uint32_t> selected;
    // Owns the bytes that the last link handed to the caller.
    std::vector<uint8_t> linked;
    uint32_t nextCreated = kFirstCreatedUID;
};

// The host's callbacks, shared by the render handles made from it. Those handles keep a plain
// pointer, so release them before the context stops being needed for rendering.
struct EngineContext
{
    AllocateCallback allocate = nullptr;
    OutputCallback output = nullptr;
    void* user = nullptr;
};

struct RenderHandle
{
    EngineContext* context = nullptr;
    Graph graph;
    // Current values, as floats or integers by type.
    std::vector<InputDesc> values;
    // Pushed values not yet applied, keyed by position in graph.inputs rather than by UID or the
    // caller's index. Pushing the same input twice before a start keeps the later value.
    std::map<uint32_t, InputDesc> pending;
    // UIDs requested for the next start. Duplicates may collect here; RenderHandleStart removes
    // them.
    std::vector<uint32_t> render;
    HardResources hard = {};
};

// ---- linker ----

uint32_t LinkerContextInit(LinkerContext** context, uint32_t apiVersion, uint32_t)
{
    if (context == nullptr)
        return kErrorInvalidArgument;
    *context = nullptr;
    // Comes after the out pointer is cleared, so a failed call leaves the caller with null instead
    // of a stale pointer.
    if (const uint32_t e = Injected(Operation::kLinkerContextInit))
        return e;
    // The version must match exactly; a newer or older one is refused alike.
    if (apiVersion != kApiVersion)
        return kErrorVersion;
    *context = new LinkerContext();
    Count([](Statistics& s) { ++s.liveLinkerContexts; });
    return kOk;
}

// Passing a null callback turns notification off; collisions are then renamed without a report.
uint32_t LinkerContextSetCallback(LinkerContext* context, uint32_t kind, UIDCollisionCallback callback, void* userData)
{
    if (context == nullptr || kind != kCallbackUIDCollision)
        return kErrorInvalidArgument;
    context->collision = callback;
    context->collisionUser = userData;
    return kOk;
}

uint32_t LinkerContextRelease(LinkerContext* context)
{
    if (context == nullptr)
        return kErrorInvalidArgument;
    delete context;
    Count([](Statistics& s) { --s.liveLinkerContexts; });
    return kOk;
}

uint32_t LinkerHandleInit(LinkerHandle** handle, LinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kErrorInvalidArgument;
    *handle = nullptr;
    if (const uint32_t e = Injected(Operation::kLinkerHandleInit))
        return e;
    *handle = new LinkerHandle();
    (*handle)->context = context;
    Count([](Statistics& s) { ++s.liveLinkerHandles; });
    return kOk;
}

// Also frees the linked bytes, so a caller that still needs them must copy them or finish with
// them first.
uint32_t LinkerHandleRelease(LinkerHandle* handle)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    delete handle;
    Count([](Statistics& s) { --s.liveLinkerHandles; });
    return kOk;
}

// Parses into a local graph and appends it only once all checks have passed, so a refused package
// leaves the merged graph as it was. Example: the merged graph has input 5, and the new package
// has inputs 5 and 9 and a source 7 driven by 5. The highest UID is 9, so the new input 5 becomes
// 10 and source 7 is redirected to 10.
uint32_t substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* data, uint32_t size)
{
    if (handle == nullptr || data == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kPushAssembly))
        return e;
    Graph graph;
    if (!ReadGraph(static_cast<const uint8_t*>(data), size, false, graph))
        return kErrorBadData;
    Graph& merged = handle->merged;
    // Limits the merged totals, not just this package, because ReadGraph would refuse a linked
    // package with larger counts.
    if (merged.inputs.size() + graph.inputs.size() > kMaxEntries || merged.sources.size() + graph.sources.size() > kMaxEntries)
        return kErrorOutOfRange;
    // UIDs already taken by an earlier package are renamed; the caller hears of each.
    std::set<uint32_t> used;
    uint32_t highest = 0;
    for (const Input& in : merged.inputs)
        used.insert(in.uid), highest = std::max(highest, in.uid);
    for (const Source& s : merged.sources)
        used.insert(s.uid), highest = std::max(highest, s.uid);
    // The incoming UIDs count towards the highest too; otherwise a new UID could land on an entry
    // later in the same package.
    for (const Input& in : graph.inputs)
        highest = std::max(highest, in.uid);
    for (const Source& s : graph.sources)
        highest = std::max(highest, s.uid);
    std::map<uint32_t, uint32_t> renamedInputs;
    LinkerContext* context = handle->context;
    for (Input& in : graph.inputs)
    {
        if (used.count(in.uid) != 0)
        {
            const uint32_t old = in.uid;
            in.uid = ++highest;
            renamedInputs[old] = in.uid;
            if (context->collision != nullptr)
                context->collision(context->collisionUser, kCollisionInput, old, in.uid);
        }
        // Inputs and sources share one UID space. Adding each accepted UID also means that a
        // repeat within the same package is renamed.
        used.insert(in.uid);
    }
    for (Source& s : graph.sources)
    {
        if (used.count(s.uid) != 0)
        {
            const uint32_t old = s.uid;
            s.uid = ++highest;
            if (context->collision != nullptr)
                context->collision(context->collisionUser, kCollisionOutput, old, s.uid);
        }
        used.insert(s.uid);
        // The parameter still holds the package's own UID, so it is looked up by the old number.
        // Inputs must therefore be renamed before the sources are handled.
        auto renamed = renamedInputs.find(s.parameter);
        if (renamed != renamedInputs.end())
            s.parameter = renamed->second;
    }
    merged.inputs.insert(merged.inputs.end(), graph.inputs.begin(), graph.inputs.end());
    merged.sources.insert(merged.sources.end(), graph.sources.begin(), graph.sources.end());
    Count([](Statistics& s) { ++s.pushedAssemblies; });
    return kOk;
}

// kSelectNone clears the selection and ignores the UID. kSelectOne adds one created output; UIDs
// of sources are not accepted. Selecting the same output twice has no further effect, as the
// selection is a set.
uint32_t substanceLinkerHandleSelectOutputs(LinkerHandle* handle, uint32_t kind, uint32_t uid)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kSelectOutputs))
        return e;
    if (kind == kSelectNone)
    {
        handle->selected.clear();
        return kOk;
    }
    if (kind != kSelectOne)
        return kErrorInvalidArgument;
    for (const Created& c : handle->merged.outputs)
        if (c.uid == uid)
        {
            handle->selected.insert(uid);
            return kOk;
        }
    return kErrorUnknownUID;
}

// All four channels must name a source already merged, by its UID after any renaming. The new
// output is not selected, so it is left out of the link until substanceLinkerHandleSelectOutputs
// is called with its UID.
uint32_t LinkerHandleCreateOutput(LinkerHandle* handle, uint32_t* newUID, uint32_t format, uint32_t mipCount, uint32_t,
                                  const ShuffleRecord* shuffle)
{
    if (handle == nullptr || newUID == nullptr || shuffle == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kCreateOutput))
        return e;
    for (const ShuffleChannel& ch : shuffle->channels)
    {
        const bool known = std::any_of(handle->merged.sources.begin(), handle->merged.sources.end(),
                                       [&](const Source& s) { return s.uid == ch.sourceUID; });
        if (!known || ch.sourceChannel > 3)
            return kErrorUnknownUID;
    }
    if (handle->merged.outputs.size() >= kMaxEntries)
        return kErrorOutOfRange;
    Created created;
    // Taken after the checks, so a refused call uses up no UID. The first output gets 0x40000000,
    // the next 0x40000001.
    created.uid = handle->nextCreated++;
    created.format = format;
    created.mipCount = mipCount;
    created.shuffle = *shuffle;
    handle->merged.outputs.push_back(created);
    *newUID = created.uid;
    return kOk;
}

// Turns an input into a fixed part of the graph. Render handles made from the linked result hide
// it, which moves later indices down: with inputs A, B and C and B constant, C is index 1.
uint32_t LinkerHandleSetInputConstant(LinkerHandle* handle, uint32_t inputUID, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kSetInputConstant))
        return e;
    for (Input& in : handle->merged.inputs)
        if (in.uid == inputUID)
        {
            in.constant = true;
            // The size comes from the member array, since the values parameter is only a pointer;
            // the caller must supply four integers.
            std::memcpy(in.constantValue, values, sizeof(in.constantValue));
            return kOk;
        }
    return kErrorUnknownUID;
}

// Writes fields in the order ReadGraph expects. The merged graph is left unchanged, so a handle
// can be altered and linked again. The returned pointer stays valid until the next successful link
// or the handle's release.
uint32_t substanceLinkerHandleLink(LinkerHandle* handle, const uint8_t** data, uint32_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kLink))
        return e;
    const Graph& merged = handle->merged;
    Writer w;
    w.U32(kLinkedMagic);
    w.U32(uint32_t(merged.inputs.size()));
    for (const Input& in : merged.inputs)
        WriteInput(w, in, true);
    w.U32(uint32_t(merged.sources.size()));
    for (const Source& s : merged.sources)
    {
        w.U32(s.uid);
        w.U32(s.generator);
        w.U32(s.parameter);
    }
    // The count precedes the entries in the format, so selected outputs are counted in a pass of
    // their own. They are written in creation order, not selection order.
    uint32_t selected = 0;
    for (const Created& c : merged.outputs)
        selected += handle->selected.count(c.uid) != 0 ? 1 : 0;
    w.U32(selected);
    for (const Created& c : merged.outputs)
    {
        if (handle->selected.count(c.uid) == 0)
            continue;
        w.U32(c.uid);
        w.U32(c.format);
        w.U32(c.mipCount);
        for (const ShuffleChannel& ch : c.shuffle.channels)
        {
            w.U32(ch.sourceUID);
            w.U32(ch.sourceChannel);
            w.F32(ch.levelAt0);
            w.F32(ch.levelAt1);
        }
        w.U32(c.shuffle.levels);
    }
    handle->linked = std::move(w.bytes);
    *data = handle->linked.data();
    *size = uint32_t(handle->linked.size());
    return kOk;
}

// ---- engine ----

uint32_t EngineContextInit(EngineContext** context, AllocateCallback allocate, OutputCallback output, void* userData)
{
    // Both callbacks are required, because RenderHandleStart calls them without checking.
    if (context == nullptr || allocate == nullptr || output == nullptr)
        return kErrorInvalidArgument;
    *context = new EngineContext{allocate, output, userData};
    return kOk;
}

uint32_t EngineContextRelease(EngineContext* context)
{
    if (context == nullptr)
        return kErrorInvalidArgument;
    delete context;
    return kOk;
}

namespace
{
// kInputInteger1 is tested apart from the range that covers the two to four component types.
bool IsIntegerType(uint32_t type)
{
    return type == kInputInteger1 || (type >= kInputInteger2 && type <= kInputInteger4);
}

// Builds the value an input has before anything is pushed. A default of 2.7 on an integer input
// becomes 2, and a constant 3 on a float input becomes 3.0.
InputDesc DescOf(const Input& in)
{
    InputDesc d = {};
    d.uid = in.uid;
    d.type = in.type;
    for (int i = 0; i < 4; ++i)
    {
        if (in.constant)
        {
            if (IsIntegerType(in.type))
                d.defaultValue.i[i] = in.constantValue[i];
            else
                d.defaultValue.f[i] = float(in.constantValue[i]);
        }
        else if (IsIntegerType(in.type))
            d.defaultValue.i[i] = int32_t(in.defaults[i]);
        else
            d.defaultValue.f[i] = in.defaults[i];
    }
    return d;
}

// The inputs a caller sees: constants are part of the graph, not inputs.
std::vector<size_t> VisibleInputs(const RenderHandle& handle)
{
    // Position in this list is the index callers use; the element is the place in graph.inputs.
    // Both the description and push calls translate through it, so their indices agree.
    std::vector<size_t> out;
    for (size_t i = 0; i < handle.graph.inputs.size(); ++i)
        if (!handle.graph.inputs[i].constant)
            out.push_back(i);
    return out;
}

// Finds constants as well, since values has an entry for them too. Returns null for an unknown
// UID, which Component turns into its fallback.
const InputDesc* ValueOf(const RenderHandle& handle, uint32_t uid)
{
    for (const InputDesc& v : handle.values)
        if (v.uid == uid)
            return &v;
    return nullptr;
}

// Names live only in the graph, so the match is made there and the value taken from the same
// position; the two lists must keep equal length and order.
const InputDesc* ValueNamed(const RenderHandle& handle, const char* name)
{
    for (size_t i = 0; i < handle.graph.inputs.size(); ++i)
        if (handle.graph.inputs[i].name == name)
            return &handle.values[i];
    return nullptr;
}

// The fallback applies only when the input is absent, not when its value is zero.
float Component(const InputDesc* v, int i, float fallback)
{
    if (v == nullptr)
        return fallback;
    return IsIntegerType(v->type) ? float(v->defaultValue.i[i]) : v->defaultValue.f[i];
}

// Adding a half rounds to nearest instead of truncating: 0.5 gives 127.5 + 0.5, so 128. Clamping
// first keeps the result within a byte.
uint8_t ToByte(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Depends only on its arguments, so the same seed repeats the same noise. The multiplications
// wrap, which is well defined for unsigned numbers.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// One source output as RGBA bytes.
std::vector<uint8_t> RenderSource(const RenderHandle& handle, const Source& source, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    const InputDesc* parameter = source.parameter != 0 ? ValueOf(handle, source.parameter) : nullptr;
    // Goes through a signed integer because converting a negative float straight to unsigned is
    // undefined.
    const uint32_t seed = uint32_t(int32_t(Component(ValueNamed(handle, "$randomseed"), 0, 0.0f)));
    // The lower bound of 1 prevents division by zero in the noise case below. Without a parameter
    // the cell is 4 pixels wide.
    const int cell = std::clamp(int(Component(parameter, 0, 4.0f)), 1, 256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            switch (source.generator)
            {
                case kGeneratorGradient:
                    // A side of one pixel would divide by zero, so it uses 0. At width 16, x = 15
                    // gives 15 / 15 and the byte 255.
                    p[0] = ToByte(width > 1 ? float(x) / float(width - 1) : 0.0f);
                    p[1] = ToByte(height > 1 ? float(y) / float(height - 1) : 0.0f);
                    p[2] = ToByte(Component(parameter, 0, 0.0f));
                    p[3] = 255;
                    break;
                case kGeneratorNoise:
                {
                    const int cx = x / cell, cy = y / cell;
                    // Position inside the cell, from 0 up to but not including 1. With a cell of
                    // 4, x = 6 lies in column 1 at 0.5.
                    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
                    // Corners are hashed by grid position, so neighbouring cells share their
                    // corner values and the noise joins without seams.
                    auto corner = [&](int i, int j) { return float(Hash(uint32_t(cx + i), uint32_t(cy + j), seed) & 0xFF); };
                    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * fx;
                    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * fx;
                    const uint8_t v = uint8_t(top + (bottom - top) * fy);
                    p[0] = p[1] = p[2] = v;
                    // Alpha is the inverse of the grey value: 200 gives 55.
                    p[3] = uint8_t(255 - v);
                    break;
                }
                default:
                    // Fills the image with the parameter's four components; without a parameter
                    // each is 1, giving opaque white.
                    for (int i = 0; i < 4; ++i)
                        p[i] = ToByte(Component(parameter, i, 1.0f));
                    break;
            }
        }
    return pixels;
}
} // namespace

// Accepts only linked packages. Parsing copies everything into the handle, so the caller's data is
// not needed after the call.
uint32_t substanceHandleInit(RenderHandle** handle, EngineContext* context, const void* data, uint32_t size, void*)
{
    if (handle == nullptr || context == nullptr || data == nullptr)
        return kErrorInvalidArgument;
    *handle = nullptr;
    if (const uint32_t e = Injected(Operation::kHandleInit))
        return e;
    RenderHandle* made = new RenderHandle();
    made->context = context;
    if (!ReadGraph(static_cast<const uint8_t*>(data), size, true, made->graph))
    {
        delete made;
        return kErrorBadData;
    }
    // One value for each input, constants included and in graph order; ValueNamed and the pending
    // indices depend on this.
    for (const Input& in : made->graph.inputs)
        made->values.push_back(DescOf(in));
    *handle = made;
    Count([](Statistics& s) { ++s.liveRenderHandles; });
    return kOk;
}

uint32_t RenderHandleRelease(RenderHandle* handle)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    delete handle;
    Count([](Statistics& s) { --s.liveRenderHandles; });
    return kOk;
}

// Reports the default stored in the package, even after other values have been pushed and applied.
uint32_t RenderHandleGetInputDesc(RenderHandle* handle, uint32_t index, InputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kErrorInvalidArgument;
    const std::vector<size_t> visible = VisibleInputs(*handle);
    if (index >= visible.size())
        return kErrorOutOfRange;
    *desc = DescOf(handle->graph.inputs[visible[index]]);
    return kOk;
}

// Stores a value for the next start; nothing is rendered here. The type must equal the declared
// one, as no conversion is done.
uint32_t RenderHandlePushInput(RenderHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kPushInput))
        return e;
    const std::vector<size_t> visible = VisibleInputs(*handle);
    if (index >= visible.size())
        return kErrorOutOfRange;
    const Input& in = handle->graph.inputs[visible[index]];
    if (in.type != type)
        return kErrorInvalidArgument;
    // A hint still has its index and type checked, but no value is read or stored.
    if ((flags & kPushInputHint) != 0)
        return kOk;
    // Images are accepted and not sampled by these generators.
    if (type == kInputImage)
        return kOk;
    if (value == nullptr)
        return kErrorInvalidArgument;
    InputDesc v = {};
    v.uid = in.uid;
    v.type = in.type;
    // Copies the whole value field whatever the type, so the pointer must cover all of its bytes
    // even for a one-component input.
    std::memcpy(&v.defaultValue, value, sizeof(v.defaultValue));
    handle->pending[uint32_t(visible[index])] = v;
    return kOk;
}

uint32_t RenderHandlePushOutputs(RenderHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, uintptr_t)
{
    if (handle == nullptr || (uids == nullptr && count != 0))
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kPushOutputs))
        return e;
    if (flags == kPushOutputHints)
        return kOk;
    if (flags != kPushOutputList)
        return kErrorInvalidArgument;
    // All UIDs are checked before any is queued, so one unknown UID rejects the whole list.
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool known = std::any_of(handle->graph.outputs.begin(), handle->graph.outputs.end(), [&](const Created& c) { return c.uid == uids[i]; });
        if (!known)
            return kErrorUnknownUID;
    }
    handle->render.insert(handle->render.end(), uids, uids + count);
    return kOk;
}

// Applies the pending inputs, then renders each requested output and delivers it through the
// callback. Applied values stay for later starts, while requests are used up by this one.
uint32_t RenderHandleStart(RenderHandle* handle, uint32_t)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kStart))
        return e;
    Count([](Statistics& s) { ++s.starts; });
    for (const auto& [index, value] : handle->pending)
        handle->values[index] = value;
    handle->pending.clear();
    const InputDesc* size = ValueNamed(*handle, "$outputsize");
    // The input holds log2 sizes: 8 means 256 pixels. Clamping to 0..11 keeps each side between 1
    // and 2048, which also fits the 16-bit fields of the result.
    const int widthLog2 = std::clamp(int(Component(size, 0, float(kDefaultSizeLog2))), 0, kMaxSizeLog2);
    const int heightLog2 = std::clamp(int(Component(size, 1, float(kDefaultSizeLog2))), 0, kMaxSizeLog2);
    const int width = 1 << widthLog2, height = 1 << heightLog2;
    // Keeps each source's pixels for the length of this call, so channels and outputs that share a
    // source render it once.
    std::map<uint32_t, std::vector<uint8_t>> rendered;
    std::vector<uint32_t> render;
    // Empties the handle's list before rendering, so requests pushed from the output callback wait
    // for the next start instead of changing the list being walked.
    render.swap(handle->render);
    // unique removes only neighbouring repeats, hence the sort. It also means outputs are
    // delivered in ascending UID order.
    std::sort(render.begin(), render.end());
    render.erase(std::unique(render.begin(), render.end()), render.end());
    for (uint32_t uid : render)
    {
        const Created* output = nullptr;
        for (const Created& c : handle->graph.outputs)
            if (c.uid == uid)
                output = &c;
        if (output == nullptr)
            continue;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        // The host allocates the buffer and receives it through the output callback; it is not
        // freed here. On null the call ends: earlier outputs have already been delivered and the
        // remaining requests are dropped.
        uint8_t* buffer = static_cast<uint8_t*>(handle->context->allocate(bytes, 16));
        if (buffer == nullptr)
            return kErrorOutOfMemory;
        for (int c = 0; c < 4; ++c)
        {
            const ShuffleChannel& ch = output->shuffle.channels[c];
            auto found = rendered.find(ch.sourceUID);
            if (found == rendered.end())
            {
                for (const Source& s : handle->graph.sources)
                    if (s.uid == ch.sourceUID)
                        found = rendered.emplace(s.uid, RenderSource(*handle, s, width, height)).first;
            }
            for (size_t p = 0; p < size_t(width) * size_t(height); ++p)
            {
                float v = found != rendered.end() ? float(found->second[p * 4 + ch.sourceChannel]) / 255.0f : 0.0f;
                // Maps 0..1 onto the two levels: with levelAt0 = 1 and levelAt1 = 0 the channel is
                // inverted, so byte 255 becomes 0. A missing source gives levelAt0.
                if (output->shuffle.levels != 0)
                    v = ch.levelAt0 + (ch.levelAt1 - ch.levelAt0) * v;
                buffer[p * 4 + size_t(c)] = ToByte(v);
            }
        }
        OutputResult result = {buffer, uint16_t(width), uint16_t(height), 0, 0, 1};
        // Called without the statistics mutex held, so the callback may call GetStatistics.
        handle->context->output(handle->context->user, uid, result);
        Count([](Statistics& s) { ++s.renderedOutputs; });
    }
    return kOk;
}

// Drops inputs and requests that no start has used yet. Values applied by an earlier start remain.
uint32_t RenderHandleFlush(RenderHandle* handle)
{
    if (handle == nullptr)
        return kErrorInvalidArgument;
    handle->pending.clear();
    handle->render.clear();
    return kOk;
}

uint32_t RenderHandleSwitchHard(RenderHandle* handle, uint32_t, const HardResources* hard, const void*, uint32_t)
{
    if (handle == nullptr || hard == nullptr)
        return kErrorInvalidArgument;
    if (const uint32_t e = Injected(Operation::kSwitchHard))
        return e;
    handle->hard = *hard;
    Count([&](Statistics& s) { s.lastHardResources = *hard; });
    return kOk;
}

// ---- packages ----

std::vector<uint8_t> BuildAssembly(const std::vector<AssemblyInput>& inputs, const std::vector<AssemblyOutput>& outputs)
{
    // Contents are not checked here; a bad generator or an overlong name is refused when the
    // package is pushed.
    Writer w;
    w.U32(kAssemblyMagic);
    w.U32(uint32_t(inputs.size()));
    for (const AssemblyInput& a : inputs)
    {
        Input in;
        in.uid = a.uid;
        in.type = a.type;
        in.name = a.name;
        std::memcpy(in.defaults, a.defaults, sizeof(in.defaults));
        WriteInput(w, in, false);
    }
    w.U32(uint32_t(outputs.size()));
    for (const AssemblyOutput& o : outputs)
    {
        w.U32(o.uid);
        w.U32(o.generator);
        w.U32(o.parameterInputUID);
    }
    // The bytes are a member of a local object, not a local variable, so without the move they
    // would be copied.
    return std::move(w.bytes);
}

// ---- test controls ----

void InjectFailure(Operation operation, uint32_t code, int skip, int count)
{
    std::lock_guard<std::mutex> lock(g_ControlMutex);
    // Replaces whatever was armed for this operation, including its remaining skip and count.
    g_Injections[size_t(operation)] = Injection{code, skip, count};
}

void ClearInjectedFailures()
{
    std::lock_guard<std::mutex> lock(g_ControlMutex);
    for (Injection& injection : g_Injections)
        injection = Injection{};
}

Statistics GetStatistics()
{
    // Returns a copy taken under the lock, so the counters in it belong to one moment.
    std::lock_guard<std::mutex> lock(g_ControlMutex);
    return g_Statistics;
}

void ResetStatistics()
{
    std::lock_guard<std::mutex> lock(g_ControlMutex);
    // Saved before the reset; if live counts went to zero, releasing existing objects later would
    // take them below it.
    const Statistics kept = g_Statistics;
    g_Statistics = Statistics();
    // Live counts describe objects, not a test's history.
    g_Statistics.liveLinkerContexts = kept.liveLinkerContexts;
    g_Statistics.liveLinkerHandles = kept.liveLinkerHandles;
    g_Statistics.liveRenderHandles = kept.liveRenderHandles;
}
} // namespace prockit
