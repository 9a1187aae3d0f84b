#include <metal_stdlib>
// Sprites: texture times vertex and material colour, premultiplied for the
// one/one-minus-source-alpha blend; PIXELSNAP_ON snaps vertices to pixels.
using namespace metal;
struct VGlobals_Type
{
    float4x4 glstate_matrix_mvp;
    float4 _Color;
    float4 _ScreenParams;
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
};
vertex Mtl_VertexOut vertexMain(constant VGlobals_Type& VGlobals [[ buffer(0) ]], Mtl_VertexIn input [[ stage_in ]])
{
    Mtl_VertexOut output;
    float4 position = VGlobals.glstate_matrix_mvp * input.POSITION0;
#ifdef PIXELSNAP_ON
    float2 halfScreen = VGlobals._ScreenParams.xy * 0.5;
    position.xy = floor(position.xy / position.w * halfScreen + 0.5) / halfScreen * position.w;
#endif
    output.mtl_Position = position;
    output.color = input.COLOR0 * VGlobals._Color;
    output.uv = input.TEXCOORD0.xy;
    return output;
}
fragment half4 fragmentMain(Mtl_VertexOut input [[ stage_in ]], texture2d<half> _MainTex [[ texture(0) ]], sampler sampler_MainTex [[ sampler(0) ]])
{
    half4 c = _MainTex.sample(sampler_MainTex, input.uv) * half4(input.color);
    return half4(c.rgb * c.a, c.a);
}
