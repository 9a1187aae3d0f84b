/*
 * Builds an animator controller's constant from a JSON description. Reader checks the description
 * and turns it into plain records, resolving clips, scripts, parameters and states into indexes or
 * hashes, and stops at the first problem by throwing. Emitter then lays those records out in an
 * allocator, once in scratch memory to learn the size and once in the controller's own block.
 * After that the name table and the behaviour ranges are filled from the same records and the
 * finished constant is validated.
 */
#include "Tools/content/ContentAnimatorController.h"

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Managed/ManagedBehaviour.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/core/utility/Checksum.h"

namespace
{
using namespace vantim;
using rapidjson::Value;

// Thrown by Refuse from any depth of the reading and caught in AuthorAnimatorController, which
// turns it into the field, error and false result that its caller sees.
struct AuthoringError
{
    std::string field;
    std::string text;
};

// Being noreturn lets lookups such as ParameterHash and StateIndex end in a refusal without a
// return value.
[[noreturn]] void Refuse(const std::string& field, const std::string& text)
{
    throw AuthoringError{field, text};
}

// The one hash for every name in the constant. Conditions and blend trees point to parameters by
// it, and behaviour ranges find their state by it, so both sides must hash the same text.
uint32_t NameHash(const std::string& name)
{
    return ComputeCRC32(name.data(), name.size());
}

// Float and int parameters keep their default in number, bool and trigger parameters in flag.
struct Parameter
{
    std::string name;
    uint32_t type = kFloatType;
    float number = 0.0f;
    bool flag = false;
    // Position among the parameters that share its value array, not in the whole list.
    uint32_t index = 0;
};

// The parameter is the hash of its name, not an index, and the mode is kept as the number given in
// the description.
struct Condition
{
    uint32_t mode = kConditionIf;
    uint32_t parameter = 0;
    float threshold = 0.0f;
};

// The destination is a state index within the same layer, so a transition cannot lead into another
// layer. The name is built from both ends and serves as the transition's identity.
struct Transition
{
    std::string name;
    uint32_t destination = 0;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.9f;
    float duration = 0.0f;
    float offset = 0.0f;
    bool fixedDuration = false;
    uint32_t interruption = 0;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
};

// One motion: a clip, or a 1D tree of clips by one parameter.
struct Motion1d
{
    // Stays at kNoParameter for a single clip. Clips holds indexes into the controller's clip
    // list, and in a tree thresholds runs parallel to it.
    uint32_t parameter = kNoParameter;
    std::vector<uint32_t> clips;
    std::vector<float> thresholds;
    bool isTree = false;
};

struct State
{
    std::string name;
    Motion1d motion;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool writeDefaults = true;
    bool loop = false;
    std::vector<Transition> transitions;
    // Indexes into the controller's m_StateMachineBehaviours, in the order the description lists
    // them.
    std::vector<uint32_t> behaviours;
};

struct Layer
{
    std::string name;
    float weight = 1.0f;
    int32_t blending = 0;
    uint32_t defaultState = 0;
    std::vector<State> states;
    std::vector<Transition> anyState;
};

// Reads the description into plain records; every name it uses is resolved here.
class Reader
{
public:
    // Both references are kept, so the controller and the lookup function must outlive the reader.
    // Reading also appends the clips and behaviours it finds to the controller.
    Reader(AnimatorController& controller, const std::function<Object*(const std::string&)>& findObject)
        : m_Controller(controller), m_Find(findObject)
    {
    }

    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    // Text of each hash handed out by Name; it ends up in the controller's m_TOS so that hashes
    // can be turned back into names.
    std::map<uint32_t, std::string> names;

    // Parameters are read before layers because blend trees and conditions look them up by name
    // while the layers are read. They may be left out, but at least one layer is required.
    void Read(const Value& description)
    {
        if (!description.IsObject())
            Refuse("controller", "must be an object {\"parameters\", \"layers\"}");
        if (description.HasMember("parameters"))
            ReadParameters(Array(description["parameters"], "controller.parameters"));
        const Value& layerList = Array(Member(description, "layers", "controller"), "controller.layers");
        if (layerList.Size() == 0)
            Refuse("controller.layers", "a controller needs at least one layer");
        for (rapidjson::SizeType i = 0; i < layerList.Size(); ++i)
            ReadLayer(layerList[i], "controller.layers[" + std::to_string(i) + "]");
    }

private:
    // Also tests that the value is an object, because rapidjson's HasMember may only be called on
    // one. This makes it the right first access to an entry not yet checked.
    static const Value& Member(const Value& object, const char* name, const std::string& path)
    {
        if (!object.IsObject() || !object.HasMember(name))
            Refuse(path + "." + name, "missing");
        return object[name];
    }
    static const Value& Array(const Value& value, const std::string& path)
    {
        if (!value.IsArray())
            Refuse(path, "must be an array");
        return value;
    }
    // Doubles as the type check of an entry: callers read a required name or clip through it
    // before they ask for optional members.
    static std::string String(const Value& object, const char* name, const std::string& path)
    {
        const Value& value = Member(object, name, path);
        if (!value.IsString() || value.GetStringLength() == 0)
            Refuse(path + "." + name, "must be a non-empty string");
        return value.GetString();
    }
    // Optional member with a fallback. It calls HasMember directly, so the caller must already
    // know that object is a JSON object; a member of the wrong type is refused, not replaced by
    // the fallback.
    static float Number(const Value& object, const char* name, const std::string& path, float fallback)
    {
        if (!object.HasMember(name))
            return fallback;
        const Value& value = object[name];
        if (!value.IsNumber() || !std::isfinite(value.GetDouble()))
            Refuse(path + "." + name, "must be a finite number");
        return float(value.GetDouble());
    }
    static bool Flag(const Value& object, const char* name, const std::string& path, bool fallback)
    {
        if (!object.HasMember(name))
            return fallback;
        if (!object[name].IsBool())
            Refuse(path + "." + name, "must be true or false");
        return object[name].GetBool();
    }

    // If a hash is already present, the first text stays.
    uint32_t Name(const std::string& text)
    {
        const uint32_t hash = NameHash(text);
        names.emplace(hash, text);
        return hash;
    }

    // Numbers each parameter within its value group. Triggers share the bools' group, so float
    // Speed, bool Jump, trigger Fire and float Turn get the indexes 0, 0, 1 and 1.
    void ReadParameters(const Value& list)
    {
        static const std::pair<const char*, uint32_t> kTypes[] = {{"float", kFloatType}, {"int", kIntType}, {"bool", kBoolType}, {"trigger", kTriggerType}};
        uint32_t groups[4] = {0, 0, 0, 0};
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            const std::string path = "controller.parameters[" + std::to_string(i) + "]";
            const Value& entry = list[i];
            Parameter parameter;
            parameter.name = String(entry, "name", path);
            const std::string type = String(entry, "type", path);
            int group = -1;
            // The table's position is the group number, except that position 3, the trigger, is
            // sent to group 2. Reordering the table would break this.
            for (int t = 0; t < 4; ++t)
                if (type == kTypes[t].first)
                {
                    parameter.type = kTypes[t].second;
                    group = t == 3 ? 2 : t;
                }
            if (group < 0)
                Refuse(path + ".type", "\"" + type + "\" is none of float, int, bool, trigger");
            if (parameter.type == kBoolType || parameter.type == kTriggerType)
                parameter.flag = Flag(entry, "default", path, false);
            else
                parameter.number = Number(entry, "default", path, 0.0f);
            // Names must be unique across all types, because conditions find a parameter by name
            // alone.
            for (const Parameter& other : parameters)
                if (other.name == parameter.name)
                    Refuse(path + ".name", "parameter \"" + parameter.name + "\" is declared twice");
            parameter.index = groups[group]++;
            Name(parameter.name);
            parameters.push_back(parameter);
        }
    }

    // Searches the declared parameters first, so a typing error is reported here instead of
    // becoming a hash that matches nothing at run time.
    uint32_t ParameterHash(const Value& object, const char* name, const std::string& path)
    {
        const std::string text = String(object, name, path);
        for (const Parameter& parameter : parameters)
            if (parameter.name == text)
                return NameHash(text);
        Refuse(path + "." + name, "unknown parameter \"" + text + "\"");
    }

    // Returns the clip's index in the controller's list and appends the clip only when it is not
    // there yet, so states that play the same clip share one entry.
    uint32_t Clip(const Value& object, const std::string& path)
    {
        const std::string name = String(object, "clip", path);
        Object* found = m_Find(name);
        if (found == nullptr || !found->Is<AnimationClip>())
            Refuse(path + ".clip", "unknown clip \"" + name + "\"");
        PPtr<AnimationClip> clip(static_cast<AnimationClip*>(found));
        for (size_t i = 0; i < m_Controller.m_AnimationClips.size(); ++i)
            if (m_Controller.m_AnimationClips[i] == clip)
                return uint32_t(i);
        m_Controller.m_AnimationClips.push_back(clip);
        return uint32_t(m_Controller.m_AnimationClips.size() - 1);
    }

    void ReadMotion(const Value& entry, const std::string& path, Motion1d& motion)
    {
        // The two tests are equal when both members are present or both are missing, so one
        // comparison refuses either case.
        if (entry.HasMember("clip") == entry.HasMember("blendTree"))
            Refuse(path, "a state plays either a \"clip\" or a \"blendTree\"");
        if (entry.HasMember("clip"))
        {
            motion.clips.push_back(Clip(entry, path));
            return;
        }
        const std::string treePath = path + ".blendTree";
        const Value& tree = entry["blendTree"];
        if (!tree.IsObject())
            Refuse(treePath, "must be an object {\"parameter\", \"children\"}");
        motion.isTree = true;
        motion.parameter = ParameterHash(tree, "parameter", treePath);
        const Value& children = Array(Member(tree, "children", treePath), treePath + ".children");
        if (children.Size() == 0)
            Refuse(treePath + ".children", "a blend tree needs at least one child");
        for (rapidjson::SizeType c = 0; c < children.Size(); ++c)
        {
            const std::string childPath = treePath + ".children[" + std::to_string(c) + "]";
            motion.clips.push_back(Clip(children[c], childPath));
            const float threshold = Number(children[c], "threshold", childPath, 0.0f);
            // Equal thresholds are allowed: 0, 0.5, 0.5 passes. A child without a threshold counts
            // as 0, so leaving it out after a child at 0.5 is refused.
            if (!motion.thresholds.empty() && threshold < motion.thresholds.back())
                Refuse(childPath + ".threshold", "thresholds must ascend");
            motion.thresholds.push_back(threshold);
        }
    }

    // Each mention is appended, even of an object that is already in the list, unlike clips. A
    // state's behaviours therefore always get consecutive indexes.
    void ReadBehaviours(const Value& entry, const std::string& path, State& state)
    {
        if (!entry.HasMember("behaviours"))
            return;
        const Value& list = Array(entry["behaviours"], path + ".behaviours");
        for (rapidjson::SizeType b = 0; b < list.Size(); ++b)
        {
            const std::string behaviourPath = path + ".behaviours[" + std::to_string(b) + "]";
            if (!list[b].IsString())
                Refuse(behaviourPath, "must name a script object");
            Object* found = m_Find(list[b].GetString());
            if (found == nullptr || !found->Is<ManagedBehaviour>())
                Refuse(behaviourPath, "unknown script object \"" + std::string(list[b].GetString()) + "\"");
            m_Controller.m_StateMachineBehaviours.push_back(PPtr<ManagedBehaviour>(static_cast<ManagedBehaviour*>(found)));
            state.behaviours.push_back(uint32_t(m_Controller.m_StateMachineBehaviours.size() - 1));
        }
    }

    // Looks only in the given layer, and needs the names of all its states to be in place already,
    // which the first pass of ReadLayer sees to.
    uint32_t StateIndex(const Layer& layer, const Value& object, const char* name, const std::string& path)
    {
        const std::string text = String(object, name, path);
        for (size_t s = 0; s < layer.states.size(); ++s)
            if (layer.states[s].name == text)
                return uint32_t(s);
        Refuse(path + "." + name, "unknown state \"" + text + "\"");
    }

    // Used for a state's own transitions and for those from any state; from is the text that
    // stands for the source. Only the names in layer are read, so out may be a vector inside that
    // same layer.
    void ReadTransitions(const Layer& layer, const Value& list, const std::string& path, const std::string& from, std::vector<Transition>& out)
    {
        for (rapidjson::SizeType t = 0; t < list.Size(); ++t)
        {
            const std::string transitionPath = path + "[" + std::to_string(t) + "]";
            const Value& entry = list[t];
            if (!entry.IsObject())
                Refuse(transitionPath, "must be an object {\"to\", \"conditions\"}");
            Transition transition;
            transition.destination = StateIndex(layer, entry, "to", transitionPath);
            // For example "Base.Idle -> Base.Run", or "AnyState -> Base.Run" for a transition from
            // any state.
            transition.name = from + " -> " + layer.name + "." + layer.states[transition.destination].name;
            transition.hasExitTime = Flag(entry, "hasExitTime", transitionPath, false);
            transition.exitTime = Number(entry, "exitTime", transitionPath, 0.9f);
            transition.duration = Number(entry, "duration", transitionPath, 0.0f);
            transition.offset = Number(entry, "offset", transitionPath, 0.0f);
            transition.fixedDuration = Flag(entry, "fixedDuration", transitionPath, false);
            // Read as a number and then required to be whole, so 2.5 is refused instead of being
            // cut to 2 by the conversion below.
            const float interruption = Number(entry, "interruption", transitionPath, 0.0f);
            if (interruption < 0.0f || interruption > 4.0f || interruption != std::floor(interruption))
                Refuse(transitionPath + ".interruption", "must be 0 to 4 (none, source, destination, source then destination, destination then source)");
            transition.interruption = uint32_t(interruption);
            transition.orderedInterruption = Flag(entry, "orderedInterruption", transitionPath, true);
            transition.canTransitionToSelf = Flag(entry, "canTransitionToSelf", transitionPath, false);
            if (entry.HasMember("conditions"))
            {
                const Value& conditions = Array(entry["conditions"], transitionPath + ".conditions");
                for (rapidjson::SizeType c = 0; c < conditions.Size(); ++c)
                {
                    const std::string conditionPath = transitionPath + ".conditions[" + std::to_string(c) + "]";
                    Condition condition;
                    condition.parameter = ParameterHash(conditions[c], "parameter", conditionPath);
                    const float mode = Number(conditions[c], "mode", conditionPath, 1.0f);
                    // The accepted modes have a gap: 5 is refused, although it lies between 4 and
                    // 6. A missing mode counts as 1.
                    const bool known = mode == std::floor(mode) && (mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 6 || mode == 7);
                    if (!known)
                        Refuse(conditionPath + ".mode", "condition mode must be 1 (if), 2 (if not), 3 (greater), 4 (less), 6 (equals) or 7 (not equal)");
                    condition.mode = uint32_t(mode);
                    condition.threshold = Number(conditions[c], "threshold", conditionPath, 0.0f);
                    transition.conditions.push_back(condition);
                }
            }
            // An exit time or at least one condition is enough; both together are allowed.
            if (transition.conditions.empty() && !transition.hasExitTime)
                Refuse(transitionPath, "a transition without conditions needs an exit time (it would never fire)");
            Name(transition.name);
            out.push_back(transition);
        }
    }

    // Runs over the states three times: first for the names, then for motions and settings, last
    // for transitions. The layer is appended only when it is complete, so a refusal never leaves
    // half a layer in the list.
    void ReadLayer(const Value& entry, const std::string& path)
    {
        Layer layer;
        layer.name = String(entry, "name", path);
        // The layers vector is still empty for the first layer, which therefore defaults to full
        // weight; later layers default to 0 and must ask for their influence.
        layer.weight = Number(entry, "weight", path, layers.empty() ? 1.0f : 0.0f);
        layer.blending = Flag(entry, "additive", path, false) ? 1 : 0;
        Name(layer.name);
        const Value& states = Array(Member(entry, "states", path), path + ".states");
        if (states.Size() == 0)
            Refuse(path + ".states", "a layer needs at least one state");
        // Names first: transitions may lead to states listed after them.
        for (rapidjson::SizeType s = 0; s < states.Size(); ++s)
        {
            const std::string statePath = path + ".states[" + std::to_string(s) + "]";
            State state;
            state.name = String(states[s], "name", statePath);
            // State names need to be unique only within their layer, because the full path starts
            // with the layer's name.
            for (const State& other : layer.states)
                if (other.name == state.name)
                    Refuse(statePath + ".name", "state \"" + state.name + "\" is declared twice");
            layer.states.push_back(state);
        }
        for (rapidjson::SizeType s = 0; s < states.Size(); ++s)
        {
            const std::string statePath = path + ".states[" + std::to_string(s) + "]";
            // Safe to hold as a reference because the first pass has already added every state and
            // the vector no longer grows.
            State& state = layer.states[s];
            ReadMotion(states[s], statePath, state.motion);
            state.speed = Number(states[s], "speed", statePath, 1.0f);
            state.cycleOffset = Number(states[s], "cycleOffset", statePath, 0.0f);
            state.writeDefaults = Flag(states[s], "writeDefaults", statePath, true);
            state.loop = Flag(states[s], "loop", statePath, false);
            ReadBehaviours(states[s], statePath, state);
            // Both forms are registered because the constant stores both hashes: the short name as
            // the name ID and "Layer.State" as the path ID.
            Name(state.name);
            Name(layer.name + "." + state.name);
        }
        // Without a default the layer starts in the first state listed.
        layer.defaultState = entry.HasMember("default") ? StateIndex(layer, entry, "default", path) : 0;
        for (rapidjson::SizeType s = 0; s < states.Size(); ++s)
            if (states[s].HasMember("transitions"))
            {
                const std::string statePath = path + ".states[" + std::to_string(s) + "]";
                ReadTransitions(layer, Array(states[s]["transitions"], statePath + ".transitions"), statePath + ".transitions",
                                layer.name + "." + layer.states[s].name, layer.states[s].transitions);
            }
        if (entry.HasMember("anyState"))
            ReadTransitions(layer, Array(entry["anyState"], path + ".anyState"), path + ".anyState", "AnyState", layer.anyState);
        layers.push_back(std::move(layer));
    }

    AnimatorController& m_Controller;
    const std::function<Object*(const std::string&)>& m_Find;
};

// Lays the records out in allocator; null when it runs out.
class Emitter
{
public:
    // Keeps references only, so the reader must stay unchanged between the measuring run and the
    // real one; otherwise the two would need different sizes.
    Emitter(memory::ChainedAllocator& allocator, const Reader& reader, const dynamic_array<PPtr<AnimationClip>>& clips)
        : m_Allocator(allocator), m_Reader(reader), m_Clips(clips)
    {
    }

    // Writes the parameters first, then a layer record and a state machine for each layer. A null
    // from any step it tests ends the whole run, and what was written so far is simply left in the
    // allocator.
    ControllerConstant* Emit()
    {
        ControllerConstant* constant = New<ControllerConstant>();
        if (constant == nullptr || !EmitValues(*constant))
            return nullptr;
        const uint32_t layerCount = uint32_t(m_Reader.layers.size());
        if (!constant->m_LayerArray.Allocate(m_Allocator, layerCount) || !constant->m_StateMachineArray.Allocate(m_Allocator, layerCount))
            return nullptr;
        for (uint32_t l = 0; l < layerCount; ++l)
        {
            const Layer& source = m_Reader.layers[l];
            LayerConstant* layer = New<LayerConstant>();
            StateMachineConstant* machine = EmitMachine(source);
            if (layer == nullptr || machine == nullptr)
                return nullptr;
            // Layers and state machines are paired one to one, so layer l uses machine l and the
            // first motion set in it.
            layer->m_StateMachineIndex = l;
            layer->m_StateMachineMotionSetIndex = 0;
            layer->m_DefaultWeight = source.weight;
            layer->m_LayerBlendingMode = source.blending;
            // A description names no avatar mask: the layer covers the whole body.
            layer->m_BodyMask = FullHumanPoseMask();
            layer->m_SkeletonMask = New<SkeletonMask>();
            constant->m_LayerArray[l] = layer;
            constant->m_StateMachineArray[l] = machine;
        }
        return constant;
    }

private:
    // Gives null when the allocator has no room left, so results need a test before use.
    template<class T>
    T* New()
    {
        return NewBlobRecord<T>(m_Allocator);
    }

    // Works in two steps: the parameter table is written first, then its counts per group give the
    // sizes of the three default arrays.
    bool EmitValues(ControllerConstant& constant)
    {
        ValueArrayConstant* values = New<ValueArrayConstant>();
        ValueArray* defaults = New<ValueArray>();
        if (values == nullptr || defaults == nullptr || !values->m_ValueArray.Allocate(m_Allocator, uint32_t(m_Reader.parameters.size())))
            return false;
        ValueGroupCounts counts;
        for (size_t i = 0; i < m_Reader.parameters.size(); ++i)
        {
            const Parameter& parameter = m_Reader.parameters[i];
            values->m_ValueArray[i] = ValueConstant{NameHash(parameter.name), parameter.type, parameter.index};
        }
        // The indexes that ReadParameters handed out must lie below these counts, so both must
        // agree on which types share a group.
        CountValueGroups(*values, counts);
        if (!defaults->m_FloatValues.Allocate(m_Allocator, counts.floats) || !defaults->m_IntValues.Allocate(m_Allocator, counts.ints) ||
            !defaults->m_BoolValues.Allocate(m_Allocator, counts.bools))
            return false;
        // The type picks the array and the index picks the place in it; triggers land among the
        // bools through the last branch. An int default is cut toward zero, so 2.7 becomes 2.
        for (const Parameter& parameter : m_Reader.parameters)
        {
            if (parameter.type == kFloatType)
                defaults->m_FloatValues[parameter.index] = parameter.number;
            else if (parameter.type == kIntType)
                defaults->m_IntValues[parameter.index] = int32_t(parameter.number);
            else
                defaults->m_BoolValues[parameter.index] = parameter.flag;
        }
        constant.m_Values = values;
        constant.m_DefaultValues = defaults;
        return true;
    }

    // Each condition is a record of its own, reached through the transition's array. The source
    // state is not stored; it follows from the array that holds the transition.
    TransitionConstant* EmitTransition(const Layer& layer, const Transition& source)
    {
        TransitionConstant* transition = New<TransitionConstant>();
        if (transition == nullptr || !transition->m_ConditionConstantArray.Allocate(m_Allocator, uint32_t(source.conditions.size())))
            return nullptr;
        for (size_t c = 0; c < source.conditions.size(); ++c)
        {
            ConditionConstant* condition = New<ConditionConstant>();
            if (condition == nullptr)
                return nullptr;
            condition->m_ConditionMode = source.conditions[c].mode;
            condition->m_EventID = source.conditions[c].parameter;
            condition->m_EventThreshold = source.conditions[c].threshold;
            transition->m_ConditionConstantArray[c] = condition;
        }
        transition->m_DestinationState = source.destination;
        // Both IDs are the hash of the built name, which ReadTransitions has registered, so the
        // name table can turn them back into text. The user ID stays 0 because the description has
        // no field for it.
        transition->m_FullPathID = NameHash(source.name);
        transition->m_ID = NameHash(source.name);
        transition->m_UserID = 0;
        transition->m_TransitionDuration = source.duration;
        transition->m_TransitionOffset = source.offset;
        transition->m_ExitTime = source.exitTime;
        transition->m_HasExitTime = source.hasExitTime;
        transition->m_HasFixedDuration = source.fixedDuration;
        transition->m_InterruptionSource = source.interruption;
        transition->m_OrderedInterruption = source.orderedInterruption;
        transition->m_CanTransitionToSelf = source.canTransitionToSelf;
        (void)layer;
        return transition;
    }

    // Sizes the array before the transitions themselves are allocated and keeps the order of the
    // description.
    bool EmitTransitions(const Layer& layer, const std::vector<Transition>& source, OffsetArray<OffsetPtr<TransitionConstant>>& out)
    {
        if (!out.Allocate(m_Allocator, uint32_t(source.size())))
            return false;
        for (size_t t = 0; t < source.size(); ++t)
        {
            TransitionConstant* transition = EmitTransition(layer, source[t]);
            if (transition == nullptr)
                return false;
            out[t] = transition;
        }
        return true;
    }

    // A single clip becomes one leaf node. A tree becomes a root at node 0 followed by its leaves,
    // so three clips give four nodes and the root's children are 1, 2 and 3.
    BlendTreeConstant* EmitTree(const Motion1d& motion)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        const uint32_t leaves = uint32_t(motion.clips.size());
        const uint32_t nodes = motion.isTree ? leaves + 1 : 1;
        if (tree == nullptr || !tree->m_NodeArray.Allocate(m_Allocator, nodes))
            return nullptr;
        for (uint32_t n = 0; n < nodes; ++n)
        {
            BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>();
            if (node == nullptr)
                return nullptr;
            tree->m_NodeArray[n] = node;
            const bool leaf = !motion.isTree || n > 0;
            if (leaf)
            {
                // The root takes node 0, so in a tree leaf n plays clip n - 1.
                node->m_ClipID = motion.clips[motion.isTree ? n - 1 : 0];
                // The leaf's time scale: the evaluation multiplies the clip's
                // own length by it, so 1 plays the clip at its own rate.
                node->m_Duration = 1.0f;
                continue;
            }
            node->m_BlendType = kBlend1d;
            node->m_BlendEventID = motion.parameter;
            node->m_Blend1dData = New<Blend1dDataConstant>();
            if (node->m_Blend1dData.IsNull() || !node->m_ChildIndices.Allocate(m_Allocator, leaves) ||
                !node->m_Blend1dData->m_ChildThresholdArray.Allocate(m_Allocator, leaves))
                return nullptr;
            // Child and threshold share the position c: child c is node c + 1 and thresholds[c]
            // belongs to it. Reader adds one threshold for each clip of a tree, so the two lists
            // have equal length.
            for (uint32_t c = 0; c < leaves; ++c)
            {
                node->m_ChildIndices[c] = c + 1;
                node->m_Blend1dData->m_ChildThresholdArray[c] = motion.thresholds[c];
            }
        }
        return tree;
    }

    // The transitions from any state belong to the machine, the others to their state. State s
    // keeps its place from the description, which is what the destination and default indexes
    // count on.
    StateMachineConstant* EmitMachine(const Layer& layer)
    {
        StateMachineConstant* machine = New<StateMachineConstant>();
        if (machine == nullptr || !machine->m_StateConstantArray.Allocate(m_Allocator, uint32_t(layer.states.size())) ||
            !EmitTransitions(layer, layer.anyState, machine->m_AnyStateTransitionConstantArray))
            return nullptr;
        machine->m_DefaultState = layer.defaultState;
        // One motion set for each machine, which matches the index 0 in the layer record and the
        // single tree of each state.
        machine->m_MotionSetCount = 1;
        for (size_t s = 0; s < layer.states.size(); ++s)
        {
            const State& source = layer.states[s];
            StateConstant* state = New<StateConstant>();
            if (state == nullptr || !EmitTransitions(layer, source.transitions, state->m_TransitionConstantArray) ||
                !state->m_BlendTreeConstantIndexArray.Allocate(m_Allocator, 1) || !state->m_BlendTreeConstantArray.Allocate(m_Allocator, 1))
                return nullptr;
            BlendTreeConstant* tree = EmitTree(source.motion);
            if (tree == nullptr)
                return nullptr;
            state->m_BlendTreeConstantArray[0] = tree;
            state->m_BlendTreeConstantIndexArray[0] = 0;
            state->m_NameID = NameHash(source.name);
            // The same "Layer.State" text is hashed again for the behaviour ranges, so the two
            // must be changed together.
            state->m_PathID = NameHash(layer.name + "." + source.name);
            state->m_FullPathID = state->m_PathID;
            state->m_Speed = source.speed;
            state->m_CycleOffset = source.cycleOffset;
            state->m_WriteDefaultValues = source.writeDefaults;
            state->m_Loop = source.loop;
            machine->m_StateConstantArray[s] = state;
        }
        return machine;
    }

    memory::ChainedAllocator& m_Allocator;
    const Reader& m_Reader;
    const dynamic_array<PPtr<AnimationClip>>& m_Clips;
};
} // namespace

bool AuthorAnimatorController(AnimatorController& controller, const rapidjson::Value& description,
                              const std::function<Object*(const std::string&)>& findObject, std::string& field, std::string& error)
{
    Reader reader(controller, findObject);
    // Refusals go no further than this block; callers get only the false result with field and
    // error set.
    try
    {
        reader.Read(description);
    }
    catch (const AuthoringError& refused)
    {
        field = refused.field;
        error = refused.text;
        return false;
    }
    // Measured once in a scratch block, then laid out in one block of that size.
    memory::ChainedAllocator scratch(uint64_t(16) << 20);
    // Emit needs the clip and behaviour indexes to be final, so it runs only after the whole
    // description has been read.
    if (Emitter(scratch, reader, controller.m_AnimationClips).Emit() == nullptr)
    {
        field = "controller";
        error = "out of memory while building the controller constant";
        return false;
    }
    // How far the scratch cursor moved is the exact space for the second run, since both runs make
    // the same allocations.
    const uint64_t size = uint64_t(scratch.GetCursor() - scratch.GetTailDataStart());
    // The old constant goes before its allocator is given a new block to fill.
    controller.ClearConstant();
    controller.m_ControllerSize = uint32_t(size);
    controller.GetBlobAllocator().Reserve(size);
    ControllerConstant* constant = Emitter(controller.GetBlobAllocator(), reader, controller.m_AnimationClips).Emit();
    if (constant == nullptr)
    {
        field = "controller";
        error = "out of memory while building the controller constant";
        return false;
    }
    controller.SetControllerConstant(constant);
    // An existing entry for the same hash is kept, since emplace does not overwrite.
    for (const auto& [hash, text] : reader.names)
        controller.m_TOS.emplace(hash, EngineString(text.c_str()));
    // Each state's behaviours are consecutive entries of the list.
    StateMachineBehaviourVectorDescription& description_ = controller.m_StateMachineBehaviourVectorDescription;
    for (size_t l = 0; l < reader.layers.size(); ++l)
        for (const State& state : reader.layers[l].states)
        {
            if (state.behaviours.empty())
                continue;
            // The range starts at the length before this state's entries are added. Starting from
            // an empty list, a state with two behaviours gets start 0 and count 2, and the next
            // one with a single behaviour gets start 2 and count 1.
            const uint32_t start = uint32_t(description_.m_StateMachineBehaviourIndices.size());
            for (uint32_t behaviour : state.behaviours)
                description_.m_StateMachineBehaviourIndices.push_back(behaviour);
            // The key includes the layer number as well as the path's hash. States without
            // behaviours get no entry, so a lookup must allow for a missing key.
            description_.m_StateMachineBehaviourRanges.insert_or_assign(StateKey{NameHash(reader.layers[l].name + "." + state.name), int32_t(l)},
                                                                        StateRange{start, uint32_t(state.behaviours.size())});
        }
    std::string reason;
    // A last check of the finished constant against the number of clips it may refer to; the
    // reason it gives is passed on in the error.
    if (!ValidateControllerConstant(*constant, uint32_t(controller.m_AnimationClips.size()), reason))
    {
        field = "controller";
        error = "the built constant does not hold together: " + reason;
        return false;
    }
    return true;
}
