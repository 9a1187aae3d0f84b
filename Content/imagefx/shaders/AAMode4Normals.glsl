#version 100
// Mode 4, pass 1: the edge normals themselves, to see what pass 0 blurs along.
#include "shaders/ImageEffectNames.glsl"
#include "shaders/BlitVertex.glsl"
#ifdef FRAGMENT
float NormalLuma(vec2 at) { return dot(texture2D(_MainTex, at).rgb, vec3(0.299, 0.587, 0.114)); }
// The edge's normal from the luminance around the pixel, _OffsetScale
// texels away, scaled to _BlurRadius.
vec2 EdgeNormal()
{
    vec2 texel = _MainTex_TexelSize.xy * _OffsetScale;
    float up = NormalLuma(uv + vec2(0.0, texel.y)), down = NormalLuma(uv - vec2(0.0, texel.y));
    float right = NormalLuma(uv + vec2(texel.x, 0.0)), left = NormalLuma(uv - vec2(texel.x, 0.0));
    return vec2(up - down, left - right) * _BlurRadius;
}

void main() { gl_FragColor = vec4(clamp(EdgeNormal(), vec2(-1.0), vec2(1.0)) * 0.5 + 0.5, 1.0, 1.0); }
#endif
