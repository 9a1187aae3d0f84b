#include <metal_stdlib>
// UI elements: the main texture (plus the sample offset that shows an
// alpha-only texture as white) times the vertex and material colour, cut
// to the clip rectangle in canvas space while _UseClipRect is set.
using namespace metal;
struct VGlobals_Type
{
    float4x4 glstate_matrix_mvp;
    float4 _Color;
};
struct FGlobals_Type
{
    float4 _TextureSampleAdd;
    float4 _ClipRect;
    float _UseClipRect;
};
struct Mtl_VertexIn
{
    float4 POSITION0 [[ attribute(0) ]];
    float4 COLOR0 [[ attribute(1) ]];
    float4 TEXCOORD0 [[ attribute(2) ]];
};
struct Mtl_VertexOut
{
    float4 mtl_Position [[ position ]];
    float4 color;
    float2 uv;
    float2 canvasPosition;
};
vertex Mtl_VertexOut vertexMain(constant VGlobals_Type& VGlobals [[ buffer(0) ]], Mtl_VertexIn input [[ stage_in ]])
{
    Mtl_VertexOut output;
    output.mtl_Position = VGlobals.glstate_matrix_mvp * input.POSITION0;
    output.color = input.COLOR0 * VGlobals._Color;
    output.uv = input.TEXCOORD0.xy;
    output.canvasPosition = input.POSITION0.xy;
    return output;
}
fragment half4 fragmentMain(Mtl_VertexOut input [[ stage_in ]], constant FGlobals_Type& FGlobals [[ buffer(0) ]], texture2d<half> _MainTex [[ texture(0) ]],
                            sampler sampler_MainTex [[ sampler(0) ]])
{
    float4 c = (float4(_MainTex.sample(sampler_MainTex, input.uv)) + FGlobals._TextureSampleAdd) * input.color;
    if (FGlobals._UseClipRect > 0.5)
    {
        float2 inside = step(FGlobals._ClipRect.xy, input.canvasPosition) * step(input.canvasPosition, FGlobals._ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    return half4(c);
}
