// The legacy sampler: binds the distinct curve addresses of a component's
// clips once, then blends the enabled states per bound curve by layer and
// weight and writes the result into the objects.
#include <sparsehash/dense_hash_set>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/animation/legacy/AnimationSampling.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/SparseHashAllocator.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/meshes/renderers/Renderer.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

namespace
{
// These bits of m_DirtyFlags tell Sample what to redo before it blends: the bindings or the state
// order.
constexpr int kSamplingDirtyBindings = 1;
constexpr int kSamplingDirtySort = 2;
constexpr float kSamplingMinimumWeight = 0.0001f;
constexpr float kDegreesToRadians = 0.017453292f;
// The material kinds fill the low four bits of a packed bind type, so they must stay below 16.
// They must also stay at 10 or above, because SetLegacyBoundCurveFloat hands bind types 0 to 9 to
// SetBoundCurveFloatValue.
constexpr int kMaterialFloat = 10;
constexpr int kMaterialVectorComponent = 11;
constexpr int kMaterialTextureScaleOffset = 12;
constexpr uint32_t kTransformPositionMask = 1;
constexpr uint32_t kTransformRotationMask = 2;
constexpr uint32_t kTransformScaleMask = 8;
constexpr uint32_t kPhysicsRateChange = 0x20;

// One distinct curve address with its slot in m_BoundCurves. The set iterates in hash order, so
// the slot is stored with the key; it takes no part in hashing or equality, which lets a lookup
// pass -1.
struct CurveIDEntry
{
    CurveID key;
    int32_t index;
};

struct CurveIDEntryHash
{
    size_t operator()(const CurveIDEntry& entry) const { return entry.key.hash; }
};

struct CurveIDEntryEqual
{
    bool operator()(const CurveIDEntry& a, const CurveIDEntry& b) const
    {
        return a.key.hash == b.key.hash && a.key.classID == b.key.classID && a.key.script == b.key.script && std::strcmp(a.key.path, b.key.path) == 0 &&
               std::strcmp(a.key.attribute, b.key.attribute) == 0;
    }
};

typedef google::dense_hash_set<CurveIDEntry, CurveIDEntryHash, CurveIDEntryEqual, SparseHashAllocator<CurveIDEntry, kMemTempAlloc>> CurveIDSet;

// The order matters: ForEachClipCurve uses entry 0 for rotations and l + 1 for its three vector
// lists, and ClassifyLegacyProperty turns the position into a bind type.
const char* const kTransformAttributes[] = {"m_LocalRotation", "m_LocalEuler", "m_LocalPosition", "m_LocalScale"};

uint32_t CachedHash(uint32_t& cache, const char* path, const char* attribute)
{
    // Zero means not computed yet, which works because ComputeCurveIDHash never answers less than
    // 2. The cache lives in the curve record, so a changed path or attribute needs it set back to
    // zero.
    if (cache == 0)
        cache = ComputeCurveIDHash(path, attribute);
    return cache;
}

// Walks the curve records of a clip in the order rotation, Euler, position,
// scale, float, handing each its CurveID and the curve itself.
template<class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit visit)
{
    for (auto& c : clip.m_RotationCurves)
        visit(CurveID{c.path.c_str(), ClassID::Transform, kTransformAttributes[0], nullptr, CachedHash(c.curveIDHash, c.path.c_str(), kTransformAttributes[0])},
              static_cast<const void*>(&c.curve), c.curve.GetRange());
    std::vector<AnimationClip::Vector3Curve>* lists[] = {&clip.m_EulerCurves, &clip.m_PositionCurves, &clip.m_ScaleCurves};
    for (int l = 0; l < 3; ++l)
        for (auto& c : *lists[l])
            visit(CurveID{c.path.c_str(), ClassID::Transform, kTransformAttributes[l + 1], nullptr,
                          CachedHash(c.curveIDHash, c.path.c_str(), kTransformAttributes[l + 1])},
                  static_cast<const void*>(&c.curve), c.curve.GetRange());
    for (auto& c : clip.m_FloatCurves)
    {
        Object* script = FindObjectByInstanceID(c.script.GetInstanceID());
        visit(CurveID{c.path.c_str(), c.classID, c.attribute.c_str(), script, CachedHash(c.curveIDHash, c.path.c_str(), c.attribute.c_str())},
              static_cast<const void*>(&c.curve), c.curve.GetRange());
    }
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Type-tree cache of the classes whose fields the legacy binder reaches by name.
std::map<int32_t, TypeTree*>* s_TypeTreeCache = nullptr;

// Finds a plain field by name: the type tree gives its byte offset, and the answer holds the
// field's address inside target. That address dies with the target, which is why
// ValidateBoundCurves has to run before values are written.
LegacyPropertyBinding ClassifyByTypeTree(int32_t classID, Object& target, const char* attribute)
{
    if (s_TypeTreeCache == nullptr)
        s_TypeTreeCache = new std::map<int32_t, TypeTree*>();
    // A class seen for the first time gets a null entry, filled through the reference below. The
    // tree is built from that first target, and its offsets then serve later targets of the same
    // class ID.
    TypeTree*& tree = (*s_TypeTreeCache)[classID];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTypeTree);
        GenerateTypeTree(target, *tree, 0);
    }
    const TypeTreeIterator node = TypeTree::FindNodeByPath(tree->Root(), attribute);
    if (node.IsNull() || node.GetByteOffset() < 0)
        return {};
    const char* type = node.Type();
    int32_t bindType = kUnbound;
    if (std::strcmp(type, "float") == 0)
        bindType = kBindFloat;
    else if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (node.GetNode().metaFlags & 0x100) != 0))
        bindType = kBindBool;
    if (bindType == kUnbound)
        return {};
    return {bindType, reinterpret_cast<uint8_t*>(&target) + node.GetByteOffset()};
}
} // namespace

uint32_t ComputeElfHash(const char* text)
{
    uint32_t h = 0;
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c != 0; ++c)
    {
        // Characters are sign-extended, so a byte of 0x80 or above is added as a negative number
        // modulo 2^32. Reading it as unsigned would change the hashes of non-ASCII names.
        h = (h << 4) + uint32_t(int32_t(*c));
        const uint32_t g = h & 0xF0000000u;
        // The top four bits are folded into bits 4 to 7 and cleared, so h stays below 2^28. For
        // "ab" there is nothing to fold: 0x61, then 0x610 + 0x62 = 0x672.
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

uint32_t ComputeCurveIDHash(const char* path, const char* attribute)
{
    // 0 and 1 are reserved: 0 marks an empty cache in CachedHash, and both serve as special keys
    // in RebuildBoundCurves. If the string hashes xor to 5, then 5 ^ 4 = 1 is raised to 2.
    uint32_t h = ComputeElfHash(path) ^ 4u ^ ComputeElfHash(attribute);
    return h < 2 ? 2 : h;
}

void ClearLegacyTypeTreeCache()
{
    if (s_TypeTreeCache == nullptr)
        return;
    for (auto& entry : *s_TypeTreeCache)
        delete entry.second;
    delete s_TypeTreeCache;
    s_TypeTreeCache = nullptr;
}

// valueAddress means something different per class: null for the four transform channels, the
// object for GameObject activity, a field address for type-tree fields and the material index for
// materials. An empty result means that nothing can be bound.
LegacyPropertyBinding ClassifyLegacyProperty(int32_t classID, Object& target, const char* attribute)
{
    if (classID == ClassID::Transform)
    {
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(attribute, kTransformAttributes[i]) == 0)
                return {i == 0 ? kBindTransformRotation : i == 1 ? kBindTransformEuler : i == 2 ? kBindTransformPosition : kBindTransformScale, nullptr};
        return ClassifyByTypeTree(classID, target, attribute);
    }
    if (classID == ClassID::GameObject)
    {
        if (std::strcmp(attribute, "m_IsActive") == 0)
            return {kBindGameObjectActive, &target};
        return ClassifyByTypeTree(classID, target, attribute);
    }
    if (classID != ClassID::Material)
        return {};
    // "[index].property.c", "property.c" or "property".
    long materialIndex = 0;
    const char* property = attribute;
    if (attribute[0] == '[')
    {
        // In "[2]._Color.g" strtol reads 2 and stops at the bracket, and property moves on to
        // "_Color.g". Without a leading bracket the index stays 0.
        materialIndex = std::strtol(attribute + 1, nullptr, 10);
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr || materialIndex < 0 || materialIndex > 0xFFFF)
            return {};
        property = dot + 1;
    }
    const char* dot = std::strchr(property, '.');
    const std::string propertyName = dot != nullptr ? std::string(property, size_t(dot - property)) : std::string(property);
    FastPropertyName name;
    name.Init(propertyName.c_str());
    int kind = kMaterialFloat;
    int component = 0;
    if (dot != nullptr)
    {
        const size_t length = std::strlen(attribute);
        const char last = attribute[length - 1];
        switch (dot[1])
        {
            case 'r':
                if (dot + 1 != attribute + length - 1)
                    return {};
                kind = kMaterialVectorComponent;
                component = 0;
                break;
            case 'g': case 'y': kind = kMaterialVectorComponent; component = 1; break;
            case 'b': case 'z': kind = kMaterialVectorComponent; component = 2; break;
            case 'a': case 'w': kind = kMaterialVectorComponent; component = 3; break;
            case 'x': kind = kMaterialVectorComponent; component = 0; break;
            // Scale and offset share one value of four components: scale takes 0 and 1, offset 2
            // and 3. A suffix "offset.y" gives 3, since its last character is not x.
            case 's': kind = kMaterialTextureScaleOffset; component = last == 'x' ? 0 : 1; break;
            case 'o': kind = kMaterialTextureScaleOffset; component = last == 'x' ? 2 : 3; break;
            default: return {};
        }
    }
    // Bits 0 to 3 hold the kind, 4 to 27 the property index and the rest the component. Index 5
    // with vector component 1 gives 0xB | 0x50 | 0x10000000 = 0x1000005B. Components end at 3, so
    // the value stays positive; a property index must fit 24 bits.
    const int32_t bindType = int32_t(uint32_t(kind) | ((uint32_t(name.index) & 0xFFFFFFu) << 4) | (uint32_t(component) << 28));
    return {bindType, reinterpret_cast<void*>(intptr_t(materialIndex))};
}

// Bind types 0 to 9 and custom bindings go to SetBoundCurveFloatValue. The rest are read as packed
// material types and taken apart the way ClassifyLegacyProperty put them together; a target that
// does not fit is passed over without a message.
void SetLegacyBoundCurveFloat(const AnimationBoundCurve& bound, float value)
{
    if ((bound.bindType >= 0 && bound.bindType < kMaterialFloat) || bound.customBinding != nullptr)
    {
        SetBoundCurveFloatValue(bound, value);
        return;
    }
    if (bound.targetObject == nullptr || !bound.targetObject->IsDerivedFrom(TypeOf<Renderer>()))
        return;
    Renderer& renderer = *static_cast<Renderer*>(bound.targetObject);
    // The payload is the material index found at binding time. The renderer's material count can
    // change afterwards, so the range is checked at each write.
    const intptr_t index = bound.GetPayload();
    if (index < 0 || index >= renderer.GetMaterialCount())
        return;
    Material* material = renderer.GetMaterialInstance(int32_t(index));
    if (material == nullptr)
        return;
    const uint32_t type = uint32_t(bound.bindType);
    const FastPropertyName name(int32_t((type >> 4) & 0xFFFFFFu));
    const int component = int(type >> 28);
    switch (type & 0xF)
    {
        case kMaterialTextureScaleOffset: material->SetTextureScaleOffsetComponent(name, component, value); break;
        case kMaterialVectorComponent: material->SetColorComponent(name, component, value); break;
        case kMaterialFloat: material->SetFloat(name, value); break;
        default: break;
    }
}

// Shares out the weight layer by layer in array order, so the candidates must come sorted with the
// highest layer first, as SortStates leaves them. A group takes the fraction min(sum, 1) of what
// the groups before it left.
float CalculateBlendWeights(AnimationState* const* candidates, size_t count, const bool* included, float* weights)
{
    // The group sums, scales and numbers: on the stack for the states of the
    // masked pass, on the heap beyond.
    constexpr size_t kOnStack = 48;
    float sumsOnStack[kOnStack + 1], scalesOnStack[kOnStack + 1];
    int32_t groupsOnStack[kOnStack];
    std::vector<float> sumsOnHeap, scalesOnHeap;
    std::vector<int32_t> groupsOnHeap;
    float* sums = sumsOnStack;
    float* scales = scalesOnStack;
    int32_t* groups = groupsOnStack;
    if (count > kOnStack)
    {
        sumsOnHeap.resize(count + 1);
        scalesOnHeap.resize(count + 1);
        groupsOnHeap.resize(count);
        sums = sumsOnHeap.data();
        scales = scalesOnHeap.data();
        groups = groupsOnHeap.data();
    }
    for (size_t i = 0; i <= count; ++i)
        sums[i] = 0.0f;
    int32_t g = 0;
    int32_t prevLayer = count > 0 ? candidates[0]->layer : 0;
    for (size_t i = 0; i < count; ++i)
    {
        const AnimationState& s = *candidates[i];
        if (included[i])
        {
            if (s.layer != prevLayer)
                ++g;
            sums[g] += s.weight;
            groups[i] = g;
            weights[i] = s.weight;
        }
        else
        {
            groups[i] = 0;
            weights[i] = 0.0f;
        }
        prevLayer = s.layer;
    }
    float remaining = 1.0f;
    for (int32_t k = 0; k <= g; ++k)
    {
        // Sums up to 1 keep their weights and larger ones are scaled down to fit. With 0.5 on the
        // upper layer and 1.0 below, the scales are 1 and 0.5 and both states end at 0.5. A sum of
        // 2 on top leaves 0 for the rest.
        scales[k] = remaining / std::max(sums[k], 1.0f);
        remaining = std::max(remaining - sums[k] * remaining, 0.0f);
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        weights[i] *= scales[groups[i]];
        total += weights[i];
    }
    // After this the weights add up to 1 even if the layers left part unused: a lone state of
    // weight 0.3 ends at 1. A total at or below the minimum gives zeros instead of a huge factor.
    const float inverse = total > kSamplingMinimumWeight ? 1.0f / total : 0.0f;
    for (size_t i = 0; i < count; ++i)
        weights[i] = total > kSamplingMinimumWeight ? weights[i] * inverse : 0.0f;
    return total;
}

void Animation::ValidateBoundCurves()
{
    // While no object has left the registry since the last check, every
    // target is still the object it was.
    const uint64_t unregistered = GetObjectUnregisterCount();
    if (unregistered == m_ValidatedUnregisterCount)
        return;
    m_ValidatedUnregisterCount = unregistered;
    for (const AnimationBoundCurve& bound : m_BoundCurves)
    {
        if (bound.bindType == kUnbound)
            continue;
        // Comparing the lookup with the stored pointer shows that a target is gone without
        // touching it. One mismatch drops the whole list, and the flag makes Sample rebuild it
        // before blending.
        if (FindObjectByInstanceID(bound.targetInstanceID, true) != bound.targetObject)
        {
            m_BoundCurves.clear();
            m_DirtyFlags |= kSamplingDirtyBindings;
            return;
        }
    }
}

void Animation::SortStates()
{
    // Stable, so that states of equal names keep their order from run to run.
    std::stable_sort(m_States.begin(), m_States.end(), [](const AnimationState* a, const AnimationState* b) {
        // Higher layers come first, as CalculateBlendWeights needs. Within a layer the names run
        // in descending order.
        if (a->layer != b->layer)
            return a->layer > b->layer;
        return std::strcmp(a->name.c_str(), b->name.c_str()) > 0;
    });
}

// Walks the clips twice. The first walk gives each distinct address a slot; after BindCurves has
// resolved the slots, the second files the curve pointers, so that state->curves[i] is the state's
// curve for m_BoundCurves[i], or null if it has none to offer.
void Animation::RebuildBoundCurves()
{
    CurveIDSet set(4096);
    // dense_hash_set needs an empty key before the first insert, and its special keys must not
    // equal a real one. Hashes 0 and 1 guarantee that, as real hashes start at 2.
    CurveIDEntry empty{CurveID{"", -1, "", nullptr, 0}, -1};
    CurveIDEntry deleted{CurveID{"", -1, "", nullptr, 1}, -1};
    set.set_empty_key(empty);
    set.set_deleted_key(deleted);
    for (AnimationState* state : m_States)
    {
        if (state->clip == nullptr)
            continue;
        ForEachClipCurve(*state->clip, [&set](const CurveID& key, const void*, std::pair<float, float>) {
            // The present size is the next free slot. A duplicate is not inserted and leaves the
            // size alone, so the slots run from 0 without gaps: two clips with the same three
            // curves use 0, 1 and 2.
            CurveIDEntry entry{key, int32_t(set.size())};
            set.insert(entry);
        });
    }
    BindCurves(&set);
    for (AnimationState* state : m_States)
    {
        // The array must match the new number of bound curves, because Sample and BlendAdditive
        // index it by slot.
        state->AllocateCurves(m_BoundCurves.size());
        if (state->clip == nullptr || state->curves == nullptr)
            continue;
        ForEachClipCurve(*state->clip, [&](const CurveID& key, const void* curve, std::pair<float, float> range) {
            // A curve without a finite range is not filed, so the state does not contribute to
            // that slot. The negated comparison also catches NaN, for which <= is false.
            if (!(range.first <= range.second) || !std::isfinite(range.first) || !std::isfinite(range.second))
                return;
            auto found = set.find(CurveIDEntry{key, -1});
            if (found == set.end())
                return;
            const size_t i = size_t(found->index);
            const AnimationBoundCurve& bound = m_BoundCurves[i];
            // Needs the transform bind types to be consecutive from position to Euler. For these,
            // targetObject is a Transform, and a state whose mixing list leaves it out keeps a
            // null pointer.
            if (bound.bindType >= kBindTransformPosition && bound.bindType <= kBindTransformEuler &&
                !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            state->curves[i] = curve;
        });
    }
    m_ActiveBlendStateCount = 0;
    m_DirtyFlags &= ~kSamplingDirtyBindings;
}

// Resolves each address in the set to an object and a way to write to it. An address that finds
// nothing keeps its untouched slot, so the indices stored in the set still fit. curveIDSet must
// point to a CurveIDSet.
void Animation::BindCurves(void* curveIDSet)
{
    CurveIDSet& set = *static_cast<CurveIDSet*>(curveIDSet);
    m_BoundCurves.clear();
    // Without room the clip binds nothing: every later walk goes by the bound count.
    if (!m_BoundCurves.resize_initialized(set.size()))
        return;
    m_AnimatedTransforms.clear();
    m_TransformChangeMask = 0;
    Transform* root = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    if (root == nullptr)
        return;
    std::unordered_set<Transform*> marked;
    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    for (const CurveIDEntry& entry : set)
    {
        const CurveID& k = entry.key;
        AnimationBoundCurve& bound = m_BoundCurves[size_t(entry.index)];
        Transform* target = k.path[0] == 0 ? root : root->FindRelativeTransformWithPath(k.path, false);
        if (target == nullptr)
            continue;
        BoundCurve resolved;
        bool bound_ = false;
        if (k.classID == ClassID::Material)
        {
            GameObject* gameObject = target->GetGameObjectPtr();
            Renderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<Renderer>() : nullptr;
            if (renderer != nullptr)
            {
                const LegacyPropertyBinding property = ClassifyLegacyProperty(ClassID::Material, *renderer, k.attribute);
                resolved = BoundCurve{property.valueAddress, property.bindType, nullptr, renderer};
                bound_ = property.bindType != kUnbound;
            }
        }
        else if (k.classID == ClassID::Transform || k.classID == ClassID::GameObject)
        {
            Object* object = k.classID == ClassID::Transform ? static_cast<Object*>(target) : static_cast<Object*>(target->GetGameObjectPtr());
            if (object != nullptr)
            {
                const LegacyPropertyBinding property = ClassifyLegacyProperty(k.classID, *object, k.attribute);
                resolved = BoundCurve{property.valueAddress, property.bindType, nullptr, object};
                bound_ = property.bindType != kUnbound;
                // The animated root's own activity is never animated.
                if (property.bindType == kBindGameObjectActive && target == root)
                    bound_ = false;
            }
        }
        else if (cache != nullptr)
        {
            GenericBinding binding;
            cache->CreateGenericBinding(k.path, k.classID, k.script != nullptr ? k.script->GetInstanceID() : kInstanceIDNone, k.attribute, false, binding);
            bound_ = cache->BindCurve(binding, *target, resolved) != -1 && resolved.bindType != kUnbound;
        }
        if (!bound_)
            continue;
        static_cast<BoundCurve&>(bound) = resolved;
        // The ID is what ValidateBoundCurves looks up later, as the pointer alone cannot show that
        // its object is gone.
        bound.targetInstanceID = resolved.targetObject != nullptr ? resolved.targetObject->GetInstanceID() : kInstanceIDNone;
        if (k.classID == ClassID::Transform)
        {
            marked.insert(target);
            // The prefix test also covers longer names such as "m_LocalPosition.x", which
            // ClassifyLegacyProperty may bind as plain fields.
            if (StartsWith(k.attribute, "m_LocalRotation") || StartsWith(k.attribute, "m_LocalEuler"))
                m_TransformChangeMask |= kTransformRotationMask;
            if (StartsWith(k.attribute, "m_LocalPosition"))
                m_TransformChangeMask |= kTransformPositionMask;
            if (StartsWith(k.attribute, "m_LocalScale"))
                m_TransformChangeMask |= kTransformScaleMask;
        }
    }
    if (marked.empty())
        return;
    // Depth-first, a node before its children, without recursion.
    std::vector<Transform*> stack{root};
    while (!stack.empty())
    {
        Transform* node = stack.back();
        stack.pop_back();
        if (marked.count(node) != 0)
            m_AnimatedTransforms.push_back(node);
        // Pushed last to first, children come off the stack in their own order: of A and B, B goes
        // in first and A comes out first.
        for (size_t i = node->GetChildrenCount(); i > 0; --i)
            stack.push_back(&node->GetChild(i - 1));
    }
}

// Gives each bound curve a bit mask of the active states that have a curve for it, so that Sample
// can share weights between curves with equal masks. States with another blend mode than 0 do not
// count. False means that there are more active states than kMaxMaskedStates.
bool Animation::UpdateActiveStateMasks()
{
    int32_t n = 0;
    bool differs = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* s = m_States[i];
        if (s->clip == nullptr || !s->IsEnabled() || s->weight <= kSamplingMinimumWeight || s->blendMode != 0)
            continue;
        if (n == kMaxMaskedStates)
            return false;
        differs = differs || m_ActiveBlendStates[n] != s;
        m_ActiveBlendStates[n++] = s;
    }
    // The same states in the same order keep their masks. Sort and rebuild set the stored count to
    // 0, so this test cannot hold after them while a state is active.
    if (!differs && n == m_ActiveBlendStateCount)
        return true;
    m_ActiveBlendStateCount = n;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        // Bit i stands for m_ActiveBlendStates[i], so kMaxMaskedStates may not exceed the 32 bits
        // of the mask.
        uint32_t mask = 0;
        for (int32_t i = 0; i < n; ++i)
            if (m_ActiveBlendStates[i]->curves != nullptr && m_ActiveBlendStates[i]->curves[j] != nullptr)
                mask |= 1u << i;
        m_BoundCurves[j].stateMask = mask;
    }
    return true;
}

namespace
{
// Blends bound curve j over the contributing states; false when none contributes.
struct CurveBlender
{
    Object* remembered = nullptr;

    void Blend(AnimationBoundCurve& bound, size_t j, AnimationState* const* states, const float* weights, const bool* contributes, size_t count)
    {
        switch (bound.bindType)
        {
            case kUnbound:
                return;
            case kBindTransformPosition:
            case kBindTransformScale:
            {
                Vector3f value(0, 0, 0);
                // The curve pointers carry no type, so the bind type has to imply it: vector keys
                // for position, scale and Euler, quaternion keys for rotation, float keys
                // otherwise.
                for (size_t i = 0; i < count; ++i)
                    if (contributes[i])
                        value = value + static_cast<const AnimationCurveTpl<Vector3f>*>(states[i]->curves[j])->Evaluate(states[i]->wrappedTime) * weights[i];
                Transform& transform = *static_cast<Transform*>(bound.targetObject);
                if (bound.bindType == kBindTransformPosition)
                    transform.SetLocalPositionWithoutNotification(value);
                else
                    transform.SetLocalScaleWithoutNotification(value);
                return;
            }
            case kBindTransformRotation:
            case kBindTransformEuler:
            {
                Quaternionf acc(0, 0, 0, 0);
                for (size_t i = 0; i < count; ++i)
                {
                    if (!contributes[i])
                        continue;
                    const Quaternionf q = RotationOf(bound.bindType, states[i]->curves[j], states[i]->wrappedTime);
                    // q and -q are the same rotation. One that points away from the sum is
                    // subtracted, as adding it would cancel part of the sum. The first state meets
                    // a zero sum and a dot product of 0, so it is added.
                    acc = Dot(acc, q) < 0.0f ? acc - q * weights[i] : acc + q * weights[i];
                }
                const float n = Magnitude(acc);
                static_cast<Transform*>(bound.targetObject)->SetLocalRotationWithoutNotification(n < 0.00001f ? Quaternionf(0, 0, 0, 1) : acc / n);
                return;
            }
            default:
            {
                float value = 0.0f;
                for (size_t i = 0; i < count; ++i)
                    if (contributes[i])
                        value += static_cast<const AnimationCurve*>(states[i]->curves[j])->Evaluate(states[i]->wrappedTime) * weights[i];
                SetLegacyBoundCurveFloat(bound, value);
                if (bound.bindType == kBindFloat || bound.bindType == kBindBool)
                    Remember(bound.targetObject);
                return;
            }
        }
    }

    // Fields written directly: the owner hears of it once per run of changes.
    void Remember(Object* target)
    {
        if (target == remembered)
            return;
        // Runs of curves on one object cost a single call, made when the target changes. Finish
        // must follow the last Blend, or the final owner is never told.
        if (remembered != nullptr)
            remembered->AwakeAfterLoad(16);
        remembered = target;
    }
    void Finish()
    {
        if (remembered != nullptr)
            remembered->AwakeAfterLoad(16);
        remembered = nullptr;
    }

    static Quaternionf RotationOf(int32_t bindType, const void* curve, float t)
    {
        if (bindType == kBindTransformRotation)
            return static_cast<const AnimationCurveTpl<Quaternionf>*>(curve)->Evaluate(t);
        return EulerToQuaternion(static_cast<const AnimationCurveTpl<Vector3f>*>(curve)->Evaluate(t) * kDegreesToRadians, RotationOrder(4));
    }
};
} // namespace

// The order counts: targets are checked before they are written to, bindings exist before masks
// are computed, and states are sorted before weights are shared by layer. The additive blend
// builds on the values of the plain one, and the transforms are told last.
void Animation::Sample()
{
    ValidateBoundCurves();
    if ((m_DirtyFlags & kSamplingDirtyBindings) != 0)
        RebuildBoundCurves();
    if ((m_DirtyFlags & kSamplingDirtySort) != 0)
    {
        SortStates();
        m_DirtyFlags &= ~kSamplingDirtySort;
        m_ActiveBlendStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    const InstanceID self = GetInstanceID();
    CurveBlender blender;
    if (UpdateActiveStateMasks())
    {
        m_LastSampleMasked = true;
        const size_t n = size_t(m_ActiveBlendStateCount);
        if (n > 0)
        {
            float weights[kMaxMaskedStates];
            bool contributes[kMaxMaskedStates];
            uint32_t previousMask = 0;
            bool haveWeights = false;
            for (size_t j = 0; j < m_BoundCurves.size(); ++j)
            {
                AnimationBoundCurve& bound = m_BoundCurves[j];
                if (bound.stateMask == 0)
                    continue;
                // Weights depend on the mask alone while the states stay the same, so neighbouring
                // curves with equal masks share one calculation. haveWeights covers the first
                // curve, before previousMask means anything.
                if (!haveWeights || bound.stateMask != previousMask)
                {
                    for (size_t i = 0; i < n; ++i)
                        contributes[i] = (bound.stateMask & (1u << i)) != 0;
                    CalculateBlendWeights(m_ActiveBlendStates, n, contributes, weights);
                    previousMask = bound.stateMask;
                    haveWeights = true;
                }
                blender.Blend(bound, j, m_ActiveBlendStates, weights, contributes, n);
            }
        }
    }
    else
    {
        m_LastSampleMasked = false;
        const size_t n = m_States.size();
        std::vector<float> weights(n);
        std::unique_ptr<bool[]> included(new bool[n]);
        std::unique_ptr<bool[]> contributes(new bool[n]);
        for (size_t j = 0; j < m_BoundCurves.size(); ++j)
        {
            AnimationBoundCurve& bound = m_BoundCurves[j];
            if (bound.bindType == kUnbound)
                continue;
            bool any = false;
            for (size_t i = 0; i < n; ++i)
            {
                const AnimationState& s = *m_States[i];
                included[i] = s.clip != nullptr && s.IsEnabled() && s.weight > kSamplingMinimumWeight && s.curves != nullptr && s.curves[j] != nullptr && s.blendMode == 0;
            }
            CalculateBlendWeights(m_States.data(), n, included.get(), weights.data());
            for (size_t i = 0; i < n; ++i)
            {
                // A state can be included and still get nothing, for instance below a layer whose
                // weights reach 1; it is then not evaluated.
                contributes[i] = included[i] && weights[i] > kSamplingMinimumWeight;
                any = any || contributes[i];
            }
            if (any)
                blender.Blend(bound, j, m_States.data(), weights.data(), contributes.get(), n);
        }
    }
    blender.Finish();
    // self was read at the start, since a destroyed component cannot be asked for its ID. Without
    // the check the calls below would use freed members.
    if (!IsObjectStillRegistered(self, this))
        return;
    BlendAdditive();
    NotifyAnimatedTransforms();
}

// Adds each additive state as its difference from the curve's first key. Weights are clamped to
// 0..1 here and bypass the layers and the normalising. Only position, scale and rotation curves
// take part.
void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* s : m_States)
        if (s->blendMode == 1 && s->clip != nullptr && s->IsEnabled() && s->weight > kSamplingMinimumWeight && s->curves != nullptr)
            additive.push_back(s);
    if (additive.empty() || m_BoundCurves.empty())
        return;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        AnimationBoundCurve& bound = m_BoundCurves[j];
        if (bound.bindType < kBindTransformPosition || bound.bindType > kBindTransformEuler)
            continue;
        Transform& transform = *static_cast<Transform*>(bound.targetObject);
        bool contributed = false;
        if (bound.bindType == kBindTransformPosition || bound.bindType == kBindTransformScale)
        {
            Vector3f v = bound.bindType == kBindTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
            for (AnimationState* s : additive)
            {
                const auto* curve = static_cast<const AnimationCurveTpl<Vector3f>*>(s->curves[j]);
                if (curve == nullptr || curve->GetKeyCount() == 0)
                    continue;
                const float a = std::min(std::max(s->weight, 0.0f), 1.0f);
                // First key 1.0, present value 1.5 and weight 0.5 add 0.25. An empty curve was
                // skipped above because GetKey(0) needs a key.
                v = v + (curve->Evaluate(s->wrappedTime) - curve->GetKey(0).value) * a;
                contributed = true;
            }
            if (!contributed)
                continue;
            if (bound.bindType == kBindTransformPosition)
                transform.SetLocalPositionWithoutNotification(v);
            else
                transform.SetLocalScaleWithoutNotification(v);
            continue;
        }
        Quaternionf r = transform.GetLocalRotation();
        for (AnimationState* s : additive)
        {
            const void* curve = s->curves[j];
            if (curve == nullptr)
                continue;
            Quaternionf q0;
            if (bound.bindType == kBindTransformRotation)
            {
                const auto* rotation = static_cast<const AnimationCurveTpl<Quaternionf>*>(curve);
                if (rotation->GetKeyCount() == 0)
                    continue;
                q0 = rotation->GetKey(0).value;
            }
            else
            {
                const auto* euler = static_cast<const AnimationCurveTpl<Vector3f>*>(curve);
                if (euler->GetKeyCount() == 0)
                    continue;
                q0 = EulerToQuaternion(euler->GetKey(0).value * kDegreesToRadians, RotationOrder(4));
            }
            const Quaternionf q = CurveBlender::RotationOf(bound.bindType, curve, s->wrappedTime);
            // d leads from the first key to the present rotation. Its negation is the same
            // rotation, and the one with w at or above 0 is nearer to identity, so the blend below
            // takes the short way.
            Quaternionf d = Conjugate(q0) * q;
            if (d.w < 0.0f)
                d = -d;
            const float a = std::min(std::max(s->weight, 0.0f), 1.0f);
            // Blends from identity to d: a = 0 gives (0, 0, 0, 1) and a = 1 gives d. In between
            // the length can fall below 1, so the result is normalised before it is applied.
            const Quaternionf scaled(a * d.x, a * d.y, a * d.z, a * (d.w - 1.0f) + 1.0f);
            const float m = Magnitude(scaled);
            r = r * (m > 0.0f ? scaled / m : Quaternionf(0, 0, 0, 1));
            contributed = true;
        }
        if (!contributed)
            continue;
        const float n = Magnitude(r);
        transform.SetLocalRotationWithoutNotification(n < 0.00001f ? Quaternionf(0, 0, 0, 1) : r / n);
    }
}

void Animation::NotifyAnimatedTransforms()
{
    // The blend writes transforms without notification, so this step makes the change known. The
    // whole list gets one common set of flags, gathered in BindCurves.
    const uint32_t flags = uint32_t(m_TransformChangeMask) | (m_AnimatePhysics ? kPhysicsRateChange : 0u);
    for (Transform* transform : m_AnimatedTransforms)
        transform->MarkHierarchyChanged(flags);
}
