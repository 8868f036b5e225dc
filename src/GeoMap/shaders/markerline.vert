// Mission marker drop line: the instance's card stands along the line (its y axis, turned to the
// scene's vertical by the instance) and turns about it to face the eye, as wide as the line (the
// instance's scale of the 100-unit mesh across it).
VARYING vec2 vCorner;
VARYING vec4 vColor;

void MAIN()
{
    vec3 centre = (INSTANCE_MODEL_MATRIX * vec4(0.0, VERTEX.y, 0.0, 1.0)).xyz;
    vec3 along = (INSTANCE_MODEL_MATRIX * vec4(0.0, 1.0, 0.0, 0.0)).xyz;
    float halfWidth = length((INSTANCE_MODEL_MATRIX * vec4(1.0, 0.0, 0.0, 0.0)).xyz) * 50.0;
    vec3 across = cross(along, CAMERA_POSITION - centre);
    vec3 side;
    if (length(across) > 1e-6)
        side = normalize(across);
    else
        side = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vec3 world = centre + side * (sign(VERTEX.x) * halfWidth);
    POSITION = PROJECTION_MATRIX * (VIEW_MATRIX * vec4(world, 1.0));
    vCorner = vec2(0.0);
    vColor = INSTANCE_COLOR;
}
