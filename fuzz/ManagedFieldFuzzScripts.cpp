/*
 * Registers a small set of script classes, starts scripting around them, and produces sample
 * instances and their serialized bytes. Registration is hooked in at load time;
 * StartManagedFieldScripting must then succeed before instances are made, since it brings up the
 * runtime and the manager that names the assemblies. The sample writers build an object, pass it
 * through TransferManagedFields and return the result as a string. Image effect classes take a
 * similar path, selected by their index in one fixed list. Wrapper objects held by the instances
 * are finalized by hand through the two release functions.
 */
#include "fuzz/ManagedFieldFuzzScripts.h"

#include <cstdlib>
#include <filesystem>

#include "Libraries/ImageEffects/AmbientOcclusion.h"
#include "Libraries/ImageEffects/Antialiasing.h"
#include "Libraries/ImageEffects/BloomEffects.h"
#include "Libraries/ImageEffects/BlurEffects.h"
#include "Libraries/ImageEffects/CameraMotionBlur.h"
#include "Libraries/ImageEffects/ColorCorrection.h"
#include "Libraries/ImageEffects/ColorEffects.h"
#include "Libraries/ImageEffects/ContrastEffects.h"
#include "Libraries/ImageEffects/CreaseShading.h"
#include "Libraries/ImageEffects/DepthFogEdges.h"
#include "Libraries/ImageEffects/DepthOfField.h"
#include "Libraries/ImageEffects/DepthOfFieldDeprecated.h"
#include "Libraries/ImageEffects/DisplacementEffects.h"
#include "Libraries/ImageEffects/EffectBases.h"
#include "Libraries/ImageEffects/NoiseEffects.h"
#include "Libraries/ImageEffects/ScreenEffects.h"
#include "Libraries/ImageEffects/SunShafts.h"
#include "Libraries/ImageEffects/TiltShift.h"
#include "Libraries/ImageEffects/Tonemapping.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Runtime/Managed/ManagedImages.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ManagedManager.h"
#include "Runtime/Managed/ScriptingStartup.h"
#include "Runtime/Managed/serialization/ManagedFieldCommands.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheWriter.h"

namespace
{
// Used both to register the classes and in the manager's assembly list; the two must agree for the
// nested types to count as serializable.
constexpr const char* kImage = "FuzzScripts.dll";

struct FuzzPoint
{
    int32_t x = 0;
    float y = 0.0f;
};

class FuzzItem : public trx::Object
{
public:
    int32_t count = 1;
    trx::String* label = nullptr;
    trx::Array<FuzzPoint>* path = nullptr;
};

// Covers scalars, text, engine value types, engine object references, a nested struct and class,
// and arrays and lists of them. The pointer members start null, so code that walks an instance
// must allow for any of them being unset.
class FuzzFields : public NorvaEngine::ManagedBehaviour
{
public:
    bool flag = false;
    uint16_t small = 0;
    int64_t wide = 0;
    double precise = 0.0;
    trx::String* text = nullptr;
    NorvaEngine::Vector3 position;
    NorvaEngine::Color32 tint;
    NorvaEngine::Matrix4x4 matrix;
    NorvaEngine::Bounds bounds;
    NorvaEngine::Object* target = nullptr;
    FuzzPoint point;
    FuzzItem* item = nullptr;
    trx::Array<uint8_t>* bytes = nullptr;
    trx::Array<int32_t>* ints = nullptr;
    trx::Array<trx::String*>* strings = nullptr;
    trx::Array<NorvaEngine::Quaternion>* rotations = nullptr;
    trx::Array<NorvaEngine::Object*>* targets = nullptr;
    trx::Array<FuzzItem*>* items = nullptr;
    trx::List<FuzzPoint>* points = nullptr;
    trx::List<trx::String*>* names = nullptr;
    NorvaEngine::RectOffset* offset = nullptr;
    trx::Array<NorvaEngine::Gradient*>* gradients = nullptr;
};

// A member added to one of the classes needs its own Field line here to be registered. The two
// nested types carry the serializable flag, while FuzzFields instead names ManagedBehaviour as its
// parent.
void RegisterFuzzScripts()
{
    using trx::RegisterClass;
    // PointerFree holds because the struct has only an int and a float; a managed reference added
    // to it would make the declaration false.
    RegisterClass<FuzzPoint>(kImage, "", "FuzzPoint").Flags(trx::kTypeSerializable).PointerFree().Field("x", &FuzzPoint::x).Field("y", &FuzzPoint::y);
    RegisterClass<FuzzItem>(kImage, "", "FuzzItem")
        .Flags(trx::kTypeSerializable)
        .Field("count", &FuzzItem::count)
        .Field("label", &FuzzItem::label)
        .Field("path", &FuzzItem::path);
    RegisterClass<FuzzFields>(kImage, "", "FuzzFields")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Field("flag", &FuzzFields::flag)
        .Field("small", &FuzzFields::small)
        .Field("wide", &FuzzFields::wide)
        .Field("precise", &FuzzFields::precise)
        .Field("text", &FuzzFields::text)
        .Field("position", &FuzzFields::position)
        .Field("tint", &FuzzFields::tint)
        .Field("matrix", &FuzzFields::matrix)
        .Field("bounds", &FuzzFields::bounds)
        .Field("target", &FuzzFields::target)
        .Field("point", &FuzzFields::point)
        .Field("item", &FuzzFields::item)
        .Field("bytes", &FuzzFields::bytes)
        .Field("ints", &FuzzFields::ints)
        .Field("strings", &FuzzFields::strings)
        .Field("rotations", &FuzzFields::rotations)
        .Field("targets", &FuzzFields::targets)
        .Field("items", &FuzzFields::items)
        .Field("points", &FuzzFields::points)
        .Field("names", &FuzzFields::names)
        .Field("offset", &FuzzFields::offset)
        .Field("gradients", &FuzzFields::gradients);
}

// The initializer runs at load time, ahead of any call to StartManagedFieldScripting, which
// refuses to start if the registration was not accepted.
const bool kImageAdded = trx::AddImageRegistration(&RegisterFuzzScripts);
// s_Started records that a start was tried and s_Manager that it worked, so together they tell
// untried, failed and ready apart.
bool s_Started = false;
ManagedManager* s_Manager = nullptr;

// The length comes from the list, so {10, -20} gives an array of two elements in that order.
template<class T>
trx::Array<T>* ArrayOf(std::initializer_list<T> values)
{
    trx::Array<T>* array = trx::Array<T>::New(int64_t(values.size()));
    int64_t i = 0;
    for (const T& value : values)
        array->Data()[i++] = value;
    return array;
}

// Fills most members with distinct values. The bounds, target, targets, points and names members
// are left as construction leaves them, so the seeds hold unset members too.
FuzzFields* Sample()
{
    auto* fields = static_cast<FuzzFields*>(fuzz::NewManagedFieldFuzzInstance());
    fields->flag = true;
    // 513 is 2 * 256 + 1, so its two bytes differ and a swapped byte order would show.
    fields->small = 513;
    fields->wide = -77;
    fields->precise = 0.5;
    fields->text = trx::String::FromUtf8("seed");
    fields->position = {1, 2, 3};
    fields->tint = {1, 2, 3, 4};
    fields->matrix.m00 = fields->matrix.m11 = fields->matrix.m22 = fields->matrix.m33 = 1.0f;
    fields->point = {4, 5.5f};
    fields->item = static_cast<FuzzItem*>(NewManagedObject(trx::ClassOf<FuzzItem>()));
    // Creating an object and running its constructor are separate calls, and defaults such as
    // count = 1 belong to the second.
    RunDefaultConstructor(fields->item);
    fields->item->label = trx::String::FromUtf8("item");
    fields->item->path = ArrayOf<FuzzPoint>({{1, 1.0f}, {2, 2.0f}});
    fields->bytes = ArrayOf<uint8_t>({1, 2, 3, 4, 5});
    fields->ints = ArrayOf<int32_t>({10, -20});
    fields->strings = ArrayOf<trx::String*>({trx::String::FromUtf8("a"), trx::String::FromUtf8("bc")});
    fields->rotations = ArrayOf<NorvaEngine::Quaternion>({{0, 0, 0, 1}});
    // The same object is reachable through item and through this array, so a write visits it by
    // both routes.
    fields->items = ArrayOf<FuzzItem*>({fields->item});
    fields->offset = static_cast<NorvaEngine::RectOffset*>(NewManagedObject(trx::ClassOf<NorvaEngine::RectOffset>()));
    RunDefaultConstructor(fields->offset);
    auto* gradient = static_cast<NorvaEngine::Gradient*>(NewManagedObject(trx::ClassOf<NorvaEngine::Gradient>()));
    RunDefaultConstructor(gradient);
    // The null second element gives the seed an array with a gap, one reason the release function
    // checks each element.
    fields->gradients = ArrayOf<NorvaEngine::Gradient*>({gradient, nullptr});
    return fields;
}
} // namespace

namespace fuzz
{
bool StartManagedFieldScripting()
{
    if (s_Started)
        return s_Manager != nullptr;
    // Set before the work begins, so a failed start is not retried; later calls just return false.
    s_Started = true;
    char pattern[] = "/tmp/norva-fuzz-managed-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr || !kImageAdded)
        return false;
    std::string error;
    // The metadata file has to be in the folder before scripting starts from it, and the && skips
    // the start if writing failed.
    const bool started = WriteManagedMetadataFile(folder, error) && InitializeScripting(folder, folder, 0, nullptr);
    std::error_code ignored;
    // The folder serves only the start-up, so it is removed before the result is checked, on
    // success and failure alike.
    std::filesystem::remove_all(folder, ignored);
    if (!started)
        return false;
    // The scripting manager names the script assemblies, which decide what
    // counts as a serializable nested type.
    s_Manager = static_cast<ManagedManager*>(Object::Produce(TypeOf<ManagedManager>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    // The names are in place before the manager awakes, and it is entered in the manager table
    // only afterwards.
    s_Manager->m_AssemblyNames = {"NorvaEngine.dll", "ImageEffects.dll", kImage};
    s_Manager->AwakeAfterLoad(3);
    SetGameManager(kManagedManagerIndex, s_Manager);
    return true;
}

ScriptingClassPtr ManagedFieldFuzzClass()
{
    return trx::ClassOf<FuzzFields>();
}

ScriptingObjectPtr NewManagedFieldFuzzInstance()
{
    trx::Object* instance = NewManagedObject(ManagedFieldFuzzClass());
    RunDefaultConstructor(instance);
    return instance;
}

// Finalizes the offset and the gradients without waiting for the collector. The members keep
// pointing at the finalized objects, so call this once, when the instance is no longer needed.
void ReleaseManagedFieldFuzzInstance(ScriptingObjectPtr instance)
{
    auto* fields = static_cast<FuzzFields*>(instance);
    if (fields == nullptr)
        return;
    if (fields->offset != nullptr)
        fields->offset->Finalize();
    // The null test sits in the loop condition, so it is made before Length is called and a
    // missing array means no passes.
    for (int64_t i = 0; fields->gradients != nullptr && i < fields->gradients->Length(); ++i)
    {
        if (fields->gradients->Data()[i] != nullptr)
            fields->gradients->Data()[i]->Finalize();
    }
}

// Bytes flow from the transfer through its cached writer into memory. The sample can be released
// once the transfer has visited it, but CompleteWriting must come before CopyTo so that bytes
// still in the cache are included.
std::string WriteManagedFieldSample()
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(memory);
    FuzzFields* sample = Sample();
    TransferManagedFields(transfer, sample, ManagedFieldFuzzClass(), nullptr);
    fuzz::ReleaseManagedFieldFuzzInstance(sample);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return std::string(out.begin(), out.end());
}

// Writes the same sample as the binary form, so both seeds describe equal values. The transfer
// holds the content itself, which is why the text can be made after the sample is released.
std::string WriteManagedFieldSampleJson()
{
    JsonWriteTransfer transfer;
    FuzzFields* sample = Sample();
    TransferManagedFields(transfer, sample, ManagedFieldFuzzClass(), nullptr);
    fuzz::ReleaseManagedFieldFuzzInstance(sample);
    LabelledString text(kMemTempAlloc);
    transfer.WriteToString(text, false);
    return std::string(text.c_str(), text.size());
}

const std::vector<ScriptingClassPtr>& ImageEffectClasses()
{
    // A class's position is written into the seeds as its index, so append new classes at the end;
    // inserting one would make existing inputs select a different class. Being local, the list is
    // built on the first call and not at load time.
    static const std::vector<ScriptingClassPtr> classes = {
        trx::ClassOf<ImageEffects::Antialiasing>(),
        trx::ClassOf<ImageEffects::Blur>(),
        trx::ClassOf<ImageEffects::BlurOptimized>(),
        trx::ClassOf<ImageEffects::ScreenOverlay>(),
        trx::ClassOf<ImageEffects::VignetteAndChromaticAberration>(),
        trx::ClassOf<ImageEffects::Fisheye>(),
        trx::ClassOf<ImageEffects::Twirl>(),
        trx::ClassOf<ImageEffects::Vortex>(),
        trx::ClassOf<ImageEffects::Grayscale>(),
        trx::ClassOf<ImageEffects::SepiaTone>(),
        trx::ClassOf<ImageEffects::MotionBlur>(),
        trx::ClassOf<ImageEffects::Bloom>(),
        trx::ClassOf<ImageEffects::BloomOptimized>(),
        trx::ClassOf<ImageEffects::BloomAndFlares>(),
        trx::ClassOf<ImageEffects::ColorCorrectionCurves>(),
        trx::ClassOf<ImageEffects::ColorCorrectionLookup>(),
        trx::ClassOf<ImageEffects::ColorCorrectionRamp>(),
        trx::ClassOf<ImageEffects::ContrastEnhance>(),
        trx::ClassOf<ImageEffects::ContrastStretch>(),
        trx::ClassOf<ImageEffects::Tonemapping>(),
        trx::ClassOf<ImageEffects::NoiseAndGrain>(),
        trx::ClassOf<ImageEffects::NoiseAndScratches>(),
        trx::ClassOf<ImageEffects::CameraMotionBlur>(),
        trx::ClassOf<ImageEffects::CreaseShading>(),
        trx::ClassOf<ImageEffects::DepthOfField>(),
        trx::ClassOf<ImageEffects::DepthOfFieldDeprecated>(),
        trx::ClassOf<ImageEffects::TiltShift>(),
        trx::ClassOf<ImageEffects::GlobalFog>(),
        trx::ClassOf<ImageEffects::EdgeDetection>(),
        trx::ClassOf<ImageEffects::ScreenSpaceAmbientObscurance>(),
        trx::ClassOf<ImageEffects::ScreenSpaceAmbientOcclusion>(),
        trx::ClassOf<ImageEffects::SunShafts>(),
    };
    return classes;
}

// The klass argument must be the instance's own class, since it alone decides the casts. Classes
// other than the two tested here pass through untouched.
void ReleaseImageEffectInstance(ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    // Takes the pointer by reference so that the instance's own field is cleared; a repeated
    // release then finds null and does nothing.
    auto release = [](NorvaEngine::AnimationCurve*& curve) {
        if (curve != nullptr)
            curve->Finalize();
        curve = nullptr;
    };
    if (instance == nullptr)
        return;
    if (klass == trx::ClassOf<ImageEffects::ColorCorrectionCurves>())
    {
        auto* curves = static_cast<ImageEffects::ColorCorrectionCurves*>(instance);
        // Iterates over the addresses of the fields, because a list of the pointers themselves
        // would clear only copies.
        for (NorvaEngine::AnimationCurve** curve : {&curves->redCurve, &curves->greenCurve, &curves->blueCurve, &curves->depthBlendCurve,
                                                   &curves->depthRedCurve, &curves->depthGreenCurve, &curves->depthBlueCurve})
            release(*curve);
    }
    else if (klass == trx::ClassOf<ImageEffects::Tonemapping>())
        release(static_cast<ImageEffects::Tonemapping*>(instance)->toneCurve);
}

ScriptingObjectPtr NewInstanceOf(ScriptingClassPtr klass)
{
    trx::Object* instance = NewManagedObject(klass);
    RunDefaultConstructor(instance);
    return instance;
}

std::string WriteImageEffectSample(size_t index)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().InitWrite(memory);
    // An index past the end of the list throws here, before any field is written.
    ScriptingClassPtr klass = ImageEffectClasses().at(index);
    TransferManagedFields(transfer, NewInstanceOf(klass), klass, nullptr);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    // The result is the tag, one index byte, then the field bytes: index 19 selects Tonemapping
    // and is stored as byte 0x13. The explicit length copies the tag whole even if it contains a
    // zero byte. One byte is enough for the 32 classes listed.
    std::string seed(kEffectInputTag, sizeof(kEffectInputTag));
    seed.push_back(char(index));
    return seed + std::string(out.begin(), out.end());
}
} // namespace fuzz
