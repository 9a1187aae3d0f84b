/*
 * Turns the script's fields into one renderer light for as long as the script is enabled. OnEnable
 * checks the fields, fills a light in a new SceneLightFeed and starts the feed; TakeBack, shared
 * by the disable, destroy and failure paths, deletes it. The fields are copied once, so later
 * changes count from the next enabling.
 */
#include "Libraries/FirstRunScripts/LightFeedScripts.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/String.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/core/object/Object.h"
#include "Tests/Tools/common/SceneLightFeed.h"

namespace FirstRun
{
namespace
{
// Null marks an unknown type. Problem relies on that to refuse the type, so a new kind of light
// needs a case here.
const char* TypeName(int32_t type)
{
    switch (type)
    {
        case kLightSpot: return "spot";
        case kLightDirectional: return "directional";
        case kLightPoint: return "point";
        default: return nullptr;
    }
}

// What keeps the light from being drawn sensibly, or empty.
std::string Problem(const TestLightFeed& script)
{
    if (TypeName(script.lightType) == nullptr)
        return "light type " + std::to_string(script.lightType) + " is none of spot (0), directional (1) or point (2)";
    if (!std::isfinite(script.intensity) || script.intensity < 0.0f)
        return "intensity must be a number of 0 or more";
    // A directional light's range is not checked. For the others, 0, negative, infinite and NaN
    // ranges are refused.
    if (script.lightType != kLightDirectional && !(std::isfinite(script.range) && script.range > 0.0f))
        return "range must be more than 0";
    // The negated comparison also refuses NaN, which fails both tests; 0 and 180 themselves are
    // refused too.
    if (script.lightType == kLightSpot && !(script.spotAngle > 0.0f && script.spotAngle < 180.0f))
        return "spot angle must lie between 0 and 180 degrees";
    if (script.bakeType != kLightBakeMixed && script.bakeType != kLightBakeBaked && script.bakeType != kLightBakeRealtime)
        return "bake type must be 1 (mixed), 2 (baked) or 4 (realtime)";
    if (!std::isfinite(script.bounceIntensity) || script.bounceIntensity < 0.0f)
        return "bounce intensity must be a number of 0 or more";
    // Negative channels and channels above 1 pass; only infinities and NaN are refused.
    for (float channel : {script.color.r, script.color.g, script.color.b, script.color.a})
        if (!std::isfinite(channel))
            return "colour must be made of numbers";
    return {};
}
} // namespace

void TestLightFeed::OnEnable()
{
    using namespace NorvaEngine;
    // Gives back the feed of an earlier enabling first, so m_Feed is not overwritten while it
    // still owns one, and a refused light leaves none behind.
    TakeBack();
    const std::string problem = Problem(*this);
    if (!problem.empty())
    {
        Debug::LogError(trx::String::FromUtf8(("TestLightFeed feeds no light: " + problem).c_str()));
        return;
    }
    // Owned by this script through a plain pointer until TakeBack deletes it.
    m_Feed = new SceneLightFeed();
    SharedLightData* light = m_Feed->Add(lightType);
    light->color = ColorRGBAf(color.r, color.g, color.b, color.a);
    light->intensity = intensity;
    light->range = range;
    light->spotAngle = spotAngle;
    light->bakeType = bakeType;
    light->bounceIntensity = bounceIntensity;
    // Hard shadows unless soft ones are asked for: the one kind every tier
    // draws (where soft ones are not allowed they are drawn hard).
    light->shadowType = shadows ? (softShadows ? 2 : 1) : 0;
    // The light is the script's: it lives while the script is enabled on an
    // active game object of the scene.
    light->activeAndEnabled = get_isActiveAndEnabled();
    light->activeInHierarchy = get_gameObject()->get_activeInHierarchy();
    // The leading :: picks the global Object, because the NorvaEngine namespace opened above has
    // an Object too. If no native object is found, the light counts as not persistent.
    const ::Object* native = FindObjectByInstanceID(GetInstanceID());
    light->persistent = native != nullptr && native->IsPersistent();
    const Matrix4x4 placed = get_transform()->get_localToWorldMatrix();
    // The bytes are copied as they lie, so both matrix types must store their elements in the same
    // order.
    std::memcpy(light->localToWorld.m_Data, placed.Data(), sizeof(light->localToWorld.m_Data));
    if (!m_Feed->Start())
    {
        Debug::LogError(trx::String::FromUtf8("TestLightFeed could not hand its light to the renderer"));
        // Leaves m_Feed null after a failed start, as it is when the fields are refused.
        TakeBack();
        return;
    }
    Debug::Log(trx::String::FromUtf8((std::string("TestLightFeed feeds a ") + TypeName(lightType) + " light").c_str()));
}

void TestLightFeed::OnDisable()
{
    TakeBack();
}

void TestLightFeed::OnDestroy()
{
    TakeBack();
}

void TestLightFeed::TakeBack()
{
    // Deleting null does nothing, and the pointer is cleared below, so OnDestroy may follow
    // OnDisable without a second delete.
    delete m_Feed;
    m_Feed = nullptr;
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::TestLightFeed)
