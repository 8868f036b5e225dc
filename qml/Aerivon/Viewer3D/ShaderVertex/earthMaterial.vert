// The ground: hands the mesh's map UVs on to the fragment stage.
VARYING vec2 uv;

void MAIN()
{
    uv = UV0;
}
