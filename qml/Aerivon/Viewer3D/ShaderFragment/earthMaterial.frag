// The ground: the map imagery, 50 % more saturated (luminance kept) and fully opaque.
VARYING vec2 uv;

vec3 adjustSaturation(vec3 color, float amount)
{
    const vec3 luminanceWeights = vec3(0.2125, 0.7154, 0.0721);
    return mix(vec3(dot(color, luminanceWeights)), color, amount);
}

void MAIN()
{
    vec4 texel = texture(someTextureMap, uv);
    BASE_COLOR = vec4(adjustSaturation(texel.rgb, 1.5), 1.0);
}
