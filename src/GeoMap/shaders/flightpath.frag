// Flight path colour: the path colour blended toward the highlight colour, encoded from linear
// light to sRGB, premultiplied by the path's opacity.
VARYING float vHighlight;

void MAIN()
{
    vec3 linearColour = clamp(mix(pathColor.rgb, highlightColor.rgb, vHighlight), 0.0, 1.0);
    vec3 low = linearColour * 12.92;
    vec3 high = 1.055 * pow(linearColour, vec3(1.0 / 2.4)) - 0.055;
    vec3 encoded = mix(high, low, vec3(lessThanEqual(linearColour, vec3(0.0031308))));
    // Premultiplied by the opacity (the material blends the colour in as it is).
    FRAGCOLOR = vec4(encoded * pathOpacity, pathOpacity);
}
