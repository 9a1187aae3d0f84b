/*
 * Finds the fields a transfer function asks for in data laid out by another type tree, computing
 * positions instead of reading straight through. BeginTransfer searches the stored children of the
 * current record and pushes a record for the field it finds; EndTransfer pops it, so the record
 * stack mirrors the nesting of the transfer functions. Searches step over stored fields with
 * SkipField, charged to a budget that Setup derives from the object, so Setup has to run before
 * any field is asked for. Two registries, of basic-type converters and of old field names, are
 * filled by an init step and consulted along the way.
 */
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"

#include <climits>
#include <cstring>
#include <map>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/LazyStaticObject.h"

namespace
{
// Keyed by (stored type, expected type), so registering the same pair again replaces its
// converter. The rename map below is keyed by (type, current field name) and gathers the old names
// in a set, so repeated registrations add up there.
typedef std::map<std::pair<std::string, std::string>, ConversionFunction*> ConverterMap;
typedef std::map<std::pair<std::string, std::string>, FieldRenameSet> RenameMap;

LazyStatic<ConverterMap> s_Converters("Converters", "Serialization", kMemSerialization, 16, LazyStaticObject::kCreateAtInit, 0);
LazyStatic<RenameMap> s_Renames("FieldRenames", "Serialization", kMemSerialization, 16, LazyStaticObject::kCreateAtInit, 0);

// Either flag makes a field's stored length depend on where it starts: one byte followed by
// padding takes 4 bytes from position 8 but 3 from position 9. Such fields cannot be stepped over
// by multiplying a size.
constexpr uint32_t kAlignFlags = kMetaAlignAfter | kMetaAnyChildAligns;
// Stepping over well-formed data visits each stored field about once, and
// every field but empty ones takes a byte: this leaves a wide margin.
constexpr uint64_t kSkipStepsPerUnit = 64;
constexpr uint64_t kSkipStepsSlack = 4096;
}

ConvertingReadTransfer::ConvertingReadTransfer()
    : TransferBase(0), m_DataPosition(0), m_DataEnd(0), m_SkipSteps(0), m_SkipBudget(0), m_Fields(kMemTempAlloc), m_Arrays(kMemTempAlloc),
      m_Searches(kMemTempAlloc), m_LastFieldRead(false)
{
    m_Fields.reserve(64);
    m_Arrays.reserve(64);
}

void ConvertingReadTransfer::Setup(const TypeTreeIterator& storedRoot, int64_t dataPosition, int64_t dataSize, uint32_t options, MemoryLabel label)
{
    m_StoredRoot = storedRoot;
    m_DataPosition = dataPosition;
    // One past the last byte. A position equal to it means all data was consumed; a larger one
    // means the walk ran off the end, which is what the loops over stored fields test for.
    m_DataEnd = dataPosition + dataSize;
    m_SkipSteps = 0;
    const uint64_t nodes = storedRoot.IsNull() ? 0 : storedRoot.GetTree()->GetNodeCount();
    // With 100 bytes and 10 nodes the budget is 64 * 110 + 4096 = 11136 steps. Nodes count as well
    // as bytes, so a large tree over little data can still be searched.
    m_SkipBudget = kSkipStepsPerUnit * (uint64_t(dataSize > 0 ? dataSize : 0) + nodes) + kSkipStepsSlack;
    m_Options = options;
    m_MemoryLabel = label;
    m_Fields.clear();
    m_Arrays.clear();
    // Remembered answers are node indices, which mean something within one tree, so they must not
    // outlive the object they were found for.
    m_Searches.clear();
    m_LastFieldRead = false;
}

void ConvertingReadTransfer::PushField(const TypeTreeIterator& node, const char* typeName, int64_t position)
{
    FieldRecord record;
    record.node = node;
    record.expectedType = typeName;
    record.position = position;
    // Version 1 is what the code expects unless its transfer function calls SetVersion while this
    // record is current.
    record.expectedVersion = 1;
    // The first child starts at its parent's own position, as a stored node has no header of its
    // own.
    record.childPosition = position;
    record.childCursor = node.Children();
    m_Fields.push_back(record);
}

int ConvertingReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter, bool composite)
{
    if (converter != nullptr)
        *converter = nullptr;
    // Cleared here and set by EndTransfer, so after a field's transfer the flag tells whether it
    // was stored. Nested fields change it too, but the outer EndTransfer comes last.
    m_LastFieldRead = false;
    if (m_StoredRoot.IsNull())
        return 0;
    if (m_Fields.empty())
    {
        // A wrong root name is reported but does not stop the read: the root is accepted and its
        // children are still looked up by name.
        if (std::strcmp(m_StoredRoot.Name(), name) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        PushField(m_StoredRoot, typeName, m_DataPosition);
        return 1;
    }

    // Once the budget is spent nothing more is read: every search would
    // cost a walk over siblings that no longer advances the position.
    if (m_SkipSteps > m_SkipBudget)
        return 0;
    const size_t parentIndex = m_Fields.size() - 1;
    const FieldRecord parent = m_Fields[parentIndex];
    TypeTreeIterator found;
    int64_t position = 0;
    // In stored order the field is where the last search stopped.
    if (!parent.childCursor.IsNull() && std::strcmp(parent.childCursor.Name(), name) == 0)
    {
        // The cursor stays on the child last found instead of moving past it, so this hit serves a
        // node's first child and the repeated "data" requests of an array.
        found = parent.childCursor;
        position = parent.childPosition;
    }
    else if (!FindStoredChild(parent, name, found, position))
    {
        // The parent's cursor is left as it was, so a field missing from the data does not disturb
        // the search for the next one.
        return 0;
    }
    m_Fields[parentIndex].childCursor = found;
    // Stored before the element offset is added below, so for an array this remains the position
    // of element 0, from which later elements are computed.
    m_Fields[parentIndex].childPosition = position;

    const TypeTreeNode& node = found.GetNode();
    // The first child of an array node is its count; any other child is the element node, and a
    // request for it means the next element of the innermost open array.
    if (parent.node.GetNode().isArray != 0 && found != parent.node.Children() && !m_Arrays.empty())
    {
        ArrayRecord& array = m_Arrays.back();
        const int32_t k = array.counter;
        if (node.byteSize >= 0 && (node.metaFlags & kAlignFlags) == 0)
        {
            // With 12-byte elements starting at 104, element 3 is at 104 + 3 * 12 = 140, without
            // touching the ones before it.
            position += int64_t(k) * node.byteSize;
        }
        else
        {
            int64_t start = position;
            int32_t from = 0;
            // Elements of varying size have to be walked. Continuing from the last element located
            // makes reading in order cost one skip per element; when the counter was set back
            // below the cached index, the walk starts again from element 0.
            if (k >= array.cachedIndex)
            {
                start = array.cachedPosition;
                from = array.cachedIndex;
            }
            for (int32_t i = from; i < k && start <= m_DataEnd; ++i)
                start = SkipField(found, start);
            position = start;
            array.cachedIndex = k;
            array.cachedPosition = position;
        }
        ++array.counter;
    }

    PushField(found, typeName, position);
    // Composite requests skip the type name check, because their children are matched by name
    // anyway. Basic values need the same type name, or a converter.
    if (composite || std::strcmp(found.Type(), typeName) == 0)
    {
        if (node.byteSize == -1)
            return 1;
        // An answer of 2 lets an array reader place its elements by multiplication, which holds
        // while no padding can occur inside or after them.
        return (node.metaFlags & kAlignFlags) == 0 ? 2 : 1;
    }
    if (converter != nullptr)
        *converter = FindConverter(found.Type(), typeName);
    // The record stays pushed even when no converter was found, so the caller has to end the
    // transfer in that case too.
    return -1;
}

namespace
{
// A null text hashes to the start value, so a record without an expected type still gets a key.
uint64_t HashText(const char* text)
{
    uint64_t hash = 14695981039346656037ull;
    for (; text != nullptr && *text != 0; ++text)
        hash = (hash ^ uint8_t(*text)) * 1099511628211ull;
    return hash;
}

bool HasFixedStoredSize(const TypeTreeNode& node)
{
    return node.byteSize >= 0 && (node.metaFlags & kAlignFlags) == 0;
}
}

bool ConvertingReadTransfer::FindStoredChild(const FieldRecord& parent, const char* name, TypeTreeIterator& found, int64_t& position)
{
    // Elements of an array share their stored node, so the same search comes
    // back once per element: where the fields it steps over all have one
    // size, its answer is remembered as a node and an offset, and the search
    // costs one step instead of a walk over every sibling.
    const size_t parentNode = parent.node.GetNodeIndex();
    const size_t cursorNode = parent.childCursor.IsNull() ? SIZE_MAX : parent.childCursor.GetNodeIndex();
    // The expected type is part of the key because it selects the renames: the same name under the
    // same stored node can have another answer for another type.
    const uint64_t key = HashText(name) * 31 + HashText(parent.expectedType);
    if (m_Searches.empty())
        m_Searches.resize_initialized(kRememberedSearches);
    // Each search has one slot, and a newer answer simply displaces the one that was there. The
    // cursor is part of the match since the offset is measured from it.
    RememberedSearch& memo = m_Searches[(parentNode * 131 + cursorNode * 7 + key) % kRememberedSearches];
    if (memo.parent == parentNode && memo.cursor == cursorNode && memo.key == key)
    {
        // A remembered "not stored" ends here as well, after being charged like any other search.
        if (!TakeSkipStep() || memo.found == SIZE_MAX)
            return false;
        found = TypeTreeIterator(parent.node.GetTree(), memo.found);
        // An offset of 8 found in an element at 100 gives 108 there and 148 in the element at 140.
        position = (memo.fromCursor ? parent.childPosition : parent.position) + memo.offset;
        return true;
    }

    // In stored order: continue from where the last search stopped. Every
    // comparison is charged, so forged trees cannot make searches the cost.
    bool fromCursor = true;
    bool fixed = true;
    int64_t sizes = 0;
    int64_t cursor = parent.childPosition;
    // This pass accepts the current name alone, so a field stored under it further on is preferred
    // to one under an old name.
    for (TypeTreeIterator it = parent.childCursor; !it.IsNull(); it = it.Next())
    {
        if (!TakeSkipStep())
            return false;
        if (std::strcmp(it.Name(), name) == 0)
        {
            found = it;
            position = cursor;
            break;
        }
        fixed = fixed && HasFixedStoredSize(it.GetNode());
        sizes += it.GetNode().byteSize;
        cursor = SkipField(it, cursor);
    }
    if (found.IsNull())
    {
        // Renames are looked up under the type the running code expects, not the stored type name.
        // This second pass starts over from the first child, for fields stored before the cursor
        // or under an old name, and so resets the sums and measures from the parent's position.
        const FieldRenameSet* renames = FindFieldRenames(parent.expectedType, name);
        fromCursor = false;
        fixed = true;
        sizes = 0;
        cursor = parent.position;
        for (TypeTreeIterator it = parent.node.Children(); !it.IsNull(); it = it.Next())
        {
            if (!TakeSkipStep())
                return false;
            const char* storedName = it.Name();
            if (std::strcmp(storedName, name) == 0 || (renames != nullptr && renames->count(storedName) != 0))
            {
                found = it;
                position = cursor;
                break;
            }
            fixed = fixed && HasFixedStoredSize(it.GetNode());
            sizes += it.GetNode().byteSize;
            cursor = SkipField(it, cursor);
        }
    }
    const int64_t start = fromCursor ? parent.childPosition : parent.position;
    // Only steps that each added a fixed size (none stopped at the end of
    // the data) give an offset that holds for every element.
    if (found.IsNull() || (fixed && position == start + sizes))
    {
        // Absence is remembered whatever the sizes are, because it does not depend on positions. A
        // search cut short by the budget has already returned and leaves no entry, as it proved
        // nothing about the field.
        memo.parent = parentNode;
        memo.cursor = cursorNode;
        memo.key = key;
        memo.found = found.IsNull() ? SIZE_MAX : found.GetNodeIndex();
        memo.offset = position - start;
        memo.fromCursor = fromCursor;
    }
    return !found.IsNull();
}

void ConvertingReadTransfer::EndTransfer()
{
    if (!m_Fields.empty())
        m_Fields.pop_back();
    m_LastFieldRead = true;
}

// On true the array's record is left current and an array record is open, so EndArrayTransfer must
// follow; on false nothing is left to end. The size keeps the caller's value when the count is not
// stored or has no converter.
bool ConvertingReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, true) == 0)
        return false;
    ConversionFunction* converter = nullptr;
    const int answer = BeginTransfer("size", "int", &converter, false);
    if (answer > 0)
        ReadStoredValue(size);
    else if (answer < 0 && converter != nullptr)
        converter(&size, *this);
    if (answer != 0)
        EndTransfer();
    // The counter starts at element 0, and an index of INT32_MAX marks that no element has been
    // located yet, so the first walk begins at the start of the elements.
    ArrayRecord array = {0, -1, INT32_MAX};
    m_Arrays.push_back(array);
    return true;
}

bool ConvertingReadTransfer::CurrentArrayCountFits(int32_t count)
{
    if (m_Fields.empty())
        return count == 0;
    // The elements follow the 4-byte count, and the element node is the sibling after the count's
    // node. This relies on the array's record being the current one.
    const int64_t elementsStart = m_Fields.back().position + 4;
    const TypeTreeIterator elementNode = m_Fields.back().node.Children().Next();
    return CountFits(elementsStart, count, MinimumElementSize(elementNode));
}

void ConvertingReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void ConvertingReadTransfer::SetVersion(int version)
{
    if (!m_Fields.empty())
        m_Fields.back().expectedVersion = static_cast<uint32_t>(version);
}

bool ConvertingReadTransfer::IsCurrentVersion() const
{
    // Compares with the version given to SetVersion for this same record, so that call has to come
    // first. With no record open all three version queries answer false.
    return !m_Fields.empty() && uint32_t(int32_t(m_Fields.back().node.GetNode().version)) == m_Fields.back().expectedVersion;
}

bool ConvertingReadTransfer::IsVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().version == version;
}

bool ConvertingReadTransfer::IsVersionSmallerOrEqual(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().version <= version;
}

void ConvertingReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Fields.empty())
        m_Fields.back().expectedType = typeName;
}

// Gives 0 when the block is not stored or its count exceeds the bytes left, so the caller can size
// its buffer by the result.
void ConvertingReadTransfer::TransferTypelessDataHeader(uint32_t& size, const char* name, uint32_t)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
    {
        size = 0;
        return;
    }
    const int64_t start = m_Fields.back().position + 4;
    size = CountFits(start, count, 1) ? uint32_t(count) : 0;
    EndArrayTransfer();
}

void ConvertingReadTransfer::TransferTypelessData(uint32_t size, void* data)
{
    // No position is passed, so the bytes come from where the reader stands: call this right after
    // the header, with no other field read in between.
    if (size > 0 && data != nullptr)
        m_Cache.ReadLarge(data, size);
}

int32_t ConvertingReadTransfer::ReadStoredCount(int64_t position)
{
    int32_t count = 0;
    m_Cache.ReadAt(&count, size_t(position), sizeof(count));
    if (IsDataByteSwapped())
        SwapEndianBytes(count);
    return count;
}

int64_t ConvertingReadTransfer::MinimumElementSize(const TypeTreeIterator& element) const
{
    // Without an element node one byte per element is assumed, which still limits the count to the
    // bytes left.
    if (element.IsNull())
        return 1;
    return element.GetTree()->GetMinimumStoredSize(element.GetNodeIndex());
}

bool ConvertingReadTransfer::TakeSkipStep()
{
    if (++m_SkipSteps <= m_SkipBudget)
        return true;
    // True for exactly one step, so a spent budget is reported once per object although later
    // calls keep counting and failing.
    if (m_SkipSteps == m_SkipBudget + 1)
        m_Cache.CheckOutOfRange(size_t(m_DataEnd), SIZE_MAX);
    return false;
}

bool ConvertingReadTransfer::CountFits(int64_t position, int32_t count, int64_t elementSize)
{
    // Elements that take no bytes cannot be counted by the data: any count
    // but 0 is forged, and would cost work without moving the position.
    if (count > 0 && elementSize <= 0)
        elementSize = INT64_MAX;
    // Dividing the bytes left avoids the overflow a product could have: 40 bytes left and 8-byte
    // elements allow up to 5. A count of 0 passes before the division, so an element size of 0 is
    // not divided by.
    if (count >= 0 && position <= m_DataEnd && (count == 0 || int64_t(count) <= (m_DataEnd - position) / elementSize))
        return true;
    m_Cache.CheckOutOfRange(size_t(position < 0 ? 0 : position), SIZE_MAX);
    return false;
}

// Walks the stored tree and reads nothing but the array counts that decide lengths. Once the
// position is past the end it comes back unchanged, so nested walks unwind quickly.
int64_t ConvertingReadTransfer::SkipField(const TypeTreeIterator& node, int64_t position)
{
    if (position > m_DataEnd)
        return position;
    if (!TakeSkipStep())
        return m_DataEnd + 1;
    const TypeTreeNode& stored = node.GetNode();
    // The stored size cannot be used alone when it is variable or when padding may occur among the
    // children; the node is then measured child by child.
    if (stored.byteSize == -1 || (stored.metaFlags & kMetaAnyChildAligns) != 0)
    {
        if (stored.isArray != 0)
        {
            const int32_t count = ReadStoredCount(position);
            position += 4;
            TypeTreeIterator element = node.Children();
            if (!element.IsNull())
                element = element.Next();
            if (!element.IsNull())
            {
                const TypeTreeNode& elementNode = element.GetNode();
                const bool fixed = elementNode.byteSize >= 0 && (elementNode.metaFlags & kAlignFlags) == 0;
                // Checked before the loop and the multiplication, so a count larger than the data
                // can hold is refused before it costs any work.
                if (!CountFits(position, count, MinimumElementSize(element)))
                    return m_DataEnd + 1;
                if (fixed)
                {
                    position += int64_t(count) * elementNode.byteSize;
                }
                else
                {
                    for (int32_t i = 0; i < count && position <= m_DataEnd; ++i)
                        position = SkipField(element, position);
                }
            }
        }
        else
        {
            for (TypeTreeIterator child = node.Children(); !child.IsNull() && position <= m_DataEnd; child = child.Next())
                position = SkipField(child, position);
        }
    }
    else
    {
        position += stored.byteSize;
    }
    if ((stored.metaFlags & kMetaAlignAfter) != 0)
        position = (position + 3) & ~int64_t(3);
    return position;
}

// --- registries ---

void RegisterConverter(const char* storedType, const char* expectedType, ConversionFunction* converter)
{
    (*s_Converters)[std::make_pair(std::string(storedType), std::string(expectedType))] = converter;
}

ConversionFunction* FindConverter(const char* storedType, const char* expectedType)
{
    // Looking up before the registry is created simply finds nothing, and the field keeps its
    // value.
    if (!s_Converters.Exists())
        return nullptr;
    const auto it = s_Converters->find(std::make_pair(std::string(storedType), std::string(expectedType)));
    return it != s_Converters->end() ? it->second : nullptr;
}

void ClearConverters()
{
    if (s_Converters.Exists())
        s_Converters->clear();
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName)
{
    (*s_Renames)[std::make_pair(std::string(typeName), std::string(newName))].insert(oldName);
}

void UnregisterFieldRenames(const char* typeName)
{
    if (!s_Renames.Exists() || typeName == nullptr)
        return;
    for (auto it = s_Renames->begin(); it != s_Renames->end();)
        it = it->first.first == typeName ? s_Renames->erase(it) : std::next(it);
}

const FieldRenameSet* FindFieldRenames(const char* typeName, const char* fieldName)
{
    if (!s_Renames.Exists() || typeName == nullptr)
        return nullptr;
    const auto it = s_Renames->find(std::make_pair(std::string(typeName), std::string(fieldName)));
    return it != s_Renames->end() ? &it->second : nullptr;
}

namespace
{
// Reads the value in its stored type first, so byte order and width are right before the cast.
// Narrowing keeps the low bits: a stored int of 300 arrives in a UInt8 as 44.
template<class From, class To>
bool ConvertNumber(void* data, ConvertingReadTransfer& transfer)
{
    From stored{};
    transfer.ReadStoredValue(stored);
    if constexpr (std::is_same_v<To, bool>)
        *static_cast<To*>(data) = stored != 0;
    else
        *static_cast<To*>(data) = static_cast<To>(stored);
    return true;
}

// Here data points to a type record pointer, not to a number. The "no type" mark is all bits set,
// and widening to 64 bits turns it into -1 for signed types but 65535 or 4294967295 for unsigned
// ones, hence the separate tests. In a stored int, 65535 remains an ordinary class ID.
template<class From, bool kUInt16>
bool ConvertClassID(void* data, ConvertingReadTransfer& transfer)
{
    From stored{};
    transfer.ReadStoredValue(stored);
    const int64_t id = static_cast<int64_t>(stored);
    const TypeRecord** out = static_cast<const TypeRecord**>(data);
    if (id == -1 || (kUInt16 && id == 0xFFFF) || (std::is_same_v<From, uint32_t> && id == 0xFFFFFFFFll))
    {
        *out = nullptr;
        return true;
    }
    const TypeRecord* type = FindTypeByClassID(static_cast<int32_t>(id));
    *out = type != nullptr ? type : FindTypeByClassIDOrUnregistered(static_cast<int32_t>(id));
    return true;
}

template<class From>
void RegisterIntegerTargets(const char* storedType)
{
    RegisterConverter(storedType, "UInt64", &ConvertNumber<From, uint64_t>);
    RegisterConverter(storedType, "SInt64", &ConvertNumber<From, int64_t>);
    RegisterConverter(storedType, "int", &ConvertNumber<From, int32_t>);
    RegisterConverter(storedType, "unsigned int", &ConvertNumber<From, uint32_t>);
    RegisterConverter(storedType, "UInt16", &ConvertNumber<From, uint16_t>);
    RegisterConverter(storedType, "SInt16", &ConvertNumber<From, int16_t>);
    RegisterConverter(storedType, "UInt8", &ConvertNumber<From, uint8_t>);
    RegisterConverter(storedType, "SInt8", &ConvertNumber<From, int8_t>);
    RegisterConverter(storedType, "bool", &ConvertNumber<From, bool>);
}

// Field names that changed over the engine's life, as (type, old, new).
const char* const kEngineFieldRenames[][3] = {
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"Camera", "is ortho graphic", "orthographic"},
    {"CharacterInfo", "width", "advance"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"ManagedBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"ParticleSystem", "speed", "simulationSpeed"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations"},
    {"PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations"},
    {"PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "Override IPod Music", "muteOtherAudioSources"},
    {"PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath"},
    {"PolygonCollider2D", "m_Poly", "m_Points"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {"StateConstant", "m_ID", "m_PathID"},
};

void RegisterEngineSerializationTables(void*)
{
    // Runs as an init step with a later order than the registries, which the calls below write
    // into.
    RegisterDefaultConverters();
    for (const auto& rename : kEngineFieldRenames)
        RegisterFieldRename(rename[0], rename[1], rename[2]);
}

// After the registries (order 0) exist.
InitCleanupRegistration s_RegisterTables(&RegisterEngineSerializationTables, nullptr, 1);
}

void RegisterDefaultConverters()
{
    // A pair missing from this table, such as a stored "float" for an "int", gets no converter
    // from here, and the field then keeps its value.
    RegisterConverter("float", "double", &ConvertNumber<float, double>);
    RegisterConverter("double", "float", &ConvertNumber<double, float>);
    RegisterConverter("int", "float", &ConvertNumber<int32_t, float>);
    RegisterIntegerTargets<uint64_t>("UInt64");
    RegisterIntegerTargets<int32_t>("int");
    RegisterIntegerTargets<uint32_t>("unsigned int");
    RegisterIntegerTargets<uint16_t>("UInt16");
    RegisterIntegerTargets<int16_t>("SInt16");
    RegisterIntegerTargets<uint8_t>("UInt8");
    RegisterIntegerTargets<int8_t>("SInt8");
    // A stored bool is read as one byte, so it converts to the integer types like a UInt8.
    RegisterIntegerTargets<uint8_t>("bool");
    RegisterConverter("SInt16", "Type*", &ConvertClassID<int16_t, false>);
    RegisterConverter("UInt16", "Type*", &ConvertClassID<uint16_t, true>);
    RegisterConverter("int", "Type*", &ConvertClassID<int32_t, false>);
    RegisterConverter("unsigned int", "Type*", &ConvertClassID<uint32_t, false>);
}
