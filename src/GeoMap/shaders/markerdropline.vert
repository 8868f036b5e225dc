// A marker's drop line as a square (Qt Quick 3D's rectangle, corners at +-50) stretched from the
// marker down to the terrain by its instance and turned about that vertical to face the camera:
// two triangles a line instead of a tube's twelve. The instance's x scale sets the width (100
// units times it), its turned y axis the line's length and direction.
VARYING vec4 vColor;

void MAIN()
{
    vec3 centre = (INSTANCE_MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    vec3 along = (INSTANCE_MODEL_MATRIX * vec4(0.0, VERTEX.y, 0.0, 0.0)).xyz;
    vec3 axis = (INSTANCE_MODEL_MATRIX * vec4(0.0, 1.0, 0.0, 0.0)).xyz;
    vec3 toEye = CAMERA_POSITION - centre;
    vec3 across = cross(axis, toEye);
    // Seen straight along the line (from right above it) any side will do.
    across = length(across) > 1e-6 ? normalize(across) : vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    float halfWidth = length(INSTANCE_MODEL_MATRIX[0].xyz) * 50.0;
    vec3 world = centre + along + across * (VERTEX.x / 50.0) * halfWidth;
    vColor = INSTANCE_COLOR;
    POSITION = PROJECTION_MATRIX * (VIEW_MATRIX * vec4(world, 1.0));
}
