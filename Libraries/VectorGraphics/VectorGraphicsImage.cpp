/*
 * Gathers the class registrations of the vector-graphics package behind one callback and queues
 * that callback with the runtime. Queuing happens in the initializer of a namespace-scope
 * constant, so no other code has to call in here; the callback then runs the package's register
 * functions one after another.
 */
#include "Libraries/VectorGraphics/VectorGraphicsImage.h"

#include "Libraries/VectorGraphics/SVGAsset.h"
#include "Libraries/VectorGraphics/SVGCollider2D.h"
#include "Libraries/VectorGraphics/SVGDiagnostics.h"
#include "Libraries/VectorGraphics/SVGFill.h"
#include "Libraries/VectorGraphics/SVGFrameComponents.h"
#include "Libraries/VectorGraphics/SVGGradient.h"
#include "Libraries/VectorGraphics/SVGGradientAtlas.h"
#include "Libraries/VectorGraphics/SVGImage.h"
#include "Libraries/VectorGraphics/SVGMeshModifiers.h"
#include "Libraries/VectorGraphics/SVGMeshTools.h"
#include "Libraries/VectorGraphics/SVGRenderer.h"
#include "Libraries/VectorGraphics/SVGShaderSet.h"
#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Metadata.h"

namespace VectorGraphics
{
// Classes get registered through this callback only if their group's function is called here, so a
// new group needs its header included above and its call added below.
void RegisterVectorGraphicsImage()
{
    RegisterGradientClasses();
    RegisterShaderSet();
    RegisterFillClasses();
    RegisterGradientAtlas();
    RegisterMeshTools();
    RegisterAssetClasses();
    RegisterRendererClasses();
    RegisterFrameComponents();
    RegisterImageClasses();
    RegisterColliderClasses();
    RegisterModifierClasses();
    RegisterDiagnosticsClasses();
}

namespace
{
// Linked whole, so this object registers the image wherever it is linked.
[[maybe_unused]] const bool kVectorGraphicsImageAdded =
    trx::AddKeyedRegistration(trx::DeclarationKey(kVectorGraphicsImageName, "VectorGraphics", ""), &RegisterVectorGraphicsImage);
} // namespace
} // namespace VectorGraphics
