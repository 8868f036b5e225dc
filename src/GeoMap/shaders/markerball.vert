// Mission marker ball: the instance's card turned to face the eye, as wide as the ball (the
// instance's scale of the 100-unit mesh). vCorner runs from -1 to 1 across the card; the light's
// direction goes to the fragments in view space.
VARYING vec2 vCorner;
VARYING vec4 vColor;
VARYING vec3 vLight;

void MAIN()
{
    vec3 centre = (INSTANCE_MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    float radius = length((INSTANCE_MODEL_MATRIX * vec4(1.0, 0.0, 0.0, 0.0)).xyz) * 50.0;
    vec3 right = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vec3 up = vec3(VIEW_MATRIX[0][1], VIEW_MATRIX[1][1], VIEW_MATRIX[2][1]);
    vCorner = VERTEX.xy / 50.0;
    vec3 world = centre + (right * vCorner.x + up * vCorner.y) * radius;
    POSITION = PROJECTION_MATRIX * (VIEW_MATRIX * vec4(world, 1.0));
    vColor = INSTANCE_COLOR;
    vLight = normalize(mat3(VIEW_MATRIX) * lightDirection);
}
