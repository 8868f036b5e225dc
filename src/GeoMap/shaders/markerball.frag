// Mission marker ball: inside the card's circle, the ball's surface lit by the scene's sun (a
// diffuse share over an ambient one, as the lit markers of the scene are), in the instance's
// colour (Qt hands instance colours over in linear light), encoded to sRGB; nothing outside it.
VARYING vec2 vCorner;
VARYING vec4 vColor;
VARYING vec3 vLight;

void MAIN()
{
    float rim = dot(vCorner, vCorner);
    if (rim > 1.0)
        discard;
    vec3 normal = vec3(vCorner, sqrt(1.0 - rim));
    float light = ambient + sunShare * max(dot(normal, vLight), 0.0);
    vec3 linearColour = clamp(vColor.rgb * light, 0.0, 1.0);
    vec3 low = linearColour * 12.92;
    vec3 high = 1.055 * pow(linearColour, vec3(1.0 / 2.4)) - 0.055;
    vec3 encoded = mix(high, low, vec3(lessThanEqual(linearColour, vec3(0.0031308))));
    FRAGCOLOR = vec4(encoded, formOpacity);
}
