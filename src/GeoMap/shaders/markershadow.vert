// Mission marker shadow: the instance's card flat on the terrain, as the instance places it.
VARYING vec2 vCorner;
VARYING vec4 vColor;

void MAIN()
{
    vCorner = VERTEX.xy / 50.0;
    vColor = vec4(0.0, 0.0, 0.0, 1.0);
    POSITION = INSTANCE_MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
