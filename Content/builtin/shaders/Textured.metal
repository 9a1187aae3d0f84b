#include <metal_stdlib>
// The main texture times the vertex colour and the material colour.
using namespace metal;
struct VGlobals_Type
{
    float4x4 glstate_matrix_mvp;
    float4 _Color;
    float4 _MainTex_ST;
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
    output.mtl_Position = VGlobals.glstate_matrix_mvp * input.POSITION0;
    output.color = input.COLOR0 * VGlobals._Color;
    output.uv = input.TEXCOORD0.xy * VGlobals._MainTex_ST.xy + VGlobals._MainTex_ST.zw;
    return output;
}
fragment half4 fragmentMain(Mtl_VertexOut input [[ stage_in ]], texture2d<half> _MainTex [[ texture(0) ]], sampler sampler_MainTex [[ sampler(0) ]])
{
    return _MainTex.sample(sampler_MainTex, input.uv) * half4(input.color);
}
