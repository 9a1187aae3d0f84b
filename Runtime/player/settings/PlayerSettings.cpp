/*
 * Holds the player's configuration: assigns defaults, reads and writes the fields in one fixed
 * order and repairs values outside their range. ResetFields supplies the defaults and Transfer
 * carries the stored values. CheckConsistency then limits the colour space and fixes the length of
 * the stack-trace list, and AwakeAfterLoad hands that list to the logging code entry by entry. The
 * functions at the end fetch the settings object from the game manager table, and the colour-space
 * query answers -1 when there is none.
 */
#include "Runtime/player/settings/PlayerSettings.h"

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(PlayerSettings)
NORVA_IMPLEMENT_OBJECT_FACTORY(PlayerSettings)

namespace
{
// Dividing by 255 turns 8-bit channels into the 0 to 1 range, here about 0.13, 0.17 and 0.21,
// fully opaque.
const ColorRGBAf kDefaultSplashBackground(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
}

SplashScreenSettings::SplashScreenSettings() : m_SplashScreenLogos(kMemDynamicArray)
{
    // Constructed rectangles are empty; Reset gives them the full unit square.
    m_SplashScreenBackgroundColor = kDefaultSplashBackground;
}

// Runs as part of PlayerSettings::ResetFields, so the splash defaults come back together with the
// rest.
void SplashScreenSettings::Reset()
{
    m_SplashScreenBackgroundColor = kDefaultSplashBackground;
    m_ShowNorvaSplashScreen = true;
    m_ShowNorvaSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    // The rectangle from 0, 0 with size 1, 1 takes in the whole background image, in both
    // orientations.
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // An empty reference means no picture is chosen, and it drops whatever the field referred to
    // before.
    m_SplashScreenBackgroundLandscape = Texture2DReference();
    m_SplashScreenBackgroundPortrait = Texture2DReference();
    m_VirtualRealitySplashScreen = Texture2DReference();
}

// PlayerSettings::Transfer calls this directly in the middle of its own list, so the order here is
// part of the player settings' layout.
template<class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    StoredColorRGBAf color{m_SplashScreenBackgroundColor};
    transfer.Transfer(color, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowNorvaSplashScreen, "m_ShowNorvaSplashScreen");
    transfer.Transfer(m_ShowNorvaSplashLogo, "m_ShowNorvaSplashLogo");
    // Pads after the two flags so that the opacity that follows starts at an aligned position.
    // Reading and writing must both take this step at the same point.
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    // The splash renderer divides by these; a negative aspect is never kept.
    if (m_SplashScreenBackgroundLandscapeAspect < 0.0f)
        m_SplashScreenBackgroundLandscapeAspect = 0.0f;
    // Both tests come after the transfers so that they see what was just read: a stored -0.5 ends
    // up as 0.
    if (m_SplashScreenBackgroundPortraitAspect < 0.0f)
        m_SplashScreenBackgroundPortraitAspect = 0.0f;
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

// Only prepares the two labelled arrays and assigns no settings; the defaults in this code are
// assigned by ResetFields, which Reset calls.
PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_StackTraceTypes(kMemDynamicArray)
    , preloadedAssets(kMemDynamicArray)
{
}

PlayerSettings::~PlayerSettings() = default;

// Each call pairs another field name with the one Transfer uses, so that data stored under the
// first can still fill the field: "iPhoneBundleVersion" leads to "bundleVersion". The last
// argument must match the string in Transfer letter for letter; renaming a field there means
// changing it here as well.
void PlayerSettings::InitializeClass()
{
    RegisterFieldRename("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterFieldRename("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterFieldRename("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterFieldRename("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterFieldRename("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
    RegisterFieldRename("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
}

void PlayerSettings::CleanupClass()
{
    // Takes back the registrations of InitializeClass by class name, so a rename added there needs
    // no line of its own here.
    UnregisterFieldRenames("PlayerSettings");
}

void PlayerSettings::ResetForNewObject()
{
}

// The base class resets first, so the values set by ResetFields are the ones that remain.
void PlayerSettings::Reset()
{
    Super::Reset();
    ResetFields();
}

// Identity fields such as productGUID, companyName and productName are not assigned here and keep
// what they held. A new setting needs a line here and one in Transfer, or it would lack a default
// or not be stored.
void PlayerSettings::ResetFields()
{
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = Texture2DReference();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = Texture2DReference();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    // Must lie within the 0 to 1 range that CheckConsistency enforces.
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // Resized first so that the loop reaches every entry. Entry i is the setting for the log type
    // with value i, as AwakeAfterLoad applies it.
    m_StackTraceTypes.resize_initialized(kStackTraceEntryCount);
    for (int32_t& entry : m_StackTraceTypes)
        entry = kStackTraceLogScriptOnly;
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    // Not zero, because Transfer turns a zero in this field into 1.
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneManagedLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    protectGraphicsMemory = false;
    cloudEnabled = false;
}

// Brings loaded values back into the ranges the rest of the code expects. Values already in range
// are left as they are, so running it twice changes nothing more.
void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Only 0 and 1 survive: a stored 7 becomes 1 and a stored -3 becomes 0.
    if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    // The old length is saved before the resize because only the added entries may be filled. If
    // two entries were stored, those two keep their values and filling starts at index 2. A list
    // that is too long is cut, and the loop then does not run.
    const size_t oldCount = m_StackTraceTypes.size();
    if (oldCount != size_t(kStackTraceEntryCount))
    {
        m_StackTraceTypes.resize_initialized(kStackTraceEntryCount);
        for (size_t i = oldCount; i < size_t(kStackTraceEntryCount); ++i)
            m_StackTraceTypes[i] = kStackTraceLogScriptOnly;
    }
}

void PlayerSettings::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The loader may skip CheckConsistency, so a short list is applied only as far as it goes.
    const size_t count = m_StackTraceTypes.size() < size_t(kStackTraceEntryCount) ? m_StackTraceTypes.size() : size_t(kStackTraceEntryCount);
    // Log types beyond the end of a short list are not touched and keep the setting the logging
    // code already has.
    for (size_t i = 0; i < count; ++i)
    {
        // Corrected in a local copy, so the stored list keeps its value while the logging code
        // receives only values from none to full.
        int32_t value = m_StackTraceTypes[i];
        if (value < kStackTraceLogNone || value > kStackTraceLogFull)
            value = kStackTraceLogScriptOnly;
        // The index is cast straight to a log type, so the stored order has to follow that
        // enumeration.
        SetStackTraceType(static_cast<LogType>(i), static_cast<StackTraceLogType>(value));
    }
}

bool PlayerSettings::AllowsAutorotationTo(int32_t orientationIndex) const
{
    // Indices run portrait, upside-down portrait, landscape right, landscape left, the order in
    // which Transfer stores the flags. Any other value, negative ones included, logs an error and
    // counts as not allowed.
    switch (orientationIndex)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

// One body serves both directions, so this list is the stored layout. Adding, dropping or moving a
// field or an Align step changes what existing data means to the reader, and the name strings are
// part of the format as well.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class goes first, so its fields precede the ones below in the data.
    Super::Transfer(transfer);
    transfer.SetVersion(10);
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A lone flag is followed by padding, so the integer after it does not start in the middle of
    // a word.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    // Called without a field name of its own, so the splash fields lie flat among the player's
    // fields instead of in a nested record. A field added to the splash settings moves everything
    // below this line.
    m_SplashScreen.Transfer(transfer);
    transfer.Transfer(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Align();
    // The list brings its own length, which need not match kStackTraceEntryCount; CheckConsistency
    // and AwakeAfterLoad both allow for that.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(tizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    // AllowsAutorotationTo reads these four flags by index, 0 to 3 in this order.
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    // Closes this run of flags; the next run starts at an aligned position. A flag moved across
    // this line changes the padding on both sides.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(muteOtherAudioSources, "muteOtherAudioSources");
    // The stored name has spaces and differs from the member's name. Data carries this string, so
    // it must not be changed to match the member.
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    // Data that uses the name "enableHWStatistics" is led here by the rename in InitializeClass.
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(graphicsJobs, "graphicsJobs");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    // A zero becomes 1 right after the transfer, in whichever direction it runs, so code that
    // reads the field afterwards does not meet a zero. This differs from the default of 2 set by
    // ResetFields.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // This flag and the next two are each padded separately instead of sharing one run. Joining
    // them would move every field that follows.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    // These five flags share one run with a single Align at its end, unlike the three before them.
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Transfer(xboxOneManagedLoggingLevel, "xboxOneManagedLoggingLevel");
    transfer.Transfer(xboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    // Whatever size the aspect-ratio data takes, the identifier string after it starts aligned.
    transfer.Align();
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    // Padded apart from the two flags above it, which already ended with their own Align.
    transfer.Transfer(protectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    // The last field, with no Align behind it; anything added after it would start directly behind
    // this flag unless a step is put in between.
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

NORVA_IMPLEMENT_TRANSFER(PlayerSettings)

PlayerSettings* GetPlayerSettings()
{
    return static_cast<PlayerSettings*>(GetGameManager(kPlayerSettingsIndex));
}

PlayerSettings* GetPlayerSettingsPtr()
{
    // Read from callbacks at any time: a slot holding another class answers null.
    Object* manager = GetGameManagerPtr(kPlayerSettingsIndex);
    // The class test comes before the cast, so the caller gets either real player settings or null
    // and has to handle null.
    return manager != nullptr && manager->Is<PlayerSettings>() ? static_cast<PlayerSettings*>(manager) : nullptr;
}

int32_t GetActiveColorSpace()
{
    // Uses the accessor that checks the slot, so the query also works while no settings object is
    // in place.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // -1 lies outside the 0 to 1 range CheckConsistency keeps, so callers can tell absent settings
    // from a colour space.
    return settings != nullptr ? settings->GetActiveColorSpace() : -1;
}
