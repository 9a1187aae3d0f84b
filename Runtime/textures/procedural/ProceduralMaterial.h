/*
 * Separates the state generation needs from the object that owns it, so a worker can run on a copy
 * while the main thread goes on using the material. ProceduralMaterial keeps one
 * ProceduralMaterialData as m_Data, and its flag, input and behaviour accessors read and write
 * that record directly. The setters here only store: binding, linking and generation happen in the
 * methods that are called afterwards.
 */
#pragma once
// ProceduralMaterial: a material whose textures the procedural kit computes
// from a package and named inputs. It owns its output textures, its stored
// inputs, the loading behaviour that decides when generation happens, and
// the record (ProceduralMaterialData) the generation worker works on:
// copies of it (snapshots) cross to the worker and come back with results.
// Only cloning creates these; no stored file produces one.
#include <string>
#include <vector>

#include "Runtime/core/utility/Hash128.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/procedural/SubstanceTypes.h"

class ProceduralMaterial;
class ProceduralTexture;
class SubstanceArchive;
class SubstanceSystem;
struct LinkedSubstancePackage;

// Everything one generation run needs, free of pointers to the material itself: the material and
// its textures are named by instance ID and looked up again on return.
struct ProceduralMaterialData
{
    InstanceID materialInstanceID = kInstanceIDNone;
    LinkedSubstancePackage* package = nullptr;        // one counted reference
    SubstancePackageData* packageData = nullptr;      // one counted reference
    std::string prototypeName;
    // A combination of kProcedural bits; the material's HasFlag(), AddFlags() and ClearFlags()
    // work on this field.
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    // One entry per image input, in input order, not one per input.
    std::vector<SubstanceInputImage> inputImages;
    // One entry per texture in the material's m_Textures, at the same index.
    std::vector<ProceduralTextureOutput> outputs;
    Hash128 hash;
    // 1 and 4 queue generation on load, 3 is bake and discard, and 0 and 5 only flag a generation
    // request once textures are cloned. With 4 and 5 a changed input also outdates the cache.
    int32_t loadingBehavior = 1;

    ProceduralMaterialData() = default;
    // A memberwise copy would duplicate the two counted pointers without counting them, and each
    // would be released twice. CopyFrom() does the counting.
    ProceduralMaterialData(const ProceduralMaterialData&) = delete;
    ProceduralMaterialData& operator=(const ProceduralMaterialData&) = delete;
    ~ProceduralMaterialData();

    void CopyFrom(const ProceduralMaterialData& source);
    void Capture(const ProceduralMaterial& material);
    void SetPackageData(SubstancePackageData* data);
    void ReleasePackage();
    bool IsBroken() const { return (flags & kProceduralBroken) != 0; }
    bool IsLinked() const;

    // Generation (worker thread).
    bool Generate(SubstanceSystem& system);
    void ApplyInputs(SubstanceSystem& system, bool& changed, int pass, std::set<uint32_t>& uids);
    void PushOutputs(SubstanceSystem& system, bool& changed, int pass, std::set<uint32_t>& uids, const std::set<uint32_t>& cached);
    // The output cache.
    bool LoadOutputsFromCache(SubstanceSystem& system, std::set<uint32_t>& cached);
    void WriteOutputsToCache(SubstanceSystem& system, const std::map<InstanceID, SubstanceTextureData>& outputs, const std::set<uint32_t>& cached);
};

// A snapshot back on the main thread: results into the material.
void ApplyToMaterial(ProceduralMaterial& material, const ProceduralMaterialData& snapshot);

// Lives on the main thread side and hands snapshots of m_Data to the worker.
class ProceduralMaterial : public Material
{
    NORVA_DECLARE_OBJECT(ProceduralMaterial, Material)
    NORVA_DECLARE_TRANSFER(ProceduralMaterial)
public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void AwakeAfterLoadThreaded() override {}

    void UpdateTextureBindings();
    void ResolveAlphaSources();
    void RequestGeneration();
    void CloneTextures(bool rename);
    void Invalidate();
    void AnimateTime(float time);
    SubstanceInput* FindInput(const std::string& name);
    void SetInputValueByName(const std::string& name, const float value[4]);
    void SetInputValue(SubstanceInput& input, const float value[4], InstanceID texture);
    bool CheckInputsSettable();
    void CheckFrozen(const char* operation);
    void RegisterAnimated();

    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.flags; }
    // Replaces all bits at once, including the broken mark; AddFlags() and ClearFlags() leave the
    // others alone.
    void SetFlags(uint32_t flags) { m_Data.flags = flags; }
    // With a mask of several bits this is true as soon as one of them is set: flags 2 tested
    // against 6 gives true.
    bool HasFlag(uint32_t flag) const { return (m_Data.flags & flag) != 0; }
    void AddFlags(uint32_t flags) { m_Data.flags |= flags; }
    void ClearFlags(uint32_t flags) { m_Data.flags &= ~flags; }
    bool IsBroken() const { return HasFlag(kProceduralBroken); }
    void MarkBroken() { AddFlags(kProceduralBroken); }
    int32_t GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.loadingBehavior = behavior; }
    bool IsBakeAndDiscardWhilePlaying() const;
    // Returned by reference so that code outside the class can adjust the count.
    int32_t& BusyCount() { return m_BusyCount; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    std::vector<SubstanceInput>& GetInputs() { return m_Data.inputs; }
    void SetPackage(SubstanceArchive* package);
    InstanceID GetPackageInstanceID() const { return m_SubstancePackage.instanceID; }
    void SetPrototypeName(const std::string& name) { m_Data.prototypeName = name; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetLastAnimationTime(float time) { m_LastAnimationTime = time; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    Hash128& GetHash() { return m_Data.hash; }

private:
    // Cloning fills the private members of the new material directly.
    friend ProceduralMaterial* CloneProceduralMaterial(ProceduralMaterial& source);

    // Raised by one for each request RequestGeneration() queues, and set to 1 when loading queues
    // the first.
    int32_t m_BusyCount = 0;
    SubstancePackageReference m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    // The order fixes the index of each record in m_Data.outputs. A clone shares these textures
    // with its source until CloneTextures() runs.
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    // Milliseconds between updates of the "$time" input; zero or less stops them.
    int32_t m_AnimationUpdateRate = 42;
    // The time last passed on to "$time", in seconds.
    float m_LastAnimationTime = 0.0f;
};

ProceduralMaterial* CloneProceduralMaterial(ProceduralMaterial& source);
// Every procedural material waits for the worker, then unloads and/or regenerates.
void ReloadAllProceduralMaterials(bool resetOutputs, bool regenerate);
