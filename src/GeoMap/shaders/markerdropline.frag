// A marker's drop line: its instance's colour, unlit, encoded from linear light to sRGB and
// premultiplied by the line's opacity.
VARYING vec4 vColor;

void MAIN()
{
    vec3 c = clamp(vColor.rgb, 0.0, 1.0);
    vec3 encoded = mix(1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, c * 12.92, vec3(lessThanEqual(c, vec3(0.0031308))));
    FRAGCOLOR = vec4(encoded * lineOpacity, lineOpacity);
}
