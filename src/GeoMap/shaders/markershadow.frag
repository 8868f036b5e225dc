// A marker's shadow on the ground: the round part of its square in black at the shadow's opacity.
VARYING vec2 vFromCentre;

void MAIN()
{
    if (dot(vFromCentre, vFromCentre) > 1.0)
        discard;
    FRAGCOLOR = vec4(0.0, 0.0, 0.0, shadowOpacity);
}
