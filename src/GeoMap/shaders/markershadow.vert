// A marker's shadow: the square (Qt Quick 3D's rectangle) placed as its instance says, its
// texture coordinates handed on for the round cut.
VARYING vec2 vFromCentre;

void MAIN()
{
    vFromCentre = UV0 * 2.0 - 1.0;
    POSITION = INSTANCE_MODELVIEWPROJECTION_MATRIX * vec4(VERTEX, 1.0);
}
