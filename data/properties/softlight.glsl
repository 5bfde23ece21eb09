// Soft light: the source gently darkens or lightens the base.
// Drawn with blending off: Texture0 is the image (premultiplied, modulated
// by the vertex colour), Texture1 a copy of what lies under it. The result
// is the source composited over the base with the blend applied where both
// cover each other.
vec3 blendColors(vec3 b, vec3 s)
{
    vec3 d = mix(((16.0 * b - 12.0) * b + 4.0) * b, sqrt(b), step(0.25, b));
    return mix(b - (1.0 - 2.0 * s) * b * (1.0 - b), b + (2.0 * s - 1.0) * (d - b), step(0.5, s));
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
