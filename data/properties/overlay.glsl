// Overlay: multiply where the base is dark, screen where it is light.
// Drawn with blending off: Texture0 is the image (premultiplied, modulated
// by the vertex colour), Texture1 a copy of what lies under it. The result
// is the source composited over the base with the blend applied where both
// cover each other.
vec3 blendColors(vec3 b, vec3 s)
{
    return mix(2.0 * b * s, 1.0 - 2.0 * (1.0 - b) * (1.0 - s), step(0.5, b));
}

vec4 PS(vec4 color, vec2 uv, vec2 uv2)
{
    vec4 src = texture(Texture0, uv) * color;
    vec4 dst = texture(Texture1, uv2);
    vec3 s = src.a > 0.0 ? src.rgb / src.a : vec3(0.0);
    vec3 b = dst.a > 0.0 ? dst.rgb / dst.a : vec3(0.0);
    vec3 rgb = (1.0 - dst.a) * src.rgb + (1.0 - src.a) * dst.rgb + src.a * dst.a * clamp(blendColors(b, s), 0.0, 1.0);
    return vec4(rgb, src.a + dst.a * (1.0 - src.a));
}
