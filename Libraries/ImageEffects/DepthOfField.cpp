/*
 * Blurs the camera image around a focus depth, once per rendered frame. OnRenderImage prepares
 * materials, bounds the settings, hands the focus to the main material and takes one route: the
 * focus view, ScatterBlur or DiscBlur. On each route WriteBlurRadius is the first pass and draws
 * into the source, so later passes read a changed source. The passes share state through the two
 * materials: offsets and textures set for one blit stay set for the next. Working images are
 * borrowed and given back within the frame, while materials and point buffers last until
 * OnDisable.
 */
#include "Libraries/ImageEffects/DepthOfField.h"

#include <algorithm>

#include "Libraries/ImageEffects/ImageEffectNames.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Libraries/NorvaEngine/Graphics.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Gc.h"

TRX_DEFINE_CLASS(ImageEffects::DepthOfField)

namespace ImageEffects
{
using NorvaEngine::Color;
using NorvaEngine::ComputeBuffer;
using NorvaEngine::Graphics;
using NorvaEngine::Material;
using NorvaEngine::RenderTexture;
using NorvaEngine::Vector3;
namespace N = PropertyNames;

namespace
{
// The main shader's passes.
enum DepthOfFieldPass : int32_t
{
    // The values are pass indexes handed to the blits, so they must follow the shader's own pass
    // order. Gaps in the numbering are indexes this code doesn't use.
    kWriteRadius = 0,
    kForegroundBlur = 2,
    kForegroundApply = 3,
    kForegroundMask = 4,
    kScatterSeparable = 5,
    kDownsample = 6,
    kScatterComposite = 9,
    kDiscBlur = 11,
    kDiscUpsample = 12,
    kMergeForeground = 13,
    kScatterDown = 15,
    kShowFocus = 16,
    kDiscBlurFine = 17,
    kDiscUpsampleFine = 18,
    kScatterPreBlur = 19,
    kScatterCopy = 20,
    kScatterRemainder = 21,
};
// 90000 points of 28 bytes make a buffer of 2,520,000 bytes. The stride must equal the size of the
// point structure in the scatter shader.
constexpr int32_t kPointCapacity = 90000;
constexpr int32_t kPointStride = 28;
constexpr int32_t kBufferIndirectArguments = 256;
constexpr int32_t kBufferAppend = 2;
constexpr int32_t kTopologyPoints = 5;
// The scatter shader's point buffer: a compute-tier shader's name, never a
// GLSL uniform of ours.
constexpr char kPointBufferName[] = "pointBuffer";

// Borrows a temporary image of half the size and the same format, with no depth buffer. The shift
// rounds down, so 1921 becomes 960. The caller has to give it back.
RenderTexture* HalfOf(RenderTexture* texture)
{
    return RenderTexture::GetTemporary(texture->get_width() >> 1, texture->get_height() >> 1, 0, texture->get_format());
}

// Takes the pointer by reference and clears it, so a second call does nothing and an image that
// was not allocated on the chosen route is skipped.
void Release(RenderTexture*& texture)
{
    if (texture != nullptr)
        RenderTexture::ReleaseTemporary(texture);
    texture = nullptr;
}
} // namespace

void DepthOfField::TrxMore(trx::ClassBuilder<DepthOfField> builder)
{
    // Static because a pointer used as a template argument must refer to an object with static
    // storage duration.
    static constexpr char kMenu[] = "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)";
    EffectAttributes<DepthOfField, kMenu>(builder, true, {{"maxBlur", 0, kLargestBlurScale}});
}

// Runs at the start of each frame. The result depends on platform support and the main material
// only: a missing scatter material does not fail it, since OnRenderImage then falls back to
// DiscBlur.
bool DepthOfField::PrepareResources()
{
    VerifyPlatformSupport(true);
    mainMaterial = EnsureMaterial(mainShader, mainMaterial);
    // The scatter material and its buffers are made only when the device can run them and the
    // setting asks for them, so the disc route doesn't pay for them.
    if (computeTierSupported && blurMethod == 1)
    {
        scatterMaterial = EnsureMaterial(scatterShader, scatterMaterial);
        CreateBuffers();
    }
    if (!supported)
        WarnDisabled();
    return supported && Exists(mainMaterial);
}

void DepthOfField::OnEnable()
{
    cameraRef = OwnCamera();
    // The bit is ORed in, so depth texture modes requested by other effects on the same camera
    // stay on.
    if (Exists(cameraRef))
        cameraRef->set_depthTextureMode(cameraRef->get_depthTextureMode() | 1);
}

// Undoes what PrepareResources made. The loop goes through the addresses of the members so that
// the members themselves become null and the next PrepareResources starts afresh.
void DepthOfField::OnDisable()
{
    ReleaseBuffers();
    for (Material** made : {&mainMaterial, &scatterMaterial})
    {
        if (Exists(*made))
            NorvaEngine::Object::DestroyImmediate(*made);
        *made = nullptr;
    }
}

// Makes whichever buffer is missing. Both PrepareResources and ScatterBlur call it, and the null
// tests make the repeated calls cheap.
void DepthOfField::CreateBuffers()
{
    if (drawArgsBuffer == nullptr)
    {
        drawArgsBuffer = trx::New<ComputeBuffer>();
        // One element of 16 bytes holds the four 32-bit arguments of an indirect draw.
        drawArgsBuffer->Construct(1, 16, kBufferIndirectArguments);
        auto* arguments = trx::Array<int32_t>::New(4);
        // Entry 1 is the instance count, fixed at one. Entry 0, the vertex count, is filled in by
        // Splat from the number of points collected in the frame.
        arguments->Data()[1] = 1;
        drawArgsBuffer->SetData(arguments);
    }
    if (pointBuffer == nullptr)
    {
        pointBuffer = trx::New<ComputeBuffer>();
        pointBuffer->Construct(kPointCapacity, kPointStride, kBufferAppend);
    }
}

// Nulling the members matters as much as the release, because CreateBuffers decides by null
// whether to build again.
void DepthOfField::ReleaseBuffers()
{
    for (ComputeBuffer** buffer : {&drawArgsBuffer, &pointBuffer})
    {
        if (*buffer != nullptr)
            (*buffer)->Release();
        *buffer = nullptr;
    }
}

// With near 0.3, far 1000 and a distance of 10, the point lies 9.7 ahead of the camera, and a
// viewport z of 9.7 over 999.7 gives about 0.0097. Without a camera, or with equal clip planes,
// the result is 0.
float CameraFocusDepth01(NorvaEngine::Camera* camera, float worldDistance)
{
    if (!Exists(camera))
        return 0.0f;
    const float n = camera->get_nearClipPlane(), f = camera->get_farClipPlane();
    NorvaEngine::Transform* transform = camera->get_transform();
    const Vector3 point = transform->get_position() + transform->get_forward() * (worldDistance - n);
    return f - n != 0.0f ? camera->WorldToViewportPoint(point).z / (f - n) : 0.0f;
}

float DepthOfField::FocusDepth01(float worldDistance)
{
    return CameraFocusDepth01(Exists(cameraRef) ? cameraRef : OwnCamera(), worldDistance);
}

// Leaves the blur radius in the image itself. With foreground blur on and dilateForeground set, a
// half-size foreground mask is blurred down, then across, and merged in; otherwise a single pass
// does it. ScatterBlur passes false because it spreads the foreground on its own.
void DepthOfField::WriteBlurRadius(RenderTexture* image, bool dilateForeground)
{
    const int32_t offsets = PropertyId(N::kOffsets), overlap = PropertyId(N::kFgOverlap);
    // The material may still hold an overlap image from an earlier call that has since gone back
    // to the pool, so it is unbound first.
    mainMaterial->SetTexture(overlap, nullptr);
    if (blurForeground && dilateForeground)
    {
        RenderTexture* t1 = HalfOf(image);
        Graphics::Blit(image, t1, mainMaterial, kForegroundMask);
        const float s = blurWidth * foregroundSpread;
        // The second component steps vertically and the first horizontally; the two blits with
        // kForegroundBlur together make one separable blur.
        mainMaterial->SetColor(offsets, Color{0.0f, s, 0.0f, s});
        RenderTexture* t2 = HalfOf(image);
        Graphics::Blit(t1, t2, mainMaterial, kForegroundBlur);
        // Given back before the next HalfOf, which lets the pool hand out the same image again and
        // keeps the peak at two.
        RenderTexture::ReleaseTemporary(t1);
        mainMaterial->SetColor(offsets, Color{s, 0.0f, 0.0f, s});
        t1 = HalfOf(image);
        Graphics::Blit(t2, t1, mainMaterial, kForegroundBlur);
        RenderTexture::ReleaseTemporary(t2);
        mainMaterial->SetTexture(overlap, t1);
        image->MarkRestoreExpected();
        // Into itself: the engine's blit draws through a copy.
        Graphics::Blit(image, image, mainMaterial, kMergeForeground);
        RenderTexture::ReleaseTemporary(t1);
        return;
    }
    image->MarkRestoreExpected();
    Graphics::Blit(image, image, mainMaterial, kWriteRadius);
}

// Alters the source as well as the destination, and writes the bounded settings back into the
// fields. When resources are not ready the image is copied through unchanged.
void DepthOfField::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    KeepStoredRanges(this);
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    if (apertureAmount < 0.0f)
        apertureAmount = 0.0f;
    if (maxBlur < 0.1f)
        maxBlur = 0.1f;
    focusRange = std::clamp(focusRange, 0.0f, 2.0f);
    // Set afresh from maxBlur in each frame, which is what lets the routes below scale blurWidth
    // in place without the change building up.
    blurWidth = std::max(maxBlur, 0.0f);
    NorvaEngine::Camera* camera = Exists(cameraRef) ? cameraRef : OwnCamera();
    // A live target takes precedence over focusDistance.
    if (Exists(focusTarget) && Exists(camera))
    {
        const float far = camera->get_farClipPlane();
        focusPoint01 = far != 0.0f ? camera->WorldToViewportPoint(focusTarget->get_position()).z / far : 0.0f;
    }
    else
        focusPoint01 = FocusDepth01(focusDistance);
    mainMaterial->SetColor(PropertyId(N::kCurveParams), Color{1.0f, focusRange, StretchBelowOne(apertureAmount) - 1.0f, focusPoint01});

    // Passed by reference into the routes, which fill in what they need; the two Release calls
    // then cover each way out, including the early returns.
    RenderTexture* w1 = nullptr;
    RenderTexture* w2 = nullptr;
    if (showFocus)
    {
        WriteBlurRadius(source, true);
        Graphics::Blit(source, destination, mainMaterial, kShowFocus);
    }
    else if (blurMethod == 1 && Exists(scatterMaterial))
        ScatterBlur(source, destination, w1, w2);
    else
        DiscBlur(source, destination, w1, w2);
    Release(w1);
    Release(w2);
}

// At full size one disc pass goes straight to the destination. At half size the image is reduced
// into w1, blurred into w2, and combined with the source while scaling up.
void DepthOfField::DiscBlur(RenderTexture* source, RenderTexture* destination, RenderTexture*& w1, RenderTexture*& w2)
{
    source->set_filterMode(1);
    // Must come before WriteBlurRadius, which reads blurWidth for the foreground spread.
    if (fullResolution)
        blurWidth *= 2.0f;
    WriteBlurRadius(source, true);
    w1 = HalfOf(source);
    w2 = HalfOf(source);
    // Quality 0 uses the plain disc and upsample, 1 the fine disc with the plain upsample, and 2
    // the fine version of both.
    const int32_t discPass = sampleQuality == 1 || sampleQuality == 2 ? kDiscBlurFine : kDiscBlur;
    const int32_t offsets = PropertyId(N::kOffsets);
    if (fullResolution)
    {
        mainMaterial->SetColor(offsets, Color{0.0f, blurWidth, 0.025f, blurWidth});
        BlitPass(source, destination, mainMaterial, discPass);
        return;
    }
    mainMaterial->SetColor(offsets, Color{0.0f, blurWidth, 0.1f, blurWidth});
    Graphics::Blit(source, w1, mainMaterial, kDownsample);
    BlitPass(w1, w2, mainMaterial, discPass);
    mainMaterial->SetTexture(PropertyId(N::kLowRez), w2);
    // WriteBlurRadius may have left its released mask bound here, so it is removed before the
    // upsample pass.
    mainMaterial->SetTexture(PropertyId(N::kFgOverlap), nullptr);
    const float lowWidth = Exists(w2) ? float(w2->get_width()) : 0.0f;
    // Converts the width from half-size texels to source texels: a width of 2 with a 1920 source
    // and a 960 working image gives 4.
    const float scale = lowWidth > 0.0f ? blurWidth * float(source->get_width()) / lowWidth : 0.0f;
    mainMaterial->SetColor(offsets, Color{scale, scale, scale, scale});
    BlitPass(source, destination, mainMaterial, sampleQuality == 2 ? kDiscUpsampleFine : kDiscUpsample);
}

// Must run after blurWidth has its final value for the frame, since the value is copied into the
// material. The foreground mask may be null, which unbinds the one from the frame before.
void DepthOfField::SetScatterValues(RenderTexture* blurred, RenderTexture* foregroundMask)
{
    scatterMaterial->SetTexture(PropertyId(N::kBlurredColor), blurred);
    scatterMaterial->SetFloat(PropertyId(N::kSpawnThreshold), spawnThreshold);
    scatterMaterial->SetColor(PropertyId(N::kScatterParams), Color{scatterScale, scatterIntensity, std::clamp(scatterThreshold, 0.005f, 4.0f), blurWidth});
    scatterMaterial->SetTexture(PropertyId(N::kFgMask), foregroundMask);
}

// Overwrites both mask and scratch, so the callers pass a scratch image whose contents have
// already been read. The mask ends up blurred, and the half-size route binds it again for its
// composite.
void DepthOfField::SpreadForeground(RenderTexture* mask, RenderTexture* scratch, RenderTexture* into, float spread)
{
    const int32_t offsets = PropertyId(N::kOffsets);
    mainMaterial->SetColor(offsets, Color{0.0f, spread, 0.0f, spread});
    Graphics::Blit(mask, scratch, mainMaterial, kForegroundBlur);
    mainMaterial->SetColor(offsets, Color{spread, 0.0f, 0.0f, spread});
    Graphics::Blit(scratch, mask, mainMaterial, kForegroundBlur);
    Graphics::Blit(mask, into, mainMaterial, kForegroundApply);
}

void DepthOfField::Splat(RenderTexture* target, int32_t pass)
{
    Graphics::SetRenderTarget(target);
    // Writes the buffer's append counter to byte 0 of the draw arguments, the vertex count, so one
    // vertex is drawn per collected point. It has to follow the collecting blit and precede the
    // draw.
    ComputeBuffer::CopyCount(pointBuffer, drawArgsBuffer, 0);
    scatterMaterial->SetBuffer(PropertyId(kPointBufferName), pointBuffer);
    scatterMaterial->SetTexture(PropertyId(N::kMainTex), scatterTexture);
    const float w = float(target->get_width()), h = float(target->get_height());
    scatterMaterial->SetColor(PropertyId(N::kScreen), Color{w > 0.0f ? 1.0f / w : 0.0f, h > 0.0f ? 1.0f / h : 0.0f, blurWidth, 0.0f});
    // Comes after the buffer, textures and values are set, because the draw that follows uses the
    // material state as this pass applies it.
    scatterMaterial->SetPass(pass);
    Graphics::DrawProceduralIndirect(kTopologyPoints, drawArgsBuffer, 0);
}

// Collects bright pixels as points during a blit, blurs the rest of the image, then draws the
// points over it with Splat. The sprites come after the blur, so they keep their shape.
void DepthOfField::ScatterBlur(RenderTexture* source, RenderTexture* destination, RenderTexture*& w1, RenderTexture*& w2)
{
    CreateBuffers();
    const int32_t offsets = PropertyId(N::kOffsets);
    if (fullResolution)
    {
        if (blurWidth < 0.1f)
            blurWidth = 0.1f;
        const float fs = blurWidth * foregroundSpread;
        w1 = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0, source->get_format());
        RenderTexture* u = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0, source->get_format());
        WriteBlurRadius(source, false);
        RenderTexture* b = HalfOf(source);
        RenderTexture* e = HalfOf(source);
        // Makes a smoothed half-size copy in b for the scatter pass to compare against; e is only
        // scratch here and becomes the foreground mask below.
        Graphics::Blit(source, b, mainMaterial, kScatterDown);
        mainMaterial->SetColor(offsets, Color{0.0f, 1.5f, 0.0f, 1.5f});
        Graphics::Blit(b, e, mainMaterial, kScatterPreBlur);
        mainMaterial->SetColor(offsets, Color{1.5f, 0.0f, 0.0f, 1.5f});
        Graphics::Blit(e, b, mainMaterial, kScatterPreBlur);
        if (blurForeground)
            Graphics::Blit(source, e, mainMaterial, kForegroundMask);
        SetScatterValues(b, blurForeground ? e : nullptr);
        Graphics::SetRandomWriteTarget(1, pointBuffer);
        Graphics::Blit(source, w1, scatterMaterial, 0);
        // Unbinds the point buffer as a write target, since Splat reads it as shader input and it
        // can't be both at once.
        Graphics::ClearRandomWriteTargets();
        if (blurForeground)
            SpreadForeground(e, b, w1, fs);
        Graphics::Blit(w1, u, mainMaterial, kScatterCopy);
        mainMaterial->SetColor(offsets, Color{blurWidth, 0.0f, 0.0f, blurWidth});
        // The source serves as scratch for the horizontal half of the blur, so its picture is lost
        // from here on.
        Graphics::Blit(w1, source, mainMaterial, kScatterSeparable);
        mainMaterial->SetColor(offsets, Color{0.0f, blurWidth, 0.0f, blurWidth});
        Graphics::Blit(source, u, mainMaterial, kScatterRemainder);
        Splat(u, 2);
        Graphics::Blit(u, destination);
        RenderTexture::ReleaseTemporary(u);
        RenderTexture::ReleaseTemporary(b);
        RenderTexture::ReleaseTemporary(e);
        return;
    }
    w1 = HalfOf(source);
    w2 = HalfOf(source);
    const float fs = blurWidth * foregroundSpread;
    WriteBlurRadius(source, false);
    source->set_filterMode(1);
    Graphics::Blit(source, w1, mainMaterial, kDownsample);
    // Half of w1 is a quarter of the source: 1920 becomes 960, then 480.
    RenderTexture* q1 = HalfOf(w1);
    RenderTexture* q2 = HalfOf(w1);
    Graphics::Blit(w1, q1, mainMaterial, kScatterDown);
    mainMaterial->SetColor(offsets, Color{0.0f, 1.5f, 0.0f, 1.5f});
    Graphics::Blit(q1, q2, mainMaterial, kScatterPreBlur);
    mainMaterial->SetColor(offsets, Color{1.5f, 0.0f, 0.0f, 1.5f});
    Graphics::Blit(q2, q1, mainMaterial, kScatterPreBlur);
    RenderTexture* f = nullptr;
    if (blurForeground)
    {
        f = HalfOf(source);
        Graphics::Blit(source, f, mainMaterial, kForegroundMask);
    }
    SetScatterValues(q1, f);
    Graphics::SetRandomWriteTarget(1, pointBuffer);
    Graphics::Blit(w1, w2, scatterMaterial, 0);
    Graphics::ClearRandomWriteTargets();
    RenderTexture::ReleaseTemporary(q1);
    RenderTexture::ReleaseTemporary(q2);
    // w1 was last read by the scatter pass, so it is free to act as scratch.
    if (blurForeground)
        SpreadForeground(f, w1, w2, fs);
    mainMaterial->SetColor(offsets, Color{blurWidth, 0.0f, 0.0f, blurWidth});
    Graphics::Blit(w2, w1, mainMaterial, kScatterSeparable);
    mainMaterial->SetColor(offsets, Color{0.0f, blurWidth, 0.0f, blurWidth});
    Graphics::Blit(w1, w2, mainMaterial, kScatterSeparable);
    Splat(w2, 1);
    mainMaterial->SetTexture(PropertyId(N::kLowRez), w2);
    // Null when foreground blur is off, which also unbinds whatever was there before. For the same
    // reason f is released only after the composite.
    mainMaterial->SetTexture(PropertyId(N::kFgOverlap), f);
    const float lowWidth = float(w2->get_width());
    const float scale = lowWidth > 0.0f ? blurWidth * float(source->get_width()) / lowWidth : 0.0f;
    mainMaterial->SetColor(offsets, Color{scale, scale, scale, scale});
    Graphics::Blit(source, destination, mainMaterial, kScatterComposite);
    Release(f);
}
} // namespace ImageEffects
