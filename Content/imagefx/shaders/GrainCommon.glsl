// Grain of zero mean, stronger in the shadows and highlights as the amounts
// say, about the mid grey (x; y and z the slopes either side of it).
vec3 WithGrain(vec3 color, vec3 noise)
{
    float luma = dot(color, vec3(0.2126, 0.7152, 0.0722));
    float side = luma - _MidGrey.x;
    float extra = side >= 0.0 ? clamp(side * _MidGrey.y, 0.0, 1.0) * _NoiseAmount.z : clamp(side * _MidGrey.z, 0.0, 1.0) * _NoiseAmount.y;
    return color + (noise - 0.5) * 2.0 * (_NoiseAmount.x + extra) * _NoisePerChannel.rgb;
}
