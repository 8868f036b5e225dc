// A marker label's glyph: the text colour, as opaque as the atlas's coverage of the pixel, and
// premultiplied by that opacity (the material adds the colour as it is and keeps the view's alpha
// opaque: with the source's alpha as the factor, a glyph's edge let what lies under the view show
// through).
VARYING vec2 glyphUv;

void MAIN()
{
    float coverage = texture(glyphAtlas, glyphUv).r;
    float alpha = textColor.a * coverage;
    FRAGCOLOR = vec4(textColor.rgb * alpha, alpha);
}
