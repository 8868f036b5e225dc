// Compiled only to produce the precompiled header that the libraries beside the core reuse.
