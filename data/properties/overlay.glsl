// Overlay blend mode (draw mode 3): multiply where the background is dark,
// screen where it is light.
// PS gets, per pixel:
//   src - the image's texel (sampler 0) times the draw colour, premultiplied;
//   dst - the background under it, from the copy of the target (sampler 1).
// It returns premultiplied colour for the normal premultiplied blend.
vec4 PS(vec4 src, vec4 dst)
{
    vec3 blend = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    vec3 base = dst.rgb;
    vec3 low = 2.0 * base * blend;
    vec3 high = 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);
    vec3 result = mix(low, high, step(0.5, base));
    return vec4(result * src.a, src.a);
}
