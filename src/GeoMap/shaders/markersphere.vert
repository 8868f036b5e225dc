// A mission marker's ball drawn as a square facing the camera, on which the fragment shader
// shades a sphere: two triangles a marker instead of a mesh's dozens, each marker one instance of
// the unit square (Qt Quick 3D's 100-unit rectangle, corners at +-50). The instance's scale sets
// the ball's radius (50 units times the scale along x: the parent's height scale, which flattens
// the terrain, must not flatten the ball).
VARYING vec2 vCorner;
VARYING vec3 vRight;
VARYING vec3 vUp;
VARYING vec3 vBack;
VARYING vec4 vColor;

void MAIN()
{
    vec3 centre = (INSTANCE_MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    float scale = length(INSTANCE_MODEL_MATRIX[0].xyz);
    // The camera's axes in the scene: the rows of the view matrix's rotation.
    vRight = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vUp = vec3(VIEW_MATRIX[0][1], VIEW_MATRIX[1][1], VIEW_MATRIX[2][1]);
    vBack = vec3(VIEW_MATRIX[0][2], VIEW_MATRIX[1][2], VIEW_MATRIX[2][2]);
    vec3 world = centre + (vRight * VERTEX.x + vUp * VERTEX.y) * scale;
    vCorner = VERTEX.xy / 50.0;
    vColor = INSTANCE_COLOR;
    POSITION = PROJECTION_MATRIX * (VIEW_MATRIX * vec4(world, 1.0));
}
