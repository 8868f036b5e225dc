// Compiled only to produce the precompiled header that every test reuses.
