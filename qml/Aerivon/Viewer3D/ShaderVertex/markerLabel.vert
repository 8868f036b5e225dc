// A glyph quad of a marker label. The vertex position is the marker; the second texture
// coordinates are the quad corner's place on the label (pixels, x right of the label's left edge,
// y up from its top edge, one pixel a scene unit). The corner is turned to face the camera about
// the label's top left corner, which lies labelOffset from the marker (in the model's frame), so
// the label stays parallel to the screen and upright. A label farther than maxDistance from the
// camera, as its cone, is not drawn (0: every label is). The model is expected without scale.
VARYING vec2 glyphUv;

void MAIN()
{
    glyphUv = UV0;
    vec3 marker = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    if (maxDistance > 0.0 && distance(marker, CAMERA_POSITION) > maxDistance) {
        POSITION = vec4(2.0, 2.0, 2.0, 1.0); // outside the clip volume
        return;
    }
    // The camera's right and up axes in the scene: the rows of the view matrix's rotation.
    vec3 right = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vec3 up = vec3(VIEW_MATRIX[0][1], VIEW_MATRIX[1][1], VIEW_MATRIX[2][1]);
    vec3 corner = VERTEX + labelOffset + transpose(mat3(MODEL_MATRIX)) * (right * UV1.x + up * UV1.y);
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(corner, 1.0);
}
