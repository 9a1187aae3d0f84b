#version 100
// Layered depth of field sprites: every quad's four corners arrive at its
// cell's point; the vertex shader reads the cell's sprite in the source
// texture and spreads the corners by its radius (a cell without a sprite
// stays a point and draws nothing).
#include "shaders/ImageEffectNames.glsl"
varying mediump vec2 corner;
varying lowp vec4 tint;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
void main()
{
    vec4 sprite = texture2DLod(_Source, _glesMultiTexCoord1.xy, 0.0);
    float radius = sprite.a > 0.0 && dot(sprite.rgb, vec3(1.0)) > 0.0 ? sprite.a : 0.0;
    vec2 spread = (_glesMultiTexCoord0.xy * 2.0 - 1.0) * _SpriteScale.xy * radius;
    gl_Position = vec4(_glesVertex.xy + spread, 0.0, 1.0);
    corner = _glesMultiTexCoord0.xy;
    tint = vec4(sprite.rgb * _Intensity, 1.0);
}
#endif
#ifdef FRAGMENT
void main()
{
    gl_FragColor = texture2D(_MainTex, corner) * tint;
}
#endif
