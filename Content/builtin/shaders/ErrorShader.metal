#include <metal_stdlib>
// Whatever cannot be drawn as authored is drawn in plain magenta.
using namespace metal;
struct Globals_Type
{
    float4x4 glstate_matrix_mvp;
};
struct Mtl_VertexIn
{
    float4 POSITION0 [[ attribute(0) ]];
};
struct Mtl_VertexOut
{
    float4 mtl_Position [[ position ]];
};
vertex Mtl_VertexOut vertexMain(constant Globals_Type& Globals [[ buffer(0) ]], Mtl_VertexIn input [[ stage_in ]])
{
    Mtl_VertexOut output;
    output.mtl_Position = Globals.glstate_matrix_mvp * input.POSITION0;
    return output;
}
fragment half4 fragmentMain(Mtl_VertexOut input [[ stage_in ]])
{
    return half4(1.0, 0.0, 1.0, 1.0);
}
