// Seven weighted samples along `step`, the parameter's x texels apart.
vec4 Separable(vec2 step)
{
    vec2 offset = step * _MainTex_TexelSize.xy * _Parameter.x;
    vec4 sum = texture2D(_MainTex, uv) * 0.324;
    sum += (texture2D(_MainTex, uv + offset) + texture2D(_MainTex, uv - offset)) * 0.232;
    sum += (texture2D(_MainTex, uv + offset * 2.0) + texture2D(_MainTex, uv - offset * 2.0)) * 0.0855;
    sum += (texture2D(_MainTex, uv + offset * 3.0) + texture2D(_MainTex, uv - offset * 3.0)) * 0.0205;
    return sum;
}
