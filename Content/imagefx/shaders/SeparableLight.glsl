// Five weighted samples along `step`: the lighter variant.
vec4 Separable(vec2 step)
{
    vec2 offset = step * _MainTex_TexelSize.xy * _Parameter.x;
    vec4 sum = texture2D(_MainTex, uv) * 0.4;
    sum += (texture2D(_MainTex, uv + offset) + texture2D(_MainTex, uv - offset)) * 0.2;
    sum += (texture2D(_MainTex, uv + offset * 2.0) + texture2D(_MainTex, uv - offset * 2.0)) * 0.1;
    return sum;
}
