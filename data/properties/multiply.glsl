// Multiply blend mode (draw mode 2).
// PS gets, per pixel:
//   src - the image's texel (sampler 0) times the draw colour, premultiplied;
//   dst - the background under it, from the copy of the target (sampler 1).
// It returns premultiplied colour, which the device blends over the target
// with the normal premultiplied blend: the background stays where src is
// transparent and becomes base * blend where src is opaque.
vec4 PS(vec4 src, vec4 dst)
{
    vec3 blend = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    vec3 base = dst.rgb;
    return vec4(base * blend * src.a, src.a);
}
