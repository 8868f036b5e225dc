// A marker label's glyph: the text colour, as opaque as the atlas's coverage of the pixel.
VARYING vec2 glyphUv;

void MAIN()
{
    float coverage = texture(glyphAtlas, glyphUv).r;
    FRAGCOLOR = vec4(textColor.rgb, textColor.a * coverage);
}
