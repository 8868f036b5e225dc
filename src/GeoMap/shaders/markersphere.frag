// The ball on its square: the pixels outside the circle left out, the others lit as the scene's
// sun lights a matte sphere (its light's ambient part and the diffuse part from its direction),
// in linear light (the instance colours are linear already) and encoded to sRGB as the scene's
// other materials are.
VARYING vec2 vCorner;
VARYING vec3 vRight;
VARYING vec3 vUp;
VARYING vec3 vBack;
VARYING vec4 vColor;

vec3 toSrgb(vec3 c)
{
    return mix(1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, c * 12.92, vec3(lessThanEqual(c, vec3(0.0031308))));
}

void MAIN()
{
    float r2 = dot(vCorner, vCorner);
    if (r2 > 1.0)
        discard;
    vec3 normal = normalize(vRight * vCorner.x + vUp * vCorner.y + vBack * sqrt(1.0 - r2));
    float diffuse = max(dot(normal, toLight), 0.0);
    vec3 lit = vColor.rgb * (ambient + diffuse);
    // Premultiplied by the opacity: blended, the material adds the colour as it is.
    FRAGCOLOR = vec4(toSrgb(clamp(lit, 0.0, 1.0)) * markerOpacity, markerOpacity);
}
