// The luminance the operators scale by (never zero), and the adapted luminance.
float ToneLuma(vec3 color) { return max(dot(color, vec3(0.2126, 0.7152, 0.0722)), 0.0001); }
float AdaptedLuminance() { return max(exp(texture2D(_SmallTex, vec2(0.5)).r), 0.0001); }
