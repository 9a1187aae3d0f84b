// Each channel through its row of a 256 x 4 curve texture (rows 0, 1, 2: red, green, blue).
vec3 Curves(sampler2D curves, vec3 color)
{
    vec3 column = clamp(color, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0;
    return vec3(texture2D(curves, vec2(column.r, 0.125)).r, texture2D(curves, vec2(column.g, 0.375)).r, texture2D(curves, vec2(column.b, 0.625)).r);
}
