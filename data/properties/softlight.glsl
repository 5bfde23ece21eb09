// Soft-light blend mode (draw mode 4), the usual soft-light formula:
// the blend colour darkens or lightens the background gently.
// PS gets, per pixel:
//   src - the image's texel (sampler 0) times the draw colour, premultiplied;
//   dst - the background under it, from the copy of the target (sampler 1).
// It returns premultiplied colour for the normal premultiplied blend.
vec4 PS(vec4 src, vec4 dst)
{
    vec3 blend = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    vec3 base = dst.rgb;
    vec3 curve = mix(((16.0 * base - 12.0) * base + 4.0) * base, sqrt(base), step(0.25, base));
    vec3 darker = base - (1.0 - 2.0 * blend) * base * (1.0 - base);
    vec3 lighter = base + (2.0 * blend - 1.0) * (curve - base);
    vec3 result = mix(darker, lighter, step(0.5, blend));
    return vec4(result * src.a, src.a);
}
