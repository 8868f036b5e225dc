// Mission marker drop line and shadow: the colour (the instance's for a line, in linear light as
// Qt hands instance colours over; black for a shadow) encoded to sRGB, at formOpacity, inside
// the card's circle (a line's card has its corner at the centre, so all of it is drawn).
VARYING vec2 vCorner;
VARYING vec4 vColor;

void MAIN()
{
    if (dot(vCorner, vCorner) > 1.0)
        discard;
    vec3 linearColour = clamp(vColor.rgb, 0.0, 1.0);
    vec3 low = linearColour * 12.92;
    vec3 high = 1.055 * pow(linearColour, vec3(1.0 / 2.4)) - 0.055;
    vec3 encoded = mix(high, low, vec3(lessThanEqual(linearColour, vec3(0.0031308))));
    FRAGCOLOR = vec4(encoded, formOpacity);
}
