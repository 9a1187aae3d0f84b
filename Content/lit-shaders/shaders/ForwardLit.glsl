#version 300 es
precision highp float;
// Diffuse lighting with a flat normal facing the camera. The base pass (no
// light keyword) lights the albedo with the ambient light and the main
// directional light; an additional pixel light's pass (POINT or
// DIRECTIONAL) adds one light, a point light falling off through the
// attenuation texture by its squared distance in the light's range. With
// LIGHTMAP_ON the base pass takes its light from the baked lightmap at the
// second texture coordinate instead of the ambient light; with
// DYNAMICLIGHTMAP_ON it takes its indirect light from the realtime GI
// lightmap (RGBM, decoded by norva_DynamicLightmap_HDR) and adds the main
// directional light.
uniform vec4 hlslcc_mtx4x4glstate_matrix_mvp[4];
uniform vec4 hlslcc_mtx4x4norva_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4norva_WorldToLight[4];
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 norva_SHAr;
uniform vec4 norva_SHAg;
uniform vec4 norva_SHAb;
uniform sampler2D _LightTexture0;
#ifdef LIGHTMAP_ON
uniform vec4 norva_LightmapST;
uniform vec4 norva_Lightmap_HDR;
uniform sampler2D norva_Lightmap;
#endif
#ifdef DYNAMICLIGHTMAP_ON
uniform vec4 norva_DynamicLightmapST;
uniform vec4 norva_DynamicLightmap_HDR;
uniform sampler2D norva_DynamicLightmap;
#endif
#ifdef VERTEX
in vec4 _glesVertex;
out vec3 worldPosition;
#if defined(LIGHTMAP_ON) || defined(DYNAMICLIGHTMAP_ON)
in vec4 _glesMultiTexCoord1;
#endif
#ifdef LIGHTMAP_ON
out vec2 lightmapUV;
#endif
#ifdef DYNAMICLIGHTMAP_ON
out vec2 dynamicLightmapUV;
#endif
void main()
{
#ifdef LIGHTMAP_ON
    lightmapUV = _glesMultiTexCoord1.xy * norva_LightmapST.xy + norva_LightmapST.zw;
#endif
#ifdef DYNAMICLIGHTMAP_ON
    dynamicLightmapUV = _glesMultiTexCoord1.xy * norva_DynamicLightmapST.xy + norva_DynamicLightmapST.zw;
#endif
    gl_Position = hlslcc_mtx4x4glstate_matrix_mvp[0] * _glesVertex.x + hlslcc_mtx4x4glstate_matrix_mvp[1] * _glesVertex.y +
                  hlslcc_mtx4x4glstate_matrix_mvp[2] * _glesVertex.z + hlslcc_mtx4x4glstate_matrix_mvp[3] * _glesVertex.w;
    worldPosition = (hlslcc_mtx4x4norva_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4norva_ObjectToWorld[1] * _glesVertex.y +
                     hlslcc_mtx4x4norva_ObjectToWorld[2] * _glesVertex.z + hlslcc_mtx4x4norva_ObjectToWorld[3] * _glesVertex.w).xyz;
}
#endif
#ifdef FRAGMENT
in vec3 worldPosition;
#ifdef LIGHTMAP_ON
in vec2 lightmapUV;
#endif
#ifdef DYNAMICLIGHTMAP_ON
in vec2 dynamicLightmapUV;
#endif
out vec4 fragColor;
void main()
{
    vec3 normal = normalize(cross(dFdx(worldPosition), dFdy(worldPosition)));
    if (dot(normal, _WorldSpaceCameraPos.xyz - worldPosition) < 0.0)
        normal = -normal;
#if defined(POINT)
    vec4 lightCoord = hlslcc_mtx4x4norva_WorldToLight[0] * worldPosition.x + hlslcc_mtx4x4norva_WorldToLight[1] * worldPosition.y +
                      hlslcc_mtx4x4norva_WorldToLight[2] * worldPosition.z + hlslcc_mtx4x4norva_WorldToLight[3];
    float attenuation = texture(_LightTexture0, vec2(dot(lightCoord.xyz, lightCoord.xyz), 0.5)).a;
    float diffuse = max(dot(normal, normalize(_WorldSpaceLightPos0.xyz - worldPosition)), 0.0);
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * (diffuse * attenuation), 0.0);
#elif defined(DIRECTIONAL)
    fragColor = vec4(_Color.rgb * _LightColor0.rgb * max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0), 0.0);
#elif defined(DYNAMICLIGHTMAP_ON)
    vec4 rgbm = texture(norva_DynamicLightmap, dynamicLightmapUV);
    vec3 realtime = pow(norva_DynamicLightmap_HDR.x * rgbm.a, norva_DynamicLightmap_HDR.y) * rgbm.rgb;
    float diffuse = _WorldSpaceLightPos0.w == 0.0 ? max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0) : 0.0;
    fragColor = vec4(_Color.rgb * (realtime + _LightColor0.rgb * diffuse), _Color.a);
#elif defined(LIGHTMAP_ON)
    // The decode vector's x scales the stored colour (1 for plain maps).
    vec3 baked = texture(norva_Lightmap, lightmapUV).rgb * norva_Lightmap_HDR.x;
    fragColor = vec4(_Color.rgb * baked, _Color.a);
#else
    vec3 ambient = vec3(norva_SHAr.w, norva_SHAg.w, norva_SHAb.w);
    float diffuse = _WorldSpaceLightPos0.w == 0.0 ? max(dot(normal, _WorldSpaceLightPos0.xyz), 0.0) : 0.0;
    fragColor = vec4(_Color.rgb * (ambient + _LightColor0.rgb * diffuse), _Color.a);
#endif
}
#endif
