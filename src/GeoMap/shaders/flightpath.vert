// Flight path ribbon: each point's two vertices lie on the path's centre line and are pushed
// apart, across the path and facing the camera, by half the line width in screen pixels.
// UV0.x is the side (-1, +1), UV0.y the highlight weight; NORMAL carries the path's tangent.
VARYING float vHighlight;

void MAIN()
{
    vec3 centre = (MODEL_MATRIX * vec4(VERTEX, 1.0)).xyz;
    vec3 toPoint = centre - CAMERA_POSITION;
    float dist = length(toPoint);
    float unitsPerPixel = screenFactor * dist;
    vec3 tangent = (MODEL_MATRIX * vec4(NORMAL, 0.0)).xyz;
    vec3 across = cross(tangent, toPoint / max(dist, 1e-6));
    vec3 side;
    if (length(across) > 1e-4)
        side = normalize(across);
    else
        side = vec3(VIEW_MATRIX[0][0], VIEW_MATRIX[1][0], VIEW_MATRIX[2][0]);
    vec3 world = centre + side * (UV0.x * 0.5 * lineWidth * unitsPerPixel);
    vec4 viewPosition = VIEW_MATRIX * vec4(world, 1.0);
    // Same screen position, smaller depth: a flattened path wins the depth test over the terrain.
    viewPosition.xyz *= (1.0 - depthPull);
    POSITION = PROJECTION_MATRIX * viewPosition;
    vHighlight = UV0.y;
}
